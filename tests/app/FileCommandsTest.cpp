// The main form's file commands through the file browser: the four open and save buttons,
// save-all, and the browser's answer (message 10) reaching the table, the logger and the
// firmware update.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include "app/FileForm.h"
#include "livedata/core/Channels.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

// Drives the form's file commands from both ends, either by tapping a button and answering the
// browser, or by broadcasting the browser's answer directly. The set-up points the form's data
// folder at a temporary directory, so bare names typed into the browser and paths built from that
// directory meet in the same place. Round trips change the table image or the log, save, wipe the
// memory and open again, so the values can come back only from the file. Dialog texts are checked
// too, because a refusal shows up there.
class FileCommands : public FormTest {
protected:
    // The base set-up must run first: it makes the form and the browser used here. The assertions
    // stop a test before it taps buttons without a browser or writes to a directory that was not
    // created.
    void SetUp() override {
        FormTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_NE(File_frm, nullptr);
        FormTestAccess::SetDataDir(*form, dir.path());
    }

    // A button's tap: its animation runs and its finish shows the browser.
    bool TapAndWaitForBrowser(TapRect* button) {
        Tap(button);
        return testutil::PumpUntil([] { return File_frm->isVisible(); }, 60000);
    }

    // The tests look at files and memory straight after this call without pumping events, so they
    // rely on the Ok click carrying the whole command through before it returns.
    void ChooseName(const QString& name) {
        File_frm->FileNameEdit->setText(name);
        File_frm->Ok_btn->click();
    }

    // Skips the browser, so the extension and mode can be combinations that no button offers. The
    // callers pass a full path as the name, and they check the effect as soon as the broadcast
    // returns.
    void Choose(bool save, const QString& ext, const QString& name) {
        TFileChosenMsg m;
        m.Save = save;
        m.Ext = ext;
        m.FileName = name;
        FormTestAccess::Broadcaster(*form)->Broadcast(&m);
    }

    // A failed open is recorded with EXPECT because ASSERT cannot be used in a function that
    // returns a value; the caller then gets an empty array.
    QByteArray Read(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }

    TZelvoLog* Log() { return FormTestAccess::Log(*form); }

    // The values depend only on the index, so a second call with the same count gives the expected
    // data for a comparison. Sample 39 has 117 for kMaf and 1190 for kRpm; the remainder keeps
    // kMaf within a byte, so sample 86 gives 258 % 256 = 2.
    static live::Channels SomeSamples(int n) {
        live::Channels c;
        for (int i = 0; i < n; ++i) {
            live::Sample s{};
            s[live::kConverter] = i % 200;
            s[live::kMaf] = (3 * i) % 256;
            s[live::kRpm] = 800 + 10 * i;
            c.Append(s);
        }
        return c;
    }

    QTemporaryDir dir;
};

TEST_F(FileCommands, SavesArePrefilledWithTheDefaultName) {
    struct Case {
        TapRect* button;
        const char* ext;
    };
    for (const Case& c : {Case{form->TabSave_rect, "tab"}, Case{form->LogSave_rct, "log"}}) {
        SCOPED_TRACE(c.ext);
        const QDateTime before = QDateTime::currentDateTime();
        ASSERT_TRUE(TapAndWaitForBrowser(c.button));
        const QDateTime after = QDateTime::currentDateTime();
        EXPECT_TRUE(File_frm->SaveMode());
        EXPECT_EQ(File_frm->Ext(), QString::fromLatin1(c.ext));
        EXPECT_EQ(File_frm->CurrentDir(), dir.path());
        // The name of some second between the tap and the showing.
        QStringList names;
        // The extra second at each end covers a tap that crosses a second boundary. With before at
        // 5.9 s and after at 6.1 s, the steps are 4.9, 5.9 and 6.9, so second 6 is among the
        // names; without the margin the loop would stop at 5.9 and miss it.
        for (QDateTime t = before.addSecs(-1); t <= after.addSecs(1); t = t.addSecs(1))
            names << DefaultFileName(QLocale::system(), t) + "." + c.ext;
        EXPECT_TRUE(names.contains(File_frm->FileNameEdit->text()))
            << File_frm->FileNameEdit->text().toStdString();
        EXPECT_FALSE(File_frm->FileNameEdit->text().contains('/'));
        // The next pass waits for the browser to be visible, and that wait would end at once if
        // this one were still open.
        File_frm->Cancel_btn->click();
    }
}

TEST_F(FileCommands, OpensAreInOpenModeForTheirFilter) {
    struct Case {
        TapRect* button;
        const char* ext;
    };
    for (const Case& c : {Case{form->TabOpen_rect, "tab"}, Case{form->LogOpen_rct, "log"},
                          Case{form->FwUpd_rect, "enc"}}) {
        SCOPED_TRACE(c.ext);
        ASSERT_TRUE(TapAndWaitForBrowser(c.button));
        EXPECT_FALSE(File_frm->SaveMode());
        EXPECT_EQ(File_frm->Ext(), QString::fromLatin1(c.ext));
        File_frm->Cancel_btn->click();
    }
}

TEST_F(FileCommands, TableSavedAndOpenedThroughTheBrowser) {
    table->FTabImage[10] = 77;
    table->FTabImage[300] = 5;
    ASSERT_TRUE(TapAndWaitForBrowser(form->TabSave_rect));
    ChooseName("mine");  // the extension is added
    const QString path = dir.filePath("mine.tab");
    ASSERT_TRUE(QFile::exists(path));
    const QByteArray saved = Read(path);
    ASSERT_EQ(saved.size(), 392);
    EXPECT_EQ(static_cast<uint8_t>(saved[10]), 77);

    // Both bytes are cleared so that the open has to restore them. Index 300 also covers a place
    // beyond the first 256 bytes.
    table->FTabImage[10] = 0;
    table->FTabImage[300] = 0;
    ASSERT_TRUE(TapAndWaitForBrowser(form->TabOpen_rect));
    ChooseName("mine.tab");
    EXPECT_EQ(table->FTabImage[10], 77);
    EXPECT_EQ(table->FTabImage[300], 5);
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

TEST_F(FileCommands, LogSavedAndOpenedThroughTheBrowser) {
    Log()->ReplaceChannels(SomeSamples(40));
    ASSERT_TRUE(TapAndWaitForBrowser(form->LogSave_rct));
    ChooseName("drive");
    ASSERT_TRUE(QFile::exists(dir.filePath("drive.log")));

    Log()->ClearChannels();
    ASSERT_TRUE(TapAndWaitForBrowser(form->LogOpen_rct));
    ChooseName("drive.log");
    const live::Channels expected = SomeSamples(40);
    // A failed ASSERT in here leaves only the lambda, which skips the column comparisons; the test
    // itself goes on to the dialog check.
    Log()->WithChannels([&](const live::Channels& c) {
        ASSERT_EQ(c.Size(), 40u);
        EXPECT_EQ(c[live::kMaf], expected[live::kMaf]);
        EXPECT_EQ(c[live::kRpm], expected[live::kRpm]);
    });
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

TEST_F(FileCommands, SaveAllWritesTableAndLogUnderOneDefaultName) {
    table->FTabImage[20] = 99;
    Log()->ReplaceChannels(SomeSamples(10));
    for (TapRect* button : {form->SaveAll_rect, form->RoundRect5}) {
        // Emptying the directory makes the wait for two files start from zero for the second
        // button too.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        emit button->Clicked();  // both start hidden
        ASSERT_TRUE(testutil::PumpUntil(
            [&] { return QDir(dir.path()).entryList(QDir::Files).size() == 2; }, 60000));
        QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(files.size(), 2);
        // Sorting by name puts .log before .tab when the base is the same, which fixes what each
        // index means below.
        ASSERT_TRUE(files[0].endsWith(".log") && files[1].endsWith(".tab"))
            << files.join(' ').toStdString();
        const QString base = files[0].chopped(4);
        EXPECT_EQ(files[1], base + ".tab");
        EXPECT_TRUE(base.startsWith('D'));
        EXPECT_EQ(static_cast<uint8_t>(Read(dir.filePath(files[1]))[20]), 99);
    }
}

TEST_F(FileCommands, MessageTenTakesTheExtensionAsItIs) {
    table->FTabImage[10] = 33;
    const QString path = dir.filePath("t.tab");
    Choose(true, "tab", path);
    ASSERT_TRUE(QFile::exists(path));
    table->FTabImage[10] = 0;

    // An extension of another case is no table file.
    Choose(false, "TAB", path);
    EXPECT_EQ(table->FTabImage[10], 0);
    Choose(false, "tab", path);
    EXPECT_EQ(table->FTabImage[10], 33);

    // "enc" in save mode does nothing; in open mode it is the firmware update, which
    // refuses without a converter.
    QFile enc(dir.filePath("fw.enc"));
    ASSERT_TRUE(enc.open(QIODevice::WriteOnly));
    // One complete block: the length 00 01, then its single data byte AA.
    enc.write("00 01 AA\n");
    enc.close();
    Choose(true, "enc", enc.fileName());
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
    Choose(false, "enc", enc.fileName());
    EXPECT_EQ(dialogs.Texts(), QStringList{"Converter is not connected"});
}

TEST_F(FileCommands, FirmwareButtonLeadsToTheUpdate) {
    QFile enc(dir.filePath("fw.enc"));
    ASSERT_TRUE(enc.open(QIODevice::WriteOnly));
    enc.write("00 01 AA\n");
    enc.close();
    ASSERT_TRUE(TapAndWaitForBrowser(form->FwUpd_rect));
    ChooseName("fw");
    EXPECT_EQ(dialogs.Texts(), QStringList{"Converter is not connected"});
}

}  // namespace
}  // namespace formtest
