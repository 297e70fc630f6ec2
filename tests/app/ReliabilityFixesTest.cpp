// What the reliability runs found: a close that comes from the events a worker's
// hand-over runs (the table write's progress toast) waited out the whole shutdown bound
// for a worker that was waiting for that very step.
#include <QFileInfo>
#include <QTimer>
#include <atomic>

#include "app/core/ProgramState.h"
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

}  // namespace
}  // namespace formtest
