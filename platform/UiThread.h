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

// Waits for workers to let go: until done() is true or realMs real milliseconds have passed
// (no limit when negative; real time, since it bounds the delay of closing). Every program
// wait is woken meanwhile, so a worker asked to stop sees it. On the UI thread the queued
// hand-overs run meanwhile, or a worker waiting in Synchronize could never end; only those
// (queued calls to the application object), no timer or input. Returns done()'s last value.
bool WaitServingHandOvers(const std::function<bool()>& done, int64_t realMs);

}  // namespace plat
