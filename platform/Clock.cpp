/*
 * Keeps one program clock that can run faster than real time or stand still, and builds the
 * cancellable waits on it. Time is computed from a base pair and a speed under one mutex, and
 * waiters sleep on one condition variable. Changes that waiters must notice raise a generation
 * counter and notify them; the waits then test their own conditions again.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace plat {
namespace {

using Real = std::chrono::steady_clock;

struct State {
    std::mutex mutex;
    std::condition_variable cv;
    // Program time is realBase-anchored: now = progBase + (real - realBase) * speed.
    Real::time_point realBase = Real::now();
    double progBaseMs = 0;
    double speed = 1.0;
    // Stepped time: program time is progBaseMs alone and moves only on a wait or AdvanceMs.
    std::atomic<bool> stepped{false};
    std::atomic<bool> shutdown{false};
    // Guarded by the mutex; WaitUntil compares it to tell a real wake from a spurious one.
    uint64_t wakeGeneration = 0;
};

State& S() {
    static State* s = new State;  // never destroyed: workers may still wait during exit
    return *s;
}

// The caller must hold the mutex. At speed 10, 5 real ms after the base add 50 program ms.
double NowLocked(State& s) {
    if (s.stepped.load()) return s.progBaseMs;
    double realMs =
        std::chrono::duration<double, std::milli>(Real::now() - s.realBase).count();
    return s.progBaseMs + realMs * s.speed;
}

}  // namespace

int64_t Clock::NowMs() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return static_cast<int64_t>(std::floor(NowLocked(s)));
}

double Clock::NowPreciseMs() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return NowLocked(s);
}

bool Clock::SleepMs(int64_t ms, const std::atomic<bool>* cancel) {
    State& s = S();
    std::unique_lock lock(s.mutex);
    double end = NowLocked(s) + static_cast<double>(ms);
    for (;;) {
        if (s.shutdown.load()) return false;
        if (cancel && cancel->load()) return false;
        double left = end - NowLocked(s);
        if (left <= 0) return true;
        if (s.stepped.load()) {
            s.progBaseMs = end;
            ++s.wakeGeneration;
            s.cv.notify_all();
            return true;
        }
        // The 50 ms cap lets a cancel flag set without Wake() be noticed; 1000 program ms at speed
        // 10 take about two such rounds.
        double realLeft = std::min(left / s.speed, 50.0);
        s.cv.wait_for(lock, std::chrono::duration<double, std::milli>(realLeft));
    }
}

bool Clock::WaitUntil(const std::function<bool()>& pred, int64_t ms, int pollMs) {
    State& s = S();
    int64_t end = NowMs() + ms;
    for (;;) {
        if (s.shutdown.load()) return false;
        // Runs without the mutex, so pred may itself call the clock; NowMs() below also locks it
        // and must stay ahead of the lock.
        if (pred()) return true;
        int64_t left = end - NowMs();
        if (left <= 0) return pred();
        std::unique_lock lock(s.mutex);
        if (s.stepped.load()) {
            // Nothing but time can change pred() for a single-threaded caller: check it at
            // every poll step of program time.
            s.progBaseMs += static_cast<double>(std::min<int64_t>(left, std::max(pollMs, 1)));
            // Leaving the scope frees the mutex before pred runs again. With 25 ms left and pollMs
            // 10, time moves by 10, 10 and 5.
            continue;
        }
        double realLeft = std::min(static_cast<double>(left) / s.speed,
                                   static_cast<double>(std::max(pollMs, 1)));
        uint64_t gen = s.wakeGeneration;
        s.cv.wait_for(lock, std::chrono::duration<double, std::milli>(realLeft),
                      [&] { return s.wakeGeneration != gen || s.shutdown.load(); });
    }
}

void Clock::Wake() {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        ++s.wakeGeneration;
    }
    s.cv.notify_all();
}

void Clock::SetSpeed(double factor) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Banks the time reached at the old speed before base and speed change; otherwise the new
    // factor would also scale time already past and the clock would jump.
    s.progBaseMs = NowLocked(s);
    s.realBase = Real::now();
    s.speed = std::max(factor, 1e-3);
}

void Clock::SetStepped(bool on) {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        // Must come before the flag changes, because NowLocked picks its formula by that flag.
        s.progBaseMs = NowLocked(s);
        s.realBase = Real::now();
        s.stepped.store(on);
        ++s.wakeGeneration;
    }
    s.cv.notify_all();
}

bool Clock::Stepped() { return S().stepped.load(); }

void Clock::AdvanceMs(int64_t ms) {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        if (s.stepped.load()) s.progBaseMs += static_cast<double>(std::max<int64_t>(ms, 0));
        ++s.wakeGeneration;
    }
    s.cv.notify_all();
}

double Clock::Speed() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.speed;
}

void Clock::BeginShutdown() {
    // Set before Wake(), so that a woken waiter finds the flag.
    S().shutdown.store(true);
    Wake();
}

bool Clock::ShuttingDown() { return S().shutdown.load(); }

void Clock::ResetShutdown() { S().shutdown.store(false); }

}  // namespace plat
