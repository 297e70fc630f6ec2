// Saving and loading .tab files.
//
// The save writes the new file beside the old one and puts it in the old one's place only
// once it is complete, so a failed save never costs the user the table already on disk.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NativeName.h"
#include "platform/SafeLoad.h"
#include "platform/SafeSave.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "table/core/TabFile.h"

namespace {

const char* const kCantReplace = "Can't delete file before saving";
const char* const kCantCreate =
    "Error: You don't have permissions to write files in this directory.";

void Show(const char* text) { plat::Dialogs::ShowMessage(QString::fromUtf8(text)); }

}  // namespace

void Table::SaveTabFile(const QString& path, int32_t table) {
    // The name as the file system holds it: a name that is not UTF-8 stays what it is.
    const QString name = plat::FileNameFromNative(
        QByteArray::fromStdString(tab::TabFileName(plat::NativeFileName(path).toStdString())));
    plat::ReplacingFile file(name);
    plat::SaveResult r = file.Open();
    if (r.kind == plat::SaveResult::NameTooLong) {
        plat::Dialogs::ShowMessage(QString("Cannot save file \"%1\". %2").arg(name, r.error));
        return;
    }
    if (!r.ok()) {
        Show(r.kind == plat::SaveResult::CantCreate ? kCantCreate : kCantReplace);
        return;
    }
    tab::TabBytes bytes;
    try {
        CollectSettings(table);
        bytes = tab::EncodeTabFile(FTabImage);
    } catch (const std::exception& e) {
        plat::Dialogs::ShowMessage(QString::fromStdString(plat::ErrorText(e)));
        return;  // the old file is untouched
    }
    r = file.WriteAndCommit(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (r.kind == plat::SaveResult::WriteFailed) plat::Dialogs::ShowMessage(r.error);
    else if (r.kind == plat::SaveResult::CantReplace) Show(kCantReplace);
}

void Table::LoadTabFile(const QString& path, int32_t table) {
    // Only a regular file: a FIFO would hold the UI thread in open, a device is no table.
    QFile file;
    QString error;
    if (!plat::OpenForLoad(file, path, error)) {
        plat::Dialogs::ShowMessage(QStringLiteral("Cannot open file \"%1\". %2").arg(path, error));
        return;
    }
    try {
        char buffer[tab::kTabReadLimit];
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0) throw plat::Exception(file.errorString().toStdString(), "EReadError");
        const tab::TabImage image =
            tab::DecodeTabFile(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(n));
        std::copy(image.begin(), image.end(), FTabImage.begin());
        file.close();
        ShowSettings(table);
        DrawTableChart();
        RestartHistory();
    } catch (const std::exception& e) {
        plat::Dialogs::ShowMessage(QString::fromStdString(plat::ErrorText(e)));
    }
}
