// The blocking hand-over of a step to the UI thread.
//
// Synchronize(step) runs `step` on the UI thread and returns when it has run; an exception
// the step raises is raised again in the calling thread. Called on the UI thread, it runs
// the step inline. Once shutdown has begun (Clock::BeginShutdown), a step that has not
// started yet never runs and Synchronize returns false at once, so no worker blocks the
// exit and no step touches what is being destroyed.
#pragma once

#include <cstdint>
#include <functional>

namespace plat {

// Marks the calling thread as the UI thread; call once after the QApplication exists.
void InitUiThread();
bool IsUiThread();

// True when the step ran (its exception, if any, is rethrown); false when it was dropped
// because the program is closing.
bool Synchronize(const std::function<void()>& step);

// True on the UI thread while it runs a worker's hand-over step, the events that step
// processes included (a toast, a box): that worker is blocked until the step returns.
bool InHandOverStep();

// Waits up to realMs real milliseconds for every registered worker to end
// (Registry::WaitAll). Inside a hand-over step it returns false at once: the worker that
// handed the step over cannot end before the step returns, so the wait could only run out.
bool WaitForWorkers(int64_t realMs);

// Waits for workers to let go: until done() is true or realMs real milliseconds have passed
// (no limit when negative; real time, since it bounds the delay of closing). Every program
// wait is woken meanwhile, so a worker asked to stop sees it. On the UI thread the queued
// hand-overs run meanwhile, or a worker waiting in Synchronize could never end; only those
// (queued calls to the application object), no timer or input. Returns done()'s last value.
bool WaitServingHandOvers(const std::function<bool()>& done, int64_t realMs);

// Runs the UI thread's whole event loop (hand-overs, timers, input) until done() is true
// or realMs real milliseconds have passed; returns done()'s last value. For drivers of the
// window from outside (tests, the demo's picture session, benchmarks).
bool PumpUntil(const std::function<bool()>& done, int64_t realMs);

}  // namespace plat
