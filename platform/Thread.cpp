/*
 * Runs worker objects and task bodies on detached OS threads and keeps one registry through which
 * a shutdown asks them to stop and waits for them. A worker is added before its thread starts,
 * retired before its thread lets go of the object and removed last, so the running count also
 * covers a destructor that runs there. Stop requests and the end of a task wake the program clock,
 * so that waiters look again.
 */
#include "platform/Thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/Clock.h"
#include "platform/Exceptions.h"

namespace plat {
namespace {

struct Reg {
    std::mutex mutex;
    std::condition_variable cv;
    std::set<Stoppable*> live;  // may still be asked to stop
    int running = 0;            // registered and not yet fully ended
};

Reg& R() {
    static Reg* r = new Reg;  // outlives static destruction: workers may end late
    return *r;
}

thread_local Task* currentTask = nullptr;

void ReportEscaped(const char* who) {
    std::fprintf(stderr, "%s ended with an exception: %s\n", who,
                 ErrorText(std::current_exception()).c_str());
}

}  // namespace

void Registry::Add(Stoppable* s) {
    std::lock_guard lock(R().mutex);
    R().live.insert(s);
    ++R().running;
}

void Registry::Retire(Stoppable* s) {
    std::lock_guard lock(R().mutex);
    R().live.erase(s);
}

void Registry::Remove(Stoppable* s) {
    {
        std::lock_guard lock(R().mutex);
        R().live.erase(s);
        --R().running;
    }
    R().cv.notify_all();
}

int Registry::LiveCount() {
    std::lock_guard lock(R().mutex);
    return R().running;
}

void Registry::StopAll() {
    std::lock_guard lock(R().mutex);
    // The lock is held during the calls, so no worker can get past Retire and free its object
    // meanwhile. RequestStop must not call back into Registry: the mutex is not recursive.
    for (Stoppable* s : R().live) s->RequestStop();
    Clock::Wake();
}

bool Registry::WaitAll(int64_t realMs) {
    std::unique_lock lock(R().mutex);
    return R().cv.wait_for(lock, std::chrono::milliseconds(realMs),
                           [] { return R().running == 0; });
}

void Thread::RequestStop() {
    Terminate();
    Clock::Wake();
}

void Thread::Launch(std::shared_ptr<Thread> t) {
    Stoppable* key = t.get();
    Registry::Add(key);
    std::thread([t = std::move(t), key]() mutable {
        try {
            t->Execute();
        } catch (...) {
            // An exception that left the thread's function would end the whole program.
            ReportEscaped("worker thread");
        }
        Registry::Retire(key);  // StopAll no longer reaches it
        t.reset();              // frees the object on its own thread
        Registry::Remove(key);
    }).detach();
}

std::shared_ptr<Task> Task::Create(std::function<void()> body) {
    return std::shared_ptr<Task>(new Task(std::move(body)));
}

void Task::Start() {
    Status expected = Status::Created;
    // Only the change from Created to Running starts a thread, so a second Start, or one after
    // Cancel, does nothing.
    if (!status_.compare_exchange_strong(expected, Status::Running)) return;
    auto self = shared_from_this();
    Registry::Add(this);
    std::thread([self]() mutable {
        currentTask = self.get();
        bool failed = false;
        try {
            self->body_();
        } catch (...) {
            self->error_ = std::current_exception();
            failed = true;
        }
        currentTask = nullptr;
        if (self->status_.load() != Status::Canceled)
            self->status_.store(failed ? Status::Failed : Status::Completed);
        // Set after status_ and error_, so whoever sees the task ended can read both.
        self->ended_.store(true);
        Clock::Wake();
        Task* key = self.get();
        Registry::Retire(key);
        self.reset();
        Registry::Remove(key);
    }).detach();
}

Task::Status Task::GetStatus() const { return status_.load(); }

void Task::Cancel() {
    cancel_.store(true);
    Status s = status_.load();
    while ((s == Status::Created || s == Status::Running) &&
           !status_.compare_exchange_weak(s, Status::Canceled)) {
    }
    // A successful exchange leaves the old status in s, a failed one reloads it, so Created here
    // means that Cancel came before Start. A task canceled while running has ended only when its
    // body returns.
    if (s == Status::Created) ended_.store(true);  // never started: nothing will run
    Clock::Wake();
}

bool Task::Ended() const { return ended_.load(); }

bool Task::WaitEnded(int64_t ms) const {
    return Clock::WaitUntil([this] { return ended_.load(); }, ms, 20);
}

Task* Task::Current() { return currentTask; }

bool Task::CurrentCancelled() {
    // On a thread without a task only the shutdown counts.
    return Clock::ShuttingDown() || (currentTask && currentTask->CancelRequested());
}

}  // namespace plat
