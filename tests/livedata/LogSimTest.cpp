// The logger against the converter simulator.
#include <gtest/gtest.h>

#include "tests/livedata/LogFixture.h"
#include "tests/livedata/SwitchLink.h"

using namespace live;
using testlive::LogFixture;

namespace {

struct SimHolder {
    SimHolder() {
        // Twice real time: the reader's 1000 ms receive time-out is then 500 ms of real
        // time, far more than a loaded machine pauses a thread.
        plat::Clock::SetSpeed(2);
        sim.Start();
    }
    sim::ConverterSim sim;
    std::unique_ptr<testlive::SwitchLink> link{new testlive::SwitchLink(sim)};
};

class LogSim : public SimHolder, public LogFixture {
protected:
    LogSim() : LogFixture(SimHolder::link.get()) { LogFixture::link.FConnected = true; }
    ~LogSim() override {
        log.reset();
        sim.Stop();
    }
    // Ends at once, false, when the stream stops or the link is lost meanwhile.
    bool WaitSamples(size_t n, int64_t realMs = 60000) {
        const size_t stops = rec.Count(msgLogStop), losses = rec.Count(msgConnectionLost);
        const bool ok = testutil::PumpUntil(
            [&] {
                return log->SampleCount() >= n || rec.Count(msgLogStop) > stops ||
                       rec.Count(msgConnectionLost) > losses;
            },
            realMs);
        if (ok && log->SampleCount() >= n) return true;
        ADD_FAILURE() << "waiting for " << n << " samples: " << log->SampleCount() << " came, "
                      << rec.Count(msgLogStop) - stops << " stops, "
                      << rec.Count(msgConnectionLost) - losses << " lost links, dialogs "
                      << ::testing::PrintToString(dialogs.Texts());
        return false;
    }
    // Frame i carries i in its converter byte and the selector's slow values in turn.
    static sim::FrameData Scripted(uint64_t i) {
        const uint8_t slow[4] = {70, 90, 0xFE, 3};  // IAT, ECT, IAT corr -2, ECT corr 3
        return {static_cast<uint8_t>(i), static_cast<uint8_t>(i & 3), 128, 80, 40, 0x12, 0x34, 60,
                slow[i & 3]};
    }
};

}  // namespace

TEST_F(LogSim, StartDecodesFramesAndStopSmooths) {
    sim.SetFrameSource(Scripted);
    StartStream();
    ASSERT_TRUE(WaitSamples(200));
    ASSERT_TRUE(sim.WaitForCommand("fiul"));
    StopStream();
    ASSERT_TRUE(WaitReaderEnded());
    EXPECT_TRUE(sim.WaitForCommand("fius", 2));  // the one of "fiusfiul", then the stop
    EXPECT_TRUE(sim.WaitFor([&] { return !sim.Streaming(); }));
    log->WithChannels([](const Channels& c) {
        ASSERT_GE(c.Size(), 200u);
        for (const auto& v : c.ch) ASSERT_EQ(v.size(), c.Size());
        for (size_t i = 0; i < 50; ++i) {
            // Sample i is frame i + 1 (frame 0 went to the liveness check).
            EXPECT_EQ(c[kConverter][i], static_cast<int32_t>((i + 1) & 0xFF));
            EXPECT_EQ(c[kRpm][i], 4660);
        }
        EXPECT_EQ(c[kIat][10], 70);
        EXPECT_EQ(c[kEct][10], 90);
        EXPECT_EQ(c[kIatCorr][10], -2);
        EXPECT_EQ(c[kEctCorr][10], 3);
        EXPECT_EQ(c[kEnrichment][10], 128 - 2 + 3);
        EXPECT_EQ(c[kO2Sm][100], 60);
    });
    EXPECT_EQ(rec.Count(msgConnectionLost), 0u);
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(LogSim, TimerPublishesLiveSamples) {
    StartStream();
    ASSERT_TRUE(testutil::PumpUntil([&] { return rec.Count(msgLiveData) >= 3; }, 20000));
    ASSERT_TRUE(WaitSamples(130));
    ASSERT_TRUE(testutil::PumpUntil([&] { return rec.Count(msgAutoCorrStatus) >= 1; }, 20000));
    StopStream();
    EXPECT_TRUE(WaitReaderEnded());
    EXPECT_GT(rec.live.back().Rpm, 0);
}

TEST_F(LogSim, SilentConverterEndsWithMessageFour) {
    sim.SetSilent(true);
    StartStream();
    ASSERT_TRUE(testutil::PumpUntil([&] { return log->FStopped; }, 20000));
    EXPECT_EQ(rec.Count(msgLogStop), 1u);
    EXPECT_FALSE(log->FHasData);
    EXPECT_TRUE(WaitReaderEnded());
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(LogSim, FallingSilentIsALostLinkAndTheStreamResumesAfterReconnecting) {
    StartStream();
    ASSERT_TRUE(WaitSamples(50));
    sim.SetSilent(true);  // the module stays connected but nothing comes through
    auto fillersIn = [&] {
        return log->WithChannels([](const Channels& c) {
            return c.Size() >= 6 && c[kMarker][c.Size() - 1] == 50 && c[kMarker][c.Size() - 6] == 50;
        });
    };
    ASSERT_TRUE(testutil::PumpUntil([&] { return rec.Count(msgConnectionLost) == 1 && fillersIn(); },
                                    60000));
    EXPECT_FALSE(LogFixture::link.FConnected);
    EXPECT_TRUE(LogFixture::link.FReconnectRequest);
    size_t atLoss = 0;
    log->WithChannels([&](const Channels& c) {
        atLoss = c.Size();
        for (size_t i = c.Size() - 6; i < c.Size(); ++i) {
            EXPECT_EQ(c[kMarker][i], 50);
            EXPECT_EQ(c[kMaf][i], 0);
        }
    });

    // The connection task: a new connection, the probe, the stream restarted.
    sim.SetSilent(false);
    SimHolder::link->Reconnect();
    uint8_t cmd[] = {'f', 'i', 'u', 's', 'f', 'i', 'u', 'l'};
    SimHolder::link->SendBuffer(cmd, 8);
    LogFixture::link.FConnected = true;
    LogFixture::link.FReconnectRequest = false;
    ASSERT_TRUE(WaitSamples(atLoss + 100));
    EXPECT_EQ(rec.Count(msgConnectionLost), 1u);
    StopStream();
    EXPECT_TRUE(WaitReaderEnded());
}

TEST_F(LogSim, TornDownConnectionShowsItsTextAndStops) {
    StartStream();
    ASSERT_TRUE(WaitSamples(50));
    sim.DropConnection();
    ASSERT_TRUE(testutil::PumpUntil([&] { return log->FStopped; }, 20000));
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_EQ(rec.Count(msgLogStop), 1u);
    EXPECT_EQ(rec.Count(msgConnectionLost), 0u);
    EXPECT_TRUE(WaitReaderEnded());
}
