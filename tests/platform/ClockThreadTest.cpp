/*
 * Checks the program clock and the threads and tasks that wait through it. Program time can follow
 * real time, run faster by a factor, or stand still and jump to the deadline of each wait. Waits
 * end early on a cancel flag or a shutdown, and workers and tasks rely on this to stop quickly.
 * Speed, stepping and shutdown are global to the process, so each test that changes them has to
 * put them back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/Clock.h"
#include "platform/Thread.h"

namespace {

using namespace std::chrono;

int64_t RealMs(steady_clock::time_point t0) {
    return duration_cast<milliseconds>(steady_clock::now() - t0).count();
}

// The destructor restores normal speed even when a failed ASSERT leaves the test early; otherwise
// the following tests would run on the wrong clock.
struct SpeedGuard {
    explicit SpeedGuard(double f) { plat::Clock::SetSpeed(f); }
    ~SpeedGuard() { plat::Clock::SetSpeed(1); }
};

TEST(Clock, RealTimeSleepLastsItsDuration) {
    auto t0 = steady_clock::now();
    EXPECT_TRUE(plat::Clock::SleepMs(120));
    // The conversion to milliseconds cuts fractions, so one millisecond is allowed for.
    EXPECT_GE(RealMs(t0), 119);
}

TEST(Clock, SpeedFactorShortensWaitsButNotProgramTime) {
    SpeedGuard fast(50);
    auto t0 = steady_clock::now();
    int64_t p0 = plat::Clock::NowMs();
    EXPECT_TRUE(plat::Clock::SleepMs(5000));
    EXPECT_GE(plat::Clock::NowMs() - p0, 5000);
    // The bound is on real time: 5000 ms at factor 50 should take 100 ms.
    EXPECT_LT(RealMs(t0), 2500);  // 100 ms expected; far from 5 s even on a loaded machine
}

struct SteppedGuard {
    SteppedGuard() { plat::Clock::SetStepped(true); }
    ~SteppedGuard() { plat::Clock::SetStepped(false); }
};

TEST(Clock, SteppedTimeStandsStillAndWaitsJumpToTheirDeadline) {
    SteppedGuard stepped;
    const int64_t t0 = plat::Clock::NowMs();
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(plat::Clock::NowMs(), t0);  // real time passing does not move it

    auto r0 = steady_clock::now();
    EXPECT_TRUE(plat::Clock::SleepMs(3'600'000));  // an hour, at once
    EXPECT_EQ(plat::Clock::NowMs(), t0 + 3'600'000);
    plat::Clock::AdvanceMs(250);
    EXPECT_EQ(plat::Clock::NowMs(), t0 + 3'600'250);

    // A wait whose condition never holds ends exactly at its deadline.
    EXPECT_FALSE(plat::Clock::WaitUntil([] { return false; }, 1000, 30));
    // 1000 is no multiple of the poll step 30, so the last step is shortened to land on the
    // deadline and not on 1020.
    EXPECT_EQ(plat::Clock::NowMs(), t0 + 3'601'250);
    // A condition on program time holds at the first poll step that reaches it.
    const int64_t due = plat::Clock::NowMs() + 95;
    EXPECT_TRUE(plat::Clock::WaitUntil([&] { return plat::Clock::NowMs() >= due; }, 1000, 10));
    // Steps of 10 reach 90 and then 100, so the condition due at 95 is first seen 5 ms late.
    EXPECT_EQ(plat::Clock::NowMs(), due + 5);
    EXPECT_LT(RealMs(r0), 60000);  // no sleeping: only a hung wait could come near this
}

// A wait that is refused must not move stepped time. The cancel flag is set before the sleep
// begins, and during shutdown even a condition that already holds gives false.
TEST(Clock, SteppedTimeKeepsTheShutdownGateAndCancelFlags) {
    SteppedGuard stepped;
    std::atomic<bool> cancel{true};
    const int64_t t0 = plat::Clock::NowMs();
    EXPECT_FALSE(plat::Clock::SleepMs(1000, &cancel));
    EXPECT_EQ(plat::Clock::NowMs(), t0);
    plat::Clock::BeginShutdown();
    EXPECT_FALSE(plat::Clock::SleepMs(1000));
    EXPECT_FALSE(plat::Clock::WaitUntil([] { return true; }, 1000));
    // The shutdown state would make every later wait in this process fail, so it is cleared here.
    plat::Clock::ResetShutdown();
    EXPECT_EQ(plat::Clock::NowMs(), t0);
}

// Program time must not fall back to the real clock when stepping ends, or deadlines computed in
// stepped time would lie far in the future.
TEST(Clock, LeavingSteppedTimeCarriesOnFromTheTimeReached) {
    int64_t reached = 0;
    {
        SteppedGuard stepped;
        plat::Clock::SleepMs(50'000);
        reached = plat::Clock::NowMs();
    }
    EXPECT_GE(plat::Clock::NowMs(), reached);
    EXPECT_TRUE(plat::Clock::SleepMs(20));
    EXPECT_GE(plat::Clock::NowMs(), reached + 20);
}

TEST(Clock, StopwatchMeasuresProgramTime) {
    SpeedGuard fast(10);
    plat::Stopwatch w = plat::Stopwatch::StartNew();
    plat::Clock::SleepMs(1000);
    w.Stop();
    EXPECT_GE(w.ElapsedMs(), 1000);
    int64_t frozen = w.ElapsedMs();
    plat::Clock::SleepMs(100);
    EXPECT_EQ(w.ElapsedMs(), frozen);
}

// The flag is set before Wake, so the woken sleeper finds it and returns false long before its
// minute is over.
TEST(Clock, CancelFlagWakesASleep) {
    std::atomic<bool> cancel{false};
    std::thread t([&] {
        std::this_thread::sleep_for(milliseconds(50));
        cancel = true;
        plat::Clock::Wake();
    });
    auto t0 = steady_clock::now();
    EXPECT_FALSE(plat::Clock::SleepMs(60000, &cancel));
    EXPECT_LT(RealMs(t0), 5000);
    t.join();
}

// The other thread sets the flag without calling Wake, so the wait has to find it by polling.
TEST(Clock, WaitUntilSeesItsCondition) {
    std::atomic<bool> flag{false};
    std::thread t([&] {
        std::this_thread::sleep_for(milliseconds(30));
        flag = true;
    });
    EXPECT_TRUE(plat::Clock::WaitUntil([&] { return flag.load(); }, 60000));
    t.join();
    EXPECT_FALSE(plat::Clock::WaitUntil([] { return false; }, 50));
}

// Runs until it is told to go or is terminated. Its sleeps watch the termination flag, so a stop
// does not wait for them. The counter in the destructor lets a test see when the object is gone;
// both pointers refer to locals of the test, which must outlive the worker.
class Worker : public plat::Thread {
public:
    Worker(std::atomic<int>* destroyed, std::atomic<bool>* go) : destroyed_(destroyed), go_(go) {}
    ~Worker() override { ++*destroyed_; }

protected:
    void Execute() override {
        while (!Terminated() && !go_->load()) plat::Clock::SleepMs(5, &TerminatedFlag());
    }

private:
    std::atomic<int>* destroyed_;
    std::atomic<bool>* go_;
};

TEST(Thread, RunsAtOnceAndFreesItselfWhenDone) {
    std::atomic<int> destroyed{0};
    std::atomic<bool> go{false};
    std::weak_ptr<Worker> w = plat::Thread::Start<Worker>(&destroyed, &go);
    // The weak pointer does not keep the worker alive, and go is still false, so the worker cannot
    // have finished yet.
    EXPECT_FALSE(w.expired());
    go = true;
    ASSERT_TRUE(plat::Clock::WaitUntil([&] { return destroyed.load() == 1; }, 5000));
    // The count rises in the destructor, which runs after the last owner has let go, so the weak
    // pointer has expired by then.
    EXPECT_TRUE(w.expired());
}

TEST(Thread, RegistryStopsLiveWorkersAndWaitsForThem) {
    std::atomic<int> destroyed{0};
    // Stays false, so termination through the registry is the one way out of the loop.
    std::atomic<bool> never{false};
    int before = plat::Registry::LiveCount();
    for (int i = 0; i < 3; ++i) plat::Thread::Start<Worker>(&destroyed, &never);
    EXPECT_GE(plat::Registry::LiveCount(), before + 3);
    plat::Registry::StopAll();
    EXPECT_TRUE(plat::Registry::WaitAll(5000));
    EXPECT_EQ(destroyed.load(), 3);
}

TEST(Task, StatusRunningThenCompletedOrFailed) {
    std::atomic<bool> release{false};
    auto ok = plat::Task::Create([&] {
        while (!release) std::this_thread::sleep_for(milliseconds(1));
    });
    EXPECT_EQ(ok->GetStatus(), plat::Task::Status::Created);
    ok->Start();
    // The body is held until release is set, so the task cannot complete before this check.
    EXPECT_EQ(ok->GetStatus(), plat::Task::Status::Running);
    release = true;
    ASSERT_TRUE(ok->WaitEnded(5000));
    EXPECT_EQ(ok->GetStatus(), plat::Task::Status::Completed);

    auto bad = plat::Task::Create([] { throw std::runtime_error("boom"); });
    bad->Start();
    ASSERT_TRUE(bad->WaitEnded(5000));
    EXPECT_EQ(bad->GetStatus(), plat::Task::Status::Failed);
    EXPECT_TRUE(bad->Error());
}

// Cancelling is cooperative: the flag cuts the ten-minute sleep short, and the body then runs on
// to its end and can see that it was cancelled.
TEST(Task, CancelWakesABodyThatWaitsThroughTheClock) {
    std::atomic<bool> sawCancel{false};
    auto t = plat::Task::Create([&] {
        plat::Clock::SleepMs(600000, &plat::Task::Current()->CancelFlag());
        sawCancel = plat::Task::CurrentCancelled();
    });
    t->Start();
    // Gives the body time to start, since a task cancelled before its start never runs it.
    std::this_thread::sleep_for(milliseconds(20));
    t->Cancel();
    ASSERT_TRUE(t->WaitEnded(5000));
    EXPECT_TRUE(sawCancel.load());
    EXPECT_EQ(t->GetStatus(), plat::Task::Status::Canceled);

    auto never = plat::Task::Create([] { FAIL() << "a task cancelled before it started ran"; });
    never->Cancel();
    // Starting a cancelled task leaves it ended at once, so no wait is needed before the checks.
    never->Start();
    EXPECT_TRUE(never->Ended());
    EXPECT_EQ(never->GetStatus(), plat::Task::Status::Canceled);
}

}  // namespace
