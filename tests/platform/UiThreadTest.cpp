/*
 * Exercises handing a step from a worker to the UI thread. On the UI thread Synchronize runs the
 * step at once; from a worker it waits until the UI thread has run it, and passes on what the step
 * throws. The test's own thread is the UI thread, so it has to serve the queue before it joins the
 * worker: joining first would leave each waiting for the other. Shutdown is the exception, as it
 * wakes the worker without running the step.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/UiThread.h"
#include "tests/common/QtTestUtil.h"

namespace {

TEST(UiThread, InlineOnTheUiThread) {
    ASSERT_TRUE(plat::IsUiThread());
    bool ran = false;
    EXPECT_TRUE(plat::Synchronize([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(UiThread, WorkerStepRunsOnTheUiThreadAndWaits) {
    QThread* ui = QThread::currentThread();
    std::atomic<bool> onUi{false}, returned{false};
    int value = 0;
    std::thread worker([&] {
        EXPECT_FALSE(plat::IsUiThread());
        EXPECT_TRUE(plat::Synchronize([&] {
            onUi = QThread::currentThread() == ui;
            value = 42;
        }));
        EXPECT_EQ(value, 42);  // the step has run when Synchronize returns
        returned = true;
    });
    EXPECT_TRUE(testutil::PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(onUi.load());
}

TEST(UiThread, StepExceptionIsRaisedAgainInTheWorker) {
    std::atomic<bool> done{false};
    std::string caught;
    std::thread worker([&] {
        try {
            // The step throws on the UI thread, yet the worker catches it as TextError, so the
            // type crosses as well as the text.
            plat::Synchronize([] { throw plat::TextError("VerificationError"); });
        } catch (const plat::TextError& e) {
            caught = e.Text();
        }
        done = true;
    });
    EXPECT_TRUE(testutil::PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(caught, "VerificationError");
}

TEST(UiThread, ShutdownDropsPendingStepsAndWakesTheWorker) {
    std::atomic<bool> ran{false}, done{false};
    std::atomic<bool> result{true};
    std::thread worker([&] {
        result = plat::Synchronize([&] { ran = true; });
        done = true;
    });
    // The UI thread does not pump: the step stays pending until the gate closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    plat::Clock::BeginShutdown();
    worker.join();
    // Pumped while shutdown is still in force, before the gate opens again for later tests.
    testutil::Pump(20);  // the queued step is now discarded
    plat::Clock::ResetShutdown();
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(result.load());
    EXPECT_FALSE(ran.load());
}

TEST(UiThread, WaitingForAWorkerServesItsHandOvers) {
    std::atomic<bool> ended{false};
    bool stepRan = false;
    std::thread worker([&] {
        plat::Synchronize([&] { stepRan = true; });
        ended = true;
    });
    // Nothing else runs the UI thread's queue: without the hand-over served by the wait
    // itself, the worker could never end.
    EXPECT_TRUE(plat::WaitServingHandOvers([&] { return ended.load(); }, 120000));
    worker.join();
    EXPECT_TRUE(stepRan);
    // With no time allowed and a condition that never holds, the wait gives up and returns false.
    EXPECT_FALSE(plat::WaitServingHandOvers([] { return false; }, 0));
}

}  // namespace
