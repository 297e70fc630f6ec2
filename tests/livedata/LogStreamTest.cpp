#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <utility>

#include "livedata/core/LogCodec.h"
#include "livedata/core/O2.h"
#include "tests/livedata/FrameHelpers.h"
#include "tests/livedata/LogFixture.h"

using namespace live;
using testlive::FrameFields;
using testlive::LogFixture;
using testlive::MakeFrame;

namespace {

class LogStream : public LogFixture {
protected:
    LogStream() {
        plat::Clock::SetSpeed(20);
        link.FConnected = true;
    }
    static std::vector<uint8_t> Frames(int n, FrameFields fields = {}) {
        std::vector<uint8_t> out;
        for (int i = 0; i < n; ++i) {
            fields.out = static_cast<uint8_t>(i);
            fields.sel = static_cast<uint8_t>(i);
            testlive::Put(out, MakeFrame(fields));
        }
        return out;
    }
    bool WaitSamples(size_t n, int64_t realMs = 10000) {
        return testutil::PumpUntil([&] { return log->SampleCount() >= n; }, realMs);
    }
    bool WaitFor(const std::function<bool()>& pred, int64_t realMs = 10000) {
        return testutil::PumpUntil(pred, realMs);
    }
    bool ChannelsEven() {
        return log->WithChannels([](const Channels& c) {
            for (const auto& v : c.ch)
                if (v.size() != c.Size()) return false;
            return true;
        });
    }
};

}  // namespace

TEST_F(LogStream, StartReadsFramesAndStopSmoothsAndStopsTheConverter) {
    script.FeedOnStart(Frames(300));
    StartStream(1);
    EXPECT_FALSE(log->FStopped);
    EXPECT_TRUE(log->FLogging);
    ASSERT_TRUE(WaitSamples(299));  // the first 10 bytes are the liveness check
    EXPECT_TRUE(log->FHasData);
    EXPECT_EQ(script.Writes().front(), "fiusfiul");
    StopStream();
    EXPECT_TRUE(log->FStopped);
    EXPECT_FALSE(log->FLogging);
    EXPECT_EQ(script.Writes().back(), "fius");
    ASSERT_TRUE(WaitReaderEnded());
    log->WithChannels([](const Channels& c) {
        ASSERT_EQ(c.Size(), 299u);
        EXPECT_EQ(c[kO2][0], O2Filter(60, 1));  // the sensor type of message 3
        EXPECT_EQ(c[kO2Sm][29], 0);
        EXPECT_EQ(c[kO2Sm][30], c[kO2][0]);  // a constant O2 averages to itself
        EXPECT_EQ(c[kO2Sm][c.Size() - 21], c[kO2][0]);
        EXPECT_EQ(c[kO2Sm][c.Size() - 20], 0);
        EXPECT_EQ(c[kConverter][0], 1);  // frame 0 went to the liveness check
    });
    EXPECT_EQ(rec.Count(msgConnectionLost), 0u) << "a stop is not a lost link";
    EXPECT_TRUE(link.FConnected);
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(LogStream, SilentConverterEndsWithMessageFour) {
    StartStream();
    ASSERT_TRUE(WaitFor([&] { return log->FStopped; }));
    EXPECT_EQ(rec.Count(msgLogStop), 1u);
    EXPECT_FALSE(log->FHasData);
    EXPECT_EQ(script.WriteCount("fius"), 1u);
    EXPECT_EQ(log->SampleCount(), 0u);
    EXPECT_TRUE(dialogs.Entries().empty());
    EXPECT_TRUE(WaitReaderEnded());
}

TEST_F(LogStream, LinkLossGivesFillersAndResumesAfterTheReconnection) {
    log->FCorrection = 3;
    script.FeedOnStart(Frames(21));
    script.FeedOnStart({1, 2, 3, 4});  // a frame cut short
    StartStream();
    ASSERT_TRUE(WaitFor([&] { return rec.Count(msgConnectionLost) == 1; }));
    EXPECT_FALSE(link.FConnected);
    EXPECT_TRUE(link.FReconnectRequest);
    ASSERT_TRUE(WaitSamples(26));
    log->WithChannels([](const Channels& c) {
        ASSERT_EQ(c.Size(), 26u);
        for (size_t i = 20; i < 26; ++i) {
            EXPECT_EQ(c[kMarker][i], 50);
            EXPECT_EQ(c[kConverter][i], 0);
            EXPECT_EQ(c[kCorr][i], 0);
            EXPECT_EQ(c[kRpm][i], 0);
        }
        EXPECT_EQ(c[kCorr][0], 3);
    });
    testutil::Pump(100);
    EXPECT_EQ(log->SampleCount(), 26u) << "the reader waits for the reconnection";

    // The connection task: a new connection drained, the stream restarted.
    link.FConnected = true;
    link.FReconnectRequest = false;
    script.Feed(Frames(1));  // the cut frame's 4 bytes and 6 of this one: realigns
    script.Feed(Frames(20));
    ASSERT_TRUE(WaitSamples(26 + 15));
    EXPECT_EQ(rec.Count(msgConnectionLost), 1u);
    EXPECT_TRUE(ChannelsEven());
    StopStream();
    EXPECT_TRUE(WaitReaderEnded());
}

TEST_F(LogStream, StopJustBeforeTheLinkLossReachesTheWindow) {
    // The user's stop lands on the UI thread right before the reader's link-loss hand-over
    // runs. The lost-link flags and message 11 must go together: with the flags set and no
    // message the window would never search for the converter again.
    script.FeedOnStart(Frames(21));
    script.FeedOnStart({1, 2, 3, 4});  // a frame cut short: the link is lost
    StartStream();
    ASSERT_TRUE(WaitSamples(20));
    struct StopFirst : QObject {
        std::function<void()> stop;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (stop && o == QCoreApplication::instance() && e->type() == QEvent::MetaCall)
                std::exchange(stop, nullptr)();
            return false;
        }
    } filter;
    filter.stop = [this] { StopStream(); };
    QCoreApplication::instance()->installEventFilter(&filter);
    ASSERT_TRUE(WaitFor([&] { return !filter.stop; })) << "no hand-over came";
    ASSERT_TRUE(WaitReaderEnded());
    QCoreApplication::instance()->removeEventFilter(&filter);
    EXPECT_EQ(rec.Count(msgConnectionLost), 0u);
    EXPECT_TRUE(link.FConnected);
    EXPECT_FALSE(link.FReconnectRequest);
    EXPECT_EQ(log->SampleCount(), 20u) << "no fillers after the stop";
}

TEST_F(LogStream, TwoHundredBadFramesAreALostLink) {
    script.FeedOnStart(Frames(1));
    script.FeedOnStart(std::vector<uint8_t>(200 * 11 + 10, 0));
    StartStream();
    ASSERT_TRUE(WaitFor([&] { return rec.Count(msgConnectionLost) == 1; }));
    ASSERT_TRUE(WaitSamples(6));
    EXPECT_EQ(log->SampleCount(), 6u);  // the fillers only
    EXPECT_EQ(script.Pending(), 0u);
    // A stop during the wait ends the reader; the next start begins with no failures.
    StopStream();
    ASSERT_TRUE(WaitReaderEnded());
    script.FeedOnStart(Frames(30));
    StartStream();
    ASSERT_TRUE(WaitSamples(29));
    EXPECT_EQ(rec.Count(msgConnectionLost), 1u);
    StopStream();
    EXPECT_TRUE(WaitReaderEnded());
}

TEST_F(LogStream, SlowValuesOutliveAStream) {
    FrameFields iat;
    iat.sel = 0;
    iat.slow = 77;
    std::vector<uint8_t> first;
    for (int i = 0; i < 3; ++i) testlive::Put(first, MakeFrame(iat));
    script.FeedOnStart(first);
    StartStream();
    ASSERT_TRUE(WaitSamples(2));
    StopStream();
    ASSERT_TRUE(WaitReaderEnded());

    FrameFields ect;
    ect.sel = 1;
    ect.slow = 99;
    std::vector<uint8_t> second;
    for (int i = 0; i < 3; ++i) testlive::Put(second, MakeFrame(ect));
    script.FeedOnStart(second);
    StartStream();
    ASSERT_TRUE(WaitSamples(2));
    log->WithChannels([](const Channels& c) {
        EXPECT_EQ(c[kIat][0], 77);
        EXPECT_EQ(c[kEct][0], 99);
    });
    StopStream();
    EXPECT_TRUE(WaitReaderEnded());
}

TEST_F(LogStream, BrokenLinkInTheFrameLoopShowsItsTextAndStops) {
    script.FeedOnStart(Frames(5));
    StartStream();
    ASSERT_TRUE(WaitSamples(4));
    script.Break();
    ASSERT_TRUE(WaitFor([&] { return log->FStopped; }));
    EXPECT_EQ(dialogs.Texts(), QStringList{"Connection is broken"});
    EXPECT_EQ(rec.Count(msgLogStop), 1u);
    EXPECT_TRUE(WaitReaderEnded());
}

TEST_F(LogStream, BrokenLinkAtTheLivenessCheckLeavesTheLoggerRunning) {
    script.BreakReceivesOnStart();
    StartStream();
    ASSERT_TRUE(WaitReaderEnded());
    testutil::Pump(20);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Connection is broken"});
    EXPECT_EQ(rec.Count(msgLogStop), 0u);
    EXPECT_FALSE(log->FStopped) << "only the user stops it";
    StopStream();
}

TEST_F(LogStream, StopThatCannotSendIsReported) {
    // The reader is asked to stop and reports nothing: the failed "fius" is the only word
    // the user gets of the broken link.
    script.FeedOnStart(Frames(5));
    StartStream();
    ASSERT_TRUE(WaitSamples(4));
    script.BreakSends();
    StopStream();
    EXPECT_EQ(dialogs.Texts(), QStringList{"Connection is broken"});
    EXPECT_TRUE(log->FStopped);
    EXPECT_TRUE(WaitReaderEnded());
    EXPECT_EQ(dialogs.Texts().size(), 1);
}

TEST_F(LogStream, StartThatCannotSendIsReportedAndEndsAsAStop) {
    script.BreakSends();
    StartStream();
    EXPECT_EQ(dialogs.Texts(), QStringList{"Connection is broken"});
    EXPECT_EQ(rec.Count(msgLogStop), 1u);
    EXPECT_TRUE(log->FStopped);
    EXPECT_FALSE(log->FLogging);
    EXPECT_FALSE(log->ReaderRunning());
    EXPECT_FALSE(link.FStreamActive);
}

TEST_F(LogStream, StartWhileTheConverterNeverFallsSilentIsReportedAndEndsAsAStop) {
    script.NeverSilent();
    StartStream();
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("The converter does not stop sending"));
    EXPECT_EQ(script.WriteCount("fiusfiul"), 0u);
    EXPECT_EQ(rec.Count(msgLogStop), 1u);
    EXPECT_TRUE(log->FStopped);
    EXPECT_FALSE(log->ReaderRunning());
}

// Another exchange owns the converter: the start is refused before it purges or sends,
// and a stop sends no "fius" among that exchange's bytes.
TEST_F(LogStream, StartAndStopKeepOffAConverterThatAnotherExchangeHolds) {
    {
        TRXTX::TExclusive read = rxtx->TryExclusive(TExchange::TableRead);
        ASSERT_TRUE(read);
        StartStream();
        EXPECT_TRUE(script.Writes().empty());
        EXPECT_EQ(rec.Count(msgLogStop), 1u);
        EXPECT_TRUE(log->FStopped);
        EXPECT_FALSE(log->ReaderRunning());
        ASSERT_EQ(dialogs.Texts().size(), 1);
        EXPECT_TRUE(dialogs.Texts()[0].startsWith("The table is being transferred"));
    }
    script.FeedOnStart(Frames(40));
    StartStream();
    ASSERT_TRUE(WaitSamples(5));
    EXPECT_FALSE(rxtx->ExclusiveHeld());  // the start's own exchange is over
    const size_t writes = script.Writes().size();
    {
        TRXTX::TExclusive write = rxtx->TryExclusive(TExchange::TableWrite);
        ASSERT_TRUE(write);
        StopStream();
        EXPECT_EQ(script.Writes().size(), writes);
    }
    EXPECT_TRUE(WaitReaderEnded());
}

TEST_F(LogStream, QuickRestartWhileTheOldReaderEnds) {
    // The first reader waits in a receive when it is stopped; a new start at once must
    // neither get its stop (4) nor a lost link (11) from it.
    script.FeedOnStart(Frames(3));
    StartStream();
    ASSERT_TRUE(WaitSamples(2));
    StopStream();
    script.FeedOnStart(Frames(40));
    StartStream();
    ASSERT_TRUE(WaitSamples(30));
    EXPECT_FALSE(log->FStopped);
    EXPECT_EQ(rec.Count(msgLogStop), 1u);  // the user's own
    EXPECT_EQ(rec.Count(msgConnectionLost), 0u);
    StopStream();
    EXPECT_TRUE(WaitReaderEnded());
}

TEST_F(LogStream, ChannelsStayEvenWhileClearedDuringAppends) {
    script.FeedOnStart(Frames(2000));
    StartStream();
    int rounds = 0;
    ASSERT_TRUE(WaitFor([&] {
        log->ClearChannels();
        EXPECT_TRUE(ChannelsEven());
        testutil::Pump(1);
        EXPECT_TRUE(ChannelsEven());
        return ++rounds > 50 && script.Pending() < 5000;
    }));
    StopStream();
    EXPECT_TRUE(WaitReaderEnded());
}

TEST_F(LogStream, DestructionStopsAndWaitsForTheReader) {
    script.FeedOnStart(Frames(50));
    StartStream();
    ASSERT_TRUE(WaitSamples(20));
    script.Break();  // the reader now hands its error over to this thread; nobody pumps
    log.reset();     // must run that hand-over and wait for the reader's end
    EXPECT_TRUE(dialogs.Entries().empty());
    EXPECT_EQ(rec.Count(msgLogStop), 0u);
}

TEST_F(LogStream, MarkerAndCorrectionAreTakenPerFrame) {
    log->FMarkerRequest = true;
    log->FCorrection = -4;
    script.FeedOnStart(Frames(10));
    StartStream();
    ASSERT_TRUE(WaitSamples(9));
    log->WithChannels([](const Channels& c) {
        EXPECT_EQ(c[kMarker][0], 128);
        EXPECT_EQ(c[kCorr][0], -4);
    });
    StopStream();
    EXPECT_TRUE(WaitReaderEnded());
}

TEST_F(LogStream, ReaderAskedToStopChangesNothingOfALoadedLog) {
    // The reader is stopped in the middle of a read and the user loads a log at once; what
    // the reader then completes must neither land among the file's samples nor mark the
    // file as a recording (which would take double taps as table edits).
    QTemporaryDir dir;
    const QString path = dir.filePath("run.log");
    {
        auto bytes = EncodeLog(testlive::MakeChannels(150), 0, 255);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    struct Case { const char* name; bool inLivenessCheck; };
    for (const Case c : {Case{"in its liveness check", true}, Case{"in a frame read", false}}) {
        SCOPED_TRACE(c.name);
        if (c.inLivenessCheck) {
            script.HoldOnStart();
            StartStream();
        } else {
            script.FeedOnStart(Frames(3));
            StartStream();
            ASSERT_TRUE(WaitSamples(2));
            script.Hold(true);
        }
        script.Feed(Frames(1));
        ASSERT_TRUE(WaitFor([&] { return script.HoldingAReceive(); }));
        StopStream();

        log->LoadLog(path);
        script.Hold(false);
        ASSERT_TRUE(WaitReaderEnded());
        EXPECT_FALSE(log->FHasData);
        log->WithChannels([](const Channels& ch) {
            EXPECT_EQ(ch.Size(), 150u);
            for (int k = 0; k < kChannelCount; ++k)
                EXPECT_EQ(ch[k].size(), k == kIatCorr || k == kEctCorr ? 0u : 150u) << k;
        });
        EXPECT_TRUE(dialogs.Entries().empty());
    }
}
