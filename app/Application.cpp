/*
 * Catches whatever an event handler throws, reports it through one process-wide handler slot or,
 * when that is empty, the exception box, and tells Qt the event was not handled.
 */
#include "app/Application.h"

#include "platform/Dialogs.h"

namespace {
// A function-local static is built at its first use, so the slot exists however early a handler is
// installed.
ProgramApplication::Handler& InstalledHandler() {
    static ProgramApplication::Handler handler;
    return handler;
}
}  // namespace

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ProgramApplication::notify(QObject* receiver, QEvent* e) {
    return Deliver([&] { return QApplication::notify(receiver, e); });
}

void ProgramApplication::SetExceptionHandler(Handler handler) {
    InstalledHandler() = std::move(handler);
}

void ProgramApplication::ClearExceptionHandler() { InstalledHandler() = nullptr; }

bool ProgramApplication::Deliver(const std::function<bool()>& delivery) {
    try {
        return delivery();
    } catch (...) {
        // A copy: the handler may be replaced while its box runs the pending events.
        Handler handler = InstalledHandler();
        if (handler)
            handler(std::current_exception());
        else
            plat::Dialogs::ShowException(std::current_exception());
    }
    return false;
}
