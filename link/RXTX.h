// The byte transport every subsystem talks to the converter through.
//
// Forwards to a TByteLink with fixed time-outs: Receive and ReceiveOnce wait 1000 ms for
// data, Purge drops input until 500 ms of silence. Sends from any thread are serialised,
// so one write never interleaves with another's; a whole exchange that must not be
// interleaved (the table write) holds the send lock with HoldSends().
//
// FLinkFree: true while no reader holds the receive side. TakeLink() waits until it is
// true and sets it false in one atomic step, sleeping between checks.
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

#include "link/Broadcaster.h"
#include "link/ByteLink.h"

class TRXTX : public QObject, public TListener {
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
    int32_t Receive(uint8_t* buffer, int32_t count);
    int32_t ReceiveOnce(uint8_t* buffer, int32_t count);
    // True when 500 ms of silence were reached; false when the peer kept sending past the
    // bound (the caller reports its own failure).
    bool Purge();

    void ShowPortException(const std::exception& e);
    void ShowLinkError(const std::string& kind, const int32_t counts[2]);

    // The link-free flag.
    bool TakeLink(const std::atomic<bool>* cancel = nullptr);
    bool TryTakeLink();
    void ReleaseLink() { FLinkFree.store(true); }

    // Held for a whole exchange whose writes must not be interleaved by other senders.
    std::unique_lock<std::recursive_mutex> HoldSends() {
        return std::unique_lock<std::recursive_mutex>(FSendLock);
    }
    // For senders that must not wait behind such an exchange.
    std::unique_lock<std::recursive_mutex> TryHoldSends() {
        return std::unique_lock<std::recursive_mutex>(FSendLock, std::try_to_lock);
    }

    TByteLink* Link() const { return FBTMethod; }

    std::atomic<bool> FLinkFree{true};
    std::atomic<int32_t> FConnected{0};

private:
    TZelvoBroadcaster* FBroadcaster;
    TByteLink* FBTMethod;
    std::atomic<bool>* FLinkConnected;
    std::recursive_mutex FSendLock;
};
