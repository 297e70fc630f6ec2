/*
 * Drives the machine's Bluetooth through blocking calls to org.bluez. The operations that need the
 * adapter fetch the whole object tree afresh and pick the adapter from it, so a change in the
 * system shows at the next call and no adapter path is kept between calls. PairedDevices turns the
 * tree into BluezDevice objects, and CreateClientSocket accepts only those, because it needs their
 * SDP channel lookup. The state kept here is the socket time-out and the task that ends a
 * discovery.
 */
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QVariantMap>
#include <atomic>
#include <cctype>
#include <mutex>

#include "link/bluetooth/bluez/Bluez.h"
#include "link/bluetooth/bluez/BluezInternal.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Thread.h"

namespace bt::bluez {
namespace {

const QString kService = QStringLiteral("org.bluez");
const QString kAdapterIface = QStringLiteral("org.bluez.Adapter1");
const QString kDeviceIface = QStringLiteral("org.bluez.Device1");

using Interfaces = QMap<QString, QVariantMap>;
using Objects = QMap<QDBusObjectPath, Interfaces>;

QDBusConnection Bus() {
    return QDBusConnection::systemBus();
}

[[noreturn]] void RaiseDBus(const QString& what, const QDBusMessage& reply) {
    throw plat::Exception((what + QStringLiteral(": ") + reply.errorMessage()).toStdString());
}

// Blocks the calling thread for up to 5000 ms. A failure comes back as an error message rather
// than an exception, so a caller that cares must check the reply's type.
QDBusMessage Call(const QString& path, const QString& iface, const QString& method,
                  const QList<QVariant>& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, path, iface, method);
    m.setArguments(args);
    return Bus().call(m, QDBus::Block, 5000);
}

// Every org.bluez object with its interfaces and properties.
Objects ManagedObjects() {
    QDBusMessage reply =
        Call(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
             QStringLiteral("GetManagedObjects"));
    // The empty check also protects the at(0) below.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        RaiseDBus(QStringLiteral("Bluetooth: the Bluetooth service (bluetoothd) is not available"),
                  reply);
    Objects objects;
    // The nested maps arrive still marshalled, as a QDBusArgument; the stream operator unpacks
    // them level by level into Objects.
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    arg >> objects;
    return objects;
}

// The first adapter by object path; empty when there is none.
QString FindAdapter(const Objects& objects, bool* powered = nullptr) {
    // QMap iterates in key order, which is what makes the choice stable: a path ending in hci0
    // comes before one ending in hci1.
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        auto iface = it.value().find(kAdapterIface);
        if (iface == it.value().end()) continue;
        // Written only when an adapter is found, so the caller must initialise it.
        if (powered) *powered = iface.value().value(QStringLiteral("Powered")).toBool();
        return it.key().path();
    }
    return {};
}

// Accepts an object path or a plain string. A missing property gives an empty string, which
// matches no adapter path.
QString PathProperty(const QVariant& v) {
    if (v.canConvert<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
    return v.toString();
}

class BluezAdapter : public Adapter {
  public:
    // Cancels without waiting. The task holds copies of the path and time-out, not the adapter, so
    // it may end after the adapter is gone.
    ~BluezAdapter() override {
        std::lock_guard lock(mutex_);
        if (stopTask_) stopTask_->Cancel();
    }

    void Enable() override {
        QDBusConnection bus = Bus();
        if (!bus.isConnected())
            throw plat::Exception(
                ("Bluetooth: the system bus is not available (" + bus.lastError().message() + ")")
                    .toStdString());
        // Asking org.bluez directly (not whether the name is taken) lets the bus start the
        // service on demand where it is activatable.
        if (FindAdapter(ManagedObjects()).isEmpty())
            throw plat::Exception("Bluetooth: no Bluetooth adapter found");
    }

    bool StateConnected() override {
        try {
            bool powered = false;
            // The && guarantees that FindAdapter has set powered before it is read.
            return !FindAdapter(ManagedObjects(), &powered).isEmpty() && powered;
        } catch (const plat::Exception&) {
            return false;
        }
    }

    void DiscoverDevices(int32_t timeoutMs) override {
        QString path = FindAdapter(ManagedObjects());
        if (path.isEmpty()) throw plat::Exception("Bluetooth: no Bluetooth adapter found");
        QDBusMessage reply = Call(path, kAdapterIface, QStringLiteral("StartDiscovery"));
        // A discovery already in progress counts as success: the call goes on and gives it a new
        // stop time.
        if (reply.type() == QDBusMessage::ErrorMessage &&
            reply.errorName() != QStringLiteral("org.bluez.Error.InProgress"))
            RaiseDBus(QStringLiteral("Bluetooth discovery"), reply);

        // The discovery stops by itself after the time-out; nobody waits for it.
        auto stop = plat::Task::Create([path, timeoutMs] {
            plat::Task* self = plat::Task::Current();
            // A cancelled sleep returns false and skips StopDiscovery, so a replaced task does not
            // cut short the discovery that the newer one now times.
            if (!plat::Clock::SleepMs(timeoutMs, self ? &self->CancelFlag() : nullptr)) return;
            Call(path, kAdapterIface, QStringLiteral("StopDiscovery"));
        });
        // Cancelling, storing and starting happen under one lock, so of two concurrent calls the
        // later one's task is left to stop the discovery. The D-Bus calls above stay outside the
        // lock.
        std::lock_guard lock(mutex_);
        // With two calls of 10000 ms, the second 4 s after the first, the stop due at 10 s is
        // dropped and the discovery ends at about 14 s.
        if (stopTask_) stopTask_->Cancel();  // a newer discovery runs its own full time
        stopTask_ = stop;
        stop->Start();
    }

    // Affects sockets created afterwards; CreateClientSocket passes on the value current at that
    // moment.
    void SetSocketTimeout(int32_t ms) override { socketTimeout_.store(ms); }
    int32_t SocketTimeout() const override { return socketTimeout_.load(); }

    std::shared_ptr<const DeviceList> PairedDevices() override {
        // One snapshot serves both the adapter choice and the device list, so the two cannot
        // disagree. An adapter without paired devices gives an empty list, not null.
        Objects objects = ManagedObjects();
        QString adapter = FindAdapter(objects);
        if (adapter.isEmpty()) return nullptr;
        auto list = std::make_shared<DeviceList>();
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            auto iface = it.value().find(kDeviceIface);
            if (iface == it.value().end()) continue;
            const QVariantMap& p = iface.value();
            if (PathProperty(p.value(QStringLiteral("Adapter"))) != adapter) continue;
            if (!p.value(QStringLiteral("Paired")).toBool()) continue;
            QString name = p.value(QStringLiteral("Alias")).toString();
            if (name.isEmpty()) name = p.value(QStringLiteral("Name")).toString();
            // Each call builds new device objects with no channels known yet, so the first
            // ChannelFor on one queries the device unless GetServices has already run on it.
            list->push_back(std::make_shared<BluezDevice>(
                name.toStdString(),
                NormalAddress(p.value(QStringLiteral("Address")).toString().toStdString())));
        }
        return list;
    }

    std::shared_ptr<Socket> CreateClientSocket(const std::shared_ptr<Device>& device,
                                               const Uuid& service, bool secure) override {
        // A null device also ends in this exception, since the cast of a null pointer gives null.
        auto* dev = dynamic_cast<BluezDevice*>(device.get());
        if (!dev) throw plat::Exception("Bluetooth: not a device of this adapter");
        // May block on an SDP query, and raise, when the channel is not yet known.
        int channel = dev->ChannelFor(service);
        if (channel <= 0)
            throw plat::Exception("Bluetooth: the device offers no RFCOMM channel for " +
                                  service.ToString());
        return CreateRfcommSocket(dev->Address(), channel, secure, socketTimeout_.load());
    }

  private:
    std::atomic<int32_t> socketTimeout_{2000};
    std::mutex mutex_;
    std::shared_ptr<plat::Task> stopTask_;
};

}  // namespace

std::string NormalAddress(std::string address) {
    // The cast matters because toupper is undefined for negative char values.
    for (char& c : address) c = char(std::toupper(static_cast<unsigned char>(c)));
    return address;
}

std::unique_ptr<Adapter> CreateAdapter() {
    return std::make_unique<BluezAdapter>();
}

}  // namespace bt::bluez
