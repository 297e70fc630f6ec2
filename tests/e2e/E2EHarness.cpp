#include "tests/e2e/E2EHarness.h"

#include <QVBoxLayout>
#include <algorithm>

#include "link/Protocol.h"
#include "livedata/core/AutoCorrection.h"
#include "platform/Clock.h"
#include "platform/NumberBox.h"
#include "platform/Thread.h"
#include "table/core/TabImage.h"
#include "tests/common/QtTestUtil.h"

namespace e2e {

// ---- the form's message sink ------------------------------------------------------------

FormStandIn::FormStandIn(Harness& h) : h_(h) {
    // The timer is also the context object, so the connection ends with it.
    QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [this] { WatchdogTick(); });
}

void FormStandIn::Note(const QString& what) {
    journal << QString::number(plat::Clock::NowMs()) + " ms: " + what;
}

void FormStandIn::Dispatch(TBroadcastMsg& msg) {
    // This hook runs before the message is counted or handled, so it sees the state the message is
    // about to change.
    if (before) before(msg);
    if (msg.MsgID >= 0 && msg.MsgID < static_cast<int>(counts.size())) ++counts[msg.MsgID];
    if (msg.MsgID != msgLiveData && msg.MsgID != msgConnectionText)
        Note("message " + QString::number(msg.MsgID));
    // The casts below trust MsgID to tell the message's real type; a wrong pairing would read the
    // wrong object layout.
    switch (msg.MsgID) {
        case msgLogStart: break;  // the table buttons go grey
        // A stop can also come from elsewhere than the button, so the flag follows the message and
        // not just StartStop.
        case msgLogStop: running = false; break;
        case msgLiveData: lastLive = static_cast<TLiveDataMsg&>(msg); break;
        case msgAutoCorrStatus: AutoCorrStatus(static_cast<TAutoCorrMsg&>(msg)); break;
        case msgMafSmoothing: {
            const int v = static_cast<TMafSmoothingMsg&>(msg).Value;
            // This value only shows the dialog; the smoothing factor, the correction and the
            // converter's RAM stay as they were.
            if (v == 255) {
                plat::Dialogs::ShowMessage(QStringLiteral("Maf Smooth Factor=1"));
                break;
            }
            smoothMaf = v;
            h_.smoothMafBox->setValue(v);
            SetCorrection(0);
            h_.table->SendToRam();
            break;
        }
        case msgFileChosen: FileChosen(static_cast<TFileChosenMsg&>(msg)); break;
        case msgConnectionLost:
            // With the page already 0, BluetoothButton goes on to search instead of only switching
            // the page.
            page = 0;
            BluetoothButton();
            break;
        case msgConnectionText: connectionText = static_cast<TConnectionTextMsg&>(msg).Text; break;
        default: break;
    }
}

// One tap does one of three things: nothing while the dashboard runs with no reconnect requested,
// a switch to page 0 from another page, or a new search. At clock speed 2 the watchdog then ticks
// every 500 ms of real time.
void FormStandIn::BluetoothButton() {
    if (running && !h_.link->FReconnectRequest.load()) return;
    if (page != 0) {
        page = 0;
        return;
    }
    btCountdown = 60;
    // One program second, whatever the clock's speed.
    watchdog.start(std::max(1, static_cast<int>(1000.0 / plat::Clock::Speed())));
    // Stays 0 until the watchdog sees the link, so StartStop refuses to start meanwhile unless a
    // reconnect is requested.
    h_.rxtx->FConnected = 0;
    // An open connection is closed and its flag cleared first; otherwise the check below would
    // find the link connected and start no new search.
    if (h_.link->FConnected.load() && h_.link->HasSocket()) {
        h_.link->CloseSocket();
        h_.link->FConnected = false;
    }
    if (!h_.link->FConnected.load()) h_.link->ConnectToBtThroughTask();
}

// Polls the link once per tick. On success it stops itself and hands the transfer object to the
// table before asking for a read. A running dashboard gets no read. The page change to 3 comes
// last, and Harness::Connect waits for it.
void FormStandIn::WatchdogTick() {
    if (h_.link->FConnected.load()) {
        watchdog.stop();
        badSoundArmed = true;
        h_.rxtx->FConnected = 1;
        h_.table->SetRxTx(h_.rxtx.get());
        if (!running) {
            ++timerReads;
            h_.table->ReadFromConverter();
        }
        page = 3;
        return;
    }
    // Armed by a connection and disarmed here, so a lost link is handled on one tick only and not
    // on each tick of the search.
    if (badSoundArmed) {
        messageToasts << QString();
        h_.rxtx->FConnected = 0;
        badSoundArmed = false;
    }
    // Counts down from 60; the tick that would bring it to 0 sets it to 61 instead, so it stays
    // positive.
    if (--btCountdown <= 0) btCountdown = 61;
}

void FormStandIn::StartStop() {
    // A pending reconnect lets the button work although FConnected is 0, so the dashboard can be
    // started or stopped while the link is being restored.
    if (h_.rxtx->FConnected.load() == 0 && !h_.link->FReconnectRequest.load()) {
        plat::Dialogs::ShowMessage(QStringLiteral("Converter is not connected"));
        return;
    }
    if (!running) {
        // The flags are set before the broadcast, so whoever handles the start message already
        // finds them in place.
        h_.link->FStreamActive = true;
        running = true;
        h_.link->FReconnectRequest = false;
        h_.log->FAutoCorrOn = autoCorrOn;
        TLogControlMsg start(msgLogStart, o2SensorType);
        h_.broadcaster->Broadcast(&start);
    } else {
        h_.link->FStreamActive = false;
        running = false;
        TLogControlMsg stop(msgLogStop);
        h_.broadcaster->Broadcast(&stop);
    }
}

void FormStandIn::AutoCorrButton() {
    autoCorrOn = !autoCorrOn;
    h_.log->FAutoCorrOn = autoCorrOn;
    h_.log->FAutoCorrType = 0;
}

// Limits the value before comparing. From 250, a step of 10 gives 260, which becomes 255 and is
// sent; a further step gives 255 again and sends nothing.
void FormStandIn::SetCorrection(int value) {
    value = std::clamp(value, -255, 255);
    if (value == correction) return;  // the box reports real changes only
    correction = value;
    h_.log->FCorrection = value;
    h_.table->SendCorrection(value, mafBegin, mafEnd, 1);
}

void FormStandIn::SetMafWindow(int begin, int end) {
    if (begin == mafBegin && end == mafEnd) return;
    mafBegin = begin;
    // Keeps the window from being inverted: a begin of 60 with an end of 40 is stored as 60 to 60.
    mafEnd = std::max(begin, end);
    h_.table->SendCorrection(correction, mafBegin, mafEnd, 2);
}

// The window is set first, so a correction sent further down uses the new limits. Reconnected
// outranks the other flags and returns before the colour is touched; Apply outranks Reset.
void FormStandIn::AutoCorrStatus(const TAutoCorrMsg& m) {
    SetMafWindow(m.MafMin, m.MafMax);
    if (m.Reconnected) {
        SetCorrection(0);
        h_.table->SendToRam();
        return;
    }
    if (m.Apply) {
        // The step is added before applying: a correction of 4 with a step of 1 puts 5 into the
        // table, and ApplyToTable then brings the correction back to 0.
        SetCorrection(correction + m.Step);
        ApplyToTable();
    } else if (m.Reset) {
        SetCorrection(0);
    } else {
        SetCorrection(correction + m.Step);
    }
    h_.table->SetDashGradientColor(m.Colour);
    if (m.Colour == live::kColourHeld) {
        // AutoCorrButton toggles, so without this check a held status arriving with the mode off
        // would switch it on.
        if (autoCorrOn) AutoCorrButton();
        messageToasts << QStringLiteral("OK");
    }
}

// Output mode, correction type "Tab".
void FormStandIn::ApplyToTable() {
    // With the log stopped the correction is applied twice, with last argument 0 and then 1;
    // otherwise only the second call is made.
    if (h_.log->FStopped) h_.table->ApplyCorrection(correction, mafBegin, mafEnd, 0);
    h_.table->ApplyCorrection(correction, mafBegin, mafEnd, 1);
    ++applied;
    // Must follow ApplyCorrection, which takes the value cleared here. The upload comes after
    // both, so it carries the corrected table.
    SetCorrection(0);
    // SetCorrection returns early when the value is already 0, so the log's own copy is cleared
    // here in any case.
    h_.log->FCorrection = 0;
    h_.table->SendToRam();
}

void FormStandIn::FileChosen(const TFileChosenMsg& m) {
    // The extension must match exactly and in lower case; other extensions are ignored.
    if (m.Ext == "tab") {
        if (m.Save)
            h_.table->SaveTabFile(m.FileName, 1);
        else
            h_.table->LoadTabFile(m.FileName, 1);
    } else if (m.Ext == "log") {
        if (m.Save)
            h_.log->SaveLog(m.FileName);
        else
            h_.log->LoadLog(m.FileName);
    }
}

// ---- the object graph -------------------------------------------------------------------

namespace {

QSpinBox* IntBox(QWidget* parent) {
    auto* b = new QSpinBox(parent);
    // A QSpinBox accepts only 0 to 99 by default and would silently clamp other values, such as a
    // smoothing factor of 128.
    b->setRange(-100000, 100000);
    return b;
}

plat::Chart* MakeChart(QWidget* parent) {
    auto* c = new plat::Chart(parent);
    c->resize(800, 600);
    return c;
}

}  // namespace

// The simulator and the widgets come first, since the program objects take pointers to them. After
// that each object is built once those it receives exist: broadcaster, link, transfer, table, log.
Harness::Harness() {
    // With the clock running fast, the program's hand-overs between two table bytes take
    // real time that a loaded machine can stretch; the converter waits longer for them.
    converter.SetWriteStallMs(40000);
    converter.Start();
    // The paired list in the order the system gives it: the headset first, so the
    // automatic search has to pass over a device that is not the converter.
    bt::sim::SimDeviceSetup hs;
    hs.name = "Headset";
    hs.address = kHeadsetAddress;
    hs.kind = bt::sim::DeviceKind::kSilent;
    headset = world->AddDevice(hs);
    converterDevice = world->AddConverter("Converter", kConverterAddress, &converter);

    // Parent of the controls below, so the raw widget pointers stay valid until Destroy resets it.
    host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    tableChart = MakeChart(host.get());
    dashChart = MakeChart(host.get());
    chartLog = MakeChart(host.get());
    chartO2 = MakeChart(host.get());
    for (auto* c : {tableChart, dashChart, chartLog, chartO2}) layout->addWidget(c);
    smoothMafBox = IntBox(host.get());
    smoothRpmBox = IntBox(host.get());
    mafTimeBox = IntBox(host.get());
    tresholdBox = IntBox(host.get());
    enrichmentBox = IntBox(host.get());
    enleanmentBox = IntBox(host.get());
    tpsThresholdBox = IntBox(host.get());
    smoothTpsBox = new plat::NumberBox(host.get());
    smoothTpsBox->setDecimals(1);
    // At one decimal this range has 256 values, as many as a byte can hold.
    smoothTpsBox->setRange(-12.8, 12.7);
    iswInvertBox = new QCheckBox(host.get());
    wotInvertBox = new QCheckBox(host.get());
    logScrollBox = new QScrollArea(host.get());
    logScrollBox->setWidget(new QWidget);
    gridWidget = new QTableWidget(100, 15, host.get());
    host->resize(900, 2600);
    host->show();

    // The form's create handler, in its order.
    grid = std::make_unique<TTabGrid>(gridWidget);
    for (auto* c : {tableChart, chartLog, dashChart}) {
        c->SetZoomButton(Qt::LeftButton);
        c->SetScrollButton(Qt::RightButton);
    }
    broadcaster = std::make_unique<TZelvoBroadcaster>();
    broadcaster->Subscribe(&form);
    link = std::make_unique<TBTMethod>(nullptr, broadcaster.get(), world->Factory());
    TBtTestDeviceIDAndConnectionStruct probe;
    probe.DeviceId = 0;
    probe.BNTR = 1;
    link->FProbe = probe;
    // Takes the address of the link's own flag, so the link must outlive this object.
    rxtx = std::make_unique<TRXTX>(nullptr, link.get(), broadcaster.get(), &link->FConnected);
    table = std::make_unique<Table>();
    // The last two arguments separate progress texts from messages. WaitToast and the error check
    // look only at messageToasts, so progress texts can neither complete nor end a wait.
    table->Setup(tableChart, true, true, iswInvertBox, wotInvertBox, QStringLiteral("Tab1"),
                 0xFFFF0000, QStringLiteral("Tab2"), 0xFF0000FF, smoothMafBox, smoothTpsBox,
                 smoothRpmBox, mafTimeBox, tresholdBox, enrichmentBox, enleanmentBox,
                 tpsThresholdBox, [this](const QString& t) { form.progressToasts << t; },
                 [this](const QString& t) {
                     form.messageToasts << t;
                     form.Note("toast \"" + t + "\"");
                 });
    table->SetupDashChart(dashChart);
    log = std::make_unique<TZelvoLog>(nullptr, grid.get(), rxtx.get(), broadcaster.get(),
                                      link.get());
    log->SetupCharts(chartLog, chartO2, table.get(), logScrollBox);
    // No program-state file: the defaults.
    grid->FillDefaults(25, 6500, 100);
    grid->FTpsMin = 0;
    grid->FTpsMax = 255;
    testutil::Pump(20);  // lay the charts out
}

Harness::~Harness() { Destroy(); }

// The watchdog stops first because its tick uses the link, transfer and table. The objects then go
// in reverse order of their dependence, and the host last of them, because the grid, table and log
// were given its widgets.
void Harness::Destroy() {
    form.watchdog.stop();
    log.reset();
    table.reset();
    rxtx.reset();
    link.reset();
    broadcaster.reset();
    grid.reset();
    host.reset();
    converter.Stop();
}

// Only a toast that is exactly "Error" counts here; longer texts beginning with that word do not.
Harness::Marks Harness::Mark() const {
    return {form.counts[msgLogStop], form.counts[msgConnectionLost],
            form.messageToasts.count(QStringLiteral("Error")), dialogs.Entries().size()};
}

QString Harness::Opposite(const Marks& m, int waitedId, bool dialogsCount, bool errorsCount) const {
    const Marks now = Mark();
    // Strictly greater: events already counted in `m` are not reported again. The kind being
    // waited for is skipped.
    if (waitedId != msgLogStop && now.stops > m.stops) return QStringLiteral("message 4 came");
    if (waitedId != msgConnectionLost && now.losts > m.losts) return QStringLiteral("message 11 came");
    if (errorsCount && now.errors > m.errors) return QStringLiteral("an \"Error\" toast came");
    if (dialogsCount && now.dialogs > m.dialogs)
        return "a dialog came: " + dialogs.Entries().back().text;
    return {};
}

// Runs the event loop until `done` holds, an opposite event arrives or the real time is up, and
// returns true only for the first. A filled `opposite` marks the second case, which PumpUntil also
// reports as true.
bool Harness::Pump(const QString& what, const std::function<bool()>& done, int waitedId,
                   bool dialogsCount, bool errorsCount, int64_t realMs) {
    const Marks start = Mark();
    QString opposite;
    const bool ok = testutil::PumpUntil(
        [&] {
            if (done()) return true;
            opposite = Opposite(start, waitedId, dialogsCount, errorsCount);
            return !opposite.isEmpty();
        },
        realMs);
    if (ok && opposite.isEmpty()) return true;
    form.Note("the wait for " + what + " ended: " +
              (opposite.isEmpty() ? QString::number(realMs) + " ms of real time passed" : opposite));
    return false;
}

bool Harness::Connect(int64_t realMs) {
    // Taken before the taps. The tick that raises timerReads also shows page 3, so once the
    // connection wait ends, an unchanged count means no read was started.
    const int readsBefore = form.timerReads;
    const size_t oksBefore =
        static_cast<size_t>(form.messageToasts.count(QStringLiteral("OK")));
    if (form.page != 0) form.BluetoothButton();  // the first tap only shows the page
    form.BluetoothButton();
    if (!Pump(QStringLiteral("the connection"),
              [&] { return form.page == 3 && !form.watchdog.isActive(); }, -1, true, true, realMs))
        return false;
    if (form.timerReads == readsBefore) return true;  // the dashboard runs: no read
    // The toast alone is not enough: a test that goes on to write needs the transfer itself to
    // have ended.
    return WaitToast(QStringLiteral("OK"), oksBefore + 1, realMs) &&
           Pump(QStringLiteral("the end of the table read"),
                [&] { return !table->TransferRunning(); }, -1, true, true, realMs);
}

// `count` is a running total, not a number of new toasts, so callers add one to what they saw
// before.
bool Harness::WaitToast(const QString& text, size_t count, int64_t realMs) {
    return Pump("toast \"" + text + "\"",
                [&] { return static_cast<size_t>(form.messageToasts.count(text)) >= count; }, -1,
                true, text != QStringLiteral("Error"), realMs);
}

bool Harness::WaitSamples(size_t n, int64_t realMs) {
    return Pump(QString::number(n) + " samples", [&] { return log->SampleCount() >= n; }, -1, true,
                true, realMs);
}

bool Harness::WaitMessage(int id, int count, int64_t realMs) {
    // Dialogs do not end this wait, and the message waited for is exempt from the opposite check.
    // `id` must be a valid index into the counters.
    return Pump("message " + QString::number(id),
                [&] { return form.counts[static_cast<size_t>(id)] >= count; }, id, false, true,
                realMs);
}

std::string Harness::Report() const {
    QStringList out;
    out << "journal:" << form.journal;
    out << "dialogs:";
    for (const auto& e : dialogs.Entries()) out << "  " + e.text;
    out << "progress toasts: " + form.progressToasts.join(" | ");
    out << "status text: " + form.connectionText;
    return out.join("\n").toStdString();
}

sim::Table Harness::Image() const {
    // Needs the table object, so call this before Destroy.
    const tab::TabBytes b = tab::ImageBytes(table->FTabImage);
    sim::Table t{};
    std::copy(b.begin(), b.end(), t.begin());
    return t;
}

// ---- status texts -----------------------------------------------------------------------

QString Attempt(int n) {
    // These functions share their names and namespace with those in E2EFixture.cpp, so one program
    // can link only one of the two files. A change to a text has to be made in both.
    return QString::fromUtf8("\n\n\nПопытка подключения/ Connection attempt#: ") +
           QString::number(n);
}
QString Trying(const QString& address) {
    return QString::fromUtf8("\nПокдлючаюсь к:\nTrying to connect to: \n") + address;
}
QString AutoSearchLine() {
    return QString::fromUtf8(
        "\n\n Устройство не найдено, делаю автопоиск: \nDevice not found, trying to "
        "autosearch\n...");
}
QString RememberedOkLine() {
    return QString::fromUtf8("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! :)\nSUCCESSFULLY CONNECTED! :)");
}
QString AutoOkLine() {
    return QString::fromUtf8("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! \nSUCCESSFULLY CONNECTED! \n   :)");
}
QString FoundLine(const QString& name, const QString& address) {
    return "\n DEVICE FOUND: " + name + " " + address;
}
static QString SppLine() {
    return QStringLiteral("\nSerialPort\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n");
}
// Splits the version into tens and units: 23 is shown as 23 in the "Readed" line and as 2.3 in the
// firmware line.
QString ConverterProbe(const QString& name, int version) {
    return "\n" + name + SppLine() + "\nBNTR: 1\nBR: 1\nOK!\nReaded[0]=" +
           QString::number(version) + QString::fromUtf8("\nПрошивка/Firmvare V:") +
           QString::number(version / 10) + "." + QString::number(version % 10);
}
QString SilentProbe(const QString& name) {
    // Differs from a converter's text after "BNTR: 1": "BR: 0" and the error line, with no
    // version, since nothing was received.
    return "\n" + name + SppLine() + QString::fromUtf8("\nBNTR: 1\nBR: 0\nОШИБКА/FALSE!");
}

}  // namespace e2e
