// The byte transport every subsystem talks to the converter through.
//
// Forwards to a TByteLink with fixed time-outs: Receive and ReceiveOnce wait 1000 ms for
// data, Purge drops input until 500 ms of silence. Sends from any thread are serialised,
// so one write never interleaves with another's.
//
// The converter has one exclusive owner at a time: an exchange (a table transfer, the live
// stream's start or stop, and the main form's firmware update, reset and TPS calibration)
// takes it with TryExclusive and holds the returned lease for as long as its bytes must
// not be interleaved; a second exchange is refused meanwhile. The program's plain commands
// (the table's RAM upload, corrections, TPS smoothing) go out through TrySends, which is
// refused while an exchange that shuts senders out holds the converter (every one but the
// live stream's own start and stop), and otherwise only waits for the write in flight.
// The refusal does not depend on the thread: a UI-thread command run from the event
// processing of a UI-thread exchange is refused too.
// ExclusiveChanged() is emitted, on the thread that took or let go of the lease, whenever
// the holder changes.
//
// FLinkFree: true while no reader holds the receive side. TakeLink() waits until it is
// true and sets it false in one atomic step, sleeping between checks; the reader holds the
// returned TLinkHold for as long as it reads, and the flag is free again when that goes.
// FConnected: the main form's copy of the link's connected flag; senders test it first.
//
// ShowPortException and ShowLinkError are UI-thread only.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "link/Broadcaster.h"
#include "link/ByteLink.h"

// Who holds the converter.
enum class TExchange : int32_t {
    None = 0,
    TableRead,   // a command meanwhile would change what the read is about to replace
    TableWrite,  // every byte the converter receives meanwhile would land in its table
    LiveStart,   // the purge and "fiusfiul" of the live stream's start
    LiveStop,    // the "fius" of its stop
    FirmwareUpdate,
    Reset,
    TpsCalibration,
};

// True for the exchanges during which the program's plain commands are refused.
bool ShutsOutSenders(TExchange exchange);

class TRXTX : public QObject, public TListener {
    Q_OBJECT

public:
    static constexpr int32_t kReceiveTimeoutMs = 1000;
    static constexpr int32_t kPurgeSilenceMs = 500;
    // A peer that never falls silent ends the purge after this long.
    static constexpr int64_t kPurgeBoundMs = 5000;

    // linkConnected: the link's own connected flag, which ShowLinkError clears.
    TRXTX(QObject* owner, TByteLink* link, TZelvoBroadcaster* broadcaster,
          std::atomic<bool>* linkConnected);

    void Dispatch(TBroadcastMsg&) override {}

    int32_t Transmit(const uint8_t* data, int32_t count);
    // A command's text (proto::kStop...), its length taken from the text.
    int32_t TransmitCommand(std::string_view command);
    int32_t Receive(uint8_t* buffer, int32_t count);
    int32_t ReceiveOnce(uint8_t* buffer, int32_t count);
    // True when 500 ms of silence were reached; false when the peer kept sending past the
    // bound (the caller reports its own failure).
    bool Purge();

    void ShowPortException(const std::exception& e);
    void ShowLinkError(const std::string& kind, const int32_t counts[2]);

    // The link-free flag, held from TakeLink or TryTakeLink until Release or destruction.
    // Movable, so a transfer thread can take over the flag its starter took.
    class TLinkHold {
    public:
        TLinkHold() = default;
        TLinkHold(TLinkHold&& other) noexcept : FRxTx(std::exchange(other.FRxTx, nullptr)) {}
        TLinkHold& operator=(TLinkHold&& other) noexcept;
        TLinkHold(const TLinkHold&) = delete;
        TLinkHold& operator=(const TLinkHold&) = delete;
        ~TLinkHold() { Release(); }

        explicit operator bool() const { return FRxTx != nullptr; }
        void Release();

    private:
        friend class TRXTX;
        explicit TLinkHold(TRXTX* rxtx) : FRxTx(rxtx) {}
        TRXTX* FRxTx = nullptr;
    };
    // Empty when cancelled (or shutting down) before the flag came free.
    TLinkHold TakeLink(const std::atomic<bool>* cancel = nullptr);
    // Empty when another reader holds the flag.
    TLinkHold TryTakeLink();

    // The lease on the converter: held from TryExclusive until Release or destruction.
    // Movable, so a transfer thread can take over the lease its starter took.
    class TExclusive {
    public:
        TExclusive() = default;
        TExclusive(TExclusive&& other) noexcept
            : FRxTx(std::exchange(other.FRxTx, nullptr)), FKind(other.FKind) {}
        TExclusive& operator=(TExclusive&& other) noexcept;
        TExclusive(const TExclusive&) = delete;
        TExclusive& operator=(const TExclusive&) = delete;
        ~TExclusive() { Release(); }

        explicit operator bool() const { return FRxTx != nullptr; }
        TExchange Kind() const { return FKind; }
        void Release();

    private:
        friend class TRXTX;
        TExclusive(TRXTX* rxtx, TExchange kind) : FRxTx(rxtx), FKind(kind) {}
        TRXTX* FRxTx = nullptr;
        TExchange FKind = TExchange::None;
    };

    // An empty lease when another exchange holds the converter. Waits only for the write
    // in flight, so that no command is cut in two.
    TExclusive TryExclusive(TExchange kind);
    TExchange ExclusiveHolder() const { return FHolder.load(); }
    bool ExclusiveHeld() const { return ExclusiveHolder() != TExchange::None; }

    // One command of the program's plain senders: its writes go out together. Empty (and
    // nothing may be sent) while an exchange that shuts senders out holds the converter;
    // ShutOutBy() and Lease() then tell which exchange and which lease of it, so that a
    // sender can tell the user once per lease.
    class TSends {
    public:
        explicit operator bool() const { return FLock.owns_lock(); }
        // Only while this holds the sends (the transport's own Transmit would wait for it).
        void Transmit(const uint8_t* data, int32_t count);
        void TransmitCommand(std::string_view command);
        TExchange ShutOutBy() const { return FShutOutBy; }
        uint64_t Lease() const { return FLease; }

    private:
        friend class TRXTX;
        TRXTX* FRxTx = nullptr;
        std::unique_lock<std::mutex> FLock;
        TExchange FShutOutBy = TExchange::None;
        uint64_t FLease = 0;
    };
    TSends TrySends();

signals:
    void ExclusiveChanged();
    // After ExclusiveChanged, on the same thread, when a lease of `kind` has been let go.
    void ExclusiveEnded(TExchange kind);

public:

    TByteLink* Link() const { return FBTMethod; }

    std::atomic<bool> FLinkFree{true};
    std::atomic<int32_t> FConnected{0};

private:
    TZelvoBroadcaster* FBroadcaster;
    TByteLink* FBTMethod;
    std::atomic<bool>* FLinkConnected;
    // One write at a time; taken also to change the holder, so that a lease never begins
    // among the writes of a command.
    std::mutex FSendLock;
    std::atomic<TExchange> FHolder{TExchange::None};
    uint64_t FLeaseCount = 0;  // under FSendLock
};
