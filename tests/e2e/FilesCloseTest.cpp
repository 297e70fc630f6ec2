// Saving and opening the table and the log through the file browser, and closing the
// program while a search and the stream run, or during a table write.
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/core/Channels.h"
#include "platform/Clock.h"
#include "tests/e2e/E2EFixture.h"

namespace e2e {
namespace {

using live::Channels;

class FilesClose : public E2ETest {
protected:
    // The stream ran, the converter fell silent and the search for it goes on.
    void StreamThenSearch() {
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(StartStop());
        ASSERT_TRUE(WaitSamples(100));
        plat::Clock::SetSpeed(20);  // several search attempts
        converter.SetSilent(true);
        ASSERT_TRUE(WaitMessage(msgConnectionLost));
        ASSERT_TRUE(Wait(QStringLiteral("the third attempt"),
                         [&] { return ConnectionText().startsWith(Attempt(3)); },
                         msgConnectionLost));
        ASSERT_TRUE(Control<QTimer>("TimerBT")->isActive());
        ASSERT_TRUE(Log()->ReaderRunning());
        ASSERT_TRUE(Running());
    }
};

TEST_F(FilesClose, TableAndLogComeBackAsSaved) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(StartStop());
    ASSERT_TRUE(WaitSamples(300));
    ASSERT_TRUE(StartStop());
    ASSERT_TRUE(WaitReaderEnded());
    // A change of the table before it is saved: +3 applied on the stopped dashboard.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Tap("ButtonPlus"));
    ASSERT_TRUE(Tap("DashApplyToTable_rect"));
    ASSERT_TRUE(Wait(QStringLiteral("the correction applied"),
                     [&] { return Image() != converter.StoredTable(); }));

    const sim::Table savedImage = Image();
    const Channels savedLog = Log()->WithChannels([](const Channels& c) { return c; });
    ASSERT_TRUE(ChooseFile(1, "TabSave_rect", QStringLiteral("drive.tab")));
    ASSERT_TRUE(ChooseFile(2, "LogSave_rct", QStringLiteral("drive")));  // the extension is added
    ASSERT_TRUE(QFile::exists(folder.filePath("drive.tab")));
    ASSERT_TRUE(QFile::exists(folder.filePath("drive.log")));

    // Another change and a new stretch of the stream, then both opened again.
    ASSERT_TRUE(ShowPage(3));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Tap("ButtonMinus"));
    ASSERT_TRUE(Tap("DashApplyToTable_rect"));
    ASSERT_TRUE(Wait(QStringLiteral("the second correction"), [&] { return Image() != savedImage; }));
    ASSERT_TRUE(StartStop());
    ASSERT_TRUE(WaitSamples(savedLog.Size() + 100));
    ASSERT_TRUE(StartStop());
    ASSERT_TRUE(WaitReaderEnded());
    ASSERT_TRUE(ChooseFile(1, "TabOpen_rect", QStringLiteral("drive.tab")));
    ASSERT_TRUE(ChooseFile(2, "LogOpen_rct", QStringLiteral("drive.log")));

    EXPECT_EQ(Image(), savedImage);
    Log()->WithChannels([&](const Channels& c) {
        ASSERT_EQ(c.Size(), savedLog.Size());
        for (int ch = 0; ch < live::kChannelCount; ++ch) {
            if (ch == live::kIatCorr || ch == live::kEctCorr) continue;  // not stored
            EXPECT_EQ(c[ch], savedLog[ch]) << "channel " << ch;
        }
    });
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(" | ").toStdString();
}

// The window closed as the window manager closes it: the close handler stops the
// dashboard, cancels the search and waits for the workers; then the form goes.
TEST_F(FilesClose, ClosingWhileASearchAndTheStreamRun) {
    StreamThenSearch();
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(form->close());
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Control<QTimer>("TimerBT")->isActive()) << "no new search after the close";
    EXPECT_TRUE(QFile::exists(folder.filePath("config.cfg")));
    DestroyForm();
    std::printf("close with a search and the stream running: %lld ms real\n",
                static_cast<long long>(t.elapsed()));
}

// The form destroyed with everything still running, without the close handler.
TEST_F(FilesClose, DestroyingWhileASearchAndTheStreamRun) {
    StreamThenSearch();
    QElapsedTimer t;
    t.start();
    DestroyForm();
    std::printf("teardown with a search and the stream running: %lld ms real\n",
                static_cast<long long>(t.elapsed()));
}

// Destroyed in the middle of a table write, the stream never started.
TEST_F(FilesClose, DestroyingDuringATableWrite) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Tap("DashWriteTab_rect"));
    ASSERT_TRUE(Wait(QStringLiteral("the write"), [&] { return converter.WritingTable(); }));
    DestroyForm();
}

}  // namespace
}  // namespace e2e
