// The firmware update: the .enc image is read and checked whole, then "fiud" and the
// blocks go out one by one, each acknowledged by the converter with 0x11. It runs on the
// UI thread with fixed waits and blocking reads; the toasts show the progress.
#include <QFile>
#include <algorithm>

#include "app/FileForm.h"
#include "app/TabbedForm.h"
#include "app/core/Firmware.h"
#include "link/Protocol.h"
#include "link/RXTX.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "platform/Clock.h"
#include "platform/CommonTexts.h"
#include "platform/Dialogs.h"
#include "platform/Rounding.h"
#include "platform/SafeLoad.h"

namespace {

const char* const kFileNotFound = "Error: File  not found.\n";
const char* const kKeepsSending =
    "The converter does not stop sending; the firmware was not sent.\n\n"
    "Конвертер не прекращает передачу; прошивка не отправлена.";
const char* const kNoResponse =
    "\nFailed: Converter doesn't respond.\n"
    "Please check the supply voltage, COM port and firmware update jumper\n\n";
const char* const kCrcError =
    "CRC error.  Converter doesn't respond.\n"
    "Please check the supply voltage, COM port and firmware update jumper\n\n";
const char* const kFailedRussian =
    "Ошибка обновления. Конвертер не отвечает.\nПожалуйста проверьте питающее напряжение";
const char* const kUpdated = "Firmware updated successfully.\n\nПрошивка успешно обновлена";

constexpr int kSendsPerBlock = 4;
constexpr int64_t kAfterCommandMs = 300;

QString U(const char* text) { return QString::fromUtf8(text); }
QString U(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void TTabbedForm::FwUpd_rectClick() {
    if (!File_frm) return;
    File_frm->SetLanguage(FLanguage);
    File_frm->ShowOpenDialog(QStringLiteral("enc"));
}

void TTabbedForm::UpdateFirmware(const QString& path) {
    if (FRxTx->FConnected.load() == 0) {
        plat::Dialogs::ShowMessage(U(texts::kNotConnected));
        return;
    }
    // Only a regular file (a FIFO would hold the window in open()), and no more of it
    // than the text of the largest image.
    QFile file;
    QString openError;
    if (!plat::OpenForLoad(file, path, openError)) {
        plat::Dialogs::ShowMessage(U(kFileNotFound));
        return;
    }
    const plat::LoadedBytes read =
        plat::ReadAtMost(file, static_cast<qint64>(appcore::kFirmwareMaxTextBytes));
    file.close();
    // Part of an image must never go out as the whole of it.
    if (read.failed) {
        plat::Dialogs::ShowMessage(QString("Error reading file \"%1\". %2").arg(path, read.error));
        return;
    }
    const QByteArray& text = read.bytes;
    // A file that could not be used is refused before "fiud": the converter would stay in
    // its update mode with nothing to take.
    const appcore::FirmwareImage image = appcore::ReadFirmwareImage(
        std::string_view(text.constData(),
                         std::min(static_cast<size_t>(text.size()), appcore::kFirmwareMaxTextBytes)),
        read.tooLarge);
    if (!image.ok()) {
        const appcore::FirmwareFaultText fault = appcore::FirmwareFaultTextFor(image.fault);
        plat::Dialogs::ShowMessage(U(fault.english) + U(fault.russian));
        return;
    }
    // A table transfer owns the converter: its bytes and ours must not mix. Asked before
    // the dashboard is stopped, so a refused update changes nothing.
    if (FRxTx->ExclusiveHeld()) {
        plat::Dialogs::ShowMessage(U(texts::kWaitingForTransfer));
        return;
    }
    if (DashboardRunning()) StartStop_rectClick();

    // Held for the whole update: no other sender puts bytes between the blocks (not even
    // a handler run inside a toast), and no other reader takes the acknowledgements.
    TRXTX::TExclusive exchange = FRxTx->TryExclusive(TExchange::FirmwareUpdate);
    if (!exchange) {
        plat::Dialogs::ShowMessage(U(texts::kWaitingForTransfer));
        return;
    }
    // The live reader, asked to stop, lets go after the frame it is reading.
    FirmwareOutcome outcome;
    {
        // Held to the end of the update; empty only when the program is closing.
        TRXTX::TLinkHold hold = FRxTx->TakeLink();
        if (!hold) return;
        try {
            outcome = SendFirmware(image);
        } catch (const std::exception&) {
            // The window was closed under the update: its cancel is no error to show
            // once the window has gone.
            if (plat::Clock::ShuttingDown()) return;
            throw;
        }
    }
    // Let go before the box, whose event loop may run the user's next command.
    exchange.Release();
    switch (outcome) {
    case FirmwareOutcome::NotStarted:
        plat::Dialogs::ShowMessage(U(kKeepsSending));
        break;
    case FirmwareOutcome::Updated:
        ShowToast(QStringLiteral("100%"));
        plat::Dialogs::ShowMessage(U(kUpdated));
        break;
    case FirmwareOutcome::NoResponse:
    case FirmwareOutcome::CrcError:
        FBTMethod->FConnected = false;  // the transport's copy stays as it is
        plat::Dialogs::ShowMessage(
            U(outcome == FirmwareOutcome::NoResponse ? kNoResponse : kCrcError) +
            U(kFailedRussian));
        break;
    }
}

// "fiud", then each block until it is acknowledged; a block goes out at most four times.
TTabbedForm::FirmwareOutcome TTabbedForm::SendFirmware(const appcore::FirmwareImage& image) {
    // Nothing has gone out yet: a converter that never falls silent keeps its firmware.
    if (!FRxTx->Purge()) return FirmwareOutcome::NotStarted;
    FRxTx->TransmitCommand(proto::kFirmware);
    plat::Clock::SleepMs(kAfterCommandMs);
    const size_t n = image.bytes.size();
    size_t acknowledged = 0;
    for (const appcore::FirmwareBlock& block : image.blocks) {
        for (int failures = 0;;) {
            FRxTx->Purge();  // a late or stray byte must not count as this block's answer
            const double share = static_cast<double>(acknowledged) * 100.0 / static_cast<double>(n);
            const int64_t percent = plat::RoundToInt(share);
            ShowToastHold(QString::number(percent) + QLatin1Char('%'));
            FRxTx->Transmit(image.bytes.data() + block.offset, static_cast<int32_t>(block.size));
            uint8_t answer = 0;
            if (FRxTx->Receive(&answer, 1) < 1) return FirmwareOutcome::NoResponse;
            if (answer == proto::kFirmwareAck) break;
            if (++failures == kSendsPerBlock) return FirmwareOutcome::CrcError;
        }
        acknowledged += block.size;
    }
    return FirmwareOutcome::Updated;
}
