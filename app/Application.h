// The program's application object: it delivers every event inside a guard, so an
// exception that escapes an event handler goes to the installed handler (the main form's
// AppException) instead of unwinding through Qt's event loop; the program goes on.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

class ProgramApplication : public QApplication {
public:
    using Handler = std::function<void(std::exception_ptr)>;

    ProgramApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* e) override;

    // The handler of escaped exceptions; empty: the exception box.
    static void SetExceptionHandler(Handler handler);
    static void ClearExceptionHandler();

    // Runs one delivery; an exception it throws goes to the handler and the delivery
    // counts as not handled. (What notify runs around Qt's own delivery.)
    static bool Deliver(const std::function<bool()>& delivery);
};
