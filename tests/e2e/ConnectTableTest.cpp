// Searching and connecting through the Bluetooth button, the table read the watchdog
// starts, editing the table on its chart with undo and redo, writing it to the converter
// and uploading a correction of it to RAM.
#include <QDoubleSpinBox>
#include <QTest>
#include <algorithm>

#include "link/RXTX.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "platform/CommonTexts.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "tests/e2e/E2EFixture.h"

namespace e2e {
namespace {

const QString kAddress = QString::fromStdString(kConverterAddress);

// A table the converter holds before the program reads it: not the default 1:1 curve.
sim::Table ConverterTable() {
    sim::Table t = sim::DefaultTable();
    for (int i = 0; i < 256; ++i)
        t[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(255, i * 9 / 10 + 12));
    t[300] = 5;    // an IAT correction
    t[350] = 250;  // an ECT correction of -6
    return t;
}

class ConnectTable : public E2ETest {
protected:
    // A tap, then a double tap, on the table chart where main-curve cell `cell` would show
    // `percent` of full scale: the table object edits the point under the tap.
    void EditOnChart(int cell, double percent) {
        ASSERT_TRUE(ShowPage(1));
        auto* chart = Control<plat::Chart>("TableChart");
        ASSERT_TRUE(chart->isVisible());
        const QPoint p(qRound(chart->BottomAxis().ValueToPixel(cell * 100.0 / 255)),
                       qRound(chart->LeftAxis().ValueToPixel(percent)));
        ASSERT_TRUE(chart->viewport()->rect().contains(p));
        journal->Note("double tap on the table chart");
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(chart->viewport(), Qt::LeftButton, {}, p);
    }
    // A write from the table page or the dashboard, to its "OK".
    bool Write(const char* button) {
        const int oks = static_cast<int>(journal->toasts.count(QStringLiteral("OK")));
        if (!Tap(button)) return false;
        return WaitToast(QStringLiteral("OK"), oks + 1) &&
               Wait(QStringLiteral("the end of the write"),
                    [&] { return !TableObject()->TransferRunning(); });
    }
};

TEST_F(ConnectTable, ConnectReadEditWriteAndUpload) {
    const sim::Table start = ConverterTable();
    converter.SetStoredTable(start);
    converter.SetWorkingTable(start);

    // The first search: the remembered address is unknown, so every paired device is
    // probed in turn; the headset stays silent, the converter answers its version.
    ASSERT_TRUE(Connect());
    EXPECT_EQ(ConnectionText(), Attempt(1) + Trying("UNKNOWN_ADDRESS") + AutoSearchLine() +
                                    SilentProbe("Headset") + ConverterProbe("Converter", 23) +
                                    AutoOkLine());
    EXPECT_EQ(Link()->FDeviceAddress.Get(), kAddress);
    EXPECT_EQ(RxTx()->FConnected.load(), 1);
    EXPECT_EQ(headset->Connects(), 1);
    EXPECT_TRUE(sounds.Files().contains(QStringLiteral("Sound/Good.mp3")));
    EXPECT_FALSE(Control("BtAniIndicator")->isVisible()) << "the search indicator goes";

    // The watchdog read the table as soon as it saw the link.
    EXPECT_TRUE(journal->toasts.contains(QString::fromUtf8("Считываю/Reading...")));
    EXPECT_EQ(journal->toasts.last(), "OK");
    EXPECT_EQ(converter.CommandCount("fiur"), 1u);
    EXPECT_EQ(Image(), start);
    EXPECT_EQ(Control<QSpinBox>("SmoothMaf_nb")->value(), 100);  // cell 260 (128) in percent

    // A point edit on the chart, undone and redone with the page's buttons.
    EditOnChart(100, 60);
    const sim::Table edited = Image();
    ASSERT_NE(edited, start);
    ASSERT_TRUE(Tap("TabUndo_btn"));
    EXPECT_EQ(Image(), start);
    ASSERT_TRUE(Tap("TabRedo_btn"));
    EXPECT_EQ(Image(), edited);

    // Written with echo, EEPROM progress and verification.
    const qsizetype toastsBefore = journal->toasts.size();
    ASSERT_TRUE(Write("WriteTab_rect"));
    const QStringList writeToasts = journal->toasts.mid(toastsBefore);
    for (const char* last : {"RAM 100%", "EEPROM 100%", "Верификация/Verifying 100%"})
        EXPECT_TRUE(writeToasts.contains(QString::fromUtf8(last))) << last;
    EXPECT_EQ(converter.StoredTable(), edited);
    EXPECT_EQ(converter.WorkingTable(), edited);
    ASSERT_EQ(converter.CommandCount("fiuw"), 1u);
    for (const auto& c : converter.Commands())
        if (c.name == "fiuw") {
            EXPECT_TRUE(c.complete);
            EXPECT_EQ(c.data, std::vector<uint8_t>(edited.begin(), edited.end()));
        }
    EXPECT_EQ(converter.CommandCount("fiur"), 2u);  // the verification read

    // A correction of +5 on the dashboard, applied to the table: it goes to RAM only.
    ASSERT_TRUE(ShowPage(3));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Tap("ButtonPlus"));
    auto* corr = Control<QDoubleSpinBox>("Corr_numbox");
    EXPECT_EQ(corr->value(), 5);
    ASSERT_TRUE(Tap("DashApplyToTable_rect"));
    ASSERT_TRUE(Wait(QStringLiteral("the correction applied"), [&] { return corr->value() == 0; }));
    const sim::Table inRam = Image();
    int raised = 0, lowered = 0;
    for (size_t i = 0; i < 256; ++i) {
        raised += inRam[i] > edited[i];
        lowered += inRam[i] < edited[i];
    }
    EXPECT_GT(raised, 0);
    EXPECT_EQ(lowered, 0);
    EXPECT_TRUE(converter.WaitFor([&] { return converter.WorkingTable() == inRam; }));
    EXPECT_EQ(converter.StoredTable(), edited);
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(" | ").toStdString();
}

TEST_F(ConnectTable, ANewSearchTriesTheRememberedConverterFirst) {
    ASSERT_TRUE(Connect());
    // From the dashboard: the first tap shows the Bluetooth page, the second closes the
    // open connection and searches again.
    ASSERT_EQ(Page(), 3);
    ASSERT_TRUE(Connect());
    EXPECT_EQ(ConnectionText(), Attempt(2) + Trying(kAddress) + FoundLine("Converter", kAddress) +
                                    ConverterProbe("Converter", 23) + RememberedOkLine());
    EXPECT_EQ(headset->Connects(), 1);  // not asked again
    EXPECT_EQ(converter.CommandCount("fiur"), 2u);
    EXPECT_EQ(Image(), converter.WorkingTable());
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(" | ").toStdString();
}

// Starting the live data while the table is being written would purge away the write's
// echoes and put "fiusfiul" among its bytes: the start is refused and the write completes.
TEST_F(ConnectTable, LiveDataStartDuringATableWriteIsRefused) {
    ASSERT_TRUE(Connect());
    EditOnChart(100, 60);
    const sim::Table edited = Image();
    ASSERT_NE(edited, converter.WorkingTable());
    ASSERT_TRUE(ShowPage(3));
    const int oks = static_cast<int>(journal->toasts.count(QStringLiteral("OK")));
    ASSERT_TRUE(Tap("DashWriteTab_rect"));
    ASSERT_TRUE(Wait(QStringLiteral("the write"), [&] { return converter.WritingTable(); }));
    ASSERT_TRUE(Tap("StartStop_rect"));
    EXPECT_EQ(Dialogs(), QStringList{QString::fromUtf8(texts::kWaitingForTransfer)});
    EXPECT_FALSE(Running());
    EXPECT_EQ(journal->counts[msgLogStart], 0);
    EXPECT_FALSE(Log()->ReaderRunning());
    dialogs.Clear();
    ASSERT_TRUE(WaitToast(QStringLiteral("OK"), oks + 1));
    ASSERT_TRUE(Wait(QStringLiteral("the end of the write"),
                     [&] { return !TableObject()->TransferRunning(); }));
    EXPECT_EQ(converter.StoredTable(), edited);
    EXPECT_EQ(converter.CommandCount("fiul"), 0u);
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(" | ").toStdString();
}

TEST_F(ConnectTable, CommandsBeforeAConnectionAreRefused) {
    ASSERT_TRUE(StartStop());
    ASSERT_TRUE(ShowPage(1));
    ASSERT_TRUE(Tap("ReadTab_rect"));  // the read starts when the button's animation ends
    ASSERT_TRUE(Wait(QStringLiteral("two refusals"), [&] { return Dialogs().size() >= 2; }, -1,
                     false));
    EXPECT_EQ(Dialogs(), QStringList({QString::fromUtf8(texts::kNotConnected),
                                      QString::fromUtf8(texts::kNotConnected)}));
    EXPECT_FALSE(Running());
    EXPECT_TRUE(converter.Commands().empty());
}

}  // namespace
}  // namespace e2e
