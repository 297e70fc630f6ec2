/*
 * Two locks of different reach order the traffic here: a mutex around each write, and an atomic
 * holder that outlives single writes and marks a whole exchange. An exchange takes the holder
 * first, then sends through the plain transmit path, which does not look at the holder; ordinary
 * commands ask for a send token, which does. Reading is arbitrated separately by the link-free
 * flag, so owning the converter does not by itself give the right to receive. Leases, tokens and
 * holds give back what they took when destroyed, also when an exception unwinds the caller.
 */
#include "link/RXTX.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"

TRXTX::TRXTX(QObject* owner, TByteLink* link, TZelvoBroadcaster* broadcaster,
             std::atomic<bool>* linkConnected)
    : QObject(owner), FBroadcaster(broadcaster), FBTMethod(link), FLinkConnected(linkConnected) {
    if (FBroadcaster) FBroadcaster->Subscribe(this);
}

bool ShutsOutSenders(TExchange exchange) {
    switch (exchange) {
        case TExchange::None:
        case TExchange::LiveStart:
        case TExchange::LiveStop:
            return false;
        // The read replaces the form's image with the converter's: an upload or a
        // correction sent meanwhile may or may not be in what it reads.
        case TExchange::TableRead:
        case TExchange::TableWrite:
        case TExchange::FirmwareUpdate:
        case TExchange::Reset:
        case TExchange::TpsCalibration:
            return true;
    }
    // Reached only by a value outside the enumerators, which then counts as shutting senders out.
    return true;
}

// Does not test the holder, so a lease owner can write during its own exchange. The result is just
// `count` handed back; a failed write shows as an exception from the link.
int32_t TRXTX::Transmit(const uint8_t* data, int32_t count) {
    std::lock_guard lock(FSendLock);
    FBTMethod->SendBuffer(data, count);
    return count;
}

int32_t TRXTX::TransmitCommand(std::string_view command) {
    return Transmit(reinterpret_cast<const uint8_t*>(command.data()),
                    static_cast<int32_t>(command.size()));
}

TRXTX::TExclusive TRXTX::TryExclusive(TExchange kind) {
    {
        std::lock_guard lock(FSendLock);
        TExchange expected = TExchange::None;
        if (kind == TExchange::None || !FHolder.compare_exchange_strong(expected, kind))
            return {};
        ++FLeaseCount;
    }
    // Emitted after the mutex is let go: a directly connected slot that sends would otherwise
    // block on it, as it is not recursive.
    emit ExclusiveChanged();
    return TExclusive(this, kind);
}

TRXTX::TExclusive& TRXTX::TExclusive::operator=(TExclusive&& other) noexcept {
    if (this != &other) {
        // The old lease goes first, while FKind still names it, because Release reports that kind
        // in its signal.
        Release();
        FRxTx = std::exchange(other.FRxTx, nullptr);
        FKind = other.FKind;
    }
    return *this;
}

void TRXTX::TExclusive::Release() {
    // Emptying the pointer first makes a repeated Release, or the destructor after it, do nothing.
    TRXTX* rxtx = std::exchange(FRxTx, nullptr);
    if (!rxtx) return;
    {
        std::lock_guard lock(rxtx->FSendLock);
        rxtx->FHolder.store(TExchange::None);
    }
    emit rxtx->ExclusiveChanged();
    emit rxtx->ExclusiveEnded(FKind);
}

TRXTX::TSends TRXTX::TrySends() {
    TSends sends;
    std::unique_lock lock(FSendLock);
    const TExchange holder = FHolder.load();
    if (ShutsOutSenders(holder)) {
        sends.FShutOutBy = holder;
        sends.FLease = FLeaseCount;
        return sends;
    }
    sends.FRxTx = this;
    // The mutex moves into the token, so other writes and a new lease wait until the token is
    // destroyed.
    sends.FLock = std::move(lock);
    return sends;
}

void TRXTX::TSends::Transmit(const uint8_t* data, int32_t count) {
    if (!FLock.owns_lock()) return;
    FRxTx->FBTMethod->SendBuffer(data, count);
}

void TRXTX::TSends::TransmitCommand(std::string_view command) {
    Transmit(reinterpret_cast<const uint8_t*>(command.data()),
             static_cast<int32_t>(command.size()));
}

int32_t TRXTX::Receive(uint8_t* buffer, int32_t count) {
    return FBTMethod->ReceiveBuffer(buffer, count, kReceiveTimeoutMs);
}

int32_t TRXTX::ReceiveOnce(uint8_t* buffer, int32_t count) {
    return FBTMethod->ReceiveOnce(buffer, count, kReceiveTimeoutMs);
}

bool TRXTX::Purge() {
    plat::Stopwatch watch = plat::Stopwatch::StartNew();
    uint8_t byte = 0;
    while (FBTMethod->ReceiveBuffer(&byte, 1, kPurgeSilenceMs) != 0) {
        // Checked only after a byte arrives, so a call can outlast the bound by one silence wait:
        // after a byte at 4900 ms, silence until 5400 ms still returns true, but a byte at 5300 ms
        // returns false.
        if (watch.ElapsedMs() >= kPurgeBoundMs) return false;
    }
    return true;
}

TRXTX::TLinkHold TRXTX::TakeLink(const std::atomic<bool>* cancel) {
    for (;;) {
        if (TLinkHold hold = TryTakeLink()) return hold;
        if (!plat::Clock::SleepMs(1, cancel)) return {};
    }
}

TRXTX::TLinkHold TRXTX::TryTakeLink() {
    bool expected = true;
    if (!FLinkFree.compare_exchange_strong(expected, false)) return {};
    return TLinkHold(this);
}

TRXTX::TLinkHold& TRXTX::TLinkHold::operator=(TLinkHold&& other) noexcept {
    if (this != &other) {
        Release();
        FRxTx = std::exchange(other.FRxTx, nullptr);
    }
    return *this;
}

void TRXTX::TLinkHold::Release() {
    if (TRXTX* rxtx = std::exchange(FRxTx, nullptr)) rxtx->FLinkFree.store(true);
}

void TRXTX::ShowPortException(const std::exception& e) {
    auto* fe = dynamic_cast<const plat::Exception*>(&e);
    if (fe && fe->ClassName() == "EComPort") {
        plat::Dialogs::ShowMessage(QString::fromUtf8(
            "COM port doesn't open or used by other application \n"
            "COM порт не выбран или используется  другим приложением"));
        return;
    }
    plat::Dialogs::ShowException(e);
}

// The first letter of `kind` picks the message, and any letter but E or V shows nothing. `counts`
// is read only for E: {120, 392} reads as 120 of 392.
void TRXTX::ShowLinkError(const std::string& kind, const int32_t counts[2]) {
    if (kind.empty()) return;
    if (kind[0] == 'E') {
        if (FLinkConnected) FLinkConnected->store(false);
        plat::Dialogs::ShowMessage(
            QString::fromUtf8(
                "Converter doesn't respond. Please check supply voltage,COM port cable, "
                "Bluetooth adapter.\n\nКонвертер не отвечает. Проверьте наличие питания, "
                "кабель COM порта, адаптер Bluetooth\n\n\n") +
            QString::number(counts[0]) + QString::fromUtf8(" of/из ") +
            QString::number(counts[1]) + QString::fromUtf8(" Recieved/Получено"));
    } else if (kind[0] == 'V') {
        plat::Dialogs::ShowMessage(
            QString::fromUtf8("Verification error.\n\nОшибка верификации.\n\n\n"));
    }
}
