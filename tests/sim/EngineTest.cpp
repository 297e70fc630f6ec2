// The engine model: the drive cycle, the mixture against the ideal curve, the O2 delay,
// and a closed loop on the live correction that pulls the output to the ideal curve.
#include <algorithm>
#include <numeric>

#include "tests/sim/SimFixture.h"
#include "tools/converter-sim/EngineModel.h"
#include "tools/converter-sim/O2Sensor.h"

namespace simtest {
namespace {

TEST(EngineModelTest, DriveCycleMovesBetweenItsPoints) {
    sim::EngineModel m;
    m.SetDriveCycle({{0, 1000, 0}, {1000, 3000, 50}, {2000, 3000, 50}});
    std::vector<sim::EngineSample> s;
    for (int i = 0; i < 300; ++i) s.push_back(m.Step());
    EXPECT_NEAR(s[49].rpm, 2000, 10);   // halfway up the ramp at 500 ms
    EXPECT_NEAR(s[149].rpm, 3000, 10);  // on the plateau
    EXPECT_GT(s[149].maf, s[0].maf);
    EXPECT_GT(s[149].tps, s[0].tps);
    EXPECT_NEAR(s[0].tps, 26, 1);       // closed throttle
    // A plateau keeps the airflow steady enough for the autocorrection's window.
    auto [lo, hi] = std::minmax_element(s.begin() + 120, s.begin() + 190,
                                        [](auto& a, auto& b) { return a.maf < b.maf; });
    EXPECT_LE(hi->maf - lo->maf, 2);
}

// The switch cells of the default table: idle 20..40, WOT 200..230, neither inverted.
TEST(EngineModelTest, SwitchesCloseWithinTheirThresholdsAndInvertTurnsThemRound) {
    struct Case {
        const char* what;
        int tps;
        uint8_t idleInvert, wotInvert;
        uint8_t bits;
    };
    const Case cases[] = {
        {"below the idle window", 19, 0, 0, 0},
        {"idle lower threshold", 20, 0, 0, 1},
        {"closed throttle", 26, 0, 0, 1},
        {"idle upper threshold", 40, 0, 0, 1},
        {"just open", 41, 0, 0, 0},
        {"part throttle", 128, 0, 0, 0},
        {"WOT lower threshold", 200, 0, 0, 2},
        {"full throttle", 230, 0, 0, 2},
        {"beyond the WOT window", 231, 0, 0, 0},
        {"closed throttle, idle inverted", 26, 128, 0, 0},
        {"part throttle, idle inverted", 128, 128, 0, 1},
        {"part throttle, both inverted", 128, 128, 128, 3},
        {"full throttle, WOT inverted", 230, 0, 128, 0},
        {"any non-zero invert cell counts", 128, 1, 0, 1},
    };
    for (const Case& c : cases) {
        sim::Table t = sim::DefaultTable();
        t[266] = c.idleInvert;
        t[269] = c.wotInvert;
        EXPECT_EQ(sim::EngineModel::SwitchBits(c.tps, t), c.bits) << c.what;
    }
    // Thresholds the user captured elsewhere move the windows.
    sim::Table t = sim::DefaultTable();
    t[264] = 60;
    t[265] = 70;
    EXPECT_EQ(sim::EngineModel::SwitchBits(26, t), 0);
    EXPECT_EQ(sim::EngineModel::SwitchBits(65, t), 1);
}

TEST(EngineModelTest, OutputAboveTheIdealCurveIsRich) {
    sim::EngineModel m;
    EXPECT_DOUBLE_EQ(m.MixtureAfr(100, 100), sim::kStoichAfr);
    EXPECT_LT(m.MixtureAfr(110, 100), sim::kStoichAfr);
    EXPECT_GT(m.MixtureAfr(90, 100), sim::kStoichAfr);
}

TEST(EngineModelTest, O2FollowsTheOutputAfterTheTransportDelay) {
    sim::EngineModel m;
    m.SetNoise(0);
    m.SetDelayMs(200);  // 20 steps
    m.SetSensorType(1);
    std::vector<int> afr;
    for (int i = 0; i < 60; ++i) {
        sim::EngineSample s = m.Step();
        int output = i < 30 ? s.maf : s.maf + 20;  // rich from step 30 on
        afr.push_back(sim::WidebandAfr10(m.O2(output, s.maf), 1));
    }
    EXPECT_NEAR(afr[49], 147, 1);  // the change has not arrived yet
    EXPECT_LT(afr[51], 140);
}

TEST(EngineModelTest, SameSeedSameNoise) {
    auto run = [](uint32_t seed) {
        sim::EngineModel m;
        m.SetSeed(seed);
        std::vector<int> v;
        for (int i = 0; i < 100; ++i) {
            sim::EngineSample s = m.Step();
            v.push_back(m.O2(s.maf, s.maf) * 1000 + s.maf);
        }
        return v;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

// The autocorrection's idea in a few lines: step the live correction against the O2
// reading until the output sits on the ideal curve.
TEST_F(SimTest, LiveCorrectionLoopPullsTheOutputToTheIdealCurve) {
    plat::Clock::SetSpeed(20);
    sim.SetDriveCycle({{0, 2000, 15}});  // one steady operating point
    sim.SetO2SensorType(0);
    sim::Table t = sim::DefaultTable();
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(255, i + 15));
    sim.SetWorkingTable(t);
    Send(proto::kStopStream);

    int correction = 0;
    std::vector<int> recent;
    uint8_t frame[proto::kFrameSize];
    for (int tick = 0; tick < 300; ++tick) {
        int sum = 0;
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(link->ReceiveBuffer(frame, proto::kFrameSize, LongMs()), proto::kFrameSize);
            ASSERT_TRUE(proto::FrameCrcOk(frame));
            sum += frame[proto::kO2];
        }
        correction += sum / 10 >= 25 ? -1 : 1;  // rich: less output
        Send(proto::kCorrection);
        auto data = proto::CorrectionData(correction);
        Send(std::vector<uint8_t>(data.begin(), data.end()));
        if (tick >= 250) recent.push_back(correction);
    }
    double mean = std::accumulate(recent.begin(), recent.end(), 0.0) / recent.size();
    EXPECT_NEAR(mean, -15, 3);
    EXPECT_TRUE(sim.WaitFor([&] { return sim.LiveCorrection() == correction; }));
}

}  // namespace
}  // namespace simtest
