// The table write: echo phase, EEPROM phase, verification.
#include <exception>

#include "link/RXTX.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "table/TableTransferThreads.h"

tab::TabBytes Table::TransferAccess::CollectForWrite(Table& t) {
    // The settings and the copy are taken together, before anything is sent: a settings
    // box that holds no number leaves the converter untouched, and the user's later edits
    // cannot race with the bytes on their way out.
    t.CollectSettings(1);
    return tab::ImageBytes(t.FTabImage);
}

bool TWriteTabToConverterThread::Transfer() {
    // The lease (TExchange::TableWrite) keeps every command out until the read-back is in.
    if (!Progress(QStringLiteral("RAM 0%"))) return false;
    tab::TabBytes bytes{};
    if (!Ui([&](Table& t) { bytes = Table::TransferAccess::CollectForWrite(t); })) return false;
    PurgeOrThrow();
    FDivisor = 391;
    FRxTx->TransmitCommand(proto::kStopWrite);
    PurgeOrThrow();  // what the converter sends after the command is dropped
    return EchoPhase(bytes) && EepromPhase() && Verify(bytes);
}

bool TWriteTabToConverterThread::EchoPhase(const tab::TabBytes& bytes) {
    for (int i = 0; i < proto::kTableSize; ++i) {
        FSentByte = bytes[static_cast<size_t>(i)];
        FRxTx->Transmit(&FSentByte, 1);
        const int32_t n = FRxTx->ReceiveOnce(&FEchoByte, 1);
        if (Terminated()) return false;
        if (n == 0 || FEchoByte != FSentByte) {
            FFailureBox = QStringLiteral("Error! Coverter doesen't respond i=%1 tx=%2 rx=%3")
                              .arg(i)
                              .arg(FSentByte)
                              .arg(FEchoByte);
            return false;
        }
        if (!Progress(QStringLiteral("RAM %1%").arg(i * 100 / FDivisor))) return false;
    }
    return true;
}

bool TWriteTabToConverterThread::EepromPhase() {
    int32_t count = 0;
    if (!Progress(QStringLiteral("EEPROM 0%"))) return false;
    for (;;) {
        // The progress bytes mean nothing; only how many arrive counts.
        const int32_t n = FRxTx->ReceiveOnce(&FEchoByte, 1);
        count += n;
        if (!Progress(QStringLiteral("EEPROM %1%").arg(count * 100 / FDivisor))) return false;
        if (count >= proto::kTableSize || n == 0) return true;
    }
}

bool TWriteTabToConverterThread::Verify(const tab::TabBytes& bytes) {
    if (!Progress(QString::fromUtf8("Верификация/Verifying 0%"))) return false;
    PurgeOrThrow();
    FRxTx->TransmitCommand(proto::kReadTable);
    FReceivedCount = FRxTx->Receive(FReadBack, proto::kTableSize);
    EndExchange();  // the comparison needs the converter no more
    if (Terminated()) return false;
    if (FReceivedCount != proto::kTableSize) {
        FFailureBox = QString::number(FReceivedCount);
        throw plat::TextError("ErrorConnect=");
    }
    for (int i = 0; i < proto::kTableSize; ++i) {
        if (!Progress(QString::fromUtf8("Верификация/Verifying %1%").arg(i * 100 / FDivisor)))
            return false;
        const uint8_t tab = bytes[static_cast<size_t>(i)], buf = FReadBack[i];
        if (tab != buf) {
            FFailureBox = QStringLiteral("Error i=%1 Tab=%2 buf=%3").arg(i).arg(tab).arg(buf);
            throw plat::TextError("VerificationError");
        }
    }
    return true;
}
