// Connecting, reading the table, editing it with undo and redo, writing it to the
// converter and uploading it to RAM.
#include <algorithm>

#include "tests/e2e/E2EFixture.h"

namespace e2e {
namespace {

const QString kAddress = QString::fromStdString(kConverterAddress);

// A table the converter holds before the program reads it: not the default 1:1 curve.
sim::Table ConverterTable() {
    sim::Table t = sim::DefaultTable();
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(255, i * 9 / 10 + 12));
    t[300] = 5;    // an IAT correction
    t[350] = 250;  // an ECT correction of -6
    return t;
}

using ConnectTable = E2ETest;

TEST_F(ConnectTable, ConnectReadEditWriteAndUpload) {
    const sim::Table start = ConverterTable();
    h->converter.SetStoredTable(start);
    h->converter.SetWorkingTable(start);

    // The first search: the remembered address is unknown, so every paired device is
    // probed in turn; the headset stays silent, the converter answers its version.
    ASSERT_TRUE(h->Connect());
    EXPECT_EQ(h->form.connectionText,
              Attempt(1) + Trying("UNKNOWN_ADDRESS") + AutoSearchLine() + SilentProbe("Headset") +
                  ConverterProbe("Converter", 23) + AutoOkLine());
    EXPECT_EQ(h->link->FDeviceAddress.Get(), kAddress);
    EXPECT_EQ(h->rxtx->FConnected.load(), 1);
    EXPECT_EQ(h->headset->Connects(), 1);

    // The watchdog read the table as soon as it saw the link.
    EXPECT_TRUE(h->form.progressToasts.contains(QString::fromUtf8("Считываю/Reading...")));
    EXPECT_EQ(h->form.messageToasts.last(), "OK");
    EXPECT_EQ(h->converter.CommandCount("fiur"), 1u);
    EXPECT_EQ(h->Image(), start);
    EXPECT_EQ(h->smoothMafBox->value(), 100);  // cell 260 (128) shown in percent

    // A point edit, undone and redone.
    const int before = h->table->FTabImage[100];
    h->table->EditPoint(100, 60.0f);
    const sim::Table edited = h->Image();
    ASSERT_NE(edited[100], before);
    h->table->UndoRedo(false);
    EXPECT_EQ(h->Image(), start);
    h->table->UndoRedo(true);
    EXPECT_EQ(h->Image(), edited);

    // Written with echo, EEPROM progress and verification.
    h->form.progressToasts.clear();
    h->table->WriteToConverter();
    ASSERT_TRUE(h->WaitToast("OK", 2));
    ASSERT_TRUE(testutil::PumpUntil([&] { return !h->table->TransferRunning(); }, 60000));
    for (const char* last : {"RAM 100%", "EEPROM 100%", "Верификация/Verifying 100%"})
        EXPECT_TRUE(h->form.progressToasts.contains(QString::fromUtf8(last))) << last;
    EXPECT_EQ(h->converter.StoredTable(), edited);
    EXPECT_EQ(h->converter.WorkingTable(), edited);
    ASSERT_EQ(h->converter.CommandCount("fiuw"), 1u);
    for (const auto& c : h->converter.Commands())
        if (c.name == "fiuw") {
            EXPECT_TRUE(c.complete);
            EXPECT_EQ(c.data, std::vector<uint8_t>(edited.begin(), edited.end()));
        }
    EXPECT_EQ(h->converter.CommandCount("fiur"), 2u);  // the verification read

    // A further edit goes to RAM only.
    h->table->EditPoint(40, 20.0f);
    const sim::Table inRam = h->Image();
    ASSERT_NE(inRam, edited);
    h->table->SendToRam();
    EXPECT_TRUE(h->converter.WaitFor([&] { return h->converter.WorkingTable() == inRam; }));
    EXPECT_EQ(h->converter.StoredTable(), edited);
    EXPECT_TRUE(h->dialogs.Entries().empty()) << h->dialogs.Texts().join(" | ").toStdString();
}

TEST_F(ConnectTable, ANewSearchTriesTheRememberedConverterFirst) {
    ASSERT_TRUE(h->Connect());
    // From the dashboard: the first tap shows the Bluetooth page, the second closes the
    // open connection and searches again.
    ASSERT_EQ(h->form.page, 3);
    ASSERT_TRUE(h->Connect());
    EXPECT_EQ(h->form.connectionText, Attempt(2) + Trying(kAddress) + FoundLine("Converter", kAddress) +
                                          ConverterProbe("Converter", 23) + RememberedOkLine());
    EXPECT_EQ(h->headset->Connects(), 1);  // not asked again
    EXPECT_EQ(h->converter.CommandCount("fiur"), 2u);
    EXPECT_EQ(h->Image(), h->converter.WorkingTable());
    EXPECT_TRUE(h->dialogs.Entries().empty()) << h->dialogs.Texts().join(" | ").toStdString();
}

// Starting the live data while the table is being written would purge away the write's
// echoes and put "fiusfiul" among its bytes: the start is refused and the write completes.
TEST_F(ConnectTable, LiveDataStartDuringATableWriteIsRefused) {
    ASSERT_TRUE(h->Connect());
    h->table->EditPoint(100, 60.0f);
    const sim::Table edited = h->Image();
    h->form.messageToasts.clear();
    h->table->WriteToConverter();
    ASSERT_TRUE(testutil::PumpUntil([&] { return h->converter.WritingTable(); }, 60000));
    h->form.StartStop();
    EXPECT_EQ(h->form.counts[msgLogStop], 1);
    EXPECT_FALSE(h->form.running);
    EXPECT_FALSE(h->log->ReaderRunning());
    ASSERT_EQ(h->dialogs.Texts().size(), 1);
    EXPECT_TRUE(h->dialogs.Texts()[0].startsWith("The table is being transferred"));
    ASSERT_TRUE(testutil::PumpUntil([&] { return !h->table->TransferRunning(); }, 60000));
    EXPECT_EQ(h->form.messageToasts.last(), "OK");
    EXPECT_EQ(h->converter.StoredTable(), edited);
    EXPECT_EQ(h->converter.CommandCount("fiul"), 0u);
}

TEST_F(ConnectTable, CommandsBeforeAConnectionAreRefused) {
    h->form.StartStop();
    h->table->ReadFromConverter();
    EXPECT_EQ(h->dialogs.Texts(),
              QStringList({"Converter is not connected", "Converter is not connected"}));
    EXPECT_FALSE(h->form.running);
    EXPECT_TRUE(h->converter.Commands().empty());
}

}  // namespace
}  // namespace e2e
