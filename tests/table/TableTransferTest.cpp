// The table transfers against the converter simulator.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "link/RXTX.h"
#include "tests/table/TableFixture.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/SimByteLink.h"

namespace {

const char* const kNoResponse =
    "Converter doesn't respond. Please check supply voltage,COM port cable, Bluetooth "
    "adapter.\n\nКонвертер не отвечает. Проверьте наличие питания, кабель COM порта, "
    "адаптер Bluetooth\n\n\n";
const char* const kWaiting =
    "Waiting  for a dataloger's stop.\nPlease try again.\n\n"
    "Ждем остановки даталогера\n Пожалуйста попробуйте еще раз";
const char* const kNotSent =
    "The table is being written to the converter; changes made meanwhile are not sent.\n"
    "Please repeat them after the write.\n\n"
    "Идет запись таблицы в конвертер; изменения в это время не передаются.\n"
    "Повторите их после записи.";

QString U(const char* s) { return QString::fromUtf8(s); }

// Ends the run loudly instead of letting it hang when the UI thread never comes back.
class HangGuard {
public:
    explicit HangGuard(int realSeconds)
        : thread_([this, realSeconds] {
              std::unique_lock lock(mutex_);
              if (!cv_.wait_for(lock, std::chrono::seconds(realSeconds), [this] { return done_; })) {
                  std::fprintf(stderr, "the UI thread hung\n");
                  std::abort();
              }
          }) {}
    ~HangGuard() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

class TableTransfer : public TableFixture {
protected:
    void SetUp() override {
        // Twice real time: the program's 1000 ms echo and receive time-outs are then 500 ms
        // of real time, far more than a loaded machine pauses a thread.
        plat::Clock::SetSpeed(2);
        sim.Start();
        TableFixture::SetUp();
        rxtx.FConnected = 1;
        table->SetRxTx(&rxtx);
        for (int i = 0; i < 256; ++i) table->FTabImage[i] = 255 - i;
        table->FTabImage[300] = 226;
    }

    bool Finish(int64_t realMs = 60000) {
        return testutil::PumpUntil([&] { return !table->TransferRunning(); }, realMs);
    }
    // What the table sends: its image with the settings the boxes hold.
    sim::Table Expected() {
        table->CollectSettings(1);
        sim::Table t{};
        for (int i = 0; i < 392; ++i) t[size_t(i)] = uint8_t(table->FTabImage[i] & 0xFF);
        return t;
    }
    // The table bytes the converter took after "fiuw", counted once it has given the
    // write up: until then a late byte could still be taken.
    size_t WrittenBytes() {
        EXPECT_TRUE(sim.WaitFor([&] { return !sim.WritingTable(); }));
        for (const sim::Command& c : sim.Commands())
            if (c.name == "fiuw") return c.data.size();
        return 0;
    }

    sim::ConverterSim sim;
    sim::SimByteLink link{sim.ProgramFd()};
    std::atomic<bool> linkConnected{true};
    TRXTX rxtx{nullptr, &link, nullptr, &linkConnected};
};

TEST_F(TableTransfer, AGoodReadReplacesTheImageAndRestartsTheHistory) {
    sim::Table t = sim::DefaultTable();
    t[258] = 162;
    t[300] = 226;
    sim.SetWorkingTable(t);
    table->SetCell(1, 1, 0, false);
    table->ReadFromConverter();
    EXPECT_FALSE(rxtx.FLinkFree.load());  // held for the whole transfer
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(rxtx.FLinkFree.load());
    EXPECT_EQ(progress, QStringList{U("Считываю/Reading...")});
    EXPECT_EQ(messages, QStringList{"OK"});
    for (int i = 0; i < 392; ++i) ASSERT_EQ(table->FTabImage[i], t[size_t(i)]) << i;
    EXPECT_EQ(enrichment->text(), "27");
    EXPECT_EQ(table->HistoryCount(), 1);
    EXPECT_DOUBLE_EQ(tableChart->Series(0)->Points()[200].y(), 200 * 100.0 / 255);
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(TableTransfer, AShortReadIsReportedAndLeavesTheImage) {
    sim.SetTableReplyFault(sim::TableReplyFault::kShort, 391);
    const tab::TabImage before = table->FTabImage;
    table->ReadFromConverter();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(dialogs.Texts(), QStringList{U(kNoResponse) + U("391 of/из 392 Recieved/Получено")});
    EXPECT_EQ(messages, (QStringList{"", "Error"}));
    EXPECT_EQ(table->FTabImage, before);
    EXPECT_FALSE(linkConnected.load());
}

TEST_F(TableTransfer, AConverterThatNeverFallsSilentEndsTheRead) {
    // Real time: a pause of the simulator must not pass for the 500 ms of silence.
    plat::Clock::SetSpeed(1);
    sim.SetNeverStops(true);
    sim.SetFrameRate(1000);
    table->ReadFromConverter();
    ASSERT_TRUE(Finish());
    ASSERT_EQ(dialogs.Entries().size(), 1u);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("The converter does not stop sending"));
    EXPECT_EQ(messages, (QStringList{"", "Error"}));
    EXPECT_EQ(sim.CommandCount("fiur"), 0u);
}

TEST_F(TableTransfer, NothingStartsWhileNotConnected) {
    rxtx.FConnected = 0;
    table->ReadFromConverter();
    table->WriteToConverter();
    EXPECT_FALSE(table->TransferRunning());
    EXPECT_EQ(dialogs.Texts(), (QStringList{"Converter is not connected", "Converter is not connected"}));
    plat::Clock::SleepMs(100);
    EXPECT_EQ(sim.Commands().size(), 0u);
}

TEST_F(TableTransfer, NothingStartsWhileTheLiveReaderHoldsTheLink) {
    TRXTX::TLinkHold reader = rxtx.TryTakeLink();  // the logger's reader between frames
    ASSERT_TRUE(reader);
    table->ReadFromConverter();
    table->WriteToConverter();
    EXPECT_FALSE(table->TransferRunning());
    EXPECT_EQ(dialogs.Texts(), (QStringList{U(kWaiting), U(kWaiting)}));
}

TEST_F(TableTransfer, AGoodWriteStoresTheTableWithProgress) {
    const sim::Table expected = Expected();
    table->WriteToConverter();
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join("|").toStdString();
    EXPECT_EQ(messages, QStringList{"OK"});
    EXPECT_EQ(sim.StoredTable(), expected);
    ASSERT_GE(progress.size(), 1 + 392 + 2);
    EXPECT_EQ(progress[0], "RAM 0%");
    EXPECT_EQ(progress[1 + 0], "RAM 0%");
    EXPECT_EQ(progress[1 + 195], "RAM 49%");
    EXPECT_EQ(progress[1 + 390], "RAM 99%");
    EXPECT_EQ(progress[1 + 391], "RAM 100%");
    EXPECT_EQ(progress[1 + 392], "EEPROM 0%");
    EXPECT_TRUE(progress.contains("EEPROM 100%"));
    EXPECT_TRUE(progress.contains(U("Верификация/Verifying 0%")));
    EXPECT_EQ(progress.back(), U("Верификация/Verifying 100%"));
    EXPECT_EQ(sim.CommandNames(), (std::vector<std::string>{"fius", "fiuw", "fiur"}));
}

TEST_F(TableTransfer, AMissingEchoAtCellZeroStopsTheWrite) {
    sim.SetEchoFault(0, sim::EchoFault::kMissing);
    const sim::Table expected = Expected();
    table->WriteToConverter();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(dialogs.Texts(),
              QStringList{QString("Error! Coverter doesen't respond i=0 tx=%1 rx=0").arg(expected[0])});
    EXPECT_EQ(messages, QStringList{"Error"});
    EXPECT_EQ(progress, QStringList{"RAM 0%"});
    EXPECT_EQ(WrittenBytes(), 1u);
    EXPECT_EQ(sim.CommandCount("fiur"), 0u);
}

TEST_F(TableTransfer, AWrongEchoAtCellTenStopsBeforeCellEleven) {
    sim.SetEchoFault(10, sim::EchoFault::kWrong, 0x5A);
    const sim::Table expected = Expected();
    table->WriteToConverter();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(dialogs.Texts(),
              QStringList{QString("Error! Coverter doesen't respond i=10 tx=%1 rx=90").arg(expected[10])});
    EXPECT_EQ(messages, QStringList{"Error"});
    EXPECT_EQ(WrittenBytes(), 11u);
}

TEST_F(TableTransfer, AnEchoWithExtraBytesIsJudgedByItsFirstByte) {
    sim.SetEchoFault(5, sim::EchoFault::kWithExtraBytes);
    table->WriteToConverter();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(messages, QStringList{"OK"});
}

TEST_F(TableTransfer, EepromBytesInBurstsMayPassTheFullCount) {
    sim.SetEepromProgress(400, 8, 3);
    table->WriteToConverter();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(messages, QStringList{"OK"});
    QStringList eeprom = progress.filter("EEPROM");
    ASSERT_GE(eeprom.size(), 2);
    // Ends at the first count of 392 or more: 392..399 bytes, 100..102 %.
    const int last = eeprom.back().mid(7).chopped(1).toInt();
    EXPECT_GE(last, 100);
    EXPECT_LE(last, 102);
}

TEST_F(TableTransfer, FewerEepromBytesStillVerify) {
    sim.SetEepromProgress(100, 1, 3);
    table->WriteToConverter();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(progress.filter("EEPROM").back(), "EEPROM 25%");
    EXPECT_TRUE(progress.contains(U("Верификация/Verifying 100%")));
    EXPECT_EQ(messages, QStringList{"OK"});
}

TEST_F(TableTransfer, AReadBackThatDiffersAtCell300IsReported) {
    sim.SetTableReplyFault(sim::TableReplyFault::kCorruptCell, 0, 300, 0x11);
    table->WriteToConverter();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(dialogs.Texts(), (QStringList{"Error i=300 Tab=226 buf=17", "VerificationError",
                                            U("Verification error.\n\nОшибка верификации.\n\n\n")}));
    EXPECT_EQ(messages, (QStringList{"", "Error"}));
    EXPECT_EQ(progress.back(), U("Верификация/Verifying 76%"));  // 300 * 100 / 391
    EXPECT_TRUE(linkConnected.load());
}

TEST_F(TableTransfer, AShortReadBackIsReported) {
    sim.SetTableReplyFault(sim::TableReplyFault::kShort, 200);
    table->WriteToConverter();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(dialogs.Texts(), (QStringList{"200", "ErrorConnect=",
                                            U(kNoResponse) + U("200 of/из 392 Recieved/Получено")}));
    EXPECT_EQ(messages, (QStringList{"", "Error"}));
    EXPECT_FALSE(linkConnected.load());
}

TEST_F(TableTransfer, ATpsTextThatIsNoNumberSendsNothing) {
    SpoilSmoothTps();
    table->WriteToConverter();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(dialogs.Texts(), QStringList{"'abc' is not a valid floating point value"});
    EXPECT_EQ(messages, (QStringList{"", "Error"}));
    plat::Clock::SleepMs(200);
    EXPECT_TRUE(sim.Commands().empty());  // no lone "fiusfiuw"
}

TEST_F(TableTransfer, NoOtherSenderGetsBetweenTheBytesOfAWrite) {
    sim.SetLinkTiming(5, 11.52);
    const sim::Table expected = Expected();
    table->WriteToConverter();
    // While the echo phase runs, the dashboard controls send.
    ASSERT_TRUE(testutil::PumpUntil([&] { return progress.size() > 20; }));
    table->SendCorrection(-5, 0, 255, 1);
    table->SendToRam();
    table->SendTpsSmoothing(3);
    table->SendCorrection(-6, 0, 255, 1);
    table->ReadFromConverter();  // a second transfer is refused
    ASSERT_TRUE(Finish());
    EXPECT_EQ(messages, QStringList{"OK"});
    // The sends that did not go out are not passed over in silence, but told once.
    EXPECT_EQ(dialogs.Texts(), (QStringList{U(kNotSent), U(kWaiting)}));
    EXPECT_EQ(sim.StoredTable(), expected);
    EXPECT_EQ(sim.CommandNames(), (std::vector<std::string>{"fius", "fiuw", "fiur"}));
    table->SendTpsSmoothing(3);  // once the write has ended, sends go out again
    EXPECT_TRUE(sim.WaitForCommand("fiub"));
}

TEST_F(TableTransfer, AUiThreadSendDuringAWriteNeitherHangsNorPassesUnseen) {
    sim.SetLinkTiming(5, 11.52);
    table->WriteToConverter();
    ASSERT_TRUE(testutil::PumpUntil([&] { return progress.size() > 20; }));
    {
        // As the logger's stop does it. The write waits for the UI thread between its
        // bytes; it must not do so holding the lock this send waits for.
        HangGuard guard(60);
        rxtx.TransmitCommand(proto::kStop);
    }
    ASSERT_TRUE(Finish());
    // The converter took the command as table bytes: the echo tells.
    EXPECT_EQ(messages, QStringList{"Error"});
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("Error! Coverter doesen't respond"));
}

// A write whose exchange is over but whose thread still shows its last toast no longer
// owns the converter: a command started from that toast goes out.
TEST_F(TableTransfer, ACommandFromTheLastToastOfAWriteGoesOut) {
    const sim::Table expected = Expected();
    onMessage = [&](const QString& t) {
        if (t == "OK") table->SendTpsSmoothing(3);
    };
    table->WriteToConverter();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(messages, QStringList{"OK"});
    EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join(" | ").toStdString();
    ASSERT_TRUE(sim.WaitForCommand("fiub"));
    EXPECT_EQ(sim.CommandNames(), (std::vector<std::string>{"fius", "fiuw", "fiur", "fiub"}));
    EXPECT_EQ(sim.StoredTable(), expected);
}

TEST_F(TableTransfer, EditsDuringAWriteDoNotReachIt) {
    sim.SetLinkTiming(5, 11.52);
    const sim::Table expected = Expected();
    table->WriteToConverter();
    ASSERT_TRUE(testutil::PumpUntil([&] { return progress.size() > 20; }));
    table->SetCell(300, 7, 0, false);  // cell 300 is still to be sent
    ASSERT_TRUE(Finish());
    EXPECT_EQ(messages, QStringList{"OK"});
    EXPECT_EQ(sim.StoredTable(), expected);
}

TEST_F(TableTransfer, TheTableWaitsForItsTransferWhenItGoes) {
    sim.SetEchoFault(100, sim::EchoFault::kMissing);
    sim.SetLinkTiming(5, 11.52);
    table->WriteToConverter();
    ASSERT_TRUE(testutil::PumpUntil([&] { return progress.size() > 5; }));
    table.reset();  // must stop and wait for the writer, which holds a pointer to it
    EXPECT_TRUE(rxtx.FLinkFree.load());
    const int before = int(progress.size());
    testutil::Pump(100);
    EXPECT_EQ(int(progress.size()), before);
}

TEST_F(TableTransfer, RamUploadAndCommandsReachTheConverter) {
    table->SendToRam();
    table->SendCorrection(-5, 0, 255, 1);
    table->SendCorrection(0, 0, 255, 2);
    table->SendTpsSmoothing(25);
    ASSERT_TRUE(sim.WaitForCommand("fiub"));
    std::vector<sim::Command> c = sim.Commands();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].name, "fiut");
    sim::Table expected = Expected();
    expected[261] = 25;  // "fiub" sets the working table's TPS smoothing cell
    EXPECT_EQ(sim.WorkingTable(), expected);
    EXPECT_EQ(c[1].data, (std::vector<uint8_t>{0x05, 0x01}));
    EXPECT_EQ(c[2].data, (std::vector<uint8_t>{0x00, 0xFF}));
    EXPECT_EQ(c[3].data, (std::vector<uint8_t>{25}));
}

}  // namespace
