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
    // Buffered receive of `count` bytes; returns what came (fewer on a time-out).
    std::vector<uint8_t> Receive(int count, int timeoutMs = 1000) {
        std::vector<uint8_t> buf(static_cast<size_t>(count));
        int n = link->ReceiveBuffer(buf.data(), count, timeoutMs);
        buf.resize(static_cast<size_t>(n));
        return buf;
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
