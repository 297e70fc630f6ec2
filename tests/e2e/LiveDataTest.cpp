// The dashboard's live stream through the whole program: start, frames, the 100 ms tick
// and the gauges, stop; a converter that falls silent mid-stream and the watchdog finding
// it again; a dropped connection; the autocorrection against the engine model.
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "link/RXTX.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/core/AutoCorrection.h"
#include "livedata/core/Channels.h"
#include "platform/Clock.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "tests/common/QtTestUtil.h"
#include "tests/e2e/E2EFixture.h"

namespace e2e {
namespace {

using live::Channels;

const QString kAddress = QString::fromStdString(kConverterAddress);

// Frame i carries i in its converter byte, so a lost or torn frame shows as a gap. The
// intake-air code 70 has the WOT bit (1) set and the idle bit (0) clear.
sim::FrameData Counting(uint64_t i) {
    const uint8_t slow[4] = {70, 90, 0xFE, 3};  // IAT, ECT, IAT corr -2, ECT corr 3
    return {static_cast<uint8_t>(i), static_cast<uint8_t>(i & 3), 128, 80, 40, 0x12, 0x34, 60,
            slow[i & 3]};
}

// Samples [from, to) of the converter channel count up by one (mod 256).
bool Consecutive(const Channels& c, size_t from, size_t to) {
    for (size_t i = from + 1; i < to; ++i)
        if (((c[live::kConverter][i - 1] + 1) & 0xFF) != c[live::kConverter][i]) return false;
    return true;
}

std::vector<std::string> NamesSince(const sim::ConverterSim& s, size_t first) {
    auto names = s.CommandNames();
    return std::vector<std::string>(names.begin() + static_cast<long>(std::min(first, names.size())),
                                    names.end());
}

bool HasRun(const std::vector<std::string>& names, const std::vector<std::string>& run) {
    return std::search(names.begin(), names.end(), run.begin(), run.end()) != names.end();
}

using LiveData = E2ETest;

TEST_F(LiveData, StartDecodesFramesShowsTheGaugesAndStops) {
    converter.SetFrameSource(Counting);
    ASSERT_TRUE(Connect());
    const size_t first = converter.CommandNames().size();
    ASSERT_TRUE(StartStop());
    EXPECT_TRUE(Running());
    EXPECT_EQ(journal->counts[msgLogStart], 1);
    EXPECT_FALSE(Control("WriteTab_rect")->isEnabled()) << "no table transfer under the stream";
    ASSERT_TRUE(WaitSamples(400));
    ASSERT_TRUE(WaitMessage(msgLiveData, 10));
    EXPECT_TRUE(HasRun(NamesSince(converter, first), {"fius", "fiul"}));

    // Every frame decoded, none lost, while the tick published samples.
    const int64_t t0 = plat::Clock::NowMs();
    const int ticks0 = journal->counts[msgLiveData];
    const size_t samples0 = Log()->SampleCount();
    testutil::Pump(static_cast<int64_t>(2000 / plat::Clock::Speed()) + 1);
    const double seconds = static_cast<double>(plat::Clock::NowMs() - t0) / 1000.0;
    std::printf("live stream: %.0f samples and %.1f ticks per program second\n",
                static_cast<double>(Log()->SampleCount() - samples0) / seconds,
                (journal->counts[msgLiveData] - ticks0) / seconds);
    Log()->WithChannels([](const Channels& c) {
        EXPECT_TRUE(Consecutive(c, 0, c.Size()));
        EXPECT_EQ(c[live::kRpm][c.Size() - 1], 0x1234);
        EXPECT_EQ(c[live::kIat][100], 70);
        EXPECT_EQ(c[live::kEctCorr][100], 3);
    });
    EXPECT_EQ(journal->lastLive.Maf, 80);
    EXPECT_EQ(journal->lastLive.Iat, 70);
    // What the dashboard shows of the last sample.
    EXPECT_EQ(Control<QLabel>("RPMValue_lbl")->text(), QStringLiteral("4660RPM"));
    EXPECT_EQ(Control<QLabel>("SensorN_lbl")->text(), QStringLiteral("40N "));
    EXPECT_GT(Control("RpmMeter_rect")->height(), 0);
    EXPECT_TRUE(Control("WotOn_img")->isVisible());
    EXPECT_TRUE(Control("IswOff_img")->isVisible());

    // Stop: message 4, "fius" last on the wire, the converter falls silent.
    ASSERT_TRUE(StartStop());
    EXPECT_FALSE(Running());
    EXPECT_EQ(journal->counts[msgLogStop], 1);
    EXPECT_TRUE(Control("WriteTab_rect")->isEnabled());
    EXPECT_TRUE(Log()->FStopped);
    ASSERT_TRUE(WaitReaderEnded());
    EXPECT_TRUE(converter.WaitFor([&] { return !converter.Streaming(); }));
    EXPECT_EQ(converter.CommandNames().back(), "fius");
    const size_t atStop = Log()->SampleCount();
    testutil::Pump(50);
    EXPECT_EQ(Log()->SampleCount(), atStop);
    EXPECT_EQ(journal->counts[msgConnectionLost], 0);
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(" | ").toStdString();
}

TEST_F(LiveData, AConverterFallingSilentIsFoundAgainAndTheStreamResumes) {
    converter.SetFrameSource(Counting);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(StartStop());
    ASSERT_TRUE(WaitSamples(150));
    // The module comes back by the time the search starts: the lost link switches the
    // window to the Bluetooth page just before its search.
    size_t first = 0;
    QObject hooks;  // ends the hook with the test
    QObject::connect(Control<QTabWidget>("MTabControl"), &QTabWidget::currentChanged, &hooks,
                     [&](int page) {
                         if (page != 0 || !Link()->FReconnectRequest.load()) return;
                         first = converter.CommandNames().size();
                         converter.SetSilent(false);
                     });
    converter.SetSilent(true);
    ASSERT_TRUE(WaitMessage(msgConnectionLost));
    auto* timer = Control<QTimer>("TimerBT");
    ASSERT_TRUE(Wait(QStringLiteral("the link found again"),
                     [&] { return Page() == 3 && !timer->isActive() && Link()->FConnected; },
                     msgConnectionLost));

    EXPECT_EQ(journal->counts[msgConnectionLost], 1);
    EXPECT_EQ(ConnectionText(), Attempt(2) + Trying(kAddress) + FoundLine("Converter", kAddress) +
                                    ConverterProbe("Converter", 23) + RememberedOkLine());
    EXPECT_TRUE(Running()) << "the dashboard ran on through the search";
    EXPECT_FALSE(Link()->FReconnectRequest);
    EXPECT_EQ(RxTx()->FConnected.load(), 1);
    // The probe drained, asked the version and restarted the stream; no table read.
    const auto names = NamesSince(converter, first);
    EXPECT_TRUE(HasRun(names, {"fius", "fiuv", "fius", "fiul"}));
    EXPECT_EQ(converter.CommandCount("fiur"), 1u);

    // The reader goes on: fillers for the gap, then frames again.
    const size_t atReconnect = Log()->SampleCount();
    ASSERT_TRUE(WaitSamples(atReconnect + 300));
    Log()->WithChannels([&](const Channels& c) {
        size_t fillers = 0;
        for (size_t i = 0; i < c.Size(); ++i) fillers += c[live::kMarker][i] == live::kFillerMarker;
        EXPECT_EQ(fillers, static_cast<size_t>(live::kFillerSamples));
        EXPECT_TRUE(Consecutive(c, atReconnect + 20, c.Size()));
    });
    ASSERT_TRUE(StartStop());
    EXPECT_TRUE(WaitReaderEnded());
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(" | ").toStdString();
}

TEST_F(LiveData, ADroppedConnectionStopsTheStreamUntilTheUserReconnects) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(StartStop());
    ASSERT_TRUE(WaitSamples(150));
    converter.DropConnection();
    // A torn-down socket raises in the reader: its text is shown and the stream stops.
    ASSERT_TRUE(WaitMessage(msgLogStop));
    EXPECT_FALSE(Running());
    ASSERT_TRUE(WaitReaderEnded());
    ASSERT_EQ(Dialogs().size(), 1);
    EXPECT_FALSE(Dialogs()[0].isEmpty());
    EXPECT_EQ(journal->counts[msgConnectionLost], 0);
    dialogs.Clear();

    // The user searches again (the table is read, the dashboard is stopped) and restarts.
    ASSERT_TRUE(Connect());
    EXPECT_EQ(converter.CommandCount("fiur"), 2u);
    EXPECT_EQ(Image(), converter.WorkingTable());
    ASSERT_TRUE(StartStop());
    ASSERT_TRUE(WaitSamples(150));
    ASSERT_TRUE(StartStop());
    EXPECT_TRUE(WaitReaderEnded());
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(" | ").toStdString();
}

double MeanError(const sim::Table& t, const std::array<uint8_t, 256>& ideal, const std::set<int>& codes) {
    double sum = 0;
    for (int m : codes) sum += std::abs(t[static_cast<size_t>(m)] - ideal[static_cast<size_t>(m)]);
    return codes.empty() ? 0 : sum / static_cast<double>(codes.size());
}

TEST_F(LiveData, AutocorrectionMovesTheTableTowardTheEngine) {
    // The engine wants 12 % more output than the 1:1 table gives, plus 6 codes.
    std::array<uint8_t, 256> ideal{};
    for (int i = 0; i < 256; ++i)
        ideal[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(i * 1.12 + 6)), 0, 255));
    converter.SetIdealCurve(ideal);
    converter.SetO2SensorType(0);
    converter.SetSeed(7);
    ASSERT_TRUE(Connect());
    const sim::Table before = Image();
    plat::Clock::SetSpeed(5);  // minutes of driving

    std::set<int> stepped;
    journal->after = [&](TBroadcastMsg& m) {
        if (m.MsgID != msgAutoCorrStatus) return;
        auto& s = static_cast<TAutoCorrMsg&>(m);
        if (s.Colour == live::kColourFast || s.Colour == live::kColourFine)
            stepped.insert((s.MafMin + s.MafMax) / 2);
    };
    // Each finished run ends in the apply button's animation.
    int applied = 0;
    QObject hooks;  // ends the hook with the test
    QObject::connect(Control<FormAnimation>("DashApplyToTable_ani"), &FormAnimation::Finished,
                     &hooks, [&] { ++applied; });
    auto* autoOn = Control("DashAutoEnabled_img");
    ASSERT_TRUE(ShowPage(3));
    ASSERT_TRUE(Tap("DashAutoRect"));
    ASSERT_TRUE(autoOn->isVisible());
    ASSERT_TRUE(StartStop());
    // Two minutes of driving, longer on a loaded machine until two runs are in (the tick
    // falls behind a fast clock); after each finished run the form switches the
    // correction off, and the driver switches it on again. A busy machine's pause can pass
    // for a silent converter: the window then searches on the Bluetooth page until the
    // watchdog brings the dashboard back.
    auto* timer = Control<QTimer>("TimerBT");
    int switchedOn = 1;
    const int64_t t0 = plat::Clock::NowMs();
    const int ticks0 = journal->counts[msgAutoCorrStatus];
    for (;;) {
        const int64_t driven = plat::Clock::NowMs() - t0;
        if (driven >= 600000 || (driven >= 120000 && applied >= 2)) break;
        testutil::Pump(5);
        if (autoOn->isHidden() && Page() == 3) {
            ASSERT_TRUE(Tap("DashAutoRect"));
            ++switchedOn;
        }
    }
    ASSERT_TRUE(Wait(QStringLiteral("the dashboard"),
                     [&] { return !timer->isActive() && Page() == 3; }, msgConnectionLost));
    ASSERT_TRUE(StartStop());
    ASSERT_TRUE(WaitReaderEnded());

    const sim::Table after = Image();
    const double e0 = MeanError(before, ideal, stepped), e1 = MeanError(after, ideal, stepped);
    std::printf("autocorrection, %.1f program minutes, %d ticks: %d runs applied, %d times "
                "switched on, %zu MAF windows; mean |table - ideal| %.2f -> %.2f codes\n",
                static_cast<double>(plat::Clock::NowMs() - t0) / 60000.0,
                journal->counts[msgAutoCorrStatus] - ticks0, applied, switchedOn, stepped.size(),
                e0, e1);
    EXPECT_GT(applied, 0);
    EXPECT_LT(e1, e0);
    EXPECT_TRUE(journal->toasts.contains(QStringLiteral("OK"))) << "each run ends with its toast";
    // Each applied run was uploaded: the converter works with the table the program shows
    // (after a link found again, the form uploaded it once more).
    if (journal->counts[msgConnectionLost] > 0)
        std::printf("the link was lost and found again during the drive\n");
    EXPECT_TRUE(converter.WaitFor([&] { return converter.WorkingTable() == after; }));
    EXPECT_EQ(converter.StoredTable(), sim::DefaultTable());
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(" | ").toStdString();
}

}  // namespace
}  // namespace e2e
