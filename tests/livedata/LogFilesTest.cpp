/*
 * Saves and loads logs through the logger with real files in a temporary directory, which gtest
 * builds anew with the fixture for each test. A test fills the channels with ReplaceChannels or
 * writes a file from EncodeLog, calls SaveLog or LoadLog, then checks the file's bytes, the sample
 * count, FLogFileName and the texts shown to the user. The sizes used throughout follow from the
 * current form: a 15-byte header, then 15 bytes for each sample. The failure cases start from
 * known channels or a known file name, so that an unwanted change shows.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>

#include "livedata/core/LogCodec.h"
#include "tests/common/FileCases.h"
#include "tests/livedata/LogFixture.h"

using namespace live;
using testlive::LogFixture;
using testlive::MakeChannels;

namespace {

class LogFiles : public LogFixture {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // A file that cannot be opened and an empty file both give an empty array, so callers compare
    // the size or the content and do not rely on an error.
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // ASSERT_TRUE needs a function returning void, and it leaves only this helper: after a failed
    // open the calling test is marked as failed but still runs on.
    static void Write(const QString& path, const std::vector<uint8_t>& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    // Builds samples whose values test the byte encoding: negative corrections, an enrichment
    // below zero and an rpm with two different bytes. Needs n of at least 2, because sample 1 gets
    // the rpm.
    Channels Recording(int n) {
        Channels c = MakeChannels(n);
        for (int i = 0; i < n; ++i) {
            auto at = static_cast<size_t>(i);
            // Runs through -2 to 2, so a load that took the stored byte as unsigned would give 254
            // for -2 and fail the round trip.
            c[kCorr][at] = i % 5 - 2;
            c[kLogCorr][at] = -(i % 3);
            c[kIat][at] = 70 + i % 4;
            c[kIatCorr][at] = -3;
        }
        c[kEnrichment][0] = -30;
        // 4660 is 0x1234; its unequal halves show the byte order in the file.
        c[kRpm][1] = 4660;
        return c;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(LogFiles, SaveNames) {
    log->ReplaceChannels(MakeChannels(3));
    struct Case { const char* given; const char* written; };
    // The suffix is matched with regard to case: "run.LOG" does not count as having it and becomes
    // "run.LOG.log". The second case saves over the file of the first, which must raise no dialog
    // either.
    const Case cases[] = {{"run", "run.log"}, {"run.log", "run.log"}, {"run.LOG", "run.LOG.log"}};
    for (const auto& c : cases) {
        log->SaveLog(Path(c.given));
        EXPECT_TRUE(QFile::exists(Path(c.written))) << c.given;
        EXPECT_EQ(log->FLogFileName, Path(c.written));
    }
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(LogFiles, SaveWithoutSamplesDoesNothing) {
    log->SaveLog(Path("empty"));
    EXPECT_FALSE(QFile::exists(Path("empty.log")));
    EXPECT_TRUE(log->FLogFileName.isEmpty());
}

TEST_F(LogFiles, RoundTripThroughTheLogger) {
    const Channels rec = Recording(40);
    log->ReplaceChannels(rec);
    log->SaveLog(Path("a"));
    QByteArray bytes = Read(Path("a.log"));
    ASSERT_EQ(bytes.size(), 15 + 40 * 15);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0);  // no log loaded yet: range 0 and 0
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0);
    // Enrichment is byte 2 of a record, and -30 is stored as 256 - 30 = 226.
    EXPECT_EQ(static_cast<uint8_t>(bytes[15 + 2]), 226);
    // Sample 1 starts at 15 + 15 = 30; its rpm lies at bytes 35 and 36, high byte first.
    EXPECT_EQ(static_cast<uint8_t>(bytes[15 + 15 + 5]), 0x12);
    EXPECT_EQ(static_cast<uint8_t>(bytes[15 + 15 + 6]), 0x34);

    // Set beforehand so that the check after the load proves that loading clears it.
    log->FHasData = true;
    log->LoadLog(Path("a.log"));
    EXPECT_FALSE(log->FHasData);
    EXPECT_EQ(log->FLogFileName, Path("a.log"));
    log->WithChannels([&](const Channels& c) {
        EXPECT_EQ(c.Size(), 40u);
        // The two temperature corrections have no place in the file, so they come back empty while
        // the other channels hold 40 values. Code that indexes them after a load must allow for
        // that.
        EXPECT_TRUE(c[kIatCorr].empty());
        EXPECT_TRUE(c[kEctCorr].empty());
        // Enrichment is read back unsigned, so the -30 that was saved returns as 226. That is why
        // this channel is left out of the comparison with rec below.
        EXPECT_EQ(c[kEnrichment][0], 226);
        for (int ch : {kConverter, kMarker, kMaf, kTps, kRpm, kO2, kCorr, kIat, kEct, kO2Sm, kLogCorr})
            EXPECT_EQ(c[ch], rec[ch]) << ch;
    });
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(LogFiles, LoadedRangeGoesIntoTheNextSave) {
    // 12 and 240 differ from the 0 and 0 saved when no log was loaded, so the next save can only
    // have them from this file's header.
    Write(Path("r.log"), EncodeLog(MakeChannels(2), 12, 240));
    log->LoadLog(Path("r.log"));
    EXPECT_EQ(log->FLogTpsMin, 12);
    EXPECT_EQ(log->FLogTpsMax, 240);
    log->SaveLog(Path("s"));
    QByteArray bytes = Read(Path("s.log"));
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 12);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 240);
}

TEST_F(LogFiles, OlderFormsAndTruncatedRecords) {
    // Both older forms have 8-byte records, but only the marked one has 9 more bytes after its
    // 15-byte header. With them skipped, 43 bytes remain: 5 records and 3 spare bytes. Taking them
    // as data would give 52 bytes and 6 samples; skipping 9 bytes in the plain form would leave 34
    // bytes and 4 samples.
    std::vector<uint8_t> marked = {1, 2, 'Z', 'e', 'L', 'v', 'O', 0, 0, 0, 2, 0, 0, 0, 0};
    marked.insert(marked.end(), 9, 0);
    std::vector<uint8_t> plain = {1, 2, 'X', 'X', 'X', 'X', 'X', 0, 0, 0, 1, 0, 0, 0, 0};
    for (auto* f : {&marked, &plain}) {
        for (uint8_t i = 0; i < 5; ++i) f->insert(f->end(), {i, 0, 128, 90, 20, 0x12, 0x34, 60});
        f->insert(f->end(), {7, 7, 7});  // a partial record
    }
    auto current = EncodeLog(MakeChannels(4), 0, 255);
    // 15 + 4 * 15 = 75 bytes become 67; the 52 after the header are 3 whole records and 7 bytes
    // that must be dropped.
    current.resize(current.size() - 8);  // the last record cut to 7 bytes
    struct Case { const char* name; std::vector<uint8_t> bytes; size_t samples; int32_t rpm; };
    const Case cases[] = {{"marked.log", marked, 5, 4660}, {"plain.log", plain, 5, 4660},
                          {"cut.log", current, 3, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(Path(c.name), c.bytes);
        log->LoadLog(Path(c.name));
        log->WithChannels([&](const Channels& ch) {
            EXPECT_EQ(ch.Size(), c.samples);
            EXPECT_EQ(ch[kRpm].back(), c.rpm);
            // The older records have no room for all the channels, yet the smoothed O2 must still
            // get one entry for each sample.
            EXPECT_EQ(ch[kO2Sm].size(), c.samples);
        });
    }
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(LogFiles, MissingFileKeepsTheChannels) {
    log->ReplaceChannels(MakeChannels(10));
    log->LoadLog(Path("none.log"));
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].contains("none.log"));
    EXPECT_EQ(log->SampleCount(), 10u);
}

TEST_F(LogFiles, RefusedFilesKeepTheRecording) {
    // Each refusal is told and leaves the unsaved recording in memory as it was.
    {
        // The block closes the file before the load. Only the length is set, which is enough for
        // the size to be refused.
        QFile f(Path("huge.log"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(2) * 1024 * 1024 * 1024));  // sparse: no disk used
    }
    Write(Path("short.log"), {1, 2, 'Z', 'e', 'L', 'v', 'O', 0, 0, 0, 1, 0, 0, 0});  // 14 bytes
    // A header with no whole record after it: 15 and 29 bytes of the current form, and an
    // older marked header with its 9 further bytes and 7 bytes of a record.
    std::vector<uint8_t> header = EncodeLog(MakeChannels(1), 0, 255);
    Write(Path("header.log"), {header.begin(), header.begin() + 15});
    Write(Path("partial.log"), {header.begin(), header.begin() + 29});
    // Were the 9 further bytes not skipped, the 16 bytes after the header would pass for two
    // 8-byte records and the file would load.
    Write(Path("old.log"), {1, 2, 'Z', 'e', 'L', 'v', 'O', 0, 0, 0, 2, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9});
    struct Case { const char* what; QString path; const char* text; };
    std::vector<Case> cases = {{"too large", Path("huge.log"), "too large"},
                               {"shorter than a header", Path("short.log"), "too short"},
                               {"a header alone", Path("header.log"), "too short"},
                               {"a header and part of a record", Path("partial.log"), "too short"},
                               {"an older header and part of a record", Path("old.log"),
                                "too short"}};
    for (const auto& odd : testutil::NotRegularFiles(QDir(dir.path()), ".log"))
        cases.push_back({odd.what, odd.path, "Cannot open file"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::FifoRelease release(Path("fifo.log"));
        dialogs.Clear();
        // The channels, the name and the dialogs are set afresh for each case, so one wrong load
        // cannot spoil or hide the result of the next.
        log->ReplaceChannels(MakeChannels(10));
        log->FLogFileName = "recorded";
        log->LoadLog(c.path);
        const QStringList texts = dialogs.Texts();
        EXPECT_EQ(texts.size(), 1);
        // The size is tested again before indexing because EXPECT_EQ does not end the test; a
        // wrong count is then reported with all texts instead of reading past the list.
        EXPECT_TRUE(texts.size() == 1 && texts[0].contains(c.text) && texts[0].contains(c.path))
            << texts.join('|').toStdString();
        EXPECT_EQ(log->SampleCount(), 10u);
        EXPECT_EQ(log->FLogFileName, "recorded");
    }
}

TEST_F(LogFiles, ALinkToALogLoadsIt) {
    Write(Path("real.log"), EncodeLog(MakeChannels(30), 0, 255));
    ASSERT_TRUE(QFile::link(Path("real.log"), Path("link.log")));
    log->LoadLog(Path("link.log"));
    EXPECT_EQ(log->SampleCount(), 30u);
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(LogFiles, AReadErrorKeepsTheSamplesReadSoFar) {
    // A source whose reads fail after 40 records and part of the 41st.
    class FailingSource : public QIODevice {
    public:
        FailingSource(QByteArray data, qint64 failAt) : data_(std::move(data)), failAt_(failAt) {}
        // Reports the full length, 15 + 100 * 15 = 1515 bytes, so nothing about the size hints at
        // the failure to come.
        qint64 size() const override { return data_.size(); }
    protected:
        qint64 readData(char* out, qint64 max) override {
            if (pos() >= failAt_) {
                setErrorString("Input/output error");
                return -1;
            }
            // A read reaching across failAt_ first gets the bytes before it; the next one fails.
            // The loader thus sees a short read, then the error.
            const qint64 n = std::min(max, failAt_ - pos());
            std::memcpy(out, data_.constData() + pos(), static_cast<size_t>(n));
            return n;
        }
        qint64 writeData(const char*, qint64) override { return -1; }
    private:
        QByteArray data_;
        qint64 failAt_;
    };
    const auto bytes = EncodeLog(Recording(100), 7, 200);
    FailingSource source(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                    static_cast<qsizetype>(bytes.size())),
                         15 + 40 * 15 + 7);
    // Unbuffered keeps QIODevice from reading ahead, so the failure comes at the loader's own
    // position.
    ASSERT_TRUE(source.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    log->ReplaceChannels(MakeChannels(10));
    log->LoadLogFrom(source, "bad.log");
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].contains("Input/output error"));
    // The 40 whole records replace the 10 earlier samples, and the 7 bytes of the next record are
    // dropped. Unlike a refused file, a load that fails midway does not bring the old channels
    // back.
    EXPECT_EQ(log->SampleCount(), 40u);
    EXPECT_EQ(log->FLogTpsMin, 7);
    EXPECT_TRUE(log->FLogFileName.isEmpty()) << "the load did not complete";
}

TEST_F(LogFiles, LoadIsRefusedWhileTheStreamRuns) {
    Write(Path("r.log"), EncodeLog(MakeChannels(200), 0, 255));
    log->ReplaceChannels(MakeChannels(7));
    // Set by hand, with no reader started. 7 samples in memory against 200 in the file show
    // whether the load went ahead.
    log->FLogging = true;
    log->LoadLog(Path("r.log"));
    EXPECT_EQ(dialogs.Texts().size(), 1);
    EXPECT_EQ(log->SampleCount(), 7u);
    log->FLogging = false;
}

TEST_F(LogFiles, TargetThatCannotBeReplacedIsReported) {
    log->ReplaceChannels(MakeChannels(3));
    // A directory under the target's name cannot be removed as a file, so the save must stop there
    // and leave it in place.
    ASSERT_TRUE(QDir(dir.path()).mkdir("busy.log"));
    log->SaveLog(Path("busy"));
    EXPECT_EQ(dialogs.Texts(), QStringList{"Can't delete file before saving"});
    EXPECT_TRUE(QFileInfo(Path("busy.log")).isDir());
    dialogs.Clear();
    log->SaveLog(Path("no/such/dir/x"));
    EXPECT_EQ(dialogs.Texts(),
              QStringList{"Error: You don't have permissions to write files in this directory."});
    EXPECT_TRUE(log->FLogFileName.isEmpty());
}

TEST_F(LogFiles, SavesWhereTheOldFileIsInTheWay) {
    // Constructed before saves and so destroyed after it, which makes it span the whole life of
    // the blocked files.
    testutil::Unprivileged user(dir.path());
    testutil::BlockedSaves saves(QDir(dir.path()), ".log");
    log->ReplaceChannels(MakeChannels(3));
    // No log has been loaded, so the range in the header is 0 and 0.
    const auto encoded = EncodeLog(MakeChannels(3), 0, 0);
    const QByteArray expected(reinterpret_cast<const char*>(encoded.data()),
                              static_cast<qsizetype>(encoded.size()));
    for (const auto& c : saves.cases) {
        SCOPED_TRACE(c.what);
        // Taken before the save, as a refused save must neither create the file nor remove it.
        const bool existed = QFileInfo::exists(c.path);
        dialogs.Clear();
        log->FLogFileName = "before";
        log->SaveLog(c.path);
        // A case with a text must be refused with exactly that text; one without must succeed and
        // show nothing.
        if (c.text) {
            EXPECT_EQ(dialogs.Texts(), QStringList{c.text});
            EXPECT_EQ(log->FLogFileName, "before");
            EXPECT_EQ(QFileInfo::exists(c.path), existed);
            if (existed) {
                EXPECT_EQ(saves.Read(c.path), saves.kOld);
            }
        } else {
            EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join('|').toStdString();
            EXPECT_EQ(saves.Read(c.path), expected);
            EXPECT_TRUE(QFileInfo(c.path).isWritable()) << "written as a new file";
            EXPECT_EQ(log->FLogFileName, c.path);
        }
    }
    // Hidden files are listed too, so a temporary file left behind by a save would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"readonly.log"});
    EXPECT_EQ(QDir(dir.filePath("locked")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"old.log"});
}

TEST_F(LogFiles, FailedSaveLeavesTheOldFileWhole) {
    const auto old = EncodeLog(MakeChannels(2), 0, 255);
    Write(Path("keep.log"), old);
    log->ReplaceChannels(MakeChannels(1000));  // 15,015 bytes
    {
        // The block ends the limit before the checks. The old file has 45 bytes, so a save that
        // wrote straight into it would have destroyed it by the time the limit struck.
        testutil::FileSizeLimit limit(4096);  // the write fails half-way
        log->SaveLog(Path("keep.log"));
    }

    ASSERT_EQ(dialogs.Texts().size(), 1);
    QByteArray now = Read(Path("keep.log"));
    EXPECT_EQ(now, QByteArray(reinterpret_cast<const char*>(old.data()), static_cast<qsizetype>(old.size())));
    EXPECT_TRUE(log->FLogFileName.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.log"});  // no leftovers
}

// A name the folder cannot take is told as too long; a link to what is no regular file
// is no place for a log.
TEST_F(LogFiles, SavesTheFolderCannotTakeAreTold) {
    log->ReplaceChannels(MakeChannels(3));
    const QString fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, Path("fifo.log")));
    // 252 + 4 = 256 bytes, one above the usual limit of 255 for a file name. The name already ends
    // in ".log", so the save adds nothing to it.
    const QString longName = Path(QString(252, 'n') + ".log");
    struct Case { const char* what; QString path; QString text; };
    const Case cases[] = {
        {"a name of 256 bytes", longName,
         QString("Cannot save file \"%1\". File name too long").arg(longName)},
        {"a link to a FIFO", Path("fifo.log"),
         "Error: You don't have permissions to write files in this directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.Clear();
        log->FLogFileName = "recorded";
        log->SaveLog(c.path);
        EXPECT_EQ(dialogs.Texts(), QStringList{c.text});
        EXPECT_EQ(log->FLogFileName, "recorded");
    }
    struct stat st {};
    // lstat does not follow links, so this proves that the FIFO itself is still there and was not
    // replaced through the link.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
