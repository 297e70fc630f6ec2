// Closing the program at a given moment of an operation: a Bluetooth search, a table read,
// a table write, a firmware update, a live stream, a TPS calibration. The close must end
// within its bounded waits, leave no worker behind and save config.cfg.
#include <QFile>
#include <QTimer>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/CommonTexts.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"
#include "tools/reliability/Harness.h"
#include "tools/reliability/Runs.h"

namespace rel {

namespace {

const QString kStateFile = QString::fromLatin1(texts::kStateFileName);

// A firmware image of `blocks` blocks of 16 bytes, as .enc text.
QByteArray FirmwareText(int blocks) {
    QByteArray text;
    for (int b = 0; b < blocks; ++b) {
        text += "00 10";
        for (int i = 0; i < 16; ++i)
            text += ' ' + QByteArray::number((b * 16 + i) & 0xFF, 16).rightJustified(2, '0');
        text += "\n";
    }
    return text;
}

}  // namespace

QStringList CloseOperations() {
    return {QStringLiteral("search"), QStringLiteral("read"), QStringLiteral("write"),
            QStringLiteral("firmware"), QStringLiteral("stream"), QStringLiteral("calibrate")};
}

int CloseWindowMs(const QString& op) {
    if (op == QLatin1String("search")) return 200;
    if (op == QLatin1String("firmware")) return 3000;
    if (op == QLatin1String("stream")) return 1000;
    if (op == QLatin1String("read")) return 600;  // over the slowed link
    // At five times the speed the first pause lasts 40 ms: most closes come in it, the
    // rest in the toast after the dashboard has started.
    if (op == QLatin1String("calibrate")) return 60;
    return 800;
}

int RunClose(const QString& op, int delayMs) {
    Checks c;
    // A slower clock where the program's time-outs are the converter's answer times (the
    // firmware update; the read, whose 64-byte pieces over the slowed link must come within
    // the receive time-out) and for the search, which at top speed is over before most
    // closes come.
    HarnessOptions options;
    // The calibration's fixed waits too, so that a close comes in each of them.
    options.speed = op == QLatin1String("firmware") || op == QLatin1String("read") ||
                            op == QLatin1String("search") || op == QLatin1String("calibrate")
                        ? 5
                        : 50;
    Harness h(options);
    if (!c.Check(h.Start(), QStringLiteral("the form was not shown"))) return 1;
    QFile::remove(kStateFile);
    TTabbedForm& f = h.Form();
    if (op != QLatin1String("search") && !c.Check(h.Connect(), QStringLiteral("no connection")))
        return 1;
    h.dialogs.Clear();

    int64_t closeMs = -1;
    QString during;
    bool running = false;  // the operation was still under way at the close
    bool inStep = false;   // the close ran inside a worker's hand-over (a transfer's toast)
    size_t shownAtClose = 0;  // boxes shown until the close had returned
    QTimer::singleShot(delayMs, &f, [&] {
        const TExchange holder = h.RxTx().ExclusiveHolder();
        const int workers = plat::Registry::LiveCount();
        if (op == QLatin1String("search")) running = workers > 0 || f.TimerBT->isActive();
        if (op == QLatin1String("read")) running = holder == TExchange::TableRead;
        if (op == QLatin1String("write")) running = holder == TExchange::TableWrite;
        if (op == QLatin1String("firmware")) running = holder == TExchange::FirmwareUpdate;
        if (op == QLatin1String("stream")) running = f.DashboardRunning();
        if (op == QLatin1String("calibrate")) running = holder == TExchange::TpsCalibration;
        during = QStringLiteral("holder %1, workers %2, dashboard %3")
                     .arg(static_cast<int>(holder))
                     .arg(workers)
                     .arg(f.DashboardRunning() ? 1 : 0);
        inStep = plat::InHandOverStep();
        closeMs = h.Close();
        shownAtClose = h.dialogs.Entries().size();
    });
    if (op == QLatin1String("search")) {
        h.StartSearch();
    } else if (op == QLatin1String("read")) {
        h.converter.SetLinkTiming(0, 0.15);  // a read long enough to close during it
        h.TableObj().ReadFromConverter();
    } else if (op == QLatin1String("write")) {
        h.converter.SetLinkTiming(0, 0.05);
        h.TableObj().WriteToConverter();
    } else if (op == QLatin1String("firmware")) {
        QFile fw(QStringLiteral("fw.enc"));
        fw.open(QIODevice::WriteOnly);
        fw.write(FirmwareText(40));
        fw.close();
        // The update runs on the UI thread inside an event, as after the file browser's OK:
        // the close comes from its toasts' event processing, or after it.
        QTimer::singleShot(0, &f, [&f] { f.UpdateFirmware(QStringLiteral("fw.enc")); });
    } else if (op == QLatin1String("stream")) {
        f.StartStop_rectClick();
    } else if (op == QLatin1String("calibrate")) {
        // Inside an event, as after a tap: the close comes from its toasts' event
        // processing, or after it.
        QTimer::singleShot(0, &f, [&f] { f.Calibrate_btnClick(f.Calibrate_btn); });
    } else {
        c.Check(false, QStringLiteral("unknown operation ") + op);
        return 1;
    }
    if (!c.Check(PumpUntil([&] { return h.Closed(); }, 120000),
                 QStringLiteral("the close never came")))
        return 1;
    std::printf("close-ms: %lld\n", static_cast<long long>(closeMs));
    std::printf("closed-during: %s\n", during.toUtf8().constData());
    std::printf("operation-running: %s\n", running ? "yes" : "no");
    std::printf("closed-inside-hand-over: %s\n", inStep ? "yes" : "no");
    c.Check(closeMs <= TTabbedForm::kShutdownWaitMs + 2000,
            QStringLiteral("the close took %1 ms").arg(closeMs));
    QString why;
    c.Check(StateFileComplete(kStateFile, &why),
            QStringLiteral("config.cfg after the close: ") + why);
    // A close inside a worker's hand-over cannot wait for that worker, which waits for
    // the step the close runs in: the worker ends once the step has returned, and the
    // program main waits for it as long as the close would have. Any other close has
    // waited for every worker itself.
    if (inStep)
        c.Check(plat::Registry::WaitAll(TTabbedForm::kShutdownWaitMs),
                QStringLiteral("a worker outlived its bound after the close inside its step"));
    else
        c.Check(plat::Registry::LiveCount() == 0, QStringLiteral("a worker outlived the close"));
    std::printf("journal: %s\n", h.Journal().simplified().left(300).toUtf8().constData());
    // Whatever the interrupted operation reports is the user's; a close is no crash.
    for (const plat::DialogRecorder::Entry& e : h.dialogs.Entries())
        if (e.kind == plat::DialogRecorder::Kind::Exception)
            std::printf("note: exception box: %s\n", e.text.toUtf8().constData());
    // The calibration's own steps after a close inside it show nothing once the window
    // has gone.
    QStringList after;
    for (size_t i = shownAtClose; i < h.dialogs.Entries().size(); ++i)
        after << h.dialogs.Entries()[i].text;
    if (!after.isEmpty())
        std::printf("note: shown after the close: %s\n", after.join('|').toUtf8().constData());
    if (op == QLatin1String("calibrate"))
        c.Check(after.isEmpty(), QStringLiteral("shown after the close: ") + after.join('|'));
    h.Destroy();
    c.Check(plat::Registry::LiveCount() == 0, QStringLiteral("a worker outlived the graph"));
    return c.Failures() ? 1 : 0;
}

}  // namespace rel
