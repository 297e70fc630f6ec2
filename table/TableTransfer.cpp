// The table object's side of the transfers: starting the threads, the RAM upload, the live
// correction and TPS smoothing commands, and the switch cells.
#include <exception>

#include "link/Protocol.h"
#include "link/RXTX.h"
#include "platform/Dialogs.h"
#include "platform/CommonTexts.h"
#include "platform/Exceptions.h"
#include "table/TableTransferThreads.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

const char* const kNotSentDuringWrite =
    "The table is being written to the converter; changes made meanwhile are not sent.\n"
    "Please repeat them after the write.\n\n"
    "Идет запись таблицы в конвертер; изменения в это время не передаются.\n"
    "Повторите их после записи.";
// The main form's own exchanges: firmware update, reset, TPS calibration.
const char* const kNotSentDuringExchange =
    "The converter is busy with another exchange; changes made meanwhile are not sent.\n"
    "Please repeat them after it.\n\n"
    "Конвертер занят другим обменом; изменения в это время не передаются.\n"
    "Повторите их после его окончания.";

}  // namespace

bool Table::Connected() const { return FRxTx && FRxTx->FConnected.load() != 0; }

void Table::AcceptReadTable(const uint8_t* bytes) {
    for (int i = 0; i < tab::kCells; ++i) FTabImage[i] = bytes[i];
    ShowSettings(1);
    DrawTableChart();
    RestartHistory();
}

template <class T>
void Table::StartTransfer(TExchange kind) {
    // A transfer owns the converter, and holds the link-free flag so that the live-data
    // reader does not read the link beside it, from start to end.
    TRXTX::TExclusive exchange = FRxTx->TryExclusive(kind);
    TRXTX::TLinkHold link = exchange ? FRxTx->TryTakeLink() : TRXTX::TLinkHold();
    if (!link) {
        plat::Dialogs::ShowMessage(QString::fromUtf8(texts::kWaitingForTransfer));
        return;
    }
    TrackTransfer(plat::Thread::Start<T>(FRxTx, this, FClosing.Share(), FOnProgress, FOnMessage,
                                         std::move(exchange), std::move(link)));
}

void Table::ReadFromConverter() {
    if (!Connected()) {
        plat::Dialogs::ShowMessage(QString::fromUtf8(texts::kNotConnected));
        return;
    }
    StartTransfer<TReadTabFromConverterThread>(TExchange::TableRead);
}

void Table::WriteToConverter() {
    if (!Connected()) {
        plat::Dialogs::ShowMessage(QString::fromUtf8(texts::kNotConnected));
        return;
    }
    StartTransfer<TWriteTabToConverterThread>(TExchange::TableWrite);
}

TRXTX::TSends Table::SendsOrTell() {
    // A command during a write (or the main form's own exchanges) would land among its
    // bytes, and waiting here would hold the UI thread that the exchange may need. The
    // user-started change did not reach the converter, so say so: once per exchange, not
    // for every slider step of it.
    TRXTX::TSends sends = FRxTx->TrySends();
    if (!sends && sends.Lease() != FToldLease) {
        FToldLease = sends.Lease();
        plat::Dialogs::ShowMessage(QString::fromUtf8(
            sends.ShutOutBy() == TExchange::TableWrite ? kNotSentDuringWrite
                                                       : kNotSentDuringExchange));
    }
    return sends;
}

void Table::SendToRam() {
    if (!Connected()) return;
    // The sends end with the try block: the report's box runs events, and a command
    // among them must not wait for this one.
    try {
        TRXTX::TSends sends = SendsOrTell();
        if (!sends) return;
        // Collected first: a box that holds no number leaves the converter untouched.
        CollectSettings(1);
        const tab::TabBytes bytes = tab::ImageBytes(FTabImage);
        sends.TransmitCommand(proto::kToRam);
        sends.Transmit(bytes.data(), tab::kCells);
    } catch (const plat::TextError& e) {
        const int32_t counts[2] = {0, tab::kCells};
        FRxTx->ShowLinkError(e.Text(), counts);
    } catch (const plat::Exception& e) {
        FRxTx->ShowPortException(e);
    }
}

void Table::SendCorrection(int32_t correction, int32_t begin, int32_t end, int32_t mode) {
    FCorrection = correction;
    FMafWindowBegin = begin;
    FMafWindowEnd = end;
    if (Connected() && (mode == 1 || mode == 2)) {
        if (TRXTX::TSends sends = SendsOrTell()) {
            if (mode == 1) {
                const auto data = proto::CorrectionData(correction);
                sends.TransmitCommand(proto::kCorrection);
                sends.Transmit(data.data(), 2);
            } else {
                sends.TransmitCommand(proto::kMafWindow);
                sends.Transmit(proto::kMafWindowData.data(), 2);
            }
        }
    }
    DrawDashChart();
}

void Table::SendTpsSmoothing(uint8_t value) {
    if (!Connected()) return;
    TRXTX::TSends sends = SendsOrTell();
    if (!sends) return;
    sends.TransmitCommand(proto::kTpsSmoothing);
    sends.Transmit(&value, 1);
}

void Table::SetSwitchCell(int cell, int32_t value) {
    FTabImage[static_cast<size_t>(cell)] = value;
    SendToRam();
}

void Table::SetIswMin(uint8_t value) { SetSwitchCell(tab::kIswMin, value); }
void Table::SetIswMax(uint8_t value) { SetSwitchCell(tab::kIswMax, value); }
void Table::SetWotMin(uint8_t value) { SetSwitchCell(tab::kWotMin, value); }
void Table::SetWotMax(uint8_t value) { SetSwitchCell(tab::kWotMax, value); }
void Table::SetIswInvert(bool flag) { SetSwitchCell(tab::kIswInvert, flag ? 128 : 0); }
void Table::SetWotInvert(bool flag) { SetSwitchCell(tab::kWotInvert, flag ? 128 : 0); }
