// The live stream: frames, their CRC, the selector, the rate and the stop.
#include <algorithm>
#include <set>

#include "tests/sim/SimFixture.h"

namespace simtest {
namespace {

// Starts the simulator's live stream and checks the frames' content, their pace and how they end.
// The tests set up the table, drive cycle or timing first, send the stream command, receive a
// whole number of frames in one go and cut the bytes up with Frames, which drops an incomplete
// frame at the end. The cutting relies on the first byte received being the start of a frame, so a
// test that streams twice and looks at the second run must stop and drain in between. Pace is
// measured either on the program's clock or in real time, depending on whether the clock speed is
// changed.
std::vector<std::vector<uint8_t>> Frames(const std::vector<uint8_t>& bytes) {
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = 0; i + proto::kFrameSize <= bytes.size(); i += proto::kFrameSize)
        frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                            bytes.begin() + static_cast<std::ptrdiff_t>(i + proto::kFrameSize));
    return frames;
}

TEST_F(SimTest, StreamSendsFramesWithAGoodCrcAndACyclingSelector) {
    Send(proto::kStopStream);
    auto frames = Frames(Receive(40 * proto::kFrameSize));
    // Frames drops a partial frame silently, so a short receive shows up only in this count.
    ASSERT_EQ(frames.size(), 40u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(proto::FrameCrcOk(frames[i].data())) << "frame " << i;
        // The lowest two bits of the selector run 0, 1, 2, 3 and start at 0 with the stream: frame
        // 5 has 1.
        EXPECT_EQ(frames[i][proto::kSelector] & 3, static_cast<int>((i + 0) % 4))
            << "frame " << i;
    }
    EXPECT_TRUE(sim.Streaming());
}

TEST_F(SimTest, FrameCarriesTheWorkingTableAtTheAirflowPlusTheCorrection) {
    sim::Table t = sim::DefaultTable();
    // Only the first 256 cells, the curve indexed by airflow, are changed; the cells behind them
    // hold settings such as the switch thresholds and keep their defaults.
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(255, i + 10));
    sim.SetWorkingTable(t);
    sim.SetLiveCorrection(-3);
    Send(proto::kStopStream);
    for (const auto& f : Frames(Receive(20 * proto::kFrameSize))) {
        int maf = f[proto::kMaf];
        // The correction is added after the table lookup: airflow 60 gives cell value 70 and
        // output 67. From airflow 245 on the cell is capped at 255, so the output is 252.
        EXPECT_EQ(f[proto::kOutput], std::clamp(t[static_cast<size_t>(maf)] - 3, 0, 255));
        // The speed is split over two bytes, high byte first: 3 and 32 make 800.
        int rpm = f[proto::kRpmHigh] * 256 + f[proto::kRpmLow];
        EXPECT_GT(rpm, 500);
    }
}

TEST_F(SimTest, DefaultRateIsAboutOneHundredFramesPerSecond) {
    Send(proto::kStopStream);
    // The first frame is read before the watch starts, so the time to get the stream going is not
    // measured.
    ASSERT_EQ(Receive(proto::kFrameSize).size(), size_t{proto::kFrameSize});
    plat::Stopwatch watch = plat::Stopwatch::StartNew();
    ASSERT_EQ(Receive(50 * proto::kFrameSize).size(), size_t{50 * proto::kFrameSize});
    // 50 frames at 10 ms; generous bounds for a loaded machine.
    EXPECT_GE(watch.ElapsedMs(), 400);
    EXPECT_LE(watch.ElapsedMs(), 3000);
}

TEST_F(SimTest, StreamTimingFollowsTheClockSpeed) {
    plat::Clock::SetSpeed(10);
    Send(proto::kStopStream);
    // steady_clock gives real time whatever speed plat::Clock is set to.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Receive(200 * proto::kFrameSize).size(), size_t{200 * proto::kFrameSize});
    double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                              start).count();
    // 2 s of program time; at ten times the speed well under that in real time.
    EXPECT_LT(realMs, 1500);
}

TEST_F(SimTest, FramesInFlightStillArriveAfterStopThenSilence) {
    Send(proto::kStopStream);
    ASSERT_EQ(Receive(3 * proto::kFrameSize).size(), size_t{3 * proto::kFrameSize});
    Send(proto::kStop);
    std::vector<uint8_t> tail = Drain(200);
    // At least one whole frame must still come after the stop, so a reader that expects silence at
    // once would misread it.
    EXPECT_GE(tail.size(), size_t{proto::kFrameSize});
    EXPECT_FALSE(sim.Streaming());
    EXPECT_TRUE(Drain(300).empty());
}

TEST_F(SimTest, VersionAfterAStreamComesBehindTheFramesInFlight) {
    Send(proto::kStopStream);
    ASSERT_EQ(Receive(proto::kFrameSize).size(), size_t{proto::kFrameSize});
    Send(proto::kStopVersion);
    std::vector<uint8_t> rest = Drain(200);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), 23);
    // Remainder 1 means whole frames plus the version byte: the stop does not cut a frame short.
    EXPECT_EQ(rest.size() % proto::kFrameSize, 1u);
}

TEST_F(SimTest, FrameIndexStartsAgainWithEachStream) {
    Send(proto::kStopStream);
    Receive(5 * proto::kFrameSize);
    Send(proto::kStopStream);
    // The first stream has already counted one "fiul", so the wait must be for the second.
    ASSERT_TRUE(sim.WaitForCommand("fiul", 2));
    Receive(2 * proto::kFrameSize);
    // StreamFrames starts again with the new stream while FramesSent goes on, so the total stays
    // ahead by the frames of the first stream.
    EXPECT_LT(sim.StreamFrames(), sim.FramesSent());
}

// The idle and WOT switches ride in the IAT code's two lowest bits (the converter's IAT
// curve goes by the upper six): they follow the throttle through the table's thresholds,
// and an uploaded table moves them.
TEST_F(SimTest, IatCodeCarriesTheSwitchesThatFollowTheThrottle) {
    // Rate 0 is the highest rate, which lets the seconds of the drive cycle go by quickly.
    sim.SetFrameRate(0);
    sim.SetLinkTiming(0, 0);
    // Closed throttle, part throttle, full throttle, each held for a second.
    sim.SetDriveCycle({{0, 800, 0}, {1000, 800, 0}, {1100, 3000, 50}, {2100, 3000, 50},
                       {2200, 5500, 100}, {3200, 5500, 100}});
    // The throttle bands leave gaps, 41 to 99 and 161 to 219, so most codes on the ramps between
    // the phases count for none of them.
    struct Phase {
        const char* what;
        int lowTps, highTps;  // the throttle codes of the phase
    };
    const Phase phases[] = {{"closed throttle", 0, 40}, {"part throttle", 100, 160},
                            {"full throttle", 220, 255}};
    // Gathers the distinct switch values seen in each phase. One value in a set means the switches
    // held steady; an empty set, for a phase that never came, fails the comparison as well.
    auto bitsByPhase = [&](std::vector<std::set<int>>& seen) {
        seen.assign(3, {});
        // 320 frames of 10 ms cover the 3200 ms of the cycle. Only one frame in four carries the
        // IAT code, which leaves about 25 readings for each phase held for a second.
        for (const auto& f : Frames(Receive(320 * proto::kFrameSize))) {
            if ((f[proto::kSelector] & 3) != proto::kIat) continue;
            const int iat = f[proto::kSlowValue];
            // A code of 114 splits into temperature 112 and switch bits 2.
            EXPECT_GE(iat & ~3, 112) << "the temperature itself stays";
            EXPECT_LE(iat & ~3, 128) << "the temperature itself stays";
            for (size_t p = 0; p < 3; ++p)
                if (f[proto::kTps] >= phases[p].lowTps && f[proto::kTps] <= phases[p].highTps)
                    seen[p].insert(iat & 3);
        }
    };

    std::vector<std::set<int>> seen;
    Send(proto::kStopStream);
    bitsByPhase(seen);
    const std::set<int> defaults[] = {{1}, {0}, {2}};  // idle; neither; WOT
    for (size_t p = 0; p < 3; ++p) EXPECT_EQ(seen[p], defaults[p]) << phases[p].what;

    // The program uploads a table with the idle switch inverted and the WOT window moved
    // down to part throttle.
    Send(proto::kStop);
    // Frames still in flight were made with the old table and would spoil the second count.
    Drain();
    sim::Table t = sim::DefaultTable();
    t[266] = 128;
    t[267] = 100;
    t[268] = 160;
    Send(proto::kToRam);
    Send(std::vector<uint8_t>(t.begin(), t.end()));
    ASSERT_TRUE(sim.WaitFor([&] { return sim.WorkingTable() == t; }));
    Send(proto::kStopStream);
    bitsByPhase(seen);
    // Closed throttle now clears the inverted idle bit, giving 0. Part throttle sets it and lies
    // in the moved WOT window, 1 + 2 = 3. Full throttle is above 160, which leaves only the idle
    // bit, 1.
    const std::set<int> uploaded[] = {{0}, {3}, {1}};
    for (size_t p = 0; p < 3; ++p) EXPECT_EQ(seen[p], uploaded[p]) << phases[p].what;
}

TEST_F(SimTest, FrameSourceReplacesTheModel) {
    sim.SetFrameSource([](uint64_t i) {
        // The source gives no CRC, yet the frames must pass the CRC check below although their
        // first byte changes, so the simulator works it out for each frame.
        return sim::FrameData{static_cast<uint8_t>(i), 2, 9, 100, 50, 0x12, 0x34, 77, 0xE2};
    });
    Send(proto::kStopStream);
    auto frames = Frames(Receive(3 * proto::kFrameSize));
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i][0], i);
        EXPECT_EQ(frames[i][proto::kSlowValue], 0xE2);
        EXPECT_TRUE(proto::FrameCrcOk(frames[i].data()));
    }
}

TEST_F(SimTest, HighestRateStreamsMuchFasterThanTheDefault) {
    sim.SetFrameRate(0);
    sim.SetLinkTiming(0, 0);
    Send(proto::kStopStream);
    auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> bytes = Receive(5000 * proto::kFrameSize, 2000);
    double realMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                              start).count();
    ASSERT_EQ(bytes.size(), size_t{5000 * proto::kFrameSize});
    EXPECT_LT(realMs, 25000);  // 50 s at the default rate
    // ASSERT ends the test at the first bad frame instead of reporting up to 5000 of them.
    for (const auto& f : Frames(bytes)) ASSERT_TRUE(proto::FrameCrcOk(f.data()));
}

}  // namespace
}  // namespace simtest
