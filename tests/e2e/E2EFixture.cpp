/*
 * Drives the real main form over a simulated Bluetooth world and records what it shows and
 * broadcasts. SetUp builds the devices, the form and then the journal, which needs the form's
 * widgets and broadcaster; TearDown takes them apart with the form first. User actions are
 * synchronous clicks, and their later effects are awaited by pumping the UI event loop in Wait.
 * Wait compares journal and dialog totals with those at its start, so an unwanted event can end it
 * early. The functions at the end build the status texts that tests join and compare.
 */
#include "tests/e2e/E2EFixture.h"

#include <QAbstractEventDispatcher>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "app/core/ProgramState.h"
#include "link/Protocol.h"
#include "link/RXTX.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "table/core/TabImage.h"
#include "tests/common/QtTestUtil.h"

namespace e2e {

// ---- journal ----------------------------------------------------------------------------

Journal::Journal(QWidget* toast, QLabel* toastText) : toast_(toast), toastText_(toastText) {
    // instance() gives the dispatcher of the calling thread, so the journal has to be built on the
    // UI thread. The connection has no context object, so Qt will not drop it when the journal
    // dies; it has to be cut through sampler_.
    sampler_ = QObject::connect(QAbstractEventDispatcher::instance(),
                                &QAbstractEventDispatcher::awake, [this] { SampleToast(); });
}

Journal::~Journal() { StopSampling(); }

// Has to run before the toast widgets are destroyed, because the sampler reads them through raw
// pointers. A second call, from the destructor after DestroyForm, finds nothing left to disconnect
// and does no harm.
void Journal::StopSampling() { QObject::disconnect(sampler_); }

void Journal::Note(const QString& what) {
    lines << QString::number(plat::Clock::NowMs()) + " ms: " + what;
}

// Turns repeated looks at the toast into single entries. "OK" seen in three samples running is
// stored once; if a sample in between finds the toast hidden, the next "OK" is stored again. A
// toast that goes and returns with the same text between two samples counts as one.
void Journal::SampleToast() {
    const bool shown = toast_->isVisible();
    if (shown) {
        const QString text = toastText_->text();
        if (!wasShown_ || toasts.isEmpty() || toasts.back() != text) {
            toasts << text;
            Note("toast \"" + text + "\"");
        }
    }
    wasShown_ = shown;
}

void Journal::Dispatch(TBroadcastMsg& msg) {
    // An id outside the array is not counted, but it still reaches the journal and the hook.
    if (msg.MsgID >= 0 && msg.MsgID < static_cast<int>(counts.size())) ++counts[msg.MsgID];
    if (msg.MsgID == msgLiveData)
        lastLive = static_cast<TLiveDataMsg&>(msg);
    else if (msg.MsgID != msgConnectionText)
        Note("message " + QString::number(msg.MsgID));
    // Comes last, so the hook finds counts, lastLive and the journal already updated for this
    // message.
    if (after) after(msg);
}

// ---- the form ---------------------------------------------------------------------------

void E2ETest::SetUp() {
    // config.cfg lives in the current folder: each test starts in its own empty one.
    ASSERT_TRUE(folder.isValid());
    savedFolder_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // Set before the form is built, so no part of it is constructed at the previous speed.
    plat::Clock::SetSpeed(speed_);
    // With the clock running fast, the program's hand-overs between two table bytes take
    // real time that a loaded machine can stretch; the converter waits longer for them.
    converter.SetWriteStallMs(40000);
    converter.Start();
    bt::sim::SimDeviceSetup hs;
    hs.name = "Headset";
    hs.address = kHeadsetAddress;
    hs.kind = bt::sim::DeviceKind::kSilent;
    headset = world->AddDevice(hs);
    converterDevice = world->AddConverter("Converter", kConverterAddress, &converter);

    form = std::make_unique<TTabbedForm>(world->Factory());
    // As the program main: the file browser after the main form, linked to it.
    fileForm = File_frm = new TFile_frm(form.get());
    form->ConnectFileForm(fileForm);
    journal = std::make_unique<Journal>(Control("ToastLayout"), Control<QLabel>("MsgText"));
    FormTestAccess::Broadcaster(*form)->Subscribe(journal.get());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 60000));
    // A first start reports the missing state file; nothing else is expected.
    ASSERT_EQ(dialogs.Texts(), QStringList{QString::fromUtf8(appcore::kLoadFileNotExist)});
    // Emptied so that later checks for an empty dialog list see only what the test itself caused.
    dialogs.Clear();
    ASSERT_EQ(Page(), 0);
}

// Also runs after an ASSERT in SetUp has failed, so form and journal may still be null here. The
// report comes first because it reads the status label, which goes with the form.
void E2ETest::TearDown() {
    if (HasFailure()) std::fprintf(stderr, "%s\n", Report().c_str());
    DestroyForm();
    // The form's broadcaster was given this object's raw pointer, so the journal outlives the
    // form.
    journal.reset();
    converter.Stop();
    EXPECT_TRUE(testutil::PumpUntil([] { return plat::Registry::LiveCount() == 0; }, 30000))
        << "workers still running after the teardown";
    // Clock state is process-wide and would otherwise carry over into the next test.
    plat::Clock::ResetShutdown();
    plat::Clock::SetSpeed(1);
    // Leaves the temporary folder before the folder member is destroyed and deletes it.
    QDir::setCurrent(savedFolder_);
}

// A test may call this itself; the call from TearDown then finds no form and changes nothing.
void E2ETest::DestroyForm() {
    if (journal) {
        journal->StopSampling();
        journal->after = nullptr;  // it may hold the test's own state
    }
    form.reset();
    fileForm = nullptr;
}

bool E2ETest::Tap(QWidget* w) {
    if (!w) return false;
    if (!w->isVisible()) {
        ADD_FAILURE() << w->objectName().toStdString() << " is not shown";
        return false;
    }
    // Noted before the click, whose handlers run inside mouseClick, so the journal shows the tap
    // ahead of its effects.
    journal->Note("tap " + w->objectName());
    QTest::mouseClick(w, Qt::LeftButton);
    return true;
}

bool E2ETest::Tap(const char* name) { return Tap(Control(name)); }

int E2ETest::Page() const { return Control<QTabWidget>("MTabControl")->currentIndex(); }

// The page number indexes the button array directly, so it must be 0 to 4.
bool E2ETest::ShowPage(int page) {
    static const char* const buttons[] = {"BTTabSel_rect", "TabTabSel_rect", "LogTabSel_rect",
                                          "DashTabSel_rect", "MoreTabSel_rect"};
    if (Page() == page) return true;
    if (!Tap(buttons[page])) return false;
    return Wait("page " + QString::number(page), [&] { return Page() == page; });
}

// isHidden() reports a widget's own hidden state, not that of its parents, so the answer also
// holds while another tab covers the dashboard. Connect relies on this.
bool E2ETest::Running() const {
    return Control("Start_img")->isHidden() && !Control("Stop_img")->isHidden();
}

QString E2ETest::ConnectionText() const { return Control<QLabel>("TextConnection")->text(); }

bool E2ETest::Connect() {
    // The totals are taken before any tap, so results of an earlier connection cannot satisfy the
    // waits below. With one read and one "OK" already recorded, the second read command and the
    // second "OK" are needed.
    const size_t reads = converter.CommandCount("fiur");
    const int oks = static_cast<int>(journal->toasts.count(QStringLiteral("OK")));
    const bool running = Running();
    if (Page() != 0 && !Tap("BTTabSel_rect")) return false;
    if (Page() != 0) {
        journal->Note("the Bluetooth button did not show its page");
        return false;
    }
    if (!Tap("BTTabSel_rect")) return false;
    auto* timer = Control<QTimer>("TimerBT");
    if (!timer->isActive()) {
        journal->Note("the Bluetooth button started no search");
        return false;
    }
    if (!Wait(QStringLiteral("the connection"), [&] { return !timer->isActive() && Page() == 3; }))
        return false;
    if (running) return true;  // no table read under a running dashboard
    // An "OK" toast does not say which operation ended, so a new read command and an idle table
    // object are required as well.
    return WaitToast(QStringLiteral("OK"), oks + 1) &&
           Wait(QStringLiteral("the end of the table read"), [&] {
               return converter.CommandCount("fiur") > reads && !TableObject()->TransferRunning();
           });
}

bool E2ETest::StartStop() { return ShowPage(3) && Tap("StartStop_rect"); }

bool E2ETest::ChooseFile(int page, const char* button, const QString& name) {
    if (!ShowPage(page) || !Tap(button)) return false;
    if (!Wait(QStringLiteral("the file browser"), [&] { return fileForm->isVisible(); }))
        return false;
    auto* edit = fileForm->findChild<QLineEdit*>(QStringLiteral("FileNameEdit"));
    auto* ok = fileForm->findChild<QPushButton*>(QStringLiteral("Ok_btn"));
    if (!edit || !ok) {
        journal->Note("the file browser has no name box or OK button");
        return false;
    }
    // With the old name selected, the typed one replaces it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, name);
    journal->Note("file " + edit->text());
    QTest::mouseClick(ok, Qt::LeftButton);
    return Wait(QStringLiteral("the file browser to close"), [&] { return !fileForm->isVisible(); });
}

// ---- waits ------------------------------------------------------------------------------

E2ETest::Marks E2ETest::Mark() const {
    // These are running totals since the fixture started. An event that came before a wait began
    // is in its starting marks and does not end it.
    const qsizetype errors = std::count_if(journal->toasts.begin(), journal->toasts.end(),
                                           [](const QString& t) { return t.startsWith("Error"); });
    return {journal->counts[msgLogStop], journal->counts[msgConnectionLost], errors,
            dialogs.Entries().size()};
}

// Only growth counts: with one "Error" toast at the start, a second one is reported and the first
// is ignored. A waitedId of -1 matches neither message, so both stay active.
QString E2ETest::Opposite(const Marks& m, int waitedId, bool dialogsCount, bool errorsCount) const {
    const Marks now = Mark();
    if (waitedId != msgLogStop && now.stops > m.stops) return QStringLiteral("message 4 came");
    if (waitedId != msgConnectionLost && now.losts > m.losts)
        return QStringLiteral("message 11 came");
    if (errorsCount && now.errors > m.errors) return QStringLiteral("an \"Error\" toast came");
    if (dialogsCount && now.dialogs > m.dialogs)
        return "a dialog came: " + dialogs.Entries().back().text;
    return {};
}

bool E2ETest::Wait(const QString& what, const std::function<bool()>& done, int waitedId,
                   bool dialogsCount, bool errorsCount) {
    // Real time, not program time: at the default speed of 2 it spans 120000 ms of the program's
    // clock.
    constexpr int64_t kRealMs = 60000;
    const Marks start = Mark();
    QString opposite;
    const bool ok = testutil::PumpUntil(
        [&] {
            // Checked first, so the wait succeeds when the outcome and an opposite event are both
            // found in the same pass.
            if (done()) return true;
            opposite = Opposite(start, waitedId, dialogsCount, errorsCount);
            return !opposite.isEmpty();
        },
        kRealMs);
    // The predicate also returns true to stop pumping on an opposite event, so ok alone does not
    // mean success.
    if (ok && opposite.isEmpty()) return true;
    journal->Note("the wait for " + what + " ended: " +
                  (opposite.isEmpty() ? QString::number(kRealMs) + " ms of real time passed"
                                      : opposite));
    return false;
}

// The count is the total since the fixture started, so callers add one to the number already seen.
// When the awaited text is itself an error, error toasts must not end the wait, or the first of
// two expected ones would.
bool E2ETest::WaitToast(const QString& text, int count) {
    return Wait("toast \"" + text + "\"",
                [&] { return journal->toasts.count(text) >= count; }, -1, true,
                !text.startsWith("Error"));
}

bool E2ETest::WaitSamples(size_t n) {
    return Wait(QString::number(n) + " samples", [&] { return Log()->SampleCount() >= n; });
}

// The id must lie within counts, as it is used as an index unchecked. It is also passed on as
// waitedId, so message 4 or 11 does not end a wait for itself.
bool E2ETest::WaitMessage(int id, int count) {
    return Wait("message " + QString::number(id),
                [&] { return journal->counts[static_cast<size_t>(id)] >= count; }, id, false);
}

bool E2ETest::WaitReaderEnded() {
    // Message 4 and dialogs are tolerated here; message 11 or an "Error" toast still ends the
    // wait.
    return Wait(QStringLiteral("the end of the stream reader"),
                [&] { return !Log()->ReaderRunning(); }, msgLogStop, false, true);
}

// ---- what the program holds -------------------------------------------------------------

sim::Table E2ETest::Image() const {
    const tab::TabBytes b = tab::ImageBytes(TableObject()->FTabImage);
    sim::Table t{};
    std::copy(b.begin(), b.end(), t.begin());
    return t;
}

std::string E2ETest::Report() const {
    QStringList out;
    out << "journal:";
    if (journal) out << journal->lines;
    out << "dialogs:";
    for (const auto& e : dialogs.Entries()) out << "  " + e.text;
    out << "sounds: " + sounds.Files().join(" | ");
    if (form) out << "status text: " + ConnectionText();
    return out.join("\n").toStdString();
}

// ---- status texts -----------------------------------------------------------------------

QString Attempt(int n) {
    return QString::fromUtf8("\n\n\nПопытка подключения/ Connection attempt#: ") +
           QString::number(n);
}
// Tests compare the joined texts exactly, so the spelling, spaces and line breaks have to stay as
// the link writes them.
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
// The version is one number whose last digit follows the point: 23 gives "Readed[0]=23" and then
// "V:2.3".
QString ConverterProbe(const QString& name, int version) {
    return "\n" + name + SppLine() + "\nBNTR: 1\nBR: 1\nOK!\nReaded[0]=" +
           QString::number(version) + QString::fromUtf8("\nПрошивка/Firmvare V:") +
           QString::number(version / 10) + "." + QString::number(version % 10);
}
QString SilentProbe(const QString& name) {
    return "\n" + name + SppLine() + QString::fromUtf8("\nBNTR: 1\nBR: 0\nОШИБКА/FALSE!");
}

}  // namespace e2e
