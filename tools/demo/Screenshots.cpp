#include "tools/demo/Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/FileForm.h"
#include "app/TabbedForm.h"
#include "app/core/FileNames.h"
#include "app/core/ProgramState.h"
#include "app/widgets/FormAnimation.h"
#include "platform/Dialogs.h"
#include "platform/UiThread.h"
#include "tools/demo/DemoRig.h"

namespace demo {
namespace {

// Real time: a busy machine may be slow, never this slow.
constexpr qint64 kWaitMs = 60000;
// The engine model's time (10 ms a frame) on the 3000 rpm part-throttle plateau: the
// autocorrection is switched on well into it, the picture taken a second later, while the
// correction runs (it switches itself off after a run).
constexpr uint64_t kPlateauFrames = 2200;
constexpr uint64_t kDashboardFrames = 2300;

const char* const kPageButtons[] = {"BTTabSel_rect", "TabTabSel_rect", "LogTabSel_rect",
                                    "DashTabSel_rect", "MoreTabSel_rect"};
const char* const kPageNames[] = {"page0-bluetooth", "page1-table", "page2-log",
                                  "page3-dashboard", "page4-more"};
// The blinks that run while their panel is open, the engine temperature's warning, and the
// correction's fade, which each step of a running autocorrection starts again.
const QSet<QString> kLiveAnimations = {"TabMoreRect_ani", "LogSetupRect_ani",
                                       "DashEngineTemp_ani", "CorrTxt_ani"};

class Session {
public:
    Session(TTabbedForm& form, Rig& rig, plat::DialogRecorder& dialogs, QString readmeDir,
            QString allDir)
        : form_(form), rig_(rig), dialogs_(dialogs), readme_(std::move(readmeDir)),
          all_(std::move(allDir)) {
        // Every text the toast shows, as the form shows it (each toast runs the events).
        toastWatch_.setInterval(0);
        QObject::connect(&toastWatch_, &QTimer::timeout, [this] {
            const QString t = Find<QLabel>("MsgText")->text();
            if (!t.isEmpty() && (toasts_.isEmpty() || toasts_.back() != t)) toasts_ << t;
        });
        toastWatch_.start();
    }

    bool Run(const QString& firmwarePath);
    const plat::DialogRecorder& Dialogs() const { return dialogs_; }

private:
    template <class T = QWidget>
    T* Find(const char* name) {
        T* w = form_.findChild<T*>(QString::fromLatin1(name));
        if (!w) std::fprintf(stderr, "converter-demo: no control %s\n", name);
        return w;
    }

    bool Tap(const char* name) {
        QWidget* w = Find(name);
        if (!w) return false;
        QTest::mouseClick(w, Qt::LeftButton);
        return true;
    }

    bool WaitFor(const char* what, const std::function<bool()>& done,
                 const std::function<bool()>& failed = {}) {
        plat::PumpUntil([&] { return done() || (failed && failed()); }, kWaitMs);
        if (done()) return true;
        std::fprintf(stderr, "converter-demo: no %s (toasts: %s; dialogs: %s)\n", what,
                     qPrintable(toasts_.join(" | ")), qPrintable(dialogs_.Texts().join(" | ")));
        return false;
    }

    // The animations have ended (all but the live ones) and every event they left has
    // been handled.
    bool Settle() {
        const QList<FormAnimation*> animations = form_.findChildren<FormAnimation*>();
        const bool ok = WaitFor("end of the animations", [&] {
            for (FormAnimation* a : animations)
                if (a->Running() && !kLiveAnimations.contains(a->objectName())) return false;
            return true;
        });
        QApplication::processEvents();
        return ok;
    }

    bool Shot(QWidget& window, const QString& dir, const QString& name) {
        if (!Settle()) return false;
        const QString path = dir + "/" + name + ".png";
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "converter-demo: cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s %dx%d\n", qPrintable(path), window.width(), window.height());
        return true;
    }
    bool Shot(const QString& name) { return Shot(form_, all_, prefix_ + name); }

    // Through the page bar, as a tap does.
    bool ToPage(int page) {
        if (form_.MTabControl->currentIndex() == page) return true;
        return Tap(kPageButtons[page]) &&
               WaitFor(kPageNames[page], [&] { return form_.MTabControl->currentIndex() == page; });
    }

    bool SwitchLanguage(const char* shows) {
        const QString want = QString::fromLatin1(shows);
        return ToPage(0) && Tap("RoundRect1") &&
               WaitFor("language switch", [&] { return Find<QLabel>("Lang_txt")->text() == want; });
    }

    // Opens a panel with a tap on `button`, takes its picture, closes it with `close`
    // (the same button for the slide panels; empty: the panel's OK button).
    bool Panel(int page, const char* button, const char* name, const char* close = nullptr) {
        if (!ToPage(page) || !Tap(button) || !Shot(QString::fromLatin1(name))) return false;
        if (close) return Tap(close) && Settle();
        for (const char* ok : {"Button6", "BtnOkClosesView", "Button4"}) {
            QWidget* w = Find(ok);
            if (w && w->isVisible()) return Tap(ok) && Settle();
        }
        std::fprintf(stderr, "converter-demo: no OK button on %s\n", name);
        return false;
    }

    bool Panels() {
        return Panel(0, "About_ImageButton", "panel-hotkeys", "About_ImageButton") &&
               Panel(1, "TabMore_rect", "panel-table-settings", "TabMore_rect") &&
               Panel(2, "LogSetup_rect", "panel-log-settings", "LogSetup_rect") &&
               Panel(3, "DashISW_rect", "panel-idle-switch", "DashISW_rect") &&
               Panel(3, "CorrSetup_rect", "panel-autocorrection") &&
               Panel(3, "OxBase_rect", "panel-o2-sensor") &&
               Panel(3, "Throttle_rect", "panel-tps-setup");
    }

    bool Pages() {
        for (int i = 0; i < 5; ++i)
            if (!ToPage(i) || !Shot(QString::fromLatin1(kPageNames[i]))) return false;
        return true;
    }

    // A picture of the box a dialog of this kind shows (the session records its dialogs
    // instead of showing them), over the window that is active.
    bool BoxShot(plat::DialogRecorder::Kind kind, const QString& text, const char* name,
                 plat::Dialogs::Buttons buttons = plat::Dialogs::Buttons::YesNo) {
        const auto box = plat::Dialogs::MakeBox(kind, text, buttons);
        box->show();
        return QTest::qWaitForWindowExposed(box.get(), kWaitMs) &&
               Shot(*box, all_, prefix_ + QString::fromLatin1(name));
    }

    // The file browser with files listed: the table saved through it, the browser opened
    // for the table files with that one chosen, and the Delete confirmation over it.
    bool BrowserWithFiles() {
        const auto shown = [] { return File_frm && File_frm->isVisible(); };
        if (!ToPage(1) || !Tap("TabSave_rect") || !WaitFor("file browser to save", shown))
            return false;
        QTest::mouseClick(File_frm->Ok_btn, Qt::LeftButton);
        if (!WaitFor("table saved", [&] { return !shown(); }) || !Tap("TabOpen_rect") ||
            !WaitFor("file browser to open", shown))
            return false;
        QListWidget* list = File_frm->FilesListBox;
        QListWidgetItem* file = nullptr;
        for (int i = 0; i < list->count() && !file; ++i)
            if (list->item(i)->text().endsWith(QLatin1String(".tab"))) file = list->item(i);
        if (!file) {
            std::fprintf(stderr, "converter-demo: the saved table is not listed\n");
            return false;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(file).center());
        if (!WaitFor("file chosen", [&] { return File_frm->FileNameEdit->text() == file->text(); }) ||
            !Shot(*File_frm, all_, prefix_ + "file-browser-files") ||
            !BoxShot(plat::DialogRecorder::Kind::Confirm,
                     QString::fromUtf8(appcore::kDeleteConfirmText.data(),
                                       qsizetype(appcore::kDeleteConfirmText.size())),
                     "box-delete", plat::Dialogs::Buttons::OkCancel))
            return false;
        QTest::mouseClick(File_frm->Cancel_btn, Qt::LeftButton);
        return WaitFor("file browser closed", [&] { return !shown(); });
    }

    bool Toasted(const char* text) const { return toasts_.contains(QString::fromLatin1(text)); }

    TTabbedForm& form_;
    Rig& rig_;
    plat::DialogRecorder& dialogs_;
    QString readme_, all_;
    QString prefix_ = "en-";
    QStringList toasts_;
    QTimer toastWatch_;
};

bool Session::Run(const QString& firmwarePath) {
    sim::ConverterSim& converter = rig_.Converter();
    if (!QTest::qWaitForWindowExposed(&form_, kWaitMs)) return false;
    // A first start: Russian. The pictures for the README are in English.
    if (!SwitchLanguage("En") || !Shot("page0-before-search")) return false;

    // The search: past the headset to the converter; the table is read, the dashboard shown.
    if (!Tap("BTTabSel_rect") ||
        !WaitFor("table read after the search",
                 [&] { return Toasted("OK") && form_.MTabControl->currentIndex() == 3; },
                 [&] { return Toasted("Error"); }))
        return false;
    if (!ToPage(0) || !Shot("page0-connected")) return false;
    if (!ToPage(1) || !Shot(form_, readme_, "table") || !Shot("page1-table-read")) return false;

    // A drive, the autocorrection on at the plateau.
    const auto stopped = [&] { return !form_.DashboardRunning(); };
    if (!ToPage(3) || !Tap("StartStop_rect") ||
        !WaitFor("dashboard start", [&] { return form_.DashboardRunning() && converter.Streaming(); }) ||
        !WaitFor("drive to the plateau", [&] { return converter.FramesSent() >= kPlateauFrames; },
                 stopped) ||
        !Tap("DashAutoRect") ||
        !WaitFor("autocorrection on", [&] { return Find("DashAutoEnabled_img")->isVisible(); }) ||
        !WaitFor("drive on the plateau", [&] { return converter.FramesSent() >= kDashboardFrames; },
                 stopped))
        return false;
    if (!Shot(form_, readme_, "dashboard") || !Shot("page3-dashboard-driving")) return false;
    if (!ToPage(2) || !Shot("page2-log-driving")) return false;
    if (!ToPage(4) || !Shot("page4-more-driving")) return false;
    if (!ToPage(3) || !Tap("StartStop_rect") ||
        !WaitFor("dashboard stop", [&] { return !form_.DashboardRunning() && !converter.Streaming(); }))
        return false;

    if (!Pages() || !Panels() || !BrowserWithFiles()) return false;

    // The firmware update: the file browser, then the image against the simulator.
    if (!ToPage(4) || !Tap("FwUpd_rect") ||
        !WaitFor("file browser", [] { return File_frm && File_frm->isVisible(); }) ||
        !Shot(*File_frm, all_, prefix_ + "file-browser") || !Tap("Cancel_btn") ||
        !WaitFor("file browser closed", [] { return !File_frm->isVisible(); }))
        return false;
    const size_t before = dialogs_.Entries().size();
    form_.UpdateFirmware(firmwarePath);
    const QString updated =
        QString::fromUtf8("Firmware updated successfully.\n\nПрошивка успешно обновлена");
    if (dialogs_.Entries().size() != before + 1 || dialogs_.Entries().back().text != updated ||
        converter.FirmwareBlocks().empty()) {
        std::fprintf(stderr, "converter-demo: firmware update: %s\n",
                     qPrintable(dialogs_.Texts().join(" | ")));
        return false;
    }
    std::printf("firmware: %zu blocks taken by the simulator\n", converter.FirmwareBlocks().size());
    dialogs_.Clear();
    if (!BoxShot(plat::DialogRecorder::Kind::Message, updated, "box-firmware-updated"))
        return false;
    // Once the converter has restarted, the dashboard runs again.
    if (!WaitFor("converter restart after the update", [&] { return !converter.InFirmwareMode(); }) ||
        !ToPage(3) || !Settle() || !Tap("StartStop_rect") ||
        !WaitFor("dashboard start after the update",
                 [&] { return form_.DashboardRunning() && converter.Streaming(); }) ||
        !WaitFor("frames after the update",
                 [&] { return converter.StreamFrames() >= 100; }, stopped) ||
        !Tap("StartStop_rect") ||
        !WaitFor("dashboard stop", [&] { return !form_.DashboardRunning() && !converter.Streaming(); }))
        return false;
    std::printf("after the update: the dashboard ran again\n");

    prefix_ = "ru-";
    return SwitchLanguage("Ru") && Pages() && Panels() && BrowserWithFiles() &&
           BoxShot(plat::DialogRecorder::Kind::Message, updated, "box-firmware-updated");
}

}  // namespace

int TakeScreenshots(TTabbedForm& form, Rig& rig, plat::DialogRecorder& dialogs,
                    const QString& firmwarePath, const QString& readmeDir, const QString& allDir) {
    QDir().mkpath(readmeDir);
    QDir().mkpath(allDir);
    Session session(form, rig, dialogs, readmeDir, allDir);
    form.show();
    const bool ok = session.Run(firmwarePath);
    // The first start's report of the missing config.cfg is expected; anything else is not.
    QStringList unexpected;
    for (const auto& e : session.Dialogs().Entries())
        if (e.text != QString::fromUtf8(appcore::kLoadFileNotExist)) unexpected << e.text;
    if (!unexpected.isEmpty())
        std::fprintf(stderr, "converter-demo: message boxes: %s\n", qPrintable(unexpected.join(" | ")));
    form.close();
    return ok && unexpected.isEmpty() ? 0 : 1;
}

}  // namespace demo
