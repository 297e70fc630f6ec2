// Program entry: the application object and the main window.
#include <QApplication>
#include <QMainWindow>

#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("MAF Converter Companion");
    plat::InitUiThread();

    QMainWindow window;
    window.setWindowTitle("MAF Converter Companion");
    window.resize(1024, 700);
    window.show();
    int rc = app.exec();

    // Close the gate before anything is destroyed, so no worker waits on the UI thread.
    plat::Clock::BeginShutdown();
    plat::Registry::StopAll();
    plat::Registry::WaitAll(3000);
    return rc;
}
