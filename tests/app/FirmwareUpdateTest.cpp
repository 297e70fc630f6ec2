// The firmware update against the converter simulator. The clock runs at its own speed
// here: the update's receive time-out is the converter's real answer time, and a sped-up
// clock would turn it into a few milliseconds.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "livedata/LogMessages.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

const QString kUpdated = QString::fromUtf8("Firmware updated successfully.\n\nПрошивка успешно обновлена");
const QString kFailedRussian = QString::fromUtf8(
    "Ошибка обновления. Конвертер не отвечает.\nПожалуйста проверьте питающее напряжение");
const QString kNoResponse = QStringLiteral(
    "\nFailed: Converter doesn't respond.\n"
    "Please check the supply voltage, COM port and firmware update jumper\n\n");
const QString kCrcError = QStringLiteral(
    "CRC error.  Converter doesn't respond.\n"
    "Please check the supply voltage, COM port and firmware update jumper\n\n");
const QString kWaiting = QString::fromUtf8(
    "Waiting  for a dataloger's stop.\nPlease try again.\n\n"
    "Ждем остановки даталогера\n Пожалуйста попробуйте еще раз");

using Bytes = std::vector<uint8_t>;

// Three blocks of 10, 20 and 5 bytes: 12, 22 and 7 with their length bytes, 41 in all.
std::vector<Bytes> ThreeBlocks() {
    std::vector<Bytes> blocks;
    for (int len : {10, 20, 5}) {
        Bytes b{0, static_cast<uint8_t>(len)};
        for (int i = 0; i < len; ++i) b.push_back(static_cast<uint8_t>(0xA0 + len + i));
        blocks.push_back(b);
    }
    return blocks;
}

// The .enc text: pairs in either case, some joined, some apart, across lines.
QByteArray EncText(const std::vector<Bytes>& blocks) {
    QByteArray text;
    int k = 0;
    for (const Bytes& b : blocks) {
        for (uint8_t v : b) {
            QByteArray pair = QByteArray::number(v, 16).rightJustified(2, '0');
            text += (k % 2) ? pair.toUpper() : pair;
            text += (k % 3 == 0) ? "" : (k % 5 == 0 ? "\r\n" : " ");
            ++k;
        }
    }
    return text + "\n";
}

// Each distinct text the toast shows while the update runs: a zero timer fires at every
// event processing, and every toast processes the events once it has its text.
class ToastLog {
public:
    explicit ToastLog(QLabel* text) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, text] {
            const QString t = text->text();
            if (t.endsWith('%') && (seen.isEmpty() || seen.back() != t)) seen << t;
        });
        timer_.start();
    }
    QStringList seen;

private:
    QTimer timer_;
};

class FirmwareUpdate : public FormTest {
protected:
    FirmwareUpdate() : FormTest(1) {}

    void SetUp() override {
        FormTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    QString Write(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // Everything sent before it has reached the converter once it has seen this "fiuv".
    bool Fence() {
        const size_t n = converter.CommandCount("fiuv") + 1;
        FormTestAccess::RxTx(*form)->Transmit(proto::Bytes("fiuv"), 4);
        return testutil::PumpUntil([&] { return converter.CommandCount("fiuv") >= n; }, 60000);
    }

    TBTMethod* Link() { return FormTestAccess::Link(*form); }
    TRXTX* RxTx() { return FormTestAccess::RxTx(*form); }

    QTemporaryDir dir;
};

TEST_F(FirmwareUpdate, GoodImageGoesOutBlockByBlockWithProgress) {
    ASSERT_TRUE(Connect());
    const std::vector<Bytes> blocks = ThreeBlocks();
    const QString path = Write("fw.enc", EncText(blocks));
    ToastLog toasts(form->MsgText);
    form->UpdateFirmware(path);

    EXPECT_EQ(dialogs.Texts(), QStringList{kUpdated});
    EXPECT_EQ(converter.FirmwareBlocks(), blocks);
    EXPECT_EQ(converter.CommandCount("fiud"), 1u);
    // The share acknowledged before each block, rounded: 0, 12/41, 34/41, then done.
    EXPECT_EQ(toasts.seen, (QStringList{"0%", "29%", "83%", "100%"}));
    EXPECT_TRUE(Link()->FConnected.load());
    // The converter and the link are free again.
    EXPECT_EQ(RxTx()->ExclusiveHolder(), TExchange::None);
    EXPECT_TRUE(RxTx()->FLinkFree.load());
}

TEST_F(FirmwareUpdate, ABlockTakenOnItsFourthSendGoesOn) {
    ASSERT_TRUE(Connect());
    const std::vector<Bytes> blocks = ThreeBlocks();
    converter.SetFirmwareAnswers({0x11, 0x22, 0x00, 0xFF, 0x11});
    ToastLog toasts(form->MsgText);
    form->UpdateFirmware(Write("fw.enc", EncText(blocks)));

    EXPECT_EQ(dialogs.Texts(), QStringList{kUpdated});
    EXPECT_EQ(converter.FirmwareBlocks(),
              (std::vector<Bytes>{blocks[0], blocks[1], blocks[1], blocks[1], blocks[1],
                                  blocks[2]}));
    EXPECT_EQ(toasts.seen, (QStringList{"0%", "29%", "83%", "100%"}));
}

struct FailureCase {
    const char* name;
    std::vector<int> answers;
    QString english;
    size_t sends;  // blocks the converter took before the update gave up
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FirmwareFailure : public FirmwareUpdate,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FirmwareFailure, EndsWithItsTextAndClearsTheLinkFlag) {
    const FailureCase& c = GetParam();
    ASSERT_TRUE(Connect());
    const std::vector<Bytes> blocks = ThreeBlocks();
    converter.SetFirmwareAnswers(c.answers);
    ToastLog toasts(form->MsgText);
    form->UpdateFirmware(Write("fw.enc", EncText(blocks)));

    EXPECT_EQ(dialogs.Texts(), QStringList{c.english + kFailedRussian});
    EXPECT_EQ(converter.FirmwareBlocks().size(), c.sends);
    EXPECT_EQ(toasts.seen, (QStringList{"0%", "29%"}));
    EXPECT_FALSE(Link()->FConnected.load());
    EXPECT_EQ(RxTx()->FConnected.load(), 1) << "the transport's copy stays";
    EXPECT_EQ(RxTx()->ExclusiveHolder(), TExchange::None);
    EXPECT_TRUE(RxTx()->FLinkFree.load());
}

INSTANTIATE_TEST_SUITE_P(
    , FirmwareFailure,
    ::testing::Values(
        // Four wrong answers to the second block: no fifth send, no third block.
        FailureCase{"FourWrongAcknowledgements", {0x11, 0x00, 0x12, 0x10, 0xFF}, kCrcError, 5},
        // No answer to the second block: given up at once, no resend.
        FailureCase{"Silence", {0x11, -1}, kNoResponse, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    QByteArray text;
    const char* english;  // the start of the message
};

TEST_F(FirmwareUpdate, UnusableFilesAreRefusedWithNothingSent) {
    ASSERT_TRUE(Connect());
    QByteArray tooLarge;
    tooLarge.reserve(3 * 262145);
    for (int i = 0; i < 262145; ++i) tooLarge += "00 ";
    const RefusedCase cases[] = {
        {"empty", "", "Error: The firmware file is empty."},
        {"blanks", " \r\n\t ", "Error: The firmware file is empty."},
        {"not-hex", "zz 00 01 AA", "Error: The firmware file does not begin with hexadecimal"},
        {"signed", "+1 00", "Error: The firmware file does not begin with hexadecimal"},
        {"too-large", tooLarge, "Error: The firmware image is larger than 262144 bytes."},
        {"past-end", "00 05 01 02 03", "Error: The firmware file is damaged"},
        {"lone-length-byte", "00 01 AA 07", "Error: The firmware file is damaged"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Clear();
        form->UpdateFirmware(Write(QString::fromLatin1(c.name) + ".enc", c.text));
        ASSERT_EQ(dialogs.Texts().size(), 1);
        EXPECT_TRUE(dialogs.Texts()[0].startsWith(QString::fromLatin1(c.english)))
            << dialogs.Texts()[0].toStdString();
        EXPECT_TRUE(dialogs.Texts()[0].contains(QString::fromUtf8("Конвертеру ничего не отправлено")));
    }
    dialogs.Clear();
    form->UpdateFirmware(dir.filePath("missing.enc"));
    EXPECT_EQ(dialogs.Texts(), QStringList{"Error: File  not found.\n"});

    ASSERT_TRUE(Fence());
    EXPECT_EQ(converter.CommandCount("fiud"), 0u);
    EXPECT_TRUE(converter.FirmwareBlocks().empty());
    EXPECT_TRUE(Link()->FConnected.load());
}

TEST_F(FirmwareUpdate, AConverterThatNeverFallsSilentGetsNoFirmwareCommand) {
    ASSERT_TRUE(Connect());
    converter.SetNeverStops(true);
    form->UpdateFirmware(Write("fw.enc", EncText(ThreeBlocks())));
    EXPECT_EQ(dialogs.Texts(),
              QStringList{QString::fromUtf8(
                  "The converter does not stop sending; the firmware was not sent.\n\n"
                  "Конвертер не прекращает передачу; прошивка не отправлена.")});
    ASSERT_TRUE(Fence());
    EXPECT_EQ(converter.CommandCount("fiud"), 0u);
    EXPECT_EQ(RxTx()->ExclusiveHolder(), TExchange::None);
    EXPECT_TRUE(RxTx()->FLinkFree.load());
}

TEST_F(FirmwareUpdate, RefusedWhileATableTransferHoldsTheConverter) {
    ASSERT_TRUE(Connect());
    const QString path = Write("fw.enc", EncText(ThreeBlocks()));
    {
        TRXTX::TExclusive transfer = RxTx()->TryExclusive(TExchange::TableRead);
        ASSERT_TRUE(transfer);
        form->UpdateFirmware(path);
        EXPECT_EQ(dialogs.Texts(), QStringList{kWaiting});
    }
    ASSERT_TRUE(Fence());
    EXPECT_EQ(converter.CommandCount("fiud"), 0u);
    // Once the transfer is over the same file goes out.
    dialogs.Clear();
    form->UpdateFirmware(path);
    EXPECT_EQ(dialogs.Texts(), QStringList{kUpdated});
}

TEST_F(FirmwareUpdate, ARunningDashboardIsStoppedFirst) {
    ASSERT_TRUE(Connect());
    // The dashboard as its start button leaves it.
    Link()->FStreamActive = true;
    form->Start_img->hide();
    form->Stop_img->show();
    form->GStart_img->hide();
    form->GStop_img->show();
    TLogControlMsg start(msgLogStart, 0);
    FormTestAccess::Broadcaster(*form)->Broadcast(&start);
    ASSERT_TRUE(testutil::PumpUntil(
        [&] { return FormTestAccess::Log(*form)->SampleCount() >= 20; }, 60000));

    form->UpdateFirmware(Write("fw.enc", EncText(ThreeBlocks())));

    EXPECT_EQ(dialogs.Texts(), QStringList{kUpdated});
    EXPECT_EQ(converter.FirmwareBlocks(), ThreeBlocks());
    EXPECT_FALSE(form->Start_img->isHidden());
    EXPECT_TRUE(form->Stop_img->isHidden());
    EXPECT_FALSE(form->GStart_img->isHidden());
    EXPECT_TRUE(form->GStop_img->isHidden());
    EXPECT_FALSE(Link()->FStreamActive.load());
    // The stream was stopped before the update began.
    const std::vector<std::string> names = converter.CommandNames();
    const auto fiud = std::find(names.begin(), names.end(), "fiud");
    ASSERT_NE(fiud, names.end());
    ASSERT_GE(fiud - names.begin(), 1);
    EXPECT_EQ(*(fiud - 1), "fius");
}

// The window closed while a block is out: the close cancels the link under the update,
// and nothing is reported about it afterwards.
TEST_F(FirmwareUpdate, ClosingTheWindowDuringTheUpdateShowsNothing) {
    ASSERT_TRUE(Connect());
    QTimer closer;  // runs in the progress toast's event processing, as a click would
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (converter.FirmwareBlocks().empty()) return;
        closer.stop();
        form->close();
    });
    closer.start();
    EXPECT_NO_THROW(form->UpdateFirmware(Write("fw.enc", EncText(ThreeBlocks()))));
    closer.stop();
    EXPECT_TRUE(plat::Clock::ShuttingDown()) << "the close came during the update";
    EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(QFileInfo(QStringLiteral("config.cfg")).isFile());
    form.reset();
    plat::Clock::ResetShutdown();
}

}  // namespace
}  // namespace formtest
