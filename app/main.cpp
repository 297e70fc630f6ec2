// Program entry: the application object and the main window.
#include <QApplication>
#include <QMainWindow>

#include "link/Broadcaster.h"
#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "link/bluetooth/bluez/Bluez.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("MAF Converter Companion");
    plat::InitUiThread();

    // Outlives the window and the objects it owns.
    TZelvoBroadcaster broadcaster;
    QMainWindow window;
    window.setWindowTitle("MAF Converter Companion");
    window.resize(1024, 700);
    // The program talks to the converter through the machine's BlueZ stack; the link is
    // freed with the window.
    new TBTMethod(&window, &broadcaster, bt::bluez::CreateAdapter);
    window.show();
    int rc = app.exec();

    // Close the gate before anything is destroyed, so no worker waits on the UI thread.
    plat::Clock::BeginShutdown();
    plat::Registry::StopAll();
    plat::Registry::WaitAll(3000);
    return rc;
}
