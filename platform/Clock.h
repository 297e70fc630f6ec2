// Monotonic time and waits for the whole program (Qt-free).
//
// Every wait of the program goes through here, so that tests can run time faster:
// with a speed factor f, NowMs() advances f program-milliseconds per real millisecond and
// SleepMs(ms) lasts ms / f real milliseconds. The factor is 1 outside tests.
//
// Stepped time (a test hook): program time stands still and moves only when a wait moves it.
// A sleep or a wait that would block jumps program time to its deadline at once, without
// sleeping, so a single-threaded timing test gets the same outcome on any machine.
//
// The shutdown gate: once BeginShutdown() has been called, every wait made through this
// header returns at once (reporting false), so no worker blocks the exit.
//
// All functions may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace plat {

class Clock {
public:
    // Program milliseconds since an arbitrary fixed origin (monotonic).
    static int64_t NowMs();
    // The same time unrounded, for models that time events finer than a millisecond.
    static double NowPreciseMs();

    // Sleeps ms program milliseconds. Returns false when woken early by shutdown or by
    // `cancel` becoming true (checked whenever Wake() is called and at least every 50 ms
    // of real time).
    static bool SleepMs(int64_t ms, const std::atomic<bool>* cancel = nullptr);

    // Waits until pred() is true or ms program milliseconds pass. pred is checked at the
    // start, after each Wake() and at least every `pollMs` real milliseconds.
    // Returns pred()'s last value. Returns false at once after shutdown has begun.
    static bool WaitUntil(const std::function<bool()>& pred, int64_t ms, int pollMs = 10);

    // Wakes every wait so it re-checks its condition (cancel flags, predicates).
    static void Wake();

    // Test hook: program time runs `factor` times faster than real time (factor >= 1).
    static void SetSpeed(double factor);
    static double Speed();

    // Test hook: program time stands still and every wait jumps it to its deadline (see
    // above). Off again with SetStepped(false); the time reached carries on at `Speed()`.
    static void SetStepped(bool on);
    static bool Stepped();
    // Stepped time: moves program time on by ms (waits in progress see the new time).
    static void AdvanceMs(int64_t ms);

    static void BeginShutdown();
    static bool ShuttingDown();
    // Test hook: opens the gate again after a test that closed it.
    static void ResetShutdown();
};

// Monotonic millisecond stopwatch in program time.
class Stopwatch {
public:
    void Start() { start_ = Clock::NowMs(); running_ = true; }
    void Stop() { stop_ = Clock::NowMs(); running_ = false; }
    int64_t ElapsedMs() const { return (running_ ? Clock::NowMs() : stop_) - start_; }
    static Stopwatch StartNew() { Stopwatch s; s.Start(); return s; }

private:
    int64_t start_ = 0;
    int64_t stop_ = 0;
    bool running_ = false;
};

}  // namespace plat
