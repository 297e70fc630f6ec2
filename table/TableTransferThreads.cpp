#include "table/TableTransferThreads.h"

#include <exception>

#include "link/RXTX.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/UiThread.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

const char* const kNeverSilent =
    "The converter does not stop sending; the transfer was cancelled.\n\n"
    "Конвертер не прекращает передачу; обмен отменен.";

}  // namespace

TTableTransferThread::TTableTransferThread(TRXTX* rxtx, Table* table, std::shared_ptr<bool> alive,
                                           TextCallback onProgress, TextCallback onMessage)
    : FRxTx(rxtx),
      FTable(table),
      FAlive(std::move(alive)),
      FOnProgress(std::move(onProgress)),
      FOnMessage(std::move(onMessage)) {}

void TTableTransferThread::Execute() {
    struct Release {
        TRXTX* rxtx;
        ~Release() { rxtx->ReleaseLink(); }
    } release{FRxTx};
    try {
        if (!Transfer()) return;
    } catch (const plat::TextError& e) {
        ReportTextError(e.Text(), FEchoText);
        return;
    } catch (const plat::Exception& e) {
        ReportException(e);
        return;
    } catch (...) {
        return;
    }
    Message(QStringLiteral("OK"));
}

bool TTableTransferThread::Ui(const std::function<void(Table&)>& step) {
    if (Terminated()) return false;
    // A UI-thread sender blocked on the send lock could never run this step.
    struct Rehold {
        std::unique_lock<std::recursive_mutex>& sends;
        bool held;
        ~Rehold() {
            if (held) sends.lock();
        }
    } rehold{FSends, FSends.owns_lock()};
    if (rehold.held) FSends.unlock();
    bool ran = false;
    // The flag is read on the UI thread, where the table's destructor clears it.
    bool synced = plat::Synchronize([&] {
        if (!*FAlive) return;
        ran = true;
        step(*FTable);
    });
    return synced && ran;
}

bool TTableTransferThread::Progress(const QString& text) {
    return Ui([&](Table&) {
        if (FOnProgress) FOnProgress(text);
    });
}

bool TTableTransferThread::Message(const QString& text) {
    return Ui([&](Table&) {
        if (FOnMessage) FOnMessage(text);
    });
}

void TTableTransferThread::ReportTextError(const std::string& text, bool echoText) {
    const int32_t counts[2] = {FReceivedCount, proto::kTableSize};
    Ui([&](Table&) {
        if (echoText) plat::Dialogs::ShowMessage(QString::fromStdString(text));
        FRxTx->ShowLinkError(text, counts);
        if (FOnMessage) FOnMessage(QString());
    });
    Message(QStringLiteral("Error"));
}

void TTableTransferThread::ReportException(const std::exception& e) {
    Ui([&](Table&) {
        FRxTx->ShowPortException(e);
        if (FOnMessage) FOnMessage(QString());
    });
    Message(QStringLiteral("Error"));
}

void TTableTransferThread::PurgeOrThrow() {
    if (!FRxTx->Purge()) throw plat::Exception(kNeverSilent, "ELinkBusy");
}

bool TReadTabFromConverterThread::Transfer() {
    if (!Progress(QString::fromUtf8("Считываю/Reading..."))) return false;
    PurgeOrThrow();
    FRxTx->Transmit(proto::Bytes(proto::kReadTable), 4);
    FReceivedCount = FRxTx->Receive(FBuffer, proto::kTableSize);
    if (Terminated()) return false;
    if (FReceivedCount != proto::kTableSize) throw plat::TextError("ErrorConnect");
    if (!Ui([&](Table& t) { Table::TransferAccess::AcceptReadTable(t, FBuffer); })) return false;
    return true;
}
