#include "tests/common/QtTestUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testutil {

bool PumpUntil(const std::function<bool()>& pred, int64_t realMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() >= realMs) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void Pump(int64_t realMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < realMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

}  // namespace testutil
