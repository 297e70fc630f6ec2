#include <QFile>
#include <QTimer>
#include <thread>
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {
using Access = FormTestAccess;

class LinkDrop : public FormTest {
protected:
    LinkDrop() : FormTest(1) {}
};

TEST_F(LinkDrop, Explore) {
    for (int kind = 2; kind < 3; ++kind) {
        ASSERT_TRUE(Connect());
        dialogs.Clear();
        converter.ClearRecords();
        const uint64_t sent = converter.BytesSent();
        if (kind == 0) {
            converter.DropAfterBytes(sent + 100);
            table->ReadFromConverter();
        } else if (kind == 1) {
            converter.DropAfterBytes(sent + 100);
            table->WriteToConverter();
        } else {
            QFile fw(folder.filePath("fw.enc"));
            fw.open(QIODevice::WriteOnly);
            fw.write("00 04 A1 A2 A3 A4\n00 08 B1 B2 B3 B4 B5 B6 B7 B8\n00 02 C1 C2\n");
            fw.close();
            std::thread([this]{ if (converter.WaitFor([this]{return converter.FirmwareBlocks().size()>=1;})) converter.DropConnection(); }).detach();
            printf("before\n"); try { form->UpdateFirmware(folder.filePath("fw.enc")); } catch (const std::exception& e) { printf("threw %s\n", e.what()); }
            printf("after; cmds: "); for (auto& n : converter.CommandNames()) printf("%s ", n.c_str()); printf(" blocks %zu\n", converter.FirmwareBlocks().size());
        }
        testutil::PumpUntil([&] { return !Access::RxTx(*form)->ExclusiveHeld() && !dialogs.Texts().isEmpty(); }, 60000);
        testutil::PumpUntil([&] { return false; }, 1500);
        printf("kind %d dialogs: %s\n link %d rxtx %d timer %d page %d text-end: %s\n", kind,
               dialogs.Texts().join(" | ").toUtf8().constData(),
               int(Access::Link(*form)->FConnected.load()), int(Access::RxTx(*form)->FConnected.load()),
               int(form->TimerBT->isActive()), form->MTabControl->currentIndex(),
               form->TextConnection->text().right(40).toUtf8().constData());
        Access::Link(*form)->FConnected = false;
    }
}

}  // namespace
}  // namespace formtest
