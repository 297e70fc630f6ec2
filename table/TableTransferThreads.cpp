/*
 * Runs a whole-table transfer off the UI thread and reports how it ended. Execute calls the
 * derived class's Transfer, gives back the converter and the link, and only then shows the
 * outcome. Whatever touches the table or the user passes through Ui, whose false result tells the
 * transfer to stop. The read asks for the table, collects the bytes in its own buffer and hands
 * them over only when complete.
 */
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

TTableTransferThread::TTableTransferThread(TRXTX* rxtx, Table* table,
                                           plat::ClosingFlag::Token closing,
                                           TextCallback onProgress, TextCallback onMessage,
                                           TRXTX::TExclusive exchange, TRXTX::TLinkHold link)
    : FRxTx(rxtx),
      FTable(table),
      FClosing(std::move(closing)),
      FOnProgress(std::move(onProgress)),
      FOnMessage(std::move(onMessage)),
      FExchange(std::move(exchange)),
      FLink(std::move(link)) {}

void TTableTransferThread::Execute() {
    // Covers exits the explicit calls miss, such as an exception thrown by a report. EndExchange
    // therefore runs more than once per transfer, and releasing again must stay harmless.
    struct End {
        TTableTransferThread* t;
        ~End() { t->EndExchange(); }
    } end{this};
    // The reports come after the exchange: the commands and other exchanges need not wait
    // for the user to close a message box.
    try {
        // False also covers a requested stop; FFailureBox is then empty and ShowFailureBox stays
        // silent.
        if (!Transfer()) {
            EndExchange();
            ShowFailureBox();
            return;
        }
    } catch (const plat::TextError& e) {
        EndExchange();
        ReportTextError(e.Text(), FEchoText);
        return;
    } catch (const std::exception& e) {
        EndExchange();
        ReportException(e);
        return;
    } catch (...) {
        EndExchange();
        ReportException(plat::Exception(plat::ErrorText(std::current_exception())));
        return;
    }
    EndExchange();
    Message(QStringLiteral("OK"));
}

void TTableTransferThread::EndExchange() {
    FExchange.Release();
    FLink.Release();
}

void TTableTransferThread::ShowFailureBox() {
    if (FFailureBox.isEmpty()) return;
    Ui([&](Table&) { plat::Dialogs::ShowMessage(FFailureBox); });
    Message(QStringLiteral("Error"));
}

// The step may capture locals by reference, since the result is read right after Synchronize
// returns. ran tells a step that was carried out from one skipped because the table is closing.
bool TTableTransferThread::Ui(const std::function<void(Table&)>& step) {
    if (Terminated()) return false;
    bool ran = false;
    // The flag is read on the UI thread, where the table's destructor sets it.
    bool synced = plat::Synchronize([&] {
        if (FClosing.IsSet()) return;
        ran = true;
        step(*FTable);
    });
    return synced && ran;
}

bool TTableTransferThread::Progress(const QString& text) {
    // A missing callback still counts as success, so a transfer without toasts runs on.
    return Ui([&](Table&) {
        if (FOnProgress) FOnProgress(text);
    });
}

bool TTableTransferThread::Message(const QString& text) {
    return Ui([&](Table&) {
        if (FOnMessage) FOnMessage(text);
    });
}

// After a read-back of 200 bytes the user sees "200", then the text itself, then the link error
// with 200 and the full size. A failed read has neither extra box.
void TTableTransferThread::ReportTextError(const std::string& text, bool echoText) {
    const int32_t counts[2] = {FReceivedCount, proto::kTableSize};
    Ui([&](Table&) {
        if (!FFailureBox.isEmpty()) plat::Dialogs::ShowMessage(FFailureBox);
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
    // Leftover input would otherwise be counted as the first bytes of the table.
    PurgeOrThrow();
    FRxTx->TransmitCommand(proto::kReadTable);
    FReceivedCount = FRxTx->Receive(FBuffer, proto::kTableSize);
    // Checked before the count, so a requested stop is not reported as a connection error.
    if (Terminated()) return false;
    // Thrown before the hand-over: a short answer leaves the table's image as it was.
    if (FReceivedCount != proto::kTableSize) throw plat::TextError("ErrorConnect");
    if (!Ui([&](Table& t) { Table::TransferAccess::AcceptReadTable(t, FBuffer); })) return false;
    return true;
}
