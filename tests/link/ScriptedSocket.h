// A scripted peer for the receive-side tests: chunks of bytes that arrive at given program
// times after the script starts. Receive(timeout) behaves like a socket receive: it returns
// what has arrived as soon as there is something, or nothing after the time-out.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/Clock.h"

class ScriptedSocket {
public:
    struct Chunk {
        int64_t atMs;
        std::vector<uint8_t> bytes;
    };

    void Start() { origin_ = plat::Clock::NowMs(); }
    void Add(int64_t atMs, std::vector<uint8_t> bytes) { chunks_.push_back({atMs, std::move(bytes)}); }
    int Calls() const { return calls_; }

    std::vector<uint8_t> Receive(int32_t timeoutMs) {
        ++calls_;
        int64_t now = plat::Clock::NowMs() - origin_;
        int64_t deadline = now + timeoutMs;
        if (chunks_.empty() || chunks_.front().atMs > deadline) {
            plat::Clock::SleepMs(timeoutMs);
            return {};
        }
        if (chunks_.front().atMs > now) plat::Clock::SleepMs(chunks_.front().atMs - now);
        std::vector<uint8_t> out;
        int64_t at = plat::Clock::NowMs() - origin_;
        while (!chunks_.empty() && chunks_.front().atMs <= at) {
            auto& b = chunks_.front().bytes;
            out.insert(out.end(), b.begin(), b.end());
            chunks_.pop_front();
        }
        return out;
    }

private:
    std::deque<Chunk> chunks_;
    int64_t origin_ = 0;
    int calls_ = 0;
};
