// The two threads that move the whole table between the table object and the converter.
//
// Created by Table::ReadFromConverter / Table::WriteToConverter (through
// plat::Thread::Start) with the converter's lease and the link-free flag already taken for
// them; each lets go of both as soon as its exchange with the converter is over, before it
// reports the outcome (a report may wait for the user). They free themselves. Every UI
// step (toasts, message boxes, the settings boxes, the table image, the charts) goes
// through plat::Synchronize and does nothing once the table is going away; the threads
// stop at their next step when asked to.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "link/Protocol.h"
#include "link/RXTX.h"
#include "platform/Closing.h"
#include "platform/Thread.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "table/core/TabImage.h"

// What the threads reach of the table, on the UI thread only.
struct Table::TransferAccess {
    static void AcceptReadTable(Table& t, const uint8_t* bytes) { t.AcceptReadTable(bytes); }
    // Collects the settings (may throw the conversion error) and returns the bytes to send.
    static tab::TabBytes CollectForWrite(Table& t);
};

class TTableTransferThread : public plat::Thread {
protected:
    using TextCallback = std::function<void(const QString&)>;
    TTableTransferThread(TRXTX* rxtx, Table* table, plat::ClosingFlag::Token closing,
                         TextCallback onProgress, TextCallback onMessage,
                         TRXTX::TExclusive exchange, TRXTX::TLinkHold link);
    ~TTableTransferThread() override = default;

    // Runs the transfer, ends the exchange and reports its end ("OK", or the failure).
    void Execute() final;
    // True when the transfer completed; false when it ended early or stopped (with
    // FFailureBox set when the end is to be reported). Failures may also be thrown: the
    // text errors and framework exceptions.
    virtual bool Transfer() = 0;

    // Runs step on the UI thread if the table is still there; false when it did not run
    // (the table is gone or the program is closing), which ends the transfer.
    bool Ui(const std::function<void(Table&)>& step);
    bool Progress(const QString& text);
    bool Message(const QString& text);
    // Lets go of the converter and the link.
    void EndExchange();
    // Reports a failure the way the converter exchange reports it, then the "Error" toast.
    void ReportTextError(const std::string& text, bool echoText);
    void ReportException(const std::exception& e);
    // The message box of an early end or of a failed read-back, shown once the exchange is
    // over: by itself with the "Error" toast, or before the report of the text error.
    void ShowFailureBox();
    // Drops input until the converter falls silent; throws when it never does.
    void PurgeOrThrow();

    TRXTX* FRxTx;
    // The write reports a missing echo with its own text.
    bool FEchoText = false;
    int32_t FReceivedCount = 0;
    Table* FTable;
    plat::ClosingFlag::Token FClosing;
    TextCallback FOnProgress;
    TextCallback FOnMessage;
    QString FFailureBox;
    TRXTX::TExclusive FExchange;
    TRXTX::TLinkHold FLink;
};

class TReadTabFromConverterThread : public TTableTransferThread {
public:
    TReadTabFromConverterThread(TRXTX* rxtx, Table* table, plat::ClosingFlag::Token closing,
                                TextCallback onProgress, TextCallback onMessage,
                                TRXTX::TExclusive exchange, TRXTX::TLinkHold link)
        : TTableTransferThread(rxtx, table, std::move(closing), std::move(onProgress),
                               std::move(onMessage), std::move(exchange), std::move(link)) {}

protected:
    bool Transfer() override;

private:
    uint8_t FBuffer[proto::kTableSize] = {};
};

class TWriteTabToConverterThread : public TTableTransferThread {
public:
    TWriteTabToConverterThread(TRXTX* rxtx, Table* table, plat::ClosingFlag::Token closing,
                               TextCallback onProgress, TextCallback onMessage,
                               TRXTX::TExclusive exchange, TRXTX::TLinkHold link)
        : TTableTransferThread(rxtx, table, std::move(closing), std::move(onProgress),
                               std::move(onMessage), std::move(exchange), std::move(link)) {
        FEchoText = true;
    }

protected:
    bool Transfer() override;

private:
    // Each returns false when the write ended early (to be reported, or stopped); Verify
    // throws the text errors of a short or differing read-back.
    bool EchoPhase(const tab::TabBytes& bytes);
    bool EepromPhase();
    bool Verify(const tab::TabBytes& bytes);

    uint8_t FEchoByte = 0;
    uint8_t FSentByte = 0;
    uint8_t FReadBack[proto::kTableSize] = {};
    int32_t FDivisor = 391;
};
