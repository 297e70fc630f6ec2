// The converter closes the connection during a table read, a table write or a firmware
// update: the exchange reports its error and leaves the state it leaves, and the link
// watchdog's next tick notices the closed link and searches again, as after a lost stream.
#include <QFile>
#include <functional>

#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

const QString kSecondAttempt = QStringLiteral("Connection attempt#: 2");

struct DropCase {
    const char* name;
    int64_t bytes;  // the converter closes the connection after sending this many more
    std::function<void(FormTest&, TTabbedForm&, Table&)> run;
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class LinkDrop : public FormTest, public ::testing::WithParamInterface<DropCase> {
protected:
    LinkDrop() : FormTest(2) {}
    TRXTX* RxTx() { return Access::RxTx(*form); }
    TBTMethod* Link() { return Access::Link(*form); }
};

TEST_P(LinkDrop, TheWatchdogsNextTickSearchesAgain) {
    const DropCase& c = GetParam();
    ASSERT_TRUE(Connect());
    form->MTabControl->setCurrentIndex(3);
    dialogs.Clear();
    converter.DropAfterBytes(static_cast<int64_t>(converter.BytesSent()) + c.bytes);
    c.run(*this, *form, *table);
    ASSERT_TRUE(testutil::PumpUntil(
        [&] { return !table->TransferRunning() && !RxTx()->ExclusiveHeld(); }, 60000));
    EXPECT_FALSE(converter.Connected()) << dialogs.Texts().join(" | ").toStdString();
    // What the converter was taking in when the link went is given up at once.
    converter.LeaveFirmwareMode();
    converter.SetWriteStallMs(1);
    const size_t reads = converter.CommandCount("fiur");

    // The read and the write report the break in a box; the update's exception goes on.
    EXPECT_EQ(dialogs.Texts().isEmpty(), std::string(c.name) == "FirmwareUpdate");
    // As the exchange left it: the window still shows the link up.
    EXPECT_EQ(RxTx()->FConnected.load(), 1);
    EXPECT_TRUE(Link()->LinkClosed());
    EXPECT_EQ(form->MTabControl->currentIndex(), 3);

    ASSERT_TRUE(testutil::PumpUntil(
        [&] { return form->TextConnection->text().contains(kSecondAttempt); }, 60000))
        << "no new search: " << form->TextConnection->text().right(200).toStdString();
    // The new connection is seen as the first one was: the table is read again.
    ASSERT_TRUE(testutil::PumpUntil(
        [&] {
            return Link()->FConnected.load() && !Link()->LinkClosed() &&
                   RxTx()->FConnected.load() == 1 && !form->TimerBT->isActive() &&
                   form->MTabControl->currentIndex() == 3 && !table->TransferRunning() &&
                   !RxTx()->ExclusiveHeld() && converter.CommandCount("fiur") > reads;
        },
        60000));
    EXPECT_EQ(form->MsgText->text(), QStringLiteral("OK"));
}

INSTANTIATE_TEST_SUITE_P(
    Form, LinkDrop,
    ::testing::Values(
        DropCase{"TableRead", 100, [](FormTest&, TTabbedForm&, Table& t) { t.ReadFromConverter(); }},
        DropCase{"TableWrite", 150, [](FormTest&, TTabbedForm&, Table& t) { t.WriteToConverter(); }},
        DropCase{"FirmwareUpdate", 1,
                 [](FormTest&, TTabbedForm& f, Table&) {
                     QFile fw(QStringLiteral("fw.enc"));
                     ASSERT_TRUE(fw.open(QIODevice::WriteOnly));
                     fw.write("00 04 A1 A2 A3 A4\n00 08 B1 B2 B3 B4 B5 B6 B7 B8\n00 02 C1 C2\n");
                     fw.close();
                     // The transport's exception goes to the program's exception report.
                     EXPECT_ANY_THROW(f.UpdateFirmware(QStringLiteral("fw.enc")));
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace formtest
