// The BlueZ backend against python3-dbusmock's bluez5 template on a private bus that
// this test starts. The bus address is set before the first D-Bus use of the process.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>

#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "link/bluetooth/bluez/Bluez.h"
#include "link/bluetooth/bluez/BluezInternal.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "tests/common/QtTestUtil.h"
#include "tests/link/bluetooth/BtTestUtil.h"

namespace {

const char* kPython = "/usr/bin/python3";

// One private bus and one mock process serve the whole suite, held in static members, while each
// test resets the mock's objects and adds the adapter and devices it needs. The tests then drive
// the real backend over D-Bus and look at the outcome through TBTMethod, the status texts or the
// mock's own properties.
class BluezDbusTest : public ::testing::Test {
  protected:
    // Nothing is asserted here. A missing Python module goes into skipReason and a failed start
    // into setupError, and SetUp turns these into a skip or a failure of each test.
    static void SetUpTestSuite() {
        // execute() also returns a non-zero value when the interpreter itself cannot be started,
        // so that case skips as well.
        if (QProcess::execute(kPython, {"-c", "import dbusmock"}) != 0) {
            skipReason = "/usr/bin/python3 cannot import dbusmock";
            return;
        }
        daemon = new QProcess;
        // --print-address=1 writes the bus address to standard output, which is the line read
        // below. --nofork keeps the daemon as this direct child, so that terminate() reaches it at
        // the end.
        daemon->start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!daemon->waitForStarted(10000) || !daemon->waitForReadyRead(10000)) {
            setupError = "dbus-daemon did not start";
            return;
        }
        QString address = QString::fromUtf8(daemon->readLine()).trimmed();
        // Must come before the first systemBus() call: Qt keeps that connection, so a later change
        // of the variable would not move it to the private bus.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8().constData(), 1);

        mock = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
        mock->setProcessEnvironment(env);
        // Passes the mock's error output through to the test's own, so a Python traceback shows up
        // in the log.
        mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mock->start(kPython, {"-m", "dbusmock", "--system", "--template", "bluez5"});
        if (!mock->waitForStarted(10000)) {
            setupError = "dbusmock did not start";
            return;
        }
        // A started process does not yet own its bus name, so the name is polled for up to 20 s.
        // Calls made earlier could find no org.bluez.
        bool up = testutil::PumpUntil(
            [] {
                auto* bus = QDBusConnection::systemBus().interface();
                return bus && bus->isServiceRegistered("org.bluez").value();
            },
            20000);
        if (!up) setupError = "org.bluez did not appear on the private bus";
    }

    // The mock ends before the bus it is connected to. Either pointer is still null when the setup
    // stopped early.
    static void TearDownTestSuite() {
        for (QProcess* p : {mock, daemon}) {
            if (!p) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
        mock = daemon = nullptr;
    }

    void SetUp() override {
        // The skip must return before any bus call: the private address has not been set in that
        // case, so Reset would go to the machine's own system bus.
        if (!skipReason.isEmpty()) GTEST_SKIP() << skipReason.toStdString();
        ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString();
        // Back to the template's first state: no adapter, no device.
        QDBusMessage r = Call("/", "org.freedesktop.DBus.Mock", "Reset", {});
        ASSERT_NE(r.type(), QDBusMessage::ErrorMessage) << r.errorMessage().toStdString();
        // With this speed a 5 s pause between attempts takes about 250 ms of real time.
        plat::Clock::SetSpeed(20);
    }
    void TearDown() override { plat::Clock::SetSpeed(1); }

    // Blocks for up to 10 s and hands back an error reply like any other, so the caller has to
    // check its type.
    static QDBusMessage Call(const QString& path, const QString& iface, const QString& method,
                             const QList<QVariant>& args) {
        QDBusMessage m = QDBusMessage::createMethodCall("org.bluez", path, iface, method);
        m.setArguments(args);
        return QDBusConnection::systemBus().call(m, QDBus::Block, 10000);
    }
    // A failed ASSERT leaves only this helper. The failure is recorded, but the calling test goes
    // on.
    static void Mock(const QString& method, const QList<QVariant>& args) {
        QDBusMessage r = Call("/", "org.bluez.Mock", method, args);
        ASSERT_NE(r.type(), QDBusMessage::ErrorMessage) << r.errorMessage().toStdString();
    }
    static void AddAdapter() {
        Mock("AddAdapter", {"hci0", "workbench"});
        // The template's StartDiscovery needs a filter to have been set (BlueZ itself
        // does not); an empty one changes nothing.
        QDBusMessage r = Call("/org/bluez/hci0", "org.bluez.Adapter1", "SetDiscoveryFilter",
                              {QVariant::fromValue(QVariantMap())});
        ASSERT_NE(r.type(), QDBusMessage::ErrorMessage) << r.errorMessage().toStdString();
    }
    // The device is put under hci0, so AddAdapter has to come first. Without `paired` the device
    // is known to the mock but must not appear in the paired list.
    static void AddDevice(const QString& address, const QString& name, bool paired) {
        Mock("AddDevice", {"hci0", address, name});
        if (paired) Mock("PairDevice", {"hci0", address, 0x1F00});
    }
    // Properties.Set takes its value as a D-Bus variant; a bare bool would give the call another
    // signature, hence the QDBusVariant.
    static void SetPowered(bool on) {
        QDBusMessage r =
            Call("/org/bluez/hci0", "org.freedesktop.DBus.Properties", "Set",
                 {"org.bluez.Adapter1", "Powered", QVariant::fromValue(QDBusVariant(on))});
        ASSERT_NE(r.type(), QDBusMessage::ErrorMessage) << r.errorMessage().toStdString();
    }
    // Get wraps the value in a variant, which is unwrapped here. False is also the result when the
    // reply carries no such value.
    static bool Discovering() {
        QDBusMessage r = Call("/org/bluez/hci0", "org.freedesktop.DBus.Properties", "Get",
                              {"org.bluez.Adapter1", "Discovering"});
        if (r.arguments().isEmpty()) return false;
        return r.arguments().at(0).value<QDBusVariant>().variant().toBool();
    }

    static inline QProcess* daemon = nullptr;
    static inline QProcess* mock = nullptr;
    static inline QString skipReason;
    static inline QString setupError;
    plat::DialogRecorder dialogs;
};

TEST_F(BluezDbusTest, WithoutAdapterEnablingFailsAndThereIsNoList) {
    auto adapter = bt::bluez::CreateAdapter();
    EXPECT_THROW(adapter->Enable(), plat::Exception);
    EXPECT_FALSE(adapter->StateConnected());
    EXPECT_EQ(adapter->PairedDevices(), nullptr);

    // The link keeps the reason for its owner's window; no box before it.
    TZelvoBroadcaster broadcaster;
    // Declared before the link so that it outlives it: the search's tasks report here through the
    // broadcaster.
    bttest::StatusRecorder status;
    broadcaster.Subscribe(&status);
    TBTMethod link(nullptr, &broadcaster, bt::bluez::CreateAdapter);
    EXPECT_TRUE(dialogs.Entries().empty());
    EXPECT_EQ(link.EnableError(), "Bluetooth: no Bluetooth adapter found");
    EXPECT_EQ(link.GetPairedDevices(), nullptr);
    EXPECT_TRUE(dialogs.Entries().empty());

    // The search says so at every attempt, and finds the converter once an adapter is
    // there (its probe then fails here: no Bluetooth sockets).
    link.ConnectToBtThroughTask();
    // Attempt k's log is complete only once attempt k + 1 has begun, so three starts are needed to
    // compare two logs.
    ASSERT_TRUE(testutil::PumpUntil([&] { return status.AttemptStarts().size() >= 3; }, 60000));
    const QStringList logs = status.AttemptLogs();
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(logs[k], QString::fromUtf8("\n\n\nПопытка подключения/ Connection attempt#: ") +
                               QString::number(k + 1) + "\nBluetooth: no Bluetooth adapter found");
    AddAdapter();
    AddDevice("00:1A:7D:DA:71:13", "Converter", true);
    // An attempt that falls between the two additions above finds an adapter without devices; the
    // wait passes over it. The address is UNKNOWN_ADDRESS because no device has been remembered.
    ASSERT_TRUE(testutil::PumpUntil(
        [&] { return status.Last().contains("Trying to connect to: \nUNKNOWN_ADDRESS"); }, 60000));
    link.CancelTasks();
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(BluezDbusTest, AdapterOffGivesNoList) {
    AddAdapter();
    AddDevice("00:1A:7D:DA:71:13", "Converter", true);
    SetPowered(false);
    TBTMethod link(nullptr, nullptr, bt::bluez::CreateAdapter);
    EXPECT_TRUE(dialogs.Entries().empty());
    // Creating the link has not switched the adapter on.
    EXPECT_FALSE(link.FBluetooth->StateConnected());
    EXPECT_EQ(link.GetPairedDevices(), nullptr);
    EXPECT_EQ(link.FPairedDevices, nullptr);
    // The refused listing must not have started a discovery either.
    EXPECT_FALSE(Discovering());
    EXPECT_TRUE(dialogs.Entries().empty());

    SetPowered(true);
    // The same link sees the change, so the power state is not one kept from its creation.
    EXPECT_TRUE(link.FBluetooth->StateConnected());
    ASSERT_NE(link.GetPairedDevices(), nullptr);
}

TEST_F(BluezDbusTest, PairedDevicesWithTheirNamesAndAddresses) {
    AddAdapter();
    AddDevice("00:1A:7D:DA:71:13", "Converter", true);
    AddDevice("11:22:33:44:55:66", "Headset", false);  // known, not paired
    AddDevice("ab:cd:ef:01:23:45", QString::fromUtf8("Конвертер 2"), true);
    TBTMethod link(nullptr, nullptr, bt::bluez::CreateAdapter);
    auto list = link.GetPairedDevices();
    ASSERT_NE(list, nullptr);
    // Three devices are known and two are paired. The indexes below also fix the order: as added,
    // with the unpaired one left out.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0]->DeviceName(), "Converter");
    EXPECT_EQ((*list)[0]->Address(), "00:1A:7D:DA:71:13");
    EXPECT_EQ(QString::fromStdString((*list)[1]->DeviceName()), QString::fromUtf8("Конвертер 2"));
    // Added in lower case and expected in upper case.
    EXPECT_EQ((*list)[1]->Address(), "AB:CD:EF:01:23:45");
    // The link keeps the very list it returned, not an equal copy.
    EXPECT_EQ(link.FPairedDevices, list);
    EXPECT_EQ(link.FBluetooth->SocketTimeout(), 2000);
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(BluezDbusTest, NoPairedDeviceGivesAnEmptyList) {
    AddAdapter();
    AddDevice("11:22:33:44:55:66", "Headset", false);
    TBTMethod link(nullptr, nullptr, bt::bluez::CreateAdapter);
    auto list = link.GetPairedDevices();
    // Empty and null differ: null means that the adapter cannot be used, empty that it works but
    // has no paired device.
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->empty());
}

TEST_F(BluezDbusTest, DiscoveryRunsForItsTimeOutThenStops) {
    // Real time: the 2000 ms discovery must outlast the calls that look at it.
    plat::Clock::SetSpeed(1);
    AddAdapter();
    TBTMethod link(nullptr, nullptr, bt::bluez::CreateAdapter);
    // Taken before the call that starts the discovery, so the span measured below cannot come out
    // shorter than the discovery itself.
    int64_t t0 = plat::Clock::NowMs();
    link.GetPairedDevices();
    EXPECT_TRUE(Discovering());
    // A second discovery while one runs is no error.
    link.FBluetooth->DiscoverDevices(2000);
    EXPECT_TRUE(plat::Clock::WaitUntil([] { return !Discovering(); }, 60000, 20));
    // Only the lower bound is exact; a busy machine may see the end later.
    EXPECT_GE(plat::Clock::NowMs() - t0, 2000);
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(BluezDbusTest, ServicesAndRfcommFailCleanlyWithoutBluetoothSockets) {
    // On this machine SDP and RFCOMM cannot reach a device (no Bluetooth sockets, or no
    // such device): each raises the framework exception instead of crashing or hanging.
    AddAdapter();
    AddDevice("00:1A:7D:DA:71:13", "Converter", true);
    auto adapter = bt::bluez::CreateAdapter();
    auto list = adapter->PairedDevices();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_THROW((*list)[0]->GetServices(), plat::Exception);
    EXPECT_THROW(adapter->CreateClientSocket((*list)[0], bt::kSerialPortUuid, false),
                 plat::Exception);
    // Unlike CreateClientSocket above, creating this socket must succeed without a device; the
    // failure belongs to Connect. Sending and receiving on the unconnected socket must throw too,
    // and Close must not.
    auto socket = bt::bluez::CreateRfcommSocket("00:1A:7D:DA:71:13", 1, false, 2000);
    EXPECT_THROW(socket->Connect(), plat::Exception);
    EXPECT_THROW(socket->SendData({1}), plat::Exception);
    EXPECT_THROW(socket->ReceiveData(10), plat::Exception);
    socket->Close();
}

}  // namespace
