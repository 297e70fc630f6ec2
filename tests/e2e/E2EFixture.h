// One harness per test, with the clock running fast; nothing of it may run on afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "platform/Clock.h"
#include "platform/Thread.h"
#include "tests/common/QtTestUtil.h"
#include "tests/e2e/E2EHarness.h"

namespace e2e {

class E2ETest : public ::testing::Test {
protected:
    // Twice real time: the program's 1000 ms receive and echo time-outs are then 500 ms of
    // real time, far more than a loaded machine pauses a thread. A test that needs long
    // program stretches (minutes of driving, several search attempts) raises the speed
    // once connected.
    explicit E2ETest(double speed = 2) : speed_(speed) {}
    void SetUp() override {
        plat::Clock::SetSpeed(speed_);
        h = std::make_unique<Harness>();
    }
    void TearDown() override {
        if (HasFailure() && h) std::fprintf(stderr, "%s\n", h->Report().c_str());
        h.reset();
        EXPECT_TRUE(testutil::PumpUntil([] { return plat::Registry::LiveCount() == 0; }, 30000))
            << "workers still running after the teardown";
        plat::Clock::SetSpeed(1);
    }

    double speed_;
    std::unique_ptr<Harness> h;
};

}  // namespace e2e
