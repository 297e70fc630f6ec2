/*
 * Saves and loads ".tab" files in a temporary folder and compares the bytes on disk, the folder
 * listing, the dialogs and the table's image. A save collects the settings from the boxes and
 * writes 392 bytes, one per cell; a load fills the image from the file and refreshes the boxes,
 * chart and history. The failure tests plant an old file or known cell values first, then check
 * that the refused operation left them as they were. Listing the folder after a save also shows up
 * stray files.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/common/FileCases.h"
#include "tests/table/TableFixture.h"

namespace {

class TableFiles : public TableFixture {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Gives an empty array both for an empty file and for one that cannot be opened, so callers
    // check the size or compare whole contents before trusting an index.
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Hidden files are listed too, so a leftover with a dot name would break the comparison. QDir
    // sorts by name by default, which fixes the order of the expected lists.
    QStringList Entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
};

TEST_F(TableFiles, TheNameGetsItsExtension) {
    table->SaveTabFile(Path("table"), 1);
    table->SaveTabFile(Path("other.tab"), 1);
    // The extension test is case-sensitive: ".TAB" does not count, so ".tab" is added after it.
    table->SaveTabFile(Path("upper.TAB"), 1);
    EXPECT_EQ(Entries(), (QStringList{"other.tab", "table.tab", "upper.TAB.tab"}));
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(TableFiles, SavingReplacesTheOldFileWithTheImage) {
    Write(Path("t.tab"), QByteArray(10, 'x'));
    table->FTabImage[300] = 226;
    // A cell is wider than a byte; the file takes its low eight bits, so 0x1FF is stored as 0xFF.
    table->FTabImage[5] = 0x1FF;
    enrichment->setValue(27);
    table->SaveTabFile(Path("t.tab"), 1);
    QByteArray bytes = Read(Path("t.tab"));
    ASSERT_EQ(bytes.size(), 392);
    EXPECT_EQ(uint8_t(bytes[300]), 0xE2);
    EXPECT_EQ(uint8_t(bytes[5]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[258]), 163);  // the settings as collected at the save
    EXPECT_EQ(Entries(), QStringList{"t.tab"});

    // Cleared so that the 226 checked below can come from nowhere but the file.
    table->FTabImage[300] = 0;
    table->LoadTabFile(Path("t.tab"), 1);
    EXPECT_EQ(table->FTabImage[300], 226);
}

TEST_F(TableFiles, ASaveThatFailsKeepsTheOldFile) {
    // As long as a real image, so a comparison of contents, not of size, tells old from new.
    const QByteArray old(392, '\x07');
    Write(Path("keep.tab"), old);
    SpoilSmoothTps();
    table->SaveTabFile(Path("keep.tab"), 1);
    EXPECT_EQ(dialogs.Texts(), QStringList{"'abc' is not a valid floating point value"});
    EXPECT_EQ(Read(Path("keep.tab")), old);
    EXPECT_EQ(Entries(), QStringList{"keep.tab"});  // no half-written file left behind
}

TEST_F(TableFiles, AWriteErrorKeepsTheOldFile) {
    testutil::Unprivileged user(dir.path());
    const QByteArray old(392, '\x07');
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only old file" : "writable old file");
        QFile::remove(Path("keep.tab"));
        Write(Path("keep.tab"), old);
        if (readOnly) QFile::setPermissions(Path("keep.tab"), QFile::ReadOwner);
        dialogs.Clear();
        {
            // Made after the old file is written, since that file also has 392 bytes and would hit
            // the limit itself.
            testutil::FileSizeLimit limit(100);  // the 392-byte write fails
            table->SaveTabFile(Path("keep.tab"), 1);
        }
        ASSERT_EQ(dialogs.Entries().size(), 1u);
        EXPECT_EQ(Read(Path("keep.tab")), old);
        EXPECT_EQ(Entries(), QStringList{"keep.tab"});
    }
}

TEST_F(TableFiles, AFolderThatCannotTakeTheFileIsReported) {
    table->SaveTabFile(Path("missing/t.tab"), 1);
    EXPECT_EQ(dialogs.Texts(),
              QStringList{"Error: You don't have permissions to write files in this directory."});
}

TEST_F(TableFiles, SavesWhereTheOldFileIsInTheWay) {
    testutil::Unprivileged user(dir.path());
    testutil::BlockedSaves saves(QDir(dir.path()), ".tab");
    table->FTabImage[5] = 0xAB;
    for (const auto& c : saves.cases) {
        SCOPED_TRACE(c.what);
        // Taken before the save: a refused save must neither create the file nor remove it.
        const bool existed = QFileInfo::exists(c.path);
        dialogs.Clear();
        table->SaveTabFile(c.path, 1);
        if (c.text) {
            EXPECT_EQ(dialogs.Texts(), QStringList{c.text});
            EXPECT_EQ(QFileInfo::exists(c.path), existed);
            if (existed) {
                EXPECT_EQ(Read(c.path), saves.kOld);
            }
        } else {
            EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join('|').toStdString();
            const QByteArray bytes = Read(c.path);
            EXPECT_EQ(bytes.size(), 392);
            // EXPECT_EQ on the size does not stop the test, so a short file yields 0 here instead
            // of an index past the end.
            EXPECT_EQ(bytes.size() > 5 ? uint8_t(bytes[5]) : 0, 0xAB);
            EXPECT_TRUE(QFileInfo(c.path).isWritable()) << "written as a new file";
        }
    }
    EXPECT_EQ(Entries(), QStringList{"readonly.tab"});
    EXPECT_EQ(QDir(dir.filePath("locked")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"old.tab"});
}

TEST_F(TableFiles, LoadingAShortFileShowsItsSettingsAndRestartsTheHistory) {
    QByteArray f(264, '\0');
    // The ramp makes cell 200 hold 200, a byte that is negative as a signed char, so the load must
    // read bytes as unsigned.
    for (int i = 0; i < 256; ++i) f[i] = char(i);
    f[258] = char(162);
    // As a signed byte 243 is 243 - 256 = -13, which the box shows as -1.3.
    f[261] = char(243);
    table->FTrained[7] = 9;
    table->FEditMarks[7] = 255;
    table->FTabImage[300] = 5;
    table->SetCell(1, 1, 0, false);  // a second history entry
    Write(Path("short.tab"), f);
    table->LoadTabFile(Path("short.tab"), 1);
    EXPECT_EQ(table->FTabImage[200], 200);
    EXPECT_EQ(table->FTabImage[258], 162);
    // The file ends at cell 263; cells past its end become 0 and do not keep the old 5.
    EXPECT_EQ(table->FTabImage[300], 0);
    EXPECT_EQ(table->FTabImage[266], 0);
    EXPECT_EQ(enrichment->text(), "27");
    EXPECT_EQ(smoothTps->text(), "-1.3");
    EXPECT_EQ(table->FTrained[7], 9);  // marks and trained values stay
    EXPECT_EQ(table->FEditMarks[7], 255);
    EXPECT_EQ(table->HistoryCount(), 1);
    // With a single entry there is nothing to step to; an entry surviving from before the load
    // would bring the old table back.
    table->UndoRedo(false);
    EXPECT_EQ(table->FTabImage[200], 200);
    EXPECT_DOUBLE_EQ(tableChart->Series(0)->Points()[255].y(), 100);
}

TEST_F(TableFiles, AnEmptyFileLoadsTheDefaults) {
    Write(Path("empty.tab"), QByteArray());
    table->FTabImage[10] = 9;
    table->LoadTabFile(Path("empty.tab"), 1);
    EXPECT_EQ(table->FTabImage[10], 0);
    // An empty file is no error: curve cells become 0, while settings cells such as 257 and 263
    // take non-zero defaults.
    EXPECT_EQ(table->FTabImage[257], 5);
    EXPECT_EQ(table->FTabImage[263], 255);
}

TEST_F(TableFiles, WhatIsNotAFileIsRefusedAndLeavesTheTable) {
    for (const auto& odd : testutil::NotRegularFiles(QDir(dir.path()), ".tab")) {
        SCOPED_TRACE(odd.what);
        // Opening a fifo for reading can block until a writer appears, so this stands before the
        // load.
        testutil::FifoRelease release(Path("fifo.tab"));
        dialogs.Clear();
        table->FTabImage[10] = 9;
        // Were the entry read as an empty file, this cell would turn into 5 and cell 10 into 0.
        table->FTabImage[257] = 77;
        const int history = table->HistoryCount();
        table->LoadTabFile(odd.path, 1);
        const QStringList texts = dialogs.Texts();
        EXPECT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts.size() == 1 && texts[0].startsWith("Cannot open file") &&
                    texts[0].contains(odd.path))
            << texts.join('|').toStdString();
        EXPECT_EQ(table->FTabImage[10], 9);
        EXPECT_EQ(table->FTabImage[257], 77);
        EXPECT_EQ(table->HistoryCount(), history);
    }
}

TEST_F(TableFiles, AFileThatCannotBeOpenedLeavesTheTable) {
    table->FTabImage[10] = 9;
    table->LoadTabFile(Path("none.tab"), 1);
    ASSERT_EQ(dialogs.Entries().size(), 1u);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("Cannot open file"));
    EXPECT_EQ(table->FTabImage[10], 9);
}

}  // namespace

TEST_F(TableFiles, ANameTooLongForTheFolderIsToldSo) {
    const QString name = Path(QString(252, 'n') + ".tab");  // 256 bytes
    table->SaveTabFile(name, 1);
    EXPECT_EQ(dialogs.Texts(),
              QStringList{QString("Cannot save file \"%1\". File name too long").arg(name)});
    EXPECT_TRUE(Entries().isEmpty());
    // The longest name the folder takes is saved.
    dialogs.Clear();
    // 251 + 4 = 255 bytes, the usual limit for one name; a temporary file named by lengthening
    // this name would not fit.
    table->SaveTabFile(Path(QString(251, 'n') + ".tab"), 1);
    EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(Entries(), QStringList{QString(251, 'n') + ".tab"});
}
