// The program main: the application object, the main form, then the file browser; the
// event loop runs until the main form closes. An exception that reaches the outer guard is
// shown in the exception box, and the program still ends with 0.
#include <exception>
#include <memory>
#include <optional>

#include "app/Application.h"
#include "app/FileForm.h"
#include "app/TabbedForm.h"
#include "link/bluetooth/bluez/Bluez.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"

namespace {

int ProgramMain(int& argc, char** argv) {
    std::optional<ProgramApplication> app;
    std::unique_ptr<TTabbedForm> form;
    try {
        app.emplace(argc, argv);
        QApplication::setApplicationDisplayName("MAF Converter Companion");
        plat::InitUiThread();
        form = std::make_unique<TTabbedForm>(bt::bluez::CreateAdapter);
        // The file browser after the main form; a child window of it, so it goes with it.
        File_frm = new TFile_frm(form.get());
        form->ConnectFileForm(File_frm);
        form->setWindowTitle("MAF Converter Companion");
        form->show();
        app->exec();
    } catch (const std::exception& e) {
        // A form whose create handler failed installed its handler already.
        ProgramApplication::ClearExceptionHandler();
        if (app) plat::Dialogs::ShowException(e);
    } catch (...) {
        ProgramApplication::ClearExceptionHandler();
        if (app) plat::Dialogs::ShowException(plat::Exception(""));
    }
    // The close has done this already; without a close (a failed start) it is done here,
    // before anything is destroyed, so no worker waits on the UI thread.
    plat::Clock::BeginShutdown();
    plat::Registry::StopAll();
    plat::Registry::WaitAll(TTabbedForm::kShutdownWaitMs);
    form.reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
