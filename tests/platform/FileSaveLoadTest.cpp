// The safe save and the load's open over what a user's name can stand for: links, FIFOs,
// devices, long names, names that are not UTF-8, and what a killed save left behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/NativeName.h"
#include "platform/SafeLoad.h"
#include "platform/SafeSave.h"

namespace {

using plat::SaveResult;

const QByteArray kNew = "new content";
const QByteArray kOld = "old";

plat::SaveResult Save(const QString& path, const QByteArray& bytes = kNew) {
    return plat::SaveReplacing(path, reinterpret_cast<const uint8_t*>(bytes.constData()),
                               bytes.size());
}

QByteArray ReadNative(const QByteArray& native) {
    QFile f;
    QString error;
    if (!plat::OpenForLoad(f, plat::FileNameFromNative(native), error)) return "<" + error.toUtf8() + ">";
    return plat::ReadAtMost(f, 1 << 20).bytes;
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class FileSave : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    QStringList Entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                          QDir::NoDotAndDotDot);
    }
    static bool IsFifo(const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    }
    QTemporaryDir dir;
};

// A link is followed: a regular file there takes the new content and the link stays;
// what is not a regular file stays as it was and the save is refused as a place that
// takes no file.
TEST_F(FileSave, ThroughALinkOnlyARegularFileIsReplaced) {
    Put(Path("real.tab"), kOld);
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // A device node of our own (the null device's numbers): never a system one.
    const bool device =
        ::mknod(QFile::encodeName(Path("device")).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    struct Case {
        const char* what;
        QString link;    // the name saved to
        QString target;  // what it leads to
        SaveResult::Kind kind;
    };
    std::vector<Case> cases = {
        {"a link to a regular file", Path("link.tab"), Path("real.tab"), SaveResult::Ok},
        {"a link to a link to a regular file", Path("link2.tab"), Path("link.tab"), SaveResult::Ok},
        {"a dangling link", Path("dangling.tab"), Path("later.tab"), SaveResult::Ok},
        {"a link to a FIFO", Path("fifo.tab"), Path("fifo"), SaveResult::CantCreate},
        {"a FIFO itself", Path("fifo"), QString(), SaveResult::CantCreate},
        {"a link to a folder", Path("folder.tab"), Path("folder"), SaveResult::CantReplace},
    };
    if (device)
        cases.push_back({"a link to a device", Path("device.tab"), Path("device"),
                         SaveResult::CantCreate});
    for (const Case& c : cases)
        if (!c.target.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.target, c.link)) << c.what;
        }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SaveResult r = Save(c.link);
        EXPECT_EQ(r.kind, c.kind) << r.error.toStdString();
        if (c.kind == SaveResult::CantCreate) {
            EXPECT_EQ(r.error, "Not a regular file");
        }
        if (!c.target.isEmpty()) {
            EXPECT_TRUE(QFileInfo(c.link).isSymLink()) << "the link stays a link";
        }
    }
    EXPECT_EQ(ReadNative(QFile::encodeName(Path("real.tab"))), kNew);
    EXPECT_EQ(ReadNative(QFile::encodeName(Path("later.tab"))), kNew);
    EXPECT_TRUE(IsFifo(Path("fifo")));
    EXPECT_TRUE(QFileInfo(Path("folder")).isDir());
    if (device) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(Path("device")).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device stays a device";
    }
    // Nothing half-made is left anywhere.
    for (const QString& e : Entries()) EXPECT_FALSE(e.endsWith(".part")) << e.toStdString();
}

// The longest name the folder takes is saved; a longer one is told as too long.
TEST_F(FileSave, LongNames) {
    for (const int length : {200, 250, 255}) {
        const QString name = QString(length - 4, 'n') + ".tab";
        const SaveResult r = Save(Path(name));
        EXPECT_EQ(r.kind, SaveResult::Ok) << length << ": " << r.error.toStdString();
        EXPECT_EQ(ReadNative(QFile::encodeName(Path(name))), kNew) << length;
    }
    for (const int length : {256, 300}) {
        const SaveResult r = Save(Path(QString(length - 4, 'n') + ".tab"));
        EXPECT_EQ(r.kind, SaveResult::NameTooLong) << length;
        EXPECT_EQ(r.error, qt_error_string(ENAMETOOLONG)) << length;
    }
    // A Cyrillic name of 128 letters is 256 bytes.
    const QString cyrillic = QString(127, QChar(0x0436)) + ".t";
    EXPECT_EQ(Save(Path(cyrillic)).kind, SaveResult::NameTooLong);
}

// A save killed before its rename leaves its temporary file; the next save of the name
// removes it, and only it: other names, look-alikes and a save still running are left.
TEST_F(FileSave, TheNextSaveRemovesWhatAKilledSaveLeft) {
    const QString target = Path("config.cfg");
    Put(target, kOld);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::ReplacingFile f(target);
        ::_exit(f.Open().ok() ? 0 : 1);  // no destructor runs: as a kill would leave it
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QStringList left = Entries();
    left.removeAll("config.cfg");
    ASSERT_EQ(left.size(), 1) << left.join('|').toStdString();
    const QString leftover = left[0];
    EXPECT_TRUE(leftover.startsWith(".config.cfg.") && leftover.endsWith(".part"))
        << leftover.toStdString();

    const QStringList others = {"config.cfg.backup", ".config.cfg.ABCDEFGH.part",
                                ".config.cfg.abcdefgh.part2", ".config.cfg.abcdefg.part",
                                ".other.cfg.abcdefgh.part"};
    for (const QString& o : others) Put(Path(o), "keep");
    // A save of the same name that is still running holds its file.
    plat::ReplacingFile running(target);
    ASSERT_TRUE(running.Open().ok());

    ASSERT_TRUE(Save(target).ok());
    const QStringList after = Entries();
    EXPECT_FALSE(after.contains(leftover)) << after.join('|').toStdString();
    for (const QString& o : others) EXPECT_TRUE(after.contains(o)) << o.toStdString();
    EXPECT_EQ(after.size(), others.size() + 2) << "the running save's file stays";
    EXPECT_EQ(ReadNative(QFile::encodeName(target)), kNew);

    const QByteArray last = "last";
    EXPECT_TRUE(running.WriteAndCommit(reinterpret_cast<const uint8_t*>(last.constData()),
                                       last.size())
                    .ok());
    EXPECT_EQ(ReadNative(QFile::encodeName(target)), last);
    EXPECT_EQ(Entries().size(), others.size() + 1);
}

// Names are bytes: every byte string comes back as it was, and UTF-8 names are the text
// Qt reads from them.
TEST(NativeName, EveryByteStringRoundTrips) {
    const QByteArray names[] = {
        "plain.tab",
        "\xd0\xbb\xd0\xbe\xd0\xb3.log",  // Cyrillic
        "\xf0\x9f\x9a\x97.tab",          // a character beyond the 16-bit range
        "bad\xff\xfe.tab",               // bytes that are no UTF-8 at all
        "cut\xd0.tab",                   // a sequence cut short
        "over\xc0\xaf.tab",              // an overlong form
        "sur\xed\xa0\x80.tab",           // an encoded surrogate
        "\xe9t\xe9.log",                 // Latin-1
    };
    for (const QByteArray& n : names) {
        const QString text = plat::FileNameFromNative(n);
        EXPECT_EQ(plat::NativeFileName(text), n) << n.toHex().toStdString();
        if (QString::fromUtf8(n).toUtf8() == n && !QString::fromUtf8(n).contains(QChar(0xFFFD))) {
            EXPECT_EQ(text, QFile::decodeName(n)) << n.toHex().toStdString();
        }
    }
    EXPECT_EQ(plat::FileNameFromNative("\xd0\xbb\xd0\xbe\xd0\xb3"), QString::fromUtf8("лог"));
}

// A file whose name is not UTF-8 is saved and opened under that very name.
TEST_F(FileSave, ANameThatIsNotUtf8IsSavedAndOpened) {
    const QByteArray native = QFile::encodeName(dir.path()) + "/run\xff\xe9.log";
    const QString name = plat::FileNameFromNative(native);
    ASSERT_TRUE(Save(name).ok());
    struct stat st {};
    EXPECT_EQ(::stat(native.constData(), &st), 0) << "the file has the name's own bytes";
    EXPECT_EQ(ReadNative(native), kNew);
    ASSERT_TRUE(Save(name, "second").ok());
    EXPECT_EQ(ReadNative(native), "second");
    // Qt's own listing cannot hold the name: the folder as the system lists it.
    std::vector<QByteArray> names;
    if (DIR* d = ::opendir(QFile::encodeName(dir.path()).constData())) {
        while (const dirent* e = ::readdir(d))
            if (QByteArray(e->d_name) != "." && QByteArray(e->d_name) != "..") names.emplace_back(e->d_name);
        ::closedir(d);
    }
    EXPECT_EQ(names, std::vector<QByteArray>{"run\xff\xe9.log"});
    ::unlink(native.constData());
}

}  // namespace
