// The file browser over the paths a user meets: a deep folder, a folder that cannot be
// listed, names that are not UTF-8, and the default name in every locale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "app/FileForm.h"
#include "tests/filefrm/BrowserFixture.h"
#include "link/Broadcaster.h"
#include "platform/Dialogs.h"
#include "platform/NativeName.h"
#include "platform/SafeLoad.h"

namespace {

class FileFormPaths : public BrowserFixture {
protected:
    // A file or folder made under its own bytes, as another program could name it.
    static void MakeNative(const QByteArray& path, bool folder) {
        if (folder) {
            ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
        } else {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "data", 4), 4);
            ::close(fd);
        }
    }
};

// However deep the folder, the window keeps its size and the path bar its whole path.
TEST_F(FileFormPaths, ADeepFolderKeepsTheWindowsSize) {
    QString deep = data;
    while (deep.size() < 265) deep += "/folder_of_a_deep_tree";
    ASSERT_TRUE(QDir().mkpath(deep));
    for (const QString& start : {data, deep}) {
        SCOPED_TRACE(start.size());
        dataDir = start;
        form.ShowOpenDialog("tab");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QApplication::processEvents();
        EXPECT_EQ(form.size(), QSize(430, 689));
        EXPECT_LE(form.minimumSizeHint().width(), 430);
        EXPECT_LE(form.Path_txt->width(), 430);
        EXPECT_EQ(form.Path_txt->text(), start);
        form.Cancel_btnClick();
    }
}

// A folder that cannot be listed: the error is told, Back leads out of it, and Cancel
// keeps the last folder that was listed.
TEST_F(FileFormPaths, AFolderThatCannotBeListedIsLeftByBackAndNotRemembered) {
    ASSERT_TRUE(QDir().mkpath(data + "/sub/brief"));
    dataDir = data + "/sub";
    form.ShowOpenDialog("tab");
    ASSERT_TRUE(QDir(data + "/sub/brief").removeRecursively());
    Tap("brief");
    ASSERT_EQ(dialogs.Entries().size(), 1u);
    EXPECT_EQ(form.CurrentDir(), data + "/sub/brief");
    EXPECT_TRUE(form.Back_btn->isEnabled());
    form.Cancel_btnClick();
    EXPECT_EQ(dataDir, data + "/sub");
    form.ShowOpenDialog("tab");
    EXPECT_EQ(form.CurrentDir(), data + "/sub");
    EXPECT_EQ(dialogs.Entries().size(), 1u) << "the next showing opens where it can";

    // Back out of such a folder lists its parent, which Cancel then keeps.
    ASSERT_TRUE(QDir().mkpath(data + "/sub/brief"));
    form.Back_btnClick();
    form.Cancel_btnClick();
    dataDir = data + "/sub";
    form.ShowOpenDialog("tab");
    ASSERT_TRUE(QDir(data + "/sub/brief").removeRecursively());
    Tap("brief");
    form.Back_btnClick();
    EXPECT_EQ(form.CurrentDir(), data + "/sub");
    form.Cancel_btnClick();
    EXPECT_EQ(dataDir, data + "/sub");
}

// The same at the root, where Back starts disabled: it must come on in the folder that
// failed. Needs a folder of our own at the root.
TEST_F(FileFormPaths, AtTheRootBackComesOnForAFolderThatCannotBeListed) {
    const QString brief = QStringLiteral("/.filefrm-test-%1").arg(::getpid());
    if (!QDir("/").mkdir(brief.mid(1))) GTEST_SKIP() << "the root takes no folder here";
    dataDir = "/";
    form.ShowOpenDialog("tab");
    QDir("/").rmdir(brief.mid(1));
    EXPECT_FALSE(form.Back_btn->isEnabled());
    Tap(brief.mid(1));
    EXPECT_EQ(form.CurrentDir(), brief);
    EXPECT_TRUE(form.Back_btn->isEnabled());
    form.Cancel_btnClick();
    EXPECT_EQ(dataDir, "/");
}

// Names that are not UTF-8 are listed, entered, opened and deleted under their own bytes.
TEST_F(FileFormPaths, NamesThatAreNotUtf8NameTheirFiles) {
    const QByteArray root = QFile::encodeName(data);
    MakeNative(root + "/run\xff.log", false);
    MakeNative(root + "/d\xe9p\xf4t", true);
    MakeNative(root + "/d\xe9p\xf4t/inner\xfe.log", false);
    form.ShowOpenDialog("log");
    const QString file = plat::FileNameFromNative("run\xff.log");
    const QString folder = plat::FileNameFromNative("d\xe9p\xf4t");
    ASSERT_GE(Row(file), 0);
    ASSERT_GE(Row(folder), 0);

    Tap(file);
    form.Ok_btnClick();
    ASSERT_EQ(sink.got.size(), 1u);
    QFile opened;
    QString error;
    EXPECT_TRUE(plat::OpenForLoad(opened, sink.got[0].FileName, error)) << error.toStdString();
    opened.close();

    form.ShowOpenDialog("log");
    Tap(folder);
    EXPECT_TRUE(dialogs.Entries().empty());
    const QString inner = plat::FileNameFromNative("inner\xfe.log");
    ASSERT_GE(Row(inner), 0);
    Tap(inner);
    dialogs.QueueAnswer(true);
    form.DeleteFile_btnClick();
    EXPECT_EQ(dialogs.Entries().size(), 1u) << "the confirmation only";
    struct stat st {};
    EXPECT_NE(::stat((root + "/d\xe9p\xf4t/inner\xfe.log").constData(), &st), 0);
    EXPECT_EQ(form.FilesListBox->count(), 0);

    ::unlink((root + "/run\xff.log").constData());
    ::rmdir((root + "/d\xe9p\xf4t").constData());
}

// The default name carries no trace of the time zone in any locale: neither the zone nor
// the brackets around it.
TEST(DefaultFileNameLocales, NoTimeZoneAndNoBracketsAnywhere) {
    const QDateTime when(QDate(2026, 12, 16), QTime(20, 13, 46));
    int bracketed = 0;
    for (const QLocale& l :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const QString format = l.timeFormat(QLocale::LongFormat);
        if (format.contains("(t)") || format.contains("[t]")) ++bracketed;
        const QString name = DefaultFileName(l, when);
        for (const char* bad : {"()", "[]", "( )", "[ ]"})
            EXPECT_FALSE(name.contains(bad)) << l.name().toStdString() << ": " << name.toStdString();
    }
    EXPECT_GT(bracketed, 0) << "the locales still hold bracketed time zones";
    const QLocale nds("nds_DE");
    if (nds.timeFormat(QLocale::LongFormat).contains("(t)")) {
        EXPECT_FALSE(DefaultFileName(nds, when).contains('(')) << DefaultFileName(nds, when).toStdString();
    }
    // The German and US names stay as they were.
    EXPECT_EQ(DefaultFileName(QLocale(QLocale::German, QLocale::Germany), when), "D161226T20_13_46");
    EXPECT_EQ(DefaultFileName(QLocale(QLocale::English, QLocale::UnitedStates), when),
              "D12_16_26T8_13_46TPM");
}

}  // namespace
