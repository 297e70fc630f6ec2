/*
 * Lets workers run a step on the UI thread and wait for its outcome, and lets the UI thread wait
 * for workers. Synchronize queues a call to the application object and shares a state record with
 * it; the UI thread and the waiting worker each try to move that record out of Pending atomically,
 * so a step is either run or dropped. WaitServingHandOvers, on the UI thread, and PumpUntil
 * deliver such calls while they wait.
 */
#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/Thread.h"

namespace plat {
namespace {

std::atomic<QThread*> uiThread{nullptr};
int handOverDepth = 0;  // UI thread only

enum : int { Pending, Running, Done, Abandoned };

struct HandOver {
    std::function<void()> step;
    std::atomic<int> state{Pending};
    std::exception_ptr error;
    std::mutex mutex;
    std::condition_variable cv;
};

}  // namespace

void InitUiThread() { uiThread.store(QThread::currentThread()); }

bool IsUiThread() {
    QThread* ui = uiThread.load();
    // Before InitUiThread the application's own thread counts as the UI thread; without an
    // application the answer is false.
    if (!ui && QCoreApplication::instance()) ui = QCoreApplication::instance()->thread();
    return ui == QThread::currentThread();
}

bool Synchronize(const std::function<void()>& step) {
    if (IsUiThread()) {
        if (Clock::ShuttingDown()) return false;
        step();
        return true;
    }
    if (Clock::ShuttingDown() || !QCoreApplication::instance()) return false;

    // Shared, and holding its own copy of the step, because a caller that gives up returns while
    // the queued call may still be waiting.
    auto h = std::make_shared<HandOver>();
    h->step = step;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [h] {
            int expected = Pending;
            if (Clock::ShuttingDown() || !h->state.compare_exchange_strong(expected, Running))
                return;
            struct Depth {
                Depth() { ++handOverDepth; }
                ~Depth() { --handOverDepth; }
            };
            try {
                Depth inStep;
                h->step();
            } catch (...) {
                h->error = std::current_exception();
            }
            {
                // Done is set under the mutex, so the notification cannot fall between the
                // waiter's check and its wait.
                std::lock_guard lock(h->mutex);
                h->state.store(Done);
            }
            h->cv.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(h->mutex);
    for (;;) {
        if (h->state.load() == Done) break;
        if (Clock::ShuttingDown()) {
            int expected = Pending;
            // Not started: drop it. Started: it finishes on the UI thread; wait for it,
            // since it may use what this thread owns.
            if (h->state.compare_exchange_strong(expected, Abandoned)) return false;
        }
        // Nothing notifies this variable when shutdown begins, so the wait ends every 20 ms to
        // check for it.
        h->cv.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (h->error) std::rethrow_exception(h->error);
    return true;
}

bool InHandOverStep() { return IsUiThread() && handOverDepth > 0; }

bool WaitForWorkers(int64_t realMs) {
    // Inside a step the present count is read without waiting: true when no worker is registered.
    if (InHandOverStep()) return Registry::LiveCount() == 0;
    return Registry::WaitAll(realMs);
}

bool WaitServingHandOvers(const std::function<bool()>& done, int64_t realMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    QCoreApplication* app = QCoreApplication::instance();
    const bool ui = app && IsUiThread();
    for (;;) {
        if (done()) return true;
        if (realMs >= 0 && std::chrono::steady_clock::now() >= until) return false;
        Clock::Wake();
        if (ui) QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool PumpUntil(const std::function<bool()>& done, int64_t realMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // A negative limit does not mean unlimited here: with -1 the first pass already ends,
        // after asking done() once more.
        if (t.elapsed() >= realMs) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace plat
