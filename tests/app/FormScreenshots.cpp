// Saves a picture of each of the main form's five pages (and of its panels) to the folder
// given as the first argument, for looking at the layout; a second argument "en" takes them
// in English. Run under a display server, e.g.
//   xvfb-run -s '-screen 0 1024x768x24' build/tests/app/form_screenshots shots/ [en]
// The form runs over the simulated Bluetooth backend; nothing is connected.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "app/TabbedForm.h"
#include "tools/converter-sim/bluetooth/SimBluetooth.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"
#include "platform/chart/Chart.h"

namespace {

// Photographs the main form page by page and panel by panel, with no converter in the simulated
// world. main opens the panels by calling the form's click and animation-end handlers directly,
// and Save lets Settle run the event loop before it grabs the window, because animations and
// repaints advance only while events are processed. The order of the calls matters: a panel is
// drawn over whichever page is current. At the end the background threads are stopped while the
// form still exists.
void Settle(int ms) {
    QTimer t;
    // Single shot makes isActive() turn false at the first timeout, which ends the loop below; a
    // repeating timer would keep it running forever.
    t.setSingleShot(true);
    t.start(ms);
    while (t.isActive()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Save(TTabbedForm& form, const QString& dir, const QString& name) {
    Settle(1200);  // the panels' animations end
    const QString path = dir + "/" + name + ".png";
    form.grab().save(path);
    std::printf("%s %dx%d\n", qPrintable(path), form.width(), form.height());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    plat::InitUiThread();
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Saving a picture does not create folders, so the target and its missing parents are made
    // first.
    QDir().mkpath(dir);
    {
        // Declared before the form, so it is in place when the form is made and outlives it.
        plat::DialogRecorder dialogs;
        auto world = std::make_shared<bt::sim::SimWorld>();
        TTabbedForm form(world->Factory());
        form.show();
        if (argc > 2 && QString::fromLatin1(argv[2]) == QLatin1String("en")) {
            form.LangAnimationFinish();  // the language button's switch
            form.ToastAnimationFinish();
        }
        for (int i = 0; i < 5; ++i) {
            QWidget* page = form.MTabControl->widget(i);
            std::printf("page %d minimum %dx%d\n", i, page->minimumSizeHint().width(),
                        page->minimumSizeHint().height());
        }
        // No search is started, so the connection text is filled in by hand before page 0 is
        // saved.
        form.TextConnection->setText(QString::fromUtf8(
            "\n\n\nПопытка подключения/ Connection attempt#: 1\nПокдлючаюсь к:\nTrying to "
            "connect to: \n00:1A:7D:DA:71:13"));
        // The position in this array is the page index, so the names must keep the tab order.
        const char* names[] = {"page0-bluetooth", "page1-table", "page2-log", "page3-dashboard",
                               "page4-more"};
        for (int i = 0; i < 5; ++i) {
            form.MTabControl->setCurrentIndex(i);
            Save(form, dir, QString::fromLatin1(names[i]));
        }
        form.MTabControl->setCurrentIndex(0);
        form.About_ImageButtonClick();
        Settle(400);
        Save(form, dir, "panel-hotkeys");
        form.About_ImageButtonClick();
        form.MTabControl->setCurrentIndex(1);
        form.TabMore_rectClick();
        Save(form, dir, "panel-table-settings");
        form.MTabControl->setCurrentIndex(2);
        form.LogSetup_rectClick();
        Save(form, dir, "panel-log-settings");
        // The page is not set again below, so the remaining panels are taken over the dashboard.
        form.MTabControl->setCurrentIndex(3);
        form.ShowBordersSliders_rect->show();
        form.Borders_rect->show();
        Save(form, dir, "page3-dashboard-window");
        form.Borders_rect->hide();
        form.DashISW_rectClick();
        Save(form, dir, "panel-idle-switch");
        form.DashISW_rectClick();
        form.CorrSetup_rectClick();
        Save(form, dir, "panel-autocorrection");
        form.BtnOkClosesViewClick();
        form.OxBase_rectClick();
        Save(form, dir, "panel-o2-sensor");
        form.BtnOkClosesViewClick();
        form.Throttle_rectClick();
        Save(form, dir, "panel-tps-setup");
        form.BtnOkClosesViewClick();
        form.DashChartGesture(kGestureLongTap);
        Save(form, dir, "page3-dashboard-mini-gauges");
        form.ShowToast(QStringLiteral("Значения по умолчанию"));
        form.ShowToastHold(QStringLiteral("Значения по умолчанию"));
        Save(form, dir, "toast");
        // The form and the world are destroyed at the closing brace, so the threads are told to
        // stop, and given up to 3000 ms, before that.
        plat::Clock::BeginShutdown();
        plat::Registry::StopAll();
        plat::Registry::WaitAll(3000);
    }
    return 0;
}
