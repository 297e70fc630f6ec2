// Program entry: the application object and the main form; the event loop runs until the
// main form closes. An exception that reaches here is shown in the exception box.
#include <QApplication>
#include <exception>

#include "app/FileForm.h"
#include "app/TabbedForm.h"
#include "link/bluetooth/bluez/Bluez.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"

namespace {

// Exceptions that escape an event handler are shown and the program goes on.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override {
        try {
            return QApplication::notify(receiver, e);
        } catch (const std::exception& ex) {
            plat::Dialogs::ShowException(ex);
        } catch (...) {
            plat::Dialogs::ShowException(std::current_exception());
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    QApplication::setApplicationDisplayName("MAF Converter Companion");
    plat::InitUiThread();
    int rc = 0;
    {
        std::unique_ptr<TTabbedForm> form;
        try {
            form = std::make_unique<TTabbedForm>(bt::bluez::CreateAdapter);
            // The file browser after the main form; a child window of it, so it goes with it.
            File_frm = new TFile_frm(form.get());
            form->ConnectFileForm(File_frm);
            form->setWindowTitle("MAF Converter Companion");
            form->show();
            rc = app.exec();
        } catch (const std::exception& e) {
            plat::Dialogs::ShowException(e);
        }
        // Close the gate before anything is destroyed, so no worker waits on the UI thread.
        plat::Clock::BeginShutdown();
        plat::Registry::StopAll();
        plat::Registry::WaitAll(3000);
    }
    (void)rc;
    return 0;
}
