// The search for the converter: attempts, texts, numbering, waits, success actions, and
// the tasks' start, restart and cancellation.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/link/bluetooth/BtSimFixture.h"

namespace {

using bt::sim::DeviceKind;
using bttest::kSppUuid;
using bttest::ServiceLine;

const QString kSpp = ServiceLine("SerialPort", kSppUuid);
QString Attempt(int n) {
    return QString::fromUtf8("\n\n\nПопытка подключения/ Connection attempt#: ") +
           QString::number(n);
}
const QString kNoDevices = QString::fromUtf8(
    "\nНе найдено спаренных блютуз устройств!\n Not found paired bluetooth devices!");
QString Trying(const QString& address) {
    return QString::fromUtf8("\nПокдлючаюсь к:\nTrying to connect to: \n") + address;
}
const QString kAutoSearch = QString::fromUtf8(
    "\n\n Устройство не найдено, делаю автопоиск: \nDevice not found, trying to autosearch\n...");
const QString kRememberedOk =
    QString::fromUtf8("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! :)\nSUCCESSFULLY CONNECTED! :)");
const QString kAutoOk =
    QString::fromUtf8("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! \nSUCCESSFULLY CONNECTED! \n   :)");
const QString kNotFound =
    QString::fromUtf8("\n\nУСТРОЙСТВО НЕ НАЙДЕНО! \nDEVICE NOT FOUND! \n   :(");
const QString kConverterProbe = "\nConverter" + kSpp + "\nBNTR: 1\nBR: 1\nOK!\nReaded[0]=23" +
                                QString::fromUtf8("\nПрошивка/Firmvare V:2.3");
const QString kSilentProbe =
    "\nSilent" + kSpp + QString::fromUtf8("\nBNTR: 1\nBR: 0\nОШИБКА/FALSE!");

const std::string kConverterAddress = "00:1A:7D:DA:71:13";
const std::string kSilentAddress = "11:22:33:44:55:66";

class BTTasksTest : public bttest::BtSimTest {
  protected:
    BTTasksTest() : BtSimTest(20) {}

    // Connected, and message 9 (which follows the flag) delivered.
    bool WaitConnected(int messages = 1) {
        return testutil::PumpUntil(
            [&] { return link->FConnected.load() && status.connected >= messages; }, 30000);
    }
    bool WaitIdle() {
        return testutil::PumpUntil([] { return plat::Registry::LiveCount() == 0; }, 30000);
    }
    bool WaitAttempts(size_t n) {
        return testutil::PumpUntil([&] { return status.AttemptStarts().size() >= n; }, 30000);
    }
    // What the main form's Bluetooth button does before it asks for a search.
    void NewSearch() {
        if (link->FConnected.load() && link->HasSocket()) {
            link->CloseSocket();
            link->FConnected = false;
        }
        link->ConnectToBtThroughTask();
    }
};

TEST_F(BTTasksTest, FirstRunGoesStraightToTheAutomaticSearch) {
    Add("Converter", kConverterAddress, DeviceKind::kConverter);
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(WaitIdle());  // the connection task and the watchdog both end
    EXPECT_EQ(status.Last(),
              Attempt(1) + Trying("UNKNOWN_ADDRESS") + kAutoSearch + kConverterProbe + kAutoOk);
    EXPECT_EQ(link->FDeviceAddress.Get(), QString::fromStdString(kConverterAddress));
    EXPECT_EQ(link->FAttemptCount.load(), 2);
    EXPECT_EQ(status.connected, 1);
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(BTTasksTest, RememberedDeviceComesFirst) {
    Add("Headset", "AA:AA:AA:AA:AA:AA", DeviceKind::kNoSerialPort);
    Add("Converter", kConverterAddress, DeviceKind::kConverter);
    link->FDeviceAddress = QString::fromStdString(kConverterAddress);
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitConnected());
    EXPECT_EQ(status.Last(), Attempt(1) + Trying(QString::fromStdString(kConverterAddress)) +
                                 "\n DEVICE FOUND: Converter 00:1A:7D:DA:71:13" + kConverterProbe +
                                 kRememberedOk);
    EXPECT_EQ(status.connected, 1);
}

TEST_F(BTTasksTest, RememberedDeviceThatFailsIsTriedAgainThenAnotherIsFound) {
    auto silent = Add("Silent", kSilentAddress, DeviceKind::kSilent);
    Add("Converter", kConverterAddress, DeviceKind::kConverter);
    link->FDeviceAddress = QString::fromStdString(kSilentAddress);
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitConnected());
    EXPECT_EQ(status.Last(), Attempt(1) + Trying(QString::fromStdString(kSilentAddress)) +
                                 "\n DEVICE FOUND: Silent 11:22:33:44:55:66" + kSilentProbe +
                                 kAutoSearch + kSilentProbe + kConverterProbe + kAutoOk);
    EXPECT_EQ(silent->Connects(), 2);
    // The new device is remembered (and saved at close by the main form).
    EXPECT_EQ(link->FDeviceAddress.Get(), QString::fromStdString(kConverterAddress));
}

TEST_F(BTTasksTest, RememberedDeviceThatFailsOnceIsFoundAgainByTheAutomaticSearch) {
    Add("Converter", kConverterAddress, DeviceKind::kConverter);
    link->FDeviceAddress = QString::fromStdString(kConverterAddress);
    // The converter misses the first version query only.
    converter.SetSilent(true);
    std::thread wake([&] {
        converter.WaitForCommand("fiuv");
        converter.SetSilent(false);
    });
    link->ConnectToBtThroughTask();
    bool connected = WaitConnected();
    wake.join();
    ASSERT_TRUE(connected);
    EXPECT_EQ(status.Last(), Attempt(1) + Trying(QString::fromStdString(kConverterAddress)) +
                                 "\n DEVICE FOUND: Converter 00:1A:7D:DA:71:13" + "\nConverter" +
                                 kSpp + QString::fromUtf8("\nBNTR: 1\nBR: 0\nОШИБКА/FALSE!") +
                                 kAutoSearch + kConverterProbe + kAutoOk);
    EXPECT_EQ(link->FDeviceAddress.Get(), QString::fromStdString(kConverterAddress));
}

TEST_F(BTTasksTest, NoPairedDevicesRetriesEveryFiveSeconds) {
    // The gaps are program time: slower here, so that a stall of the task on a busy
    // machine does not pass for a second wait.
    plat::Clock::SetSpeed(4);
    for (bool adapterOn : {true, false}) {
        SCOPED_TRACE(adapterOn ? "no devices" : "adapter off");
        world->SetPowered(adapterOn);
        status.texts.clear();
        status.times.clear();
        int first = link->FAttemptCount.load();
        link->ConnectToBtThroughTask();
        ASSERT_TRUE(WaitAttempts(3));
        link->CancelTasks();
        ASSERT_TRUE(WaitIdle());
        QStringList logs = status.AttemptLogs();
        auto starts = status.AttemptStarts();
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(logs[k], Attempt(first + k) + kNoDevices);
            int64_t gap = status.times[starts[size_t(k) + 1]] - status.times[starts[size_t(k)]];
            EXPECT_GE(gap, 5000);
            EXPECT_LT(gap, 10000);  // one wait, not two
        }
    }
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(BTTasksTest, UnusableBluetoothIsWhatEachAttemptSaysUntilItComes) {
    Add("Converter", kConverterAddress, DeviceKind::kConverter);
    const QString cause =
        QStringLiteral("Bluetooth: the system bus is not available (Not connected to D-Bus server)");
    world->SetEnableError(cause.toStdString());
    MakeLink();
    // Kept for the owner's window: no box from the link itself.
    EXPECT_EQ(link->EnableError(), cause);
    EXPECT_TRUE(dialogs.Entries().empty());
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitAttempts(3));
    QStringList logs = status.AttemptLogs();
    for (int k = 0; k < 2; ++k) EXPECT_EQ(logs[k], Attempt(k + 1) + "\n" + cause);
    // The stack comes up: the next attempt finds the converter.
    world->SetEnableError("");
    ASSERT_TRUE(WaitConnected());
    EXPECT_TRUE(status.Last().endsWith(kAutoOk));
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(BTTasksTest, ListingFailureIsShownAndCountsAsNoDevices) {
    world->SetPairedError("Listing failed");
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(testutil::PumpUntil([&] { return status.texts.size() >= 2; }, 30000));
    link->CancelTasks();
    EXPECT_EQ(status.texts[1], Attempt(1) + kNoDevices);
    EXPECT_EQ(dialogs.Texts(), QStringList{"Listing failed"});
}

TEST_F(BTTasksTest, NoDevicePassingStartsEachAttemptAfresh) {
    Add("Headset", "AA:AA:AA:AA:AA:AA", DeviceKind::kNoSerialPort);
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitAttempts(3));
    link->CancelTasks();
    QStringList logs = status.AttemptLogs();
    auto starts = status.AttemptStarts();
    const QString headset = "\nHeadset" +
                            ServiceLine("Audio Sink", "0000110B 0000 1000 8000 00805F9B34FB") +
                            ServiceLine("Handsfree", "0000111E 0000 1000 8000 00805F9B34FB");
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(logs[k],
                  Attempt(k + 1) + Trying("UNKNOWN_ADDRESS") + kAutoSearch + headset + kNotFound);
        EXPECT_GE(status.times[starts[size_t(k) + 1]] - status.times[starts[size_t(k)]], 2000);
    }
}

TEST_F(BTTasksTest, SecondSearchContinuesTheNumbering) {
    Add("Converter", kConverterAddress, DeviceKind::kConverter);
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(WaitIdle());
    NewSearch();
    ASSERT_TRUE(WaitConnected(2));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(status.Last(), Attempt(2) + Trying(QString::fromStdString(kConverterAddress)) +
                                 "\n DEVICE FOUND: Converter 00:1A:7D:DA:71:13" + kConverterProbe +
                                 kRememberedOk);
    EXPECT_EQ(status.connected, 2);
    EXPECT_EQ(link->FAttemptCount.load(), 3);
}

TEST_F(BTTasksTest, SearchStartedWhileConnectedClosesTheOldLinkFirst) {
    Add("Converter", kConverterAddress, DeviceKind::kConverter);
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(WaitIdle());
    link->ConnectToBtThroughTask();  // FConnected still set
    ASSERT_TRUE(testutil::PumpUntil([&] { return status.connected == 2; }, 30000));
    EXPECT_TRUE(status.Last().startsWith(Attempt(2)));
    EXPECT_TRUE(link->FConnected.load());
}

TEST_F(BTTasksTest, TapsDuringASearchStartNothing) {
    // No devices: the search goes on, a connection task ends every 5 s and the watchdog
    // replaces it. Taps come all the while, also in the gaps.
    link->ConnectToBtThroughTask();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    int maxLive = 0;
    while (std::chrono::steady_clock::now() < until) {
        link->ConnectToBtThroughTask();
        int live = plat::Registry::LiveCount();
        if (live > 2) {
            // A task whose body has ended leaves the registry a moment later; a second
            // running task would stay for its whole 5 s attempt.
            testutil::Pump(50);
            live = std::min(live, plat::Registry::LiveCount());
        }
        maxLive = std::max(maxLive, live);
        testutil::Pump(1);
    }
    link->CancelTasks();
    EXPECT_LE(maxLive, 2);  // one connection task and one watchdog
    auto starts = status.AttemptStarts();
    ASSERT_GE(starts.size(), 2u);
    for (size_t k = 0; k < starts.size(); ++k) {
        EXPECT_TRUE(status.texts[starts[k]] == Attempt(int(k) + 1))
            << status.texts[starts[k]].toStdString();
        if (k > 0) {
            EXPECT_GE(status.times[starts[k]] - status.times[starts[k - 1]], 5000);
        }
    }
}

// A main form whose handler of the status text fails: the task ends with an exception.
class FailingListener : public TListener {
  public:
    void Dispatch(TBroadcastMsg& msg) override {
        if (msg.MsgID == msgConnectionText && failing) throw plat::Exception("handler failed");
    }
    bool failing = true;
};

TEST_F(BTTasksTest, FailedTaskIsRestartedAfterAPause) {
    FailingListener failing;
    broadcaster.Subscribe(&failing);
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(WaitAttempts(3));
    auto starts = status.AttemptStarts();
    for (size_t k = 1; k < starts.size(); ++k)
        EXPECT_GE(status.times[starts[k]] - status.times[starts[k - 1]],
                  TBTMethod::kRestartPauseMs);
    // Once the failure goes away, the search goes on as usual.
    failing.failing = false;
    Add("Converter", kConverterAddress, DeviceKind::kConverter);
    ASSERT_TRUE(WaitConnected());
    EXPECT_TRUE(status.Last().endsWith(kAutoOk));
}

TEST_F(BTTasksTest, CancelEndsTheTasksPromptlyWhateverTheyDo) {
    struct Case {
        const char* what;
        DeviceKind kind;
        int texts;  // wait for this many texts before cancelling
    };
    // Waiting 5 s after "no devices"; blocked in the silent device's receive; pausing after
    // a failed listing of services.
    for (const Case& c : {Case{"no devices", DeviceKind::kNoServices, 2},
                          Case{"silent receive", DeviceKind::kSilent, 5},
                          Case{"services pause", DeviceKind::kServicesRaise, 4}}) {
        SCOPED_TRACE(c.what);
        world->ClearDevices();
        if (c.kind != DeviceKind::kNoServices) Add("Dev", kSilentAddress, c.kind);
        plat::Clock::SetSpeed(1);  // real waits: a cancel must cut them short
        status.texts.clear();
        link->ConnectToBtThroughTask();
        ASSERT_TRUE(
            testutil::PumpUntil([&] { return status.texts.size() >= size_t(c.texts); }, 30000));
        auto t0 = std::chrono::steady_clock::now();
        link->CancelTasks();
        auto took = std::chrono::steady_clock::now() - t0;
        EXPECT_LT(took, std::chrono::milliseconds(TBTMethod::kCancelWaitRealMs));
        EXPECT_TRUE(WaitIdle());
        plat::Clock::SetSpeed(20);
    }
}

TEST_F(BTTasksTest, DestroyingTheLinkDuringASearchNeitherHangsNorCrashes) {
    Add("Silent", kSilentAddress, DeviceKind::kSilent);
    link->ConnectToBtThroughTask();
    ASSERT_TRUE(testutil::PumpUntil([&] { return status.texts.size() >= 4; }, 30000));
    auto t0 = std::chrono::steady_clock::now();
    link.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    // Every task has ended; the last may take a moment more to leave the registry.
    EXPECT_TRUE(WaitIdle());
}

TEST_F(BTTasksTest, DestroyingTheLinkWhileATaskWaitsForTheUiThread) {
    // The task's first status text waits for the UI thread, which is busy destroying the
    // link: the text is dropped, nothing reaches the listeners afterwards, nothing hangs.
    Add("Converter", kConverterAddress, DeviceKind::kConverter);
    link->ConnectToBtThroughTask();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto t0 = std::chrono::steady_clock::now();
    link.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_TRUE(WaitIdle());  // the task may take a moment more to leave the registry
    testutil::Pump(50);
    EXPECT_TRUE(status.texts.empty());
    EXPECT_EQ(status.connected, 0);
}

}  // namespace
