/*
 * Checks the order in which a broadcast reaches its listeners, above all when one broadcast starts
 * inside another or a listener throws. Several recorders write to one shared log as "name:id", so
 * the lines show the order across listeners and not just within one. A hook on each recorder lets
 * a test broadcast again, run events or throw in the middle of a delivery. QueueSize and
 * CurrentMsg are then compared at each level: they must describe the outer message again once the
 * inner one ends, and be empty at the end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/Broadcaster.h"
#include "tests/common/QtTestUtil.h"

namespace {

struct Log {
    std::vector<std::string> lines;
};

class Recorder : public TListener {
public:
    Recorder(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    void Dispatch(TBroadcastMsg& msg) override {
        // Logged before the hook runs, so a nested delivery's lines follow this one, and a
        // listener that throws has still left its line.
        log_.lines.push_back(name_ + ":" + std::to_string(msg.MsgID));
        if (onMsg) onMsg(msg);
    }
    std::function<void(TBroadcastMsg&)> onMsg;

private:
    std::string name_;
    Log& log_;
};

using Lines = std::vector<std::string>;

// A message sent while nobody listens is dropped, not kept: the listener that subscribes
// afterwards sees only the second one, form:4.
TEST(Broadcaster, NoListenerDeliversNothingAndLeavesTheQueueEmpty) {
    TZelvoBroadcaster b;
    TBroadcastMsg m{msgLiveData};
    b.Broadcast(&m);
    EXPECT_EQ(b.QueueSize(), 0u);
    EXPECT_EQ(b.CurrentMsg(), nullptr);

    Log log;
    Recorder form("form", log);
    b.Subscribe(&form);
    TBroadcastMsg m2{msgLogStop};
    b.Broadcast(&m2);
    EXPECT_EQ(log.lines, Lines({"form:4"}));
}

TEST(Broadcaster, SubscriptionOrderAndDoubleSubscription) {
    TZelvoBroadcaster b;
    Log log;
    Recorder form("form", log), rxtx("rxtx", log), logger("log", log);
    b.Subscribe(&form);
    b.Subscribe(&rxtx);
    b.Subscribe(&logger);
    // Subscribing twice is not merged. The listener is called once for each subscription, at each
    // place in the order.
    b.Subscribe(&rxtx);
    TBroadcastMsg m{msgConnected};
    b.Broadcast(&m);
    EXPECT_EQ(log.lines, Lines({"form:9", "rxtx:9", "log:9", "rxtx:9"}));
    EXPECT_EQ(b.QueueSize(), 0u);
}

struct NestedFixture : ::testing::Test {
    TZelvoBroadcaster b;
    Log log;
    Recorder form{"form", log}, rxtx{"rxtx", log}, logger{"log", log};
    TBroadcastMsg live{msgLiveData};
    TBroadcastMsg lost{msgConnectionLost};
    void SetUp() override {
        b.Subscribe(&form);
        b.Subscribe(&rxtx);
        b.Subscribe(&logger);
    }
    // The inner message (6) reaches all three listeners while the outer one (11) has got only as
    // far as form; rxtx and log receive 11 afterwards.
    const Lines expected{"form:11", "form:6", "rxtx:6", "log:6", "rxtx:11", "log:11"};
};

TEST_F(NestedFixture, BroadcastFromInsideADispatch) {
    form.onMsg = [&](TBroadcastMsg& m) {
        // The inner broadcast calls this hook again with the live message; without the test on the
        // id it would recurse without end.
        if (m.MsgID == msgConnectionLost) {
            b.Broadcast(&live);
            EXPECT_EQ(b.CurrentMsg(), &lost);  // the outer record is current again
            EXPECT_EQ(b.QueueSize(), 1u);
        }
    };
    b.Broadcast(&lost);
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(b.QueueSize(), 0u);
    EXPECT_EQ(b.CurrentMsg(), nullptr);
}

TEST_F(NestedFixture, BroadcastFromAUiEventTheHandlerLetsRun) {
    form.onMsg = [&](TBroadcastMsg& m) {
        if (m.MsgID != msgConnectionLost) return;
        bool fired = false;
        // The zero timer fires once events run, which here is inside PumpUntil, while form is
        // still handling the outer message. The order must be the same as for a direct nested
        // call.
        QTimer::singleShot(0, [&] {
            b.Broadcast(&live);
            fired = true;
        });
        testutil::PumpUntil([&] { return fired; }, 2000);  // as a toast lets events run
    };
    b.Broadcast(&lost);
    EXPECT_EQ(log.lines, expected);
}

TEST_F(NestedFixture, ExceptionFromAListenerStopsDeliveryAndClearsTheQueue) {
    // The second of three listeners throws, so the third gets nothing, and the exception reaches
    // the caller of Broadcast with the queue already cleared.
    rxtx.onMsg = [](TBroadcastMsg&) { throw std::runtime_error("listener failed"); };
    EXPECT_THROW(b.Broadcast(&live), std::runtime_error);
    EXPECT_EQ(log.lines, Lines({"form:6", "rxtx:6"}));
    EXPECT_EQ(b.QueueSize(), 0u);
    EXPECT_EQ(b.CurrentMsg(), nullptr);

    // A nested broadcast that throws leaves the outer one current and queued.
    rxtx.onMsg = nullptr;
    // Throws for the live message alone, so the outer message can still be delivered to this
    // listener later.
    logger.onMsg = [](TBroadcastMsg& m) {
        if (m.MsgID == msgLiveData) throw std::runtime_error("nested failed");
    };
    form.onMsg = [&](TBroadcastMsg& m) {
        if (m.MsgID != msgConnectionLost) return;
        // The exception is caught here, inside form's handler, so the outer delivery goes on to
        // rxtx and log as if the nested one had succeeded.
        EXPECT_THROW(b.Broadcast(&live), std::runtime_error);
        EXPECT_EQ(b.CurrentMsg(), &lost);
        EXPECT_EQ(b.QueueSize(), 1u);
    };
    log.lines.clear();
    b.Broadcast(&lost);
    EXPECT_EQ(log.lines, Lines({"form:11", "form:6", "rxtx:6", "log:6", "rxtx:11", "log:11"}));
    EXPECT_EQ(b.QueueSize(), 0u);
}

TEST(Broadcaster, FileChosenRecord) {
    TZelvoBroadcaster b;
    Log log;
    Recorder form("form", log);
    QString seen;
    form.onMsg = [&](TBroadcastMsg& m) {
        // The record is passed by pointer and reference, so the fields of the derived type are
        // still there after the cast.
        if (m.MsgID == msgFileChosen) seen = static_cast<TFileChosenMsg&>(m).FileName;
    };
    b.Subscribe(&form);
    TFileChosenMsg msg;
    msg.Save = true;
    msg.Ext = "tab";
    msg.FileName = "/home/u/a.tab";
    b.Broadcast(&msg);
    EXPECT_EQ(seen, "/home/u/a.tab");
}

}  // namespace
