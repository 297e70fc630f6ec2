// Worker threads and thread-pool tasks.
//
// A `Thread` is created running: Thread::Start<T>(args...) constructs T and runs its
// Execute() on a new OS thread. The thread holds the only strong reference and frees the
// object when Execute returns; callers get a weak handle, which expires at that moment,
// so nobody can reach a freed thread.
//
// A `Task` runs a body on its own worker; its status is Created, Running, Completed,
// Failed (ended by an exception) or Canceled (cancel requested before it ended). The body
// checks Task::CancelRequested() at its steps and waits through Clock with the task's
// cancel flag, so a cancelled task ends at its next step.
//
// The registry: every live thread and task is registered; at shutdown StopAll() asks them
// all to stop and WaitAll() waits a bounded real time until they have ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace plat {

class Stoppable {
public:
    virtual ~Stoppable() = default;
    virtual void RequestStop() = 0;
};

class Registry {
public:
    static void Add(Stoppable* s);
    // Retire: no longer asked to stop (about to be freed); Remove: fully ended.
    static void Retire(Stoppable* s);
    static void Remove(Stoppable* s);
    static int LiveCount();
    static void StopAll();
    // Waits up to realMs real milliseconds for every registered worker to end.
    static bool WaitAll(int64_t realMs);
};

class Thread : public Stoppable {
public:
    ~Thread() override = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    template <class T, class... A>
    static std::weak_ptr<T> Start(A&&... args) {
        std::shared_ptr<T> t(new T(std::forward<A>(args)...));
        std::weak_ptr<T> weak = t;
        Launch(std::move(t));
        return weak;
    }

    // The stop request (the framework's Terminate).
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    const std::atomic<bool>& TerminatedFlag() const { return terminated_; }
    void RequestStop() override;

protected:
    Thread() = default;
    virtual void Execute() = 0;

private:
    static void Launch(std::shared_ptr<Thread> t);
    std::atomic<bool> terminated_{false};
};

class Task : public Stoppable, public std::enable_shared_from_this<Task> {
public:
    enum class Status { Created, Running, Completed, Failed, Canceled };

    static std::shared_ptr<Task> Create(std::function<void()> body);
    ~Task() override = default;

    void Start();
    Status GetStatus() const;
    void Cancel();
    void RequestStop() override { Cancel(); }
    bool CancelRequested() const { return cancel_.load(); }
    const std::atomic<bool>& CancelFlag() const { return cancel_; }
    // Waits (program time, through Clock) until the task has ended; false on time-out.
    bool WaitEnded(int64_t ms) const;
    bool Ended() const;
    std::exception_ptr Error() const { return error_; }

    // The task whose body runs on the calling thread, or null.
    static Task* Current();
    // Convenience for bodies: true when the current task has been asked to stop or the
    // program is closing.
    static bool CurrentCancelled();

private:
    explicit Task(std::function<void()> body) : body_(std::move(body)) {}
    std::function<void()> body_;
    std::atomic<Status> status_{Status::Created};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> ended_{false};
    std::exception_ptr error_;
};

}  // namespace plat
