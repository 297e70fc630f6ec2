/*
 * Lets tests run the Qt event loop for a stretch of real time or until a condition holds, and
 * makes file writes fail beyond a chosen size.
 */
#include "tests/common/QtTestUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <sys/resource.h>

#include "platform/UiThread.h"

namespace testutil {

bool PumpUntil(const std::function<bool()>& pred, int64_t realMs) {
    return plat::PumpUntil(pred, realMs);
}

void Pump(int64_t realMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < realMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Yields the processor when no events are waiting.
        QThread::msleep(1);
    }
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    savedLimit_ = limit.rlim_cur;
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
    // Only the soft limit is lowered; the untouched hard limit lets the destructor raise it again.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = savedLimit_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, savedHandler_);
}

}  // namespace testutil
