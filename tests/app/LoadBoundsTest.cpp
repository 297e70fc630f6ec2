// config.cfg and the firmware image are opened as the table and log files are: only a
// regular file, never waiting for a FIFO's writer, and no more of it than a load can use.
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/core/Firmware.h"
#include "app/core/ProgramState.h"
#include "tests/app/FormFixture.h"
#include "tests/common/FileCases.h"

namespace formtest {
namespace {

const QString kStateFile = QStringLiteral("config.cfg");

// config.cfg is a FIFO with no writer: the start goes on at once and says why the file
// was not read.
class FifoStateAtStart : public FormTest {
protected:
    void PrepareFolder() override {
        ASSERT_EQ(::mkfifo("config.cfg", 0600), 0);
        release_ = std::make_unique<testutil::FifoRelease>(kStateFile);
    }
    void TearDown() override {
        release_.reset();
        FormTest::TearDown();
    }
    std::unique_ptr<testutil::FifoRelease> release_;
};

TEST_F(FifoStateAtStart, IsRefusedWithoutWaitingAndTheDefaultsApply) {
    EXPECT_EQ(dialogs.Texts(),
              QStringList{QString::fromUtf8(appcore::kLoadError2) + "Not a regular file"});
    EXPECT_EQ(FormTestAccess::Language(*form), 0);
    EXPECT_EQ(form->Lang_txt->text(), QStringLiteral("Ru"));
}

// A record followed by more than a load reads is still the record (what follows a
// complete record is ignored).
class StateFile : public FormTest {};

TEST_F(StateFile, ALongerFileThanItsRecordLoads) {
    ASSERT_TRUE(form->ComboBoxO2->count() > 2);
    form->ComboBoxO2->setCurrentIndex(2);
    form->SaveProgramState(kStateFile);
    {
        QFile f(kStateFile);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_TRUE(f.write(QByteArray(appcore::kStateFileReadLimit, '\x01')) > 0);
    }
    form->ComboBoxO2->setCurrentIndex(0);
    dialogs.Clear();
    EXPECT_TRUE(form->LoadProgramState(kStateFile));
    EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(form->ComboBoxO2->currentIndex(), 2);
}

class FirmwareFile : public FormTest {
protected:
    FirmwareFile() : FormTest(1) {}

    QString Write(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(text), text.size());
        return path;
    }

    // Everything sent before it has reached the converter once it has seen this "fiuv".
    bool Fence() {
        const size_t n = converter.CommandCount("fiuv") + 1;
        FormTestAccess::RxTx(*form)->Transmit(proto::Bytes("fiuv"), 4);
        return testutil::PumpUntil([&] { return converter.CommandCount("fiuv") >= n; }, 60000);
    }

    QTemporaryDir dir;
};

TEST_F(FirmwareFile, WhatIsNotAFileOrTooLongATextIsRefusedWithNothingSent) {
    ASSERT_TRUE(Connect());
    // More blanks than the update reads, then a block that would do: read whole, the text
    // would go out as an image of one empty block.
    const QString blanks =
        Write("blanks.enc", QByteArray(qsizetype(appcore::kFirmwareMaxTextBytes) + 10, ' ') + "00 00");
    struct Case {
        const char* what;
        QString path;
        QString start;  // the start of the one message
    };
    std::vector<Case> cases = {
        {"blanks past the limit", blanks,
         QStringLiteral("Error: The firmware file is too large: its image goes on past 1048576")}};
    for (const auto& odd : testutil::NotRegularFiles(QDir(dir.path()), ".enc"))
        cases.push_back({odd.what, odd.path, QStringLiteral("Error: File  not found.\n")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::FifoRelease release(dir.filePath("fifo.enc"));
        dialogs.Clear();
        form->UpdateFirmware(c.path);
        ASSERT_EQ(dialogs.Texts().size(), 1);
        EXPECT_TRUE(dialogs.Texts()[0].startsWith(c.start)) << dialogs.Texts()[0].toStdString();
    }
    ASSERT_TRUE(Fence());
    EXPECT_EQ(converter.CommandCount("fiud"), 0u);
    EXPECT_TRUE(converter.FirmwareBlocks().empty());
}

// An image that ends inside the text read goes out although the file goes on: what
// follows the image's end is ignored.
TEST_F(FirmwareFile, TextAfterTheImageIsIgnoredAlsoPastTheLimit) {
    ASSERT_TRUE(Connect());
    const QString path = Write(
        "trailer.enc", "00 02 AB CD\n;" + QByteArray(qsizetype(appcore::kFirmwareMaxTextBytes), 'x'));
    form->UpdateFirmware(path);
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("Firmware updated successfully"))
        << dialogs.Texts()[0].toStdString();
    EXPECT_EQ(converter.CommandCount("fiud"), 1u);
    EXPECT_EQ(converter.FirmwareBlocks(),
              (std::vector<std::vector<uint8_t>>{{0x00, 0x02, 0xAB, 0xCD}}));
}

}  // namespace
}  // namespace formtest
