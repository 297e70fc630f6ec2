// converter-demo: the program's main window over the simulated Bluetooth backend, for a
// run without hardware. The machine has two paired devices, a headset and a converter
// simulator on a simulated drive; the clock runs at real speed. config.cfg is kept in the
// folder the demo is started from, as the program does. A firmware image to try the
// update with lies beside the executable (demo-firmware.enc).
//
//   converter-demo                                  the window, until it is closed
//   converter-demo --screenshots README_DIR ALL_DIR  pictures (see Screenshots.h), taken
//                                                   in a fresh folder (a first start)
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "app/Application.h"
#include "app/FileForm.h"
#include "app/TabbedForm.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"
#include "tools/demo/DemoRig.h"
#include "tools/demo/Screenshots.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: converter-demo [--screenshots README_DIR ALL_DIR]\n");
    return 2;
}

// As the program main, with the rig's backend; the rig outlives the form.
int DemoMain(int& argc, char** argv) {
    const bool screenshots = argc == 4 && QByteArray(argv[1]) == "--screenshots";
    if (argc != 1 && !screenshots) return Usage();
    int result = 0;
    std::optional<ProgramApplication> app;
    std::unique_ptr<demo::Rig> rig;
    std::optional<QTemporaryDir> folder;
    std::optional<plat::DialogRecorder> dialogs;
    std::unique_ptr<TTabbedForm> form;
    try {
        app.emplace(argc, argv);
        QApplication::setApplicationDisplayName("MAF Converter Companion (demo)");
        plat::InitUiThread();
        const QString firmware = QCoreApplication::applicationDirPath() + "/demo-firmware.enc";
        QString readmeDir, allDir;
        if (screenshots) {
            readmeDir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
            allDir = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();
            folder.emplace();
            if (!folder->isValid() || !QDir::setCurrent(folder->path())) {
                std::fprintf(stderr, "converter-demo: no temporary folder\n");
                return 1;
            }
            dialogs.emplace();
        }
        rig = std::make_unique<demo::Rig>();
        // Before the form: a first start's report of the missing config.cfg waits for OK.
        if (!screenshots) {
            std::printf("converter-demo: paired devices \"%s\" (%s, a headset) and \"%s\" (%s, "
                        "the simulated converter)\nconverter-demo: a firmware image to try: %s\n",
                        demo::kHeadsetName, demo::kHeadsetAddress, demo::kConverterName,
                        demo::kConverterAddress, qPrintable(firmware));
            std::fflush(stdout);
        }
        form = std::make_unique<TTabbedForm>(rig->Factory());
        File_frm = new TFile_frm(form.get());
        form->ConnectFileForm(File_frm);
        form->setWindowTitle("MAF Converter Companion (demo)");
        if (screenshots) {
            result = demo::TakeScreenshots(*form, *rig, dialogs, firmware, readmeDir, allDir);
        } else {
            form->show();
            app->exec();
        }
    } catch (const std::exception& e) {
        ProgramApplication::ClearExceptionHandler();
        if (app) plat::Dialogs::ShowException(e);
        result = 1;
    } catch (...) {
        ProgramApplication::ClearExceptionHandler();
        if (app) plat::Dialogs::ShowException(plat::Exception(""));
        result = 1;
    }
    plat::Clock::BeginShutdown();
    plat::Registry::StopAll();
    plat::Registry::WaitAll(TTabbedForm::kShutdownWaitMs);
    form.reset();
    rig.reset();
    return result;
}

}  // namespace

int main(int argc, char** argv) { return DemoMain(argc, argv); }
