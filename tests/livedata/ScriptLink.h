// A byte link for the logger tests: bytes are served from a queue the test fills, with
// the buffered-receive rules of the real link (a short receive leaves its bytes in
// place), writes are recorded, and the link can be broken on demand.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/ByteLink.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"

namespace testlive {

class ScriptLink : public TByteLink {
public:
    void Feed(const std::vector<uint8_t>& bytes) {
        std::lock_guard lock(mutex_);
        in_.insert(in_.end(), bytes.begin(), bytes.end());
        plat::Clock::Wake();
    }
    // Served once the next "fiusfiul" has been written, as a converter starts its stream.
    void FeedOnStart(const std::vector<uint8_t>& bytes) {
        std::lock_guard lock(mutex_);
        onStart_.insert(onStart_.end(), bytes.begin(), bytes.end());
    }
    void Break(bool on = true) { broken_ = on; plat::Clock::Wake(); }
    void BreakSends(bool on = true) { brokenSends_ = on; }
    // Every receive after the next "fiusfiul" raises (the purge before it still works).
    void BreakReceivesOnStart() { breakOnStart_ = true; }
    // While held, a receive that has waited out its time-out stays inside until released,
    // then serves what is there: a reader parked in the middle of a frame read.
    void Hold(bool on) { held_ = on; plat::Clock::Wake(); }
    // Hold(true) once the next "fiusfiul" has been written: the purge before it still
    // works, the reader's first receive is held.
    void HoldOnStart() { holdOnStart_ = true; }
    // A peer that never falls silent: every receive brings one byte after 100 ms.
    void NeverSilent(bool on = true) { neverSilent_ = on; }
    bool HoldingAReceive() const { return holding_.load() > 0; }

    std::vector<std::string> Writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    size_t WriteCount(const std::string& w) const {
        size_t n = 0;
        for (const auto& x : Writes()) n += x == w;
        return n;
    }
    size_t Pending() const {
        std::lock_guard lock(mutex_);
        return in_.size();
    }

    void SendBuffer(const uint8_t* data, int32_t count) override {
        if (broken_ || brokenSends_) throw plat::Exception("Connection is broken", "ETestLink");
        std::lock_guard lock(mutex_);
        writes_.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
        if (writes_.back() == "fiusfiul" && breakOnStart_) broken_ = true;
        if (writes_.back() == "fiusfiul" && std::exchange(holdOnStart_, false)) held_ = true;
        if (writes_.back() == "fiusfiul") {
            in_.insert(in_.end(), onStart_.begin(), onStart_.end());
            onStart_.clear();
            plat::Clock::Wake();
        }
    }

    int32_t ReceiveBuffer(uint8_t* buffer, int32_t count, int32_t timeoutMs) override {
        if (neverSilent_) {
            plat::Clock::SleepMs(100);
            buffer[0] = 0x55;
            return 1;
        }
        plat::Clock::WaitUntil(
            [&] { return broken_.load() || (!held_.load() && Pending() >= size_t(count)); },
            timeoutMs, 2);
        if (held_) {
            ++holding_;
            while (held_ && !broken_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --holding_;
        }
        if (broken_) throw plat::Exception("Connection is broken", "ETestLink");
        std::lock_guard lock(mutex_);
        size_t n = std::min(in_.size(), static_cast<size_t>(count));
        std::copy_n(in_.begin(), n, buffer);
        if (n == static_cast<size_t>(count)) in_.erase(in_.begin(), in_.begin() + static_cast<ptrdiff_t>(n));
        return static_cast<int32_t>(n);
    }

    int32_t ReceiveOnce(uint8_t* buffer, int32_t count, int32_t timeoutMs) override {
        return ReceiveBuffer(buffer, count, timeoutMs);
    }

private:
    mutable std::mutex mutex_;
    std::deque<uint8_t> in_;
    std::vector<std::string> writes_;
    std::vector<uint8_t> onStart_;
    std::atomic<bool> broken_{false};
    std::atomic<bool> brokenSends_{false};
    std::atomic<bool> held_{false};
    std::atomic<int> holding_{0};
    bool breakOnStart_ = false;
    bool holdOnStart_ = false;
    std::atomic<bool> neverSilent_{false};
};

}  // namespace testlive
