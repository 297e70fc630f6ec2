// A started simulator with a SimByteLink on its program end, and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "link/Protocol.h"
#include "platform/Clock.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/SimByteLink.h"

namespace simtest {

// A receive time-out that only a hung simulator reaches: 60 s of real time at the clock's
// speed. For waits on bytes that must come.
inline int32_t LongMs() { return static_cast<int32_t>(60000 * plat::Clock::Speed()); }

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.Start();
        link = std::make_unique<sim::SimByteLink>(sim.ProgramFd());
    }
    void TearDown() override {
        link.reset();
        sim.Stop();
        plat::Clock::SetSpeed(1);
    }

    void Send(std::string_view cmd) {
        link->SendCommand(cmd);
    }
    void Send(const std::vector<uint8_t>& bytes) {
        link->SendBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // Buffered receive of `count` bytes; returns what came (fewer on a time-out). Without
    // a time-out: bytes that must come.
    std::vector<uint8_t> Receive(int count, int timeoutMs = LongMs()) {
        std::vector<uint8_t> buf(static_cast<size_t>(count));
        int n = link->ReceiveBuffer(buf.data(), count, timeoutMs);
        buf.resize(static_cast<size_t>(n));
        return buf;
    }
    // Progress bytes of a table write, as their receives bring them, until `total` have
    // come (the first ones may have come with the last echo: `already`). Returns the
    // running total after each receive.
    std::vector<size_t> ReceiveProgress(size_t total, size_t already = 0) {
        std::vector<size_t> totals;
        if (already > 0) totals.push_back(already);
        uint8_t first = 0;
        for (size_t got = already; got < total;) {
            int n = link->ReceiveOnce(&first, 1, LongMs());
            if (n <= 0) {
                ADD_FAILURE() << "progress stopped after " << got << " of " << total << " bytes";
                break;
            }
            got += static_cast<size_t>(n);
            totals.push_back(got);
        }
        return totals;
    }
    // Everything that arrives until `silenceMs` pass without a byte.
    std::vector<uint8_t> Drain(int silenceMs = 200) {
        std::vector<uint8_t> all;
        uint8_t b = 0;
        while (link->ReceiveBuffer(&b, 1, silenceMs) == 1) all.push_back(b);
        return all;
    }

    sim::ConverterSim sim;
    std::unique_ptr<sim::SimByteLink> link;
};

}  // namespace simtest
