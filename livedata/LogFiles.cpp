// .log files: save in the current form, load all three.
#include <QFile>
#include <QFileInfo>

#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/core/LogCodec.h"
#include "platform/Dialogs.h"
#include "platform/SafeLoad.h"
#include "platform/SafeSave.h"

namespace {

const char* const kCantDelete = "Can't delete file before saving";
const char* const kNoPermission =
    "Error: You don't have permissions to write files in this directory.";
const char* const kLoadWhileRunning =
    "Stop the live data before loading a log file.\n\n"
    "Остановите приём данных перед загрузкой лог-файла.";

// The largest file that can hold kLogMaxSamples records of either form.
constexpr qint64 kMaxLogFileBytes =
    qint64(live::kLogHeaderSize + live::kLogOldExtraHeader) +
    qint64(live::kLogMaxSamples + 1) * qint64(live::kLogRecordSize);

void Show(const QString& text) { plat::Dialogs::ShowMessage(text); }

}  // namespace

void TZelvoLog::SaveLog(const QString& fileName) {
    std::vector<uint8_t> bytes;
    {
        std::lock_guard lock(FChannelLock);
        if (FChannels.Empty()) return;
        bytes = live::EncodeLog(FChannels, FLogTpsMin, FLogTpsMax);
    }
    QString name = fileName;
    if (!name.endsWith(".log", Qt::CaseSensitive)) name += ".log";

    // Written beside the old file and put in its place only when complete, so a failed
    // save leaves the old file as it was.
    plat::SaveResult r =
        plat::SaveReplacing(name, bytes.data(), static_cast<int64_t>(bytes.size()));
    switch (r.kind) {
        case plat::SaveResult::Ok: break;
        case plat::SaveResult::CantCreate: return Show(kNoPermission);
        case plat::SaveResult::CantReplace: return Show(kCantDelete);
        case plat::SaveResult::NameTooLong:
            return Show(QString("Cannot save file \"%1\". %2").arg(name, r.error));
        case plat::SaveResult::WriteFailed:
            return Show(QString("Error writing file \"%1\". %2").arg(name, r.error));
    }
    FLogFileName = name;
}

void TZelvoLog::LoadLog(const QString& fileName) {
    // Samples of a running stream would mix with the file's and leave channels of
    // different lengths.
    if (FLogging) return Show(QString::fromUtf8(kLoadWhileRunning));
    ClearHasData();
    QFile file;
    QString error;
    if (!plat::OpenForLoad(file, fileName, error))
        return Show(QString("Cannot open file \"%1\". %2").arg(fileName, error));
    LoadLogFrom(file, fileName);
}

// Every check comes before the channels change: a file refused leaves the recording in
// memory, which may not have been saved. The file is read in pieces that are decoded
// straight into the new channels as they come.
void TZelvoLog::LoadLogFrom(QIODevice& in, const QString& fileName) {
    const QString tooLarge = QString("Log file \"%1\" is too large to load.").arg(fileName);
    if (in.size() > kMaxLogFileBytes) return Show(tooLarge);
    constexpr qint64 kPiece = 64 * 1024;
    bool failed = false;
    QString error;
    live::LogDecodeResult r;
    try {
        std::vector<uint8_t> piece(static_cast<size_t>(kPiece));
        live::LogDecoder decoder;
        qint64 total = 0;
        for (;;) {
            const qint64 n = in.read(reinterpret_cast<char*>(piece.data()), kPiece);
            if (n < 0) {
                failed = true;
                error = in.errorString();
                break;
            }
            if (n == 0) break;
            total += n;
            if (total > kMaxLogFileBytes) return Show(tooLarge);  // grew while being read
            if (!decoder.Feed(piece.data(), static_cast<size_t>(n))) break;
        }
        r = decoder.Finish();
    } catch (const std::bad_alloc&) {
        return Show(QString("Not enough memory to load \"%1\".").arg(fileName));
    }
    const QString readError = QString("Error reading file \"%1\". %2").arg(fileName, error);
    using Status = live::LogDecodeResult::Status;
    if (r.status == Status::TooLarge) return Show(tooLarge);
    if (r.status == Status::TooShort) {
        if (failed) return Show(readError);
        return Show(QString("The file \"%1\" is too short to be a log file.").arg(fileName));
    }
    FLogTpsMin = r.tpsMin;
    FLogTpsMax = r.tpsMax;
    int32_t n = 0;
    {
        std::lock_guard lock(FChannelLock);
        std::swap(FChannels, r.channels);  // the old samples are freed after the lock
        n = static_cast<int32_t>(FChannels.Size());
    }
    // A read error ends the load with the samples read before it in the channels.
    if (failed) return Show(readError);
    FViewBegin = 0;
    FViewEnd = n - 20;
    UpdateScaleLabel(n - 20);
    Draw(FDecimation);
    FLogFileName = fileName;
}
