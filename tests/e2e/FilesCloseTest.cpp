// Saving and loading the table and the log through the file browser's message, and
// closing the program while a search and the stream run.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "livedata/core/Channels.h"
#include "tests/e2e/E2EFixture.h"

namespace e2e {
namespace {

using live::Channels;

class FilesClose : public E2ETest {
protected:
    void Choose(bool save, const QString& ext, const QString& name) {
        TFileChosenMsg m;
        m.Save = save;
        m.Ext = ext;
        m.FileName = name;
        h->broadcaster->Broadcast(&m);
    }
    bool WaitReaderEnded() {
        return testutil::PumpUntil([&] { return !h->log->ReaderRunning(); }, 30000);
    }
    // The stream ran, the converter fell silent and the search for it goes on.
    void StreamThenSearch() {
        ASSERT_TRUE(h->Connect());
        h->form.StartStop();
        ASSERT_TRUE(h->WaitSamples(100));
        plat::Clock::SetSpeed(20);  // several search attempts
        h->converter.SetSilent(true);
        ASSERT_TRUE(h->WaitMessage(msgConnectionLost));
        ASSERT_TRUE(testutil::PumpUntil(
            [&] { return h->form.connectionText.startsWith(Attempt(3)); }, 60000));
        ASSERT_TRUE(h->form.watchdog.isActive());
        ASSERT_TRUE(h->log->ReaderRunning());
    }
};

TEST_F(FilesClose, TableAndLogComeBackAsSaved) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(h->Connect());
    h->form.StartStop();
    ASSERT_TRUE(h->WaitSamples(300));
    h->form.StartStop();
    ASSERT_TRUE(WaitReaderEnded());
    h->table->EditPoint(120, 70.0f);

    const sim::Table savedImage = h->Image();
    const Channels savedLog = h->log->WithChannels([](const Channels& c) { return c; });
    Choose(true, "tab", dir.filePath("drive.tab"));
    Choose(true, "log", dir.filePath("drive"));  // the extension is added
    ASSERT_TRUE(QFile::exists(dir.filePath("drive.tab")));
    ASSERT_TRUE(QFile::exists(dir.filePath("drive.log")));

    h->table->EditPoint(10, 90.0f);
    h->log->ClearChannels();
    Choose(false, "tab", dir.filePath("drive.tab"));
    Choose(false, "log", dir.filePath("drive.log"));

    EXPECT_EQ(h->Image(), savedImage);
    h->log->WithChannels([&](const Channels& c) {
        ASSERT_EQ(c.Size(), savedLog.Size());
        for (int ch = 0; ch < live::kChannelCount; ++ch) {
            if (ch == live::kIatCorr || ch == live::kEctCorr) continue;  // not stored
            EXPECT_EQ(c[ch], savedLog[ch]) << "channel " << ch;
        }
    });
    EXPECT_TRUE(h->dialogs.Entries().empty()) << h->dialogs.Texts().join(" | ").toStdString();
}

// The main form's close handler: stop the dashboard, wait, cancel the tasks; then the
// objects go.
TEST_F(FilesClose, ClosingWhileASearchAndTheStreamRun) {
    StreamThenSearch();
    QElapsedTimer t;
    t.start();
    if (h->form.running) {
        h->form.StartStop();
        plat::Clock::SleepMs(500);
    }
    h->link->CancelTasks();
    h->Destroy();
    std::printf("close with a search and the stream running: %lld ms real\n",
                static_cast<long long>(t.elapsed()));
}

// The objects destroyed with everything still running, without the close handler.
TEST_F(FilesClose, DestroyingWhileASearchAndTheStreamRun) {
    StreamThenSearch();
    QElapsedTimer t;
    t.start();
    h->Destroy();
    std::printf("teardown with a search and the stream running: %lld ms real\n",
                static_cast<long long>(t.elapsed()));
}

// Destroyed in the middle of a table write, the stream never started.
TEST_F(FilesClose, DestroyingDuringATableWrite) {
    ASSERT_TRUE(h->Connect());
    h->table->EditPoint(60, 40.0f);
    h->table->WriteToConverter();
    ASSERT_TRUE(testutil::PumpUntil([&] { return h->converter.WritingTable(); }, 30000));
    h->Destroy();
}

}  // namespace
}  // namespace e2e
