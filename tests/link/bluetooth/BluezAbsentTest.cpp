// The BlueZ backend on a machine whose Bluetooth cannot be used: first a system bus without
// the Bluetooth service, then no system bus at all. The bus is a private one that this test
// starts (nothing owns org.bluez on it) and then stops; its address is set before the
// process's first D-Bus use, so this is a binary of its own.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <cstdlib>

#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "link/bluetooth/bluez/Bluez.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "tests/common/QtTestUtil.h"
#include "tests/link/bluetooth/BtTestUtil.h"

namespace {

const QString kAttempt = QString::fromUtf8("\n\n\nПопытка подключения/ Connection attempt#: ");
const QString kNoDevices = QStringLiteral("Not found paired bluetooth devices!");

class BluezAbsentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted(10000) && daemon.waitForReadyRead(10000))
            << "dbus-daemon did not start";
        const QByteArray address = daemon.readLine().trimmed();
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.constData(), 1);
        ASSERT_TRUE(QDBusConnection::systemBus().isConnected());
        broadcaster.Subscribe(&status);
        plat::Clock::SetSpeed(20);  // the 5 s pause between attempts
    }
    void TearDown() override {
        plat::Clock::SetSpeed(1);
        StopDaemon();
    }
    void StopDaemon() {
        if (daemon.state() == QProcess::NotRunning) return;
        daemon.terminate();
        if (!daemon.waitForFinished(5000)) {
            daemon.kill();
            daemon.waitForFinished(5000);
        }
    }
    // Waits for `count` more attempts and returns their whole logs.
    QStringList NextAttempts(int count) {
        const size_t from = status.AttemptStarts().size();
        // The attempt after the last one asked for has begun: those are complete.
        EXPECT_TRUE(testutil::PumpUntil(
            [&] { return status.AttemptStarts().size() >= from + size_t(count) + 1; }, 60000));
        return status.AttemptLogs().mid(int(from), count);
    }

    QProcess daemon;
    plat::DialogRecorder dialogs;
    TZelvoBroadcaster broadcaster;
    bttest::StatusRecorder status;
};

TEST_F(BluezAbsentTest, TheSearchSaysWhatIsMissingAtEachAttempt) {
    TBTMethod link(nullptr, &broadcaster, bt::bluez::CreateAdapter);
    // No box from the link: its owner shows the reason once its window is up.
    EXPECT_TRUE(dialogs.Entries().empty());
    const QString noService = link.EnableError();
    EXPECT_TRUE(noService.startsWith(
        "Bluetooth: the Bluetooth service (bluetoothd) is not available: "))
        << noService.toStdString();

    link.ConnectToBtThroughTask();
    int attempt = 1;
    for (const QString& log : NextAttempts(2))
        EXPECT_EQ(log, kAttempt + QString::number(attempt++) + "\n" + noService);

    // The bus goes: from the next attempt on, that is what the status says.
    StopDaemon();
    ASSERT_TRUE(testutil::PumpUntil([] { return !QDBusConnection::systemBus().isConnected(); },
                                    60000));
    ASSERT_TRUE(testutil::PumpUntil(
        [&] { return status.Last().contains("Bluetooth: the system bus is not available"); },
        60000));
    for (const QString& log : NextAttempts(2)) {
        EXPECT_TRUE(log.startsWith(kAttempt)) << log.toStdString();
        EXPECT_TRUE(log.contains("\nBluetooth: the system bus is not available (")) << log.toStdString();
        EXPECT_FALSE(log.contains(kNoDevices)) << log.toStdString();
    }
    link.CancelTasks();
    EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().join(" | ").toStdString();
}

}  // namespace
