/*
 * Feeds recorded samples to the logger, runs its timer tick and checks the messages the tick sends
 * out. Each test replaces the logger's channels, sets the fields that steer the tick, calls
 * TimerTick and then reads what the fixture's recorder kept. Ticks within one test share the
 * logger, table and link, so a later tick builds on the state the earlier ones left.
 */
#include <gtest/gtest.h>

#include "livedata/core/AutoCorrection.h"
#include "livedata/core/LogCodec.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "tests/livedata/LogFixture.h"

using namespace live;
using testlive::LogFixture;
using testlive::MakeChannels;

namespace {

class LogTick : public LogFixture {
protected:
    LogTick() { log->FTable = &table; }
    Table table;
};

}  // namespace

TEST_F(LogTick, NothingWithoutSamples) {
    log->TimerTick();
    EXPECT_TRUE(rec.ids.empty());
}

// With five samples the newest has index 4, and just that one differs from the defaults, so a tick
// that read another index would miss these values. The O2 code 26 gives a gauge of 26 * 4.98 =
// 129.48, cut to 129.
TEST_F(LogTick, LiveSampleFromTheNewestSample) {
    Channels c = MakeChannels(5);
    auto& last = c;
    last[kTps][4] = 128;
    last[kO2][4] = 26;
    last[kRpm][4] = 4660;
    last[kIatCorr][4] = -30;
    last[kMarker][4] = 128;
    log->ReplaceChannels(c);
    log->TimerTick();
    ASSERT_EQ(rec.ids, std::vector<int32_t>{msgLiveData});
    const TLiveDataMsg& m = rec.live[0];
    EXPECT_EQ(m.TpsRaw, 128);
    EXPECT_EQ(m.TpsText, "128N2.51V");
    EXPECT_EQ(m.Rpm, 4660);
    EXPECT_EQ(m.IatCorr, -30);
    EXPECT_EQ(m.Marker, 128);
    EXPECT_EQ(m.O2Raw, 26);
    EXPECT_EQ(m.O2Gauge, 129);
    EXPECT_EQ(m.O2Colour, 0xFF00DD00u);
    EXPECT_EQ(m.O2Text, "26N 0.51V");
}

TEST_F(LogTick, WideBandTextUsesTheStreamsSensorType) {
    log->FO2SensorType = 1;
    Channels c = MakeChannels(3, 100, 50, 3000, 147);
    log->ReplaceChannels(c);
    log->TimerTick();
    EXPECT_EQ(rec.live.at(0).O2Text, "14.7AFR");
}

// The status starts once index 120 exists: 120 samples end at index 119 and bring no message, one
// more sample brings the first.
TEST_F(LogTick, StatusFromHundredTwentyOneSamples) {
    log->ReplaceChannels(MakeChannels(120));
    log->TimerTick();
    EXPECT_EQ(rec.Count(msgAutoCorrStatus), 0u);
    log->ReplaceChannels(MakeChannels(121));
    log->TimerTick();
    ASSERT_EQ(rec.status.size(), 1u);
    EXPECT_EQ(rec.ids.back(), msgAutoCorrStatus);
    EXPECT_EQ(rec.status[0].Colour, kColourIdle);  // autocorrection off
    EXPECT_EQ(rec.status[0].MafMin, 100);
    EXPECT_FALSE(rec.status[0].Reset);
}

// The samples stay the same through all four ticks, so each change of outcome comes from the
// flags. The trained entry has to go back to 0 before the reconnect request is tried, or two gates
// would be closed at once.
TEST_F(LogTick, GatesSeenThroughTheLogger) {
    log->FAutoCorrOn = true;
    log->ReplaceChannels(MakeChannels(130));
    table.FTrained[100] = 90;
    log->TimerTick();
    EXPECT_EQ(rec.status.back().Colour, kColourHeld);
    table.FTrained[100] = 0;
    link.FReconnectRequest = true;
    log->TimerTick();
    EXPECT_TRUE(rec.status.back().Reset);
    link.FReconnectRequest = false;
    log->TimerTick();
    EXPECT_TRUE(rec.status.back().Reconnected);
    // A start clears the reconnect-seen flag of the controller.
    link.FReconnectRequest = true;
    log->TimerTick();
    EXPECT_TRUE(log->FController.reconnectSeen);
}

TEST_F(LogTick, StepUsesTheGridReferenceAndSelectsItsCell) {
    log->FAutoCorrOn = true;
    log->FFast = 1;
    grid->Fill(25);
    log->ReplaceChannels(MakeChannels(130, 100, 128, 3000, 30));  // 50 %, 3000 RPM
    log->TimerTick();
    EXPECT_EQ(rec.status.back().Step, -1);  // above the reference 25
    EXPECT_EQ(log->FO2Reference, 25);
    // 50 % lies 50 rows below the 100 % row, and 3000 / 464 RPM per column is 6.47, cut to column
    // 6.
    EXPECT_EQ(gridWidget.currentRow(), 50);
    EXPECT_EQ(gridWidget.currentColumn(), 6);
}

TEST_F(LogTick, EndOfAWideOpenRunAnalysesTheMaf) {
    // 300 samples at wide-open throttle with five MAF spikes, then the throttle closes.
    const int start = 200, run = 300;
    Channels c = MakeChannels(start + run + 2, 100, 0, 3000);
    for (int i = start + 1; i <= start + run; ++i) c[kTps][static_cast<size_t>(i)] = 255;
    for (int s : {40, 80, 120, 160, 200})
        for (int k = 0; k < 3; ++k) c[kMaf][static_cast<size_t>(start + s + k)] = 130;
    log->ReplaceChannels(c);
    log->FAutoCorrType = 3;
    // No earlier tick has run, so the previous throttle is set by hand. The newest sample, 501,
    // has throttle 0, and the two together make the end of a run.
    log->FLastTpsPercent = 100;
    log->TimerTick();
    ASSERT_EQ(rec.smoothing, std::vector<int32_t>{20});
    EXPECT_EQ(log->FMafSmoothing, 20);
    // Message 8 goes out before the tick's status.
    auto at8 = std::find(rec.ids.begin(), rec.ids.end(), msgMafSmoothing);
    auto at7 = std::find(rec.ids.begin(), rec.ids.end(), msgAutoCorrStatus);
    EXPECT_LT(at8, at7);
    log->WithChannels([&](const Channels& ch) {
        EXPECT_EQ(ch[kMarker][static_cast<size_t>(start + 40)], 130);
        EXPECT_EQ(ch[kLogCorr][static_cast<size_t>(start + 1)], 50);
    });
    // The samples still hold the same five spikes, so a second analysis lowers the factor once
    // more, from 20 to 19.
    EXPECT_TRUE(log->AnalyseMafSmoothing(start + run + 1));
    EXPECT_EQ(rec.smoothing.back(), 19);
}

// The log format does not store the IAT and ECT corrections, so these columns are empty after
// decoding while the others hold 200 samples. The tick has to report 0 for them instead of reading
// index 199.
TEST_F(LogTick, LoadedLogWithoutCorrectionChannelsTicksSafely) {
    auto bytes = EncodeLog(MakeChannels(200), 0, 255);
    auto decoded = DecodeLog(bytes.data(), bytes.size());
    log->ReplaceChannels(decoded.channels);
    log->TimerTick();
    EXPECT_EQ(rec.live.at(0).IatCorr, 0);
    EXPECT_EQ(rec.status.size(), 1u);
}
