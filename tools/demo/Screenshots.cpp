#include "tools/demo/Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/FileForm.h"
#include "app/TabbedForm.h"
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

// The table page's curve selectors, each with the picture of its view.
struct CurveView {
    const char* button;
    const char* name;
};
const CurveView kCurveViews[] = {{"IatCorrEdit_spbtn", "page1-table-iat"},
                                 {"EctCorrEdit_spbtn", "page1-table-ect"},
                                 {"TrainedEdit_spbtn", "page1-table-trained"},
                                 {"TabEdit_spbtn", nullptr}};

class Session {
public:
    Session(TTabbedForm& form, Rig& rig, std::optional<plat::DialogRecorder>& dialogs,
            QString readmeDir, QString allDir)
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
    // Every box recorded (the real ones this session answered itself are not among them).
    QStringList DialogTexts() const {
        return dialogs_ ? earlierDialogs_ + dialogs_->Texts() : earlierDialogs_;
    }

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
                     qPrintable(toasts_.join(" | ")), qPrintable(DialogTexts().join(" | ")));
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

    static bool Save(QWidget& window, const QString& dir, const QString& name) {
        const QString path = dir + "/" + name + ".png";
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "converter-demo: cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s %dx%d\n", qPrintable(path), window.width(), window.height());
        return true;
    }
    bool Shot(QWidget& window, const QString& dir, const QString& name) {
        return Settle() && Save(window, dir, name);
    }
    bool Shot(const QString& name) { return Shot(form_, all_, prefix_ + name); }

    // Runs `action` with the real message boxes (the recorder set aside), saves a picture
    // of the box it shows and answers it as a tap would: with its accepting button, or
    // with `decline` its rejecting one. The box's text goes to `text`.
    bool RealBox(const char* name, const std::function<void()>& action, bool decline = false,
                 QString* text = nullptr) {
        earlierDialogs_ += dialogs_->Texts();
        dialogs_.reset();
        bool saved = false, answered = false;
        int seen = 0;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (answered || !box || !box->isVisible() || ++seen < 3) return;  // laid out, painted
            answered = true;
            saved = Save(*box, all_, prefix_ + QString::fromLatin1(name));
            if (text) *text = box->text();
            QAbstractButton* answer = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                const QMessageBox::ButtonRole role = box->buttonRole(b);
                const bool rejects =
                    role == QMessageBox::RejectRole || role == QMessageBox::NoRole;
                if (rejects == decline && !answer) answer = b;
            }
            if (!answer && !box->buttons().isEmpty()) answer = box->buttons().front();
            if (answer)
                QTest::mouseClick(answer, Qt::LeftButton);
            else
                box->done(0);
        });
        poll.start();
        action();
        poll.stop();
        dialogs_.emplace();
        if (!answered) std::fprintf(stderr, "converter-demo: no message box for %s\n", name);
        return saved && answered;
    }

    // Through the page bar, as a tap does; a page whose button the bar does not show is
    // shown by its index.
    bool ToPage(int page) {
        if (form_.MTabControl->currentIndex() == page) return true;
        QWidget* button = Find(kPageButtons[page]);
        if (button && button->isVisible()) {
            if (!Tap(kPageButtons[page])) return false;
        } else {
            Find<QTabWidget>("MTabControl")->setCurrentIndex(page);
        }
        return WaitFor(kPageNames[page], [&] { return form_.MTabControl->currentIndex() == page; });
    }

    // The file browser, shown by a tap on `button` of `page`.
    bool OpenBrowser(int page, const char* button) {
        return ToPage(page) && Tap(button) &&
               WaitFor("file browser", [] { return File_frm && File_frm->isVisible(); }) &&
               Settle();
    }
    template <class T = QWidget>
    T* InBrowser(const char* name) {
        T* w = File_frm->findChild<T*>(QString::fromLatin1(name));
        if (!w) std::fprintf(stderr, "converter-demo: no control %s in the file browser\n", name);
        return w;
    }
    bool TapInBrowser(const char* name) {
        QWidget* w = InBrowser(name);
        if (!w) return false;
        QTest::mouseClick(w, Qt::LeftButton);
        return true;
    }
    bool CloseBrowser(const char* button) {
        return TapInBrowser(button) &&
               WaitFor("file browser closed", [] { return !File_frm->isVisible(); }) && Settle();
    }

    // Saves the table or the log through the file browser: its default name, or `name`
    // typed in; the picture of the browser with `shot` (none when null).
    bool SaveThroughBrowser(int page, const char* button, const char* ext, const QString& name,
                            const char* shot) {
        if (!OpenBrowser(page, button)) return false;
        auto* edit = InBrowser<QLineEdit>("FileNameEdit");
        if (!edit) return false;
        if (!name.isEmpty()) {
            edit->selectAll();
            // Key by key, as typed (QTest's key clicks know ASCII only).
            for (const QChar c : name) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &press);
                QApplication::sendEvent(edit, &release);
            }
        }
        const QString path = QDir::current().absoluteFilePath(edit->text());
        if (shot && !Shot(*File_frm, all_, prefix_ + shot)) return false;
        return CloseBrowser("Ok_btn") &&
               WaitFor(ext, [&] { return QFileInfo(path).isFile() && QFileInfo(path).size() > 0; });
    }

    // A tap on the list's first file (not a folder): its name goes into the name box.
    bool TapFirstFile() {
        auto* list = InBrowser<QListWidget>("FilesListBox");
        auto* edit = InBrowser<QLineEdit>("FileNameEdit");
        if (!list || !edit) return false;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            if (item->data(kItemAccessoryRole).toBool()) continue;
            list->scrollToItem(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(item).center());
            const QString want = item->text();
            return WaitFor("file chosen in the list", [&] { return edit->text() == want; });
        }
        std::fprintf(stderr, "converter-demo: no file listed in the file browser\n");
        return false;
    }

    // The browser with files listed (tables, then logs), and Delete's confirmation,
    // declined.
    bool Browser() {
        if (!OpenBrowser(1, "TabOpen_rect") || !Shot(*File_frm, all_, prefix_ + "file-browser-tab") ||
            !TapFirstFile() || !Shot(*File_frm, all_, prefix_ + "file-browser-tab-chosen"))
            return false;
        const int listed = InBrowser<QListWidget>("FilesListBox")->count();
        if (!RealBox("confirm-delete", [&] { TapInBrowser("DeleteFile_btn"); }, true) ||
            InBrowser<QListWidget>("FilesListBox")->count() != listed)
            return false;
        return CloseBrowser("Cancel_btn") && OpenBrowser(2, "LogOpen_rct") &&
               Shot(*File_frm, all_, prefix_ + "file-browser-log") && CloseBrowser("Cancel_btn");
    }

    // The table page's other curves, then the table curve again.
    bool CurveViews() {
        if (!ToPage(1)) return false;
        for (const CurveView& v : kCurveViews) {
            if (!Tap(v.button)) return false;
            if (v.name && !Shot(QString::fromLatin1(v.name))) return false;
        }
        return true;
    }

    // A box while the main window is active: the dashboard's start before a connection.
    bool NotConnectedBox() {
        return ToPage(3) && Settle() && RealBox("message-box", [&] { Tap("StartStop_rect"); }) &&
               !form_.DashboardRunning();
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
               Panel(3, "DashWotSw_rect", "panel-wot-switch", "DashWotSw_rect") &&
               Panel(3, "CorrSetup_rect", "panel-autocorrection") &&
               Panel(3, "OxBase_rect", "panel-o2-sensor") &&
               Panel(3, "Throttle_rect", "panel-tps-setup");
    }

    bool Pages() {
        for (int i = 0; i < 5; ++i)
            if (!ToPage(i) || !Shot(QString::fromLatin1(kPageNames[i]))) return false;
        return CurveViews();
    }

    bool Toasted(const char* text) const { return toasts_.contains(QString::fromLatin1(text)); }

    TTabbedForm& form_;
    Rig& rig_;
    std::optional<plat::DialogRecorder>& dialogs_;
    QStringList earlierDialogs_;
    QString readme_, all_;
    QString prefix_ = "ru-";
    QStringList toasts_;
    QTimer toastWatch_;
};

bool Session::Run(const QString& firmwarePath) {
    sim::ConverterSim& converter = rig_.Converter();
    if (!QTest::qWaitForWindowExposed(&form_, kWaitMs)) return false;
    // A first start: Russian. The pictures for the README are in English.
    if (!NotConnectedBox()) return false;
    prefix_ = "en-";
    if (!SwitchLanguage("En") || !NotConnectedBox() || !ToPage(0) || !Shot("page0-before-search"))
        return false;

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

    // Files to list: the table under its default name and under a typed one, the drive's
    // log, and a folder.
    if (!SaveThroughBrowser(1, "TabSave_rect", "table file", {}, "file-browser-save") ||
        !SaveThroughBrowser(1, "TabSave_rect", "table file", QString::fromUtf8("таблица 1.tab"),
                            nullptr) ||
        !SaveThroughBrowser(2, "LogSave_rct", "log file", {}, nullptr) ||
        !QDir::current().mkpath(QStringLiteral("drives")))
        return false;

    if (!Pages() || !Panels() || !Browser()) return false;

    // The firmware update: the file browser, then the image against the simulator, and its
    // box.
    if (!OpenBrowser(4, "FwUpd_rect") || !Shot(*File_frm, all_, prefix_ + "file-browser-firmware") ||
        !CloseBrowser("Cancel_btn"))
        return false;
    QString told;
    if (!RealBox("message-firmware-updated", [&] { form_.UpdateFirmware(firmwarePath); }, false,
                 &told))
        return false;
    const QString updated =
        QString::fromUtf8("Firmware updated successfully.\n\nПрошивка успешно обновлена");
    if (told != updated || converter.FirmwareBlockCount() == 0) {
        std::fprintf(stderr, "converter-demo: firmware update: %s\n", qPrintable(told));
        return false;
    }
    std::printf("firmware: %zu blocks taken by the simulator\n", converter.FirmwareBlockCount());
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
    return SwitchLanguage("Ru") && Pages() && Panels() && Browser();
}

}  // namespace

int TakeScreenshots(TTabbedForm& form, Rig& rig, std::optional<plat::DialogRecorder>& dialogs,
                    const QString& firmwarePath, const QString& readmeDir, const QString& allDir) {
    QDir().mkpath(readmeDir);
    QDir().mkpath(allDir);
    Session session(form, rig, dialogs, readmeDir, allDir);
    form.show();
    const bool ok = session.Run(firmwarePath);
    // The first start's report of the missing config.cfg is expected; anything else is not.
    QStringList unexpected;
    for (const QString& text : session.DialogTexts())
        if (text != QString::fromUtf8(appcore::kLoadFileNotExist)) unexpected << text;
    if (!unexpected.isEmpty())
        std::fprintf(stderr, "converter-demo: message boxes: %s\n", qPrintable(unexpected.join(" | ")));
    form.close();
    return ok && unexpected.isEmpty() ? 0 : 1;
}

}  // namespace demo
