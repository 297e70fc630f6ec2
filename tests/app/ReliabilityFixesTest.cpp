// What the reliability runs and the closes found: a close that comes from the events a
// worker's hand-over runs (the table write's progress toast) waited out the whole shutdown
// bound for a worker that was waiting for that very step; a close from the TPS
// calibration's toast started the dashboard and reported the cancelled link after the
// window had gone; an exception of another kind than the framework's in the close's first
// steps left config.cfg unsaved.
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <functional>
#include <new>

#include "app/core/ProgramState.h"
#include "link/Broadcaster.h"
#include "platform/Exceptions.h"
#include "platform/UiThread.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

// A worker that hands one step over to the UI thread and records what the step saw.
class HandingOver : public plat::Thread {
  public:
    std::atomic<bool> ran{false}, inStep{false}, waited{true};

  protected:
    void Execute() override {
        plat::Synchronize([this] {
            inStep = plat::InHandOverStep();
            // Far beyond the test's own limit: only an immediate answer lets it pass.
            waited = plat::WaitForWorkers(24 * 60 * 60 * 1000);
            ran = true;
        });
    }
};

TEST(WaitForWorkers, InsideAHandOverStepDoesNotWaitForTheWorkerBlockedOnIt) {
    EXPECT_FALSE(plat::InHandOverStep());
    std::weak_ptr<HandingOver> weak = plat::Thread::Start<HandingOver>();
    std::shared_ptr<HandingOver> worker = weak.lock();
    ASSERT_TRUE(worker);
    ASSERT_TRUE(testutil::PumpUntil([&] { return worker->ran.load(); }, 60000));
    EXPECT_TRUE(worker->inStep.load());
    EXPECT_FALSE(worker->waited.load()) << "the worker was still live";
    worker.reset();
    EXPECT_TRUE(testutil::PumpUntil([] { return plat::Registry::LiveCount() == 0; }, 60000));
    // Outside a step it waits as before.
    EXPECT_TRUE(plat::WaitForWorkers(60000));
}

class CloseInsideAStep : public FormTest {
  protected:
    void TearDown() override {
        form.reset();
        plat::Clock::ResetShutdown();
        FormTest::TearDown();
    }
};

// The window manager's close arrives while the write shows its progress: the close runs
// inside the writer's hand-over. It saves the state, the writer ends at its next step,
// and the converter keeps its table.
TEST_F(CloseInsideAStep, ATableWriteProgressToastClosesCleanly) {
    ASSERT_TRUE(Connect());
    converter.SetLinkTiming(0, 0.05);  // a write long enough to show many progress steps
    const sim::Table stored = converter.StoredTable();
    QFile::remove(QStringLiteral("config.cfg"));
    bool closed = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (closed || !plat::InHandOverStep() || !form->MsgText->text().startsWith("RAM ")) return;
        closed = form->close();
    });
    watch.start();
    table->WriteToConverter();
    ASSERT_TRUE(testutil::PumpUntil([&] { return closed; }, 60000));
    watch.stop();
    EXPECT_TRUE(QFileInfo(QStringLiteral("config.cfg")).size() > 0);
    EXPECT_TRUE(testutil::PumpUntil([] { return plat::Registry::LiveCount() == 0; }, 60000));
    form.reset();
    EXPECT_TRUE(converter.WaitFor([&] { return !converter.WritingTable(); }));
    EXPECT_EQ(converter.StoredTable(), stored) << "an abandoned write stored nothing";
}

// Records the ids of the messages that reach the listeners after the form's own.
struct Ids : TListener {
    std::vector<int> ids;
    void Dispatch(TBroadcastMsg& msg) override { ids.push_back(msg.MsgID); }
    int Count(int id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
};

bool StateFileComplete() {
    QFile f(QStringLiteral("config.cfg"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = f.readAll();
    return !data.isEmpty() &&
           !appcore::DecodeProgramState(reinterpret_cast<const uint8_t*>(data.constData()),
                                        static_cast<size_t>(data.size()), appcore::kGridBlockSize)
                .failure;
}

// The window manager's close arrives while the calibration waits out its first pause: the
// calibration's toast runs it. The close saves the state; the calibration then neither
// starts the dashboard nor reports anything once the window has gone.
TEST_F(CloseInsideAStep, AClosePendingInTheTpsCalibrationStartsNothingAndShowsNothing) {
    ASSERT_TRUE(Connect());
    Ids messages;
    FormTestAccess::Broadcaster(*form)->Subscribe(&messages);
    QFile::remove(QStringLiteral("config.cfg"));
    dialogs.Clear();
    const QString toast = form->Calibrate_btn->text() + QStringLiteral("...");
    bool closed = false;
    QTimer watch;  // looks at every event processing, as the window manager's close would come
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (closed || form->MsgText->text() != toast) return;
        closed = form->close();
    });
    watch.start();
    EXPECT_NO_THROW(form->Calibrate_btnClick(form->Calibrate_btn));
    watch.stop();
    ASSERT_TRUE(closed) << "the close came during the calibration";
    EXPECT_TRUE(converter.WaitForCommand("fiuz")) << "the calibration itself went out";
    EXPECT_EQ(messages.Count(msgLogStart), 0) << "no dashboard after the close";
    EXPECT_FALSE(FormTestAccess::Link(*form)->FStreamActive.load());
    EXPECT_TRUE(form->Stop_img->isHidden());
    EXPECT_NE(form->MsgText->text(), QStringLiteral("OK"));
    EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(StateFileComplete());
    EXPECT_TRUE(testutil::PumpUntil([] { return plat::Registry::LiveCount() == 0; }, 60000));
}

// An exception of any kind while the close stops the dashboard is shown with the close's
// prefix, and the state is saved all the same.
struct CloseFailure {
    const char* name;
    std::function<void()> raise;
    QString shown;
};
void PrintTo(const CloseFailure& c, std::ostream* os) { *os << c.name; }

class CloseWithAFailingStop : public CloseInsideAStep,
                              public ::testing::WithParamInterface<CloseFailure> {};

TEST_P(CloseWithAFailingStop, ShowsItAndSavesTheState) {
    // The last listener fails on the stop message: the form, the transport and the logger
    // have had it.
    struct Failing : TListener {
        std::function<void()> raise;
        void Dispatch(TBroadcastMsg& msg) override {
            if (msg.MsgID == msgLogStop) raise();
        }
    } failing;
    failing.raise = GetParam().raise;
    ASSERT_TRUE(Connect());
    form->StartStop_rectClick();
    ASSERT_TRUE(testutil::PumpUntil(
        [&] { return FormTestAccess::Log(*form)->SampleCount() > 5; }, 60000));
    FormTestAccess::Broadcaster(*form)->Subscribe(&failing);
    QFile::remove(QStringLiteral("config.cfg"));
    dialogs.Clear();
    bool closed = false;
    EXPECT_NO_THROW(closed = form->close());
    EXPECT_TRUE(closed);
    EXPECT_EQ(dialogs.Texts(), QStringList{GetParam().shown});
    EXPECT_TRUE(StateFileComplete());
    EXPECT_TRUE(plat::Clock::ShuttingDown());
    EXPECT_TRUE(testutil::PumpUntil([] { return plat::Registry::LiveCount() == 0; }, 60000));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CloseWithAFailingStop,
    ::testing::Values(
        CloseFailure{"framework", [] { throw plat::Exception("link gone", "EComPort"); },
                     QStringLiteral("MainForm_ErrorClosBT:link gone")},
        CloseFailure{"bad_alloc", [] { throw std::bad_alloc(); },
                     QStringLiteral("MainForm_ErrorClosBT:") +
                         QString::fromUtf8(std::bad_alloc().what())},
        CloseFailure{"other", [] { throw 42; }, QStringLiteral("MainForm_ErrorClosBT:")}),
    [](const ::testing::TestParamInfo<CloseFailure>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace formtest
