/*
 * Drives the file browser through its own handlers, with real mouse and key events where the event
 * path matters, on a temporary data folder. A test first fills the folder, since the list is read
 * when the form is shown or another folder is entered, then shows the open or save dialog, taps
 * items or sets the name, and presses a button. Results are read back from the form, from the sink
 * that collects file-chosen messages, from the recorded dialogs and from the bound data folder
 * string. Answers to a confirmation are queued before the click that asks for it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QLineEdit>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <set>
#include <stdexcept>
#include <vector>

#include "app/FileForm.h"
#include "tests/filefrm/BrowserFixture.h"
#include "app/core/FileNames.h"
#include "link/Broadcaster.h"
#include "platform/Dialogs.h"
#include "tests/common/QtTestUtil.h"

namespace {

// The browser over a data folder with sub-folders and files.
class FileForm : public BrowserFixture {
protected:
    // Leaves an empty file; the QFile destructor closes it, so the browser never meets an open
    // handle. A failed ASSERT here returns from the helper only, and the calling test runs on.
    void Touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    void MakeDir(const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }

    // The texts keep their row order, so tests can check that files come before folders.
    QStringList Items() const {
        QStringList out;
        for (int i = 0; i < form.FilesListBox->count(); ++i)
            out << form.FilesListBox->item(i)->text();
        return out;
    }
    void Name(const QString& name) { form.FileNameEdit->setText(name); }
    // Presses OK on this name and returns the path that was broadcast. Clearing the sink first
    // makes the count of one belong to this press alone. EXPECT does not stop the function, so the
    // empty case is handled before back() is called. OK hides the form, which is why callers show
    // it again before the next name.
    QString ChosenFor(const QString& name) {
        Name(name);
        sink.got.clear();
        form.Ok_btnClick();
        EXPECT_EQ(sink.got.size(), 1u);
        return sink.got.empty() ? QString() : sink.got.back().FileName;
    }
};

TEST_F(FileForm, IsAToolWindowOfTheMainFormThatLeavesItUsable) {
    form.ShowOpenDialog("tab");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.parentWidget(), &main);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(form.isModal());
    // A null active modal widget and an enabled main window together show that input to the main
    // form is not blocked while the browser is up.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(form.windowTitle(), "File");
    EXPECT_FALSE(form.FileShare_btn->isVisible());
    // The lookup goes by object name, so renaming a child in the form breaks this even when the
    // member keeps its name.
    for (const char* name : {"BackButton_rect", "Back_btn", "FileShare_btn", "DeleteFile_btn",
                             "PathRect", "Path_txt", "FileName_rect", "Layout1", "Rectangle2",
                             "Text1", "FileNameEdit", "Files_Rect", "FilesListBox",
                             "Buttons_rect", "Cancel_btn", "Ok_btn", "DirPopup", "LogImg",
                             "TabImg", "FolderImage", "FolderImg"})
        EXPECT_NE(form.findChild<QObject*>(name), nullptr) << name;
    EXPECT_NE(form.findChild<QObject*>("SD_btn"), nullptr);
    EXPECT_NE(form.findChild<QObject*>("Internal_btn"), nullptr);
}

TEST_F(FileForm, ListsFilesOfTheFilterThenEveryFolder) {
    // Only the last extension counts, and its case matters: a.tab and d.bak.tab pass the filter,
    // while b.TAB, c.tab.bak and e do not. With the two folders that makes four items. The folder
    // sub2.tab must land among the folders in spite of its ending.
    for (const char* f : {"a.tab", "b.TAB", "c.tab.bak", "d.bak.tab", "e"}) Touch(data + "/" + f);
    MakeDir(data + "/sub1");
    MakeDir(data + "/sub2.tab");
    form.ShowOpenDialog("tab");
    EXPECT_EQ(form.Path_txt->text(), data);
    QStringList items = Items();
    ASSERT_EQ(items.size(), 4);
    // Compared as sets, because the order inside each group depends on the file system; only the
    // split, files in rows 0 and 1 and folders in rows 2 and 3, is fixed here.
    EXPECT_EQ(std::set<QString>(items.begin(), items.begin() + 2),
              (std::set<QString>{"a.tab", "d.bak.tab"}));
    EXPECT_EQ(std::set<QString>(items.begin() + 2, items.end()),
              (std::set<QString>{"sub1", "sub2.tab"}));
    for (int i = 0; i < 4; ++i) {
        QListWidgetItem* item = form.FilesListBox->item(i);
        bool folder = i >= 2;
        EXPECT_EQ(item->data(kItemAccessoryRole).toBool(), folder) << i;
        EXPECT_FALSE(item->icon().isNull()) << i;  // table pictures and folder pictures
    }
    // The order is the folder listing's own.
    appcore::FolderListing listing = appcore::ListFolder(data.toStdString());
    std::vector<appcore::ListItem> want = appcore::ListItemsFor(listing, "tab");
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(items[static_cast<int>(i)].toStdString(), want[i].text);
}

TEST_F(FileForm, EncItemsHaveNoPicture) {
    Touch(data + "/fw.enc");
    MakeDir(data + "/old");
    form.ShowOpenDialog("enc");
    ASSERT_EQ(Items(), (QStringList{"fw.enc", "old"}));
    EXPECT_TRUE(form.FilesListBox->item(0)->icon().isNull());
    EXPECT_FALSE(form.FilesListBox->item(1)->icon().isNull());
}

// Entering a folder also empties the name box, so x.log from the first tap cannot be carried into
// Logs.
TEST_F(FileForm, TapsFillTheNameBoxOrOpenTheFolder) {
    Touch(data + "/x.log");
    MakeDir(data + "/Logs");
    Touch(data + "/Logs/inner.log");
    form.ShowOpenDialog("log");
    Tap("x.log");
    EXPECT_EQ(form.FileNameEdit->text(), "x.log");
    EXPECT_EQ(form.CurrentDir(), data);
    Tap("Logs");
    EXPECT_EQ(form.FileNameEdit->text(), "");
    EXPECT_EQ(form.CurrentDir(), data + "/Logs");
    EXPECT_EQ(form.Path_txt->text(), data + "/Logs");
    EXPECT_EQ(Items(), QStringList{"inner.log"});
    EXPECT_TRUE(form.Back_btn->isEnabled());

    // A real mouse tap on a file item, then a double click on it: OK with its path.
    QRect r = form.FilesListBox->visualItemRect(form.FilesListBox->item(0));
    // The item's rectangle is in viewport coordinates, so the events go to the viewport and not to
    // the list itself. The results are awaited while events are pumped, since they need not be
    // there when the click call returns.
    QTest::mouseClick(form.FilesListBox->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(testutil::PumpUntil([&] { return form.FileNameEdit->text() == "inner.log"; }));
    QTest::mouseDClick(form.FilesListBox->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(testutil::PumpUntil([&] { return !sink.got.empty(); }));
    EXPECT_EQ(sink.got[0].FileName, data + "/Logs/inner.log");
    EXPECT_FALSE(form.isVisible());

    // No selection: a tap does nothing.
    form.FilesListBox->clearSelection();
    // Clearing the selection leaves the current row in place in Qt, so the current row is taken
    // away as well.
    form.FilesListBox->setCurrentRow(-1);
    form.FileNameEdit->setText("kept");
    form.ItemMouseUp();
    EXPECT_EQ(form.FileNameEdit->text(), "kept");
}

// Relies on a /tmp folder at the root of the machine. The button follows the folder: off at "/",
// on in /tmp, off again after going back.
TEST_F(FileForm, RootAndBack) {
    dataDir = "/";
    form.ShowOpenDialog("tab");
    EXPECT_EQ(form.CurrentDir(), "/");
    EXPECT_EQ(form.RootDir(), "/");
    EXPECT_FALSE(form.Back_btn->isEnabled());
    ASSERT_GE(Row("tmp"), 0);
    Tap("tmp");
    EXPECT_EQ(form.CurrentDir(), "/tmp");  // no doubled delimiter
    EXPECT_TRUE(form.Back_btn->isEnabled());
    form.Back_btnClick();
    EXPECT_EQ(form.CurrentDir(), "/");
    EXPECT_FALSE(form.Back_btn->isEnabled());
    EXPECT_GE(Row("tmp"), 0);

    // The Back key and the mouse's back button at the root: consumed, nothing happens.
    QTest::keyClick(form.FilesListBox, Qt::Key_Back);
    QTest::mouseClick(form.FilesListBox->viewport(), Qt::BackButton);
    EXPECT_EQ(form.CurrentDir(), "/");
    EXPECT_TRUE(dialogs.Entries().empty());
}

// Goes up by three routes, each from where the last one ended: the key in the name box leads from
// a/b to a, the mouse button over the list to the data folder, and the direct handler call to its
// parent. The handler returns true for a key it consumed; Key_A gives false and leaves the folder
// unchanged.
TEST_F(FileForm, BackKeyAndMouseBackButtonGoUp) {
    MakeDir(data + "/a/b");
    dataDir = data + "/a/b";
    form.ShowOpenDialog("log");
    QTest::keyClick(form.FileNameEdit, Qt::Key_Back);
    EXPECT_EQ(form.CurrentDir(), data + "/a");
    QTest::mouseClick(form.FilesListBox->viewport(), Qt::BackButton);
    EXPECT_EQ(form.CurrentDir(), data);
    EXPECT_TRUE(form.FormKeyDown(Qt::Key_Back));
    EXPECT_FALSE(form.FormKeyDown(Qt::Key_A));
    EXPECT_EQ(form.CurrentDir(), QDir::cleanPath(data + "/.."));
}

// For the filter "log", abc becomes abc.log, while abc.l is kept because ".l" is already there.
// The folder's name counts too: inside my.logs the path holds ".l", so abc is expected without an
// extension.
TEST_F(FileForm, ChosenPathsAndTheOneCharacterExtensionRule) {
    form.ShowOpenDialog("log");
    EXPECT_EQ(ChosenFor("abc"), data + "/abc.log");
    form.ShowOpenDialog("log");
    EXPECT_EQ(ChosenFor("abc.log"), data + "/abc.log");
    form.ShowOpenDialog("log");
    EXPECT_EQ(ChosenFor("abc.l"), data + "/abc.l");

    MakeDir(data + "/my.logs");
    dataDir = data + "/my.logs";
    form.ShowOpenDialog("log");
    EXPECT_EQ(ChosenFor("abc"), data + "/my.logs/abc");

    // The root already ends in the delimiter, so joining must give /x.tab and not //x.tab.
    dataDir = "/";
    form.ShowOpenDialog("tab");
    EXPECT_EQ(ChosenFor("x"), "/x.tab");
    EXPECT_FALSE(sink.got[0].Save);
    EXPECT_EQ(sink.got[0].Ext, "tab");
}

// The name is set without an extension and before the showing, which adds ".tab" to it in the box.
// After OK, FileName() holds the full path and no longer the bare name.
TEST_F(FileForm, SaveShowsTheDefaultNameAndSendsSave) {
    form.SetFileName("D16122026T20_13_46");
    form.ShowSaveDialog("tab");
    EXPECT_EQ(form.FileNameEdit->text(), "D16122026T20_13_46.tab");
    EXPECT_TRUE(form.SaveMode());
    form.Ok_btnClick();
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_TRUE(sink.got[0].Save);
    EXPECT_EQ(sink.got[0].Ext, "tab");
    EXPECT_EQ(sink.got[0].FileName, data + "/D16122026T20_13_46.tab");
    EXPECT_EQ(form.FileName(), data + "/D16122026T20_13_46.tab");
}

// The form writes through the pointer bound in the fixture, so dataDir shows what it remembers.
// Cancel in deep stores deep; OK in other sends its path but leaves deep stored, and the next
// showing starts there.
TEST_F(FileForm, CancelRemembersTheFolderOkDoesNot) {
    MakeDir(data + "/deep");
    MakeDir(data + "/other");
    form.ShowOpenDialog("tab");
    Tap("deep");
    form.Cancel_btnClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(sink.got.empty());
    EXPECT_EQ(dataDir, data + "/deep");
    form.ShowOpenDialog("tab");
    EXPECT_EQ(form.CurrentDir(), data + "/deep");

    form.Back_btnClick();
    Tap("other");
    EXPECT_EQ(ChosenFor("x"), data + "/other/x.tab");
    EXPECT_EQ(dataDir, data + "/deep");
    form.ShowOpenDialog("tab");
    EXPECT_EQ(form.CurrentDir(), data + "/deep");
}

TEST_F(FileForm, AnEmptyDataFolderStartsInTheCurrentFolder) {
    dataDir.clear();
    // The working folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    QString saved = QDir::currentPath();
    MakeDir(data + "/cwd");
    ASSERT_TRUE(QDir::setCurrent(data + "/cwd"));
    form.ShowOpenDialog("tab");
    EXPECT_EQ(form.CurrentDir(), data + "/cwd");
    form.Cancel_btnClick();
    // Cancel has just stored the cwd folder here; without clearing it again the second showing
    // would start from that and not from the new working folder.
    dataDir.clear();
    ASSERT_TRUE(QDir::setCurrent(data));
    form.ShowOpenDialog("tab");
    EXPECT_EQ(form.CurrentDir(), data);
    QDir::setCurrent(saved);
}

// late.tab is the marker for a refill: it is on disk but missing from the list until the folder is
// read again. A refused deletion must leave the list at a.tab alone; a confirmed one brings
// late.tab in. The typed "a" is completed to a.tab, as OK would do.
TEST_F(FileForm, DeleteAsksFirstAndRefillsOnlyAfterOk) {
    Touch(data + "/a.tab");
    form.ShowOpenDialog("tab");
    Touch(data + "/late.tab");  // not listed until the next fill
    Name("a");
    dialogs.QueueAnswer(false);
    form.DeleteFile_btnClick();
    ASSERT_EQ(dialogs.Entries().size(), 1u);
    EXPECT_EQ(dialogs.Entries()[0].kind, plat::DialogRecorder::Kind::Confirm);
    EXPECT_EQ(dialogs.Entries()[0].text, "Delete/Удалить?");
    EXPECT_TRUE(QFile::exists(data + "/a.tab"));
    EXPECT_EQ(Items(), QStringList{"a.tab"});

    dialogs.QueueAnswer(true);
    form.DeleteFile_btnClick();
    EXPECT_FALSE(QFile::exists(data + "/a.tab"));
    EXPECT_EQ(Items(), QStringList{"late.tab"});
    EXPECT_EQ(form.FileNameEdit->text(), "a");
    EXPECT_EQ(dialogs.Entries().size(), 2u);

    // The same name again: the file is gone, the deletion fails.
    dialogs.QueueAnswer(true);
    form.DeleteFile_btnClick();
    // Entries so far: the refused question, the accepted one, the third question and then the
    // error, which is therefore at index 3.
    ASSERT_EQ(dialogs.Entries().size(), 4u);
    EXPECT_EQ(dialogs.Entries()[3].kind, plat::DialogRecorder::Kind::Message);
    EXPECT_EQ(dialogs.Entries()[3].text, "DeleteFile_Error");
    EXPECT_TRUE(form.isVisible());
}

// The stored name points at a real a.tab, so a fallback from the empty box to that name would show
// up as a question, a message or a missing file.
TEST_F(FileForm, OkAndDeleteWithAnEmptyNameDoNothing) {
    Touch(data + "/a.tab");
    form.SetFileName(data + "/a");  // stored by a caller earlier
    form.ShowOpenDialog("tab");
    Name("");
    form.DeleteFile_btnClick();
    form.Ok_btnClick();
    EXPECT_TRUE(dialogs.Entries().empty());
    EXPECT_TRUE(sink.got.empty());
    EXPECT_TRUE(QFile::exists(data + "/a.tab"));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(FileForm, CaptionsFollowTheLanguageAtEveryShowing) {
    form.SetLanguage(1);  // before the very first showing
    form.ShowOpenDialog("log");
    EXPECT_EQ(form.Text1->text(), "Open File:");
    EXPECT_EQ(form.Cancel_btn->text(), "Cancel");
    form.Cancel_btnClick();
    form.SetLanguage(0);  // switched while hidden
    form.ShowSaveDialog("log");
    EXPECT_EQ(form.Text1->text(), "Сохранить файл:");
    EXPECT_EQ(form.Cancel_btn->text(), "Отмена");
    form.Cancel_btnClick();
    form.SetLanguage(1);
    form.ShowSaveDialog("tab");
    EXPECT_EQ(form.Text1->text(), "Save File:");
    EXPECT_EQ(form.Cancel_btn->text(), "Cancel");
}

// A second command on a visible form changes the mode, extension and name but does not read the
// folder again. The list was filled for "tab" when sub was empty; new.log matches the new filter,
// so any re-read would make it appear.
TEST_F(FileForm, ACommandWhileShownKeepsTheFolderAndList) {
    MakeDir(data + "/sub");
    form.ShowOpenDialog("tab");
    Tap("sub");
    Touch(data + "/sub/new.log");
    form.SetFileName("D1");
    form.ShowSaveDialog("log");
    EXPECT_EQ(form.CurrentDir(), data + "/sub");
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_EQ(form.Ext(), "log");
    EXPECT_TRUE(form.SaveMode());
    EXPECT_EQ(form.FileNameEdit->text(), "D1.log");
}

// The same kind of failure is told in two ways: a start folder that cannot be listed gives an
// Exception entry, a tapped folder that has vanished gives a Message entry.
TEST_F(FileForm, AMissingStartFolderIsReported) {
    dataDir = data + "/gone";
    form.ShowOpenDialog("tab");
    ASSERT_EQ(dialogs.Entries().size(), 1u);
    EXPECT_EQ(dialogs.Entries()[0].kind, plat::DialogRecorder::Kind::Exception);
    EXPECT_TRUE(dialogs.Entries()[0].text.contains(data + "/gone"));
    EXPECT_TRUE(Items().isEmpty());
    // Shown, so that Back leads out of it.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Back_btn->isEnabled());
    Touch(data + "/a.tab");
    form.Back_btnClick();
    EXPECT_EQ(form.CurrentDir(), data);
    EXPECT_EQ(Items(), QStringList{"a.tab"});

    // A folder deleted after it was listed: the tap reports it in a message box.
    MakeDir(data + "/brief");
    // This goes up to the parent of the data folder, and Cancel then stores that parent. dataDir
    // is therefore set back, and only the showing after Cancel reads the data folder again and
    // lists brief.
    form.Back_btnClick();
    form.ShowOpenDialog("tab");  // already shown: nothing re-read
    form.Cancel_btnClick();
    dataDir = data;
    form.ShowOpenDialog("tab");
    ASSERT_GE(Row("brief"), 0);
    ASSERT_TRUE(QDir(data + "/brief").removeRecursively());
    // Drops the entry from the missing start folder, so the count below covers the tap alone.
    dialogs.Clear();
    Tap("brief");
    ASSERT_EQ(dialogs.Entries().size(), 1u);
    EXPECT_EQ(dialogs.Entries()[0].kind, plat::DialogRecorder::Kind::Message);
}

// Stands in for a receiver whose load or save fails while the chosen-file message is being
// delivered.
struct ThrowingListener : TListener {
    void Dispatch(TBroadcastMsg&) override { throw std::runtime_error("load failed"); }
};

TEST_F(FileForm, AFailureOfTheChosenOperationReachesTheExceptionBox) {
    ThrowingListener failing;
    broadcaster.Subscribe(&failing);
    form.ShowOpenDialog("tab");
    Name("x");
    // A real click sends the exception through Qt's event delivery, where it must end as one
    // Exception entry carrying the original text. The sink, subscribed earlier, still gets its
    // message.
    QTest::mouseClick(form.Ok_btn, Qt::LeftButton);
    ASSERT_EQ(dialogs.Entries().size(), 1u);
    EXPECT_EQ(dialogs.Entries()[0].kind, plat::DialogRecorder::Kind::Exception);
    EXPECT_EQ(dialogs.Entries()[0].text, "load failed");
    EXPECT_EQ(sink.got.size(), 1u);
}

// The name is built from the locale's own date and time formats. German dots disappear, giving
// 161226, while US slashes and colons turn into underscores, and the US time keeps its 12-hour
// form with a T before PM.
TEST(DefaultFileName, GermanAndUsLocales) {
    QDateTime when(QDate(2026, 12, 16), QTime(20, 13, 46));
    EXPECT_EQ(DefaultFileName(QLocale(QLocale::German, QLocale::Germany), when),
              "D161226T20_13_46");
    EXPECT_EQ(DefaultFileName(QLocale(QLocale::English, QLocale::UnitedStates), when),
              "D12_16_26T8_13_46TPM");
}

}  // namespace
