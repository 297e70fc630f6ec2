/*
 * Serves a simulated Bluetooth stack from state held in a shared SimWorld. Each adapter asks the
 * world again on every call, so a changed error, power state or device list shows on the next
 * call. Error texts are stored as strings, and a non-empty one becomes a plat::Exception in the
 * call it applies to. The world's mutex guards its strings and device list, and getters return
 * copies so that callers work without the lock.
 */
#include "tools/converter-sim/bluetooth/SimBluetooth.h"

#include "platform/Exceptions.h"

namespace bt::sim {
namespace {

class SimAdapter : public Adapter {
  public:
    explicit SimAdapter(std::shared_ptr<SimWorld> world) : world_(std::move(world)) {}

    void Enable() override {
        // One copy serves both the test and the throw, so a concurrent SetEnableError cannot
        // change the text in between.
        std::string e = world_->EnableError();
        if (!e.empty()) throw plat::Exception(e);
    }
    // A stack that cannot be enabled (no bus, no service) has no adapter to ask.
    bool StateConnected() override { return world_->EnableError().empty() && world_->Powered(); }
    void DiscoverDevices(int32_t) override { world_->NoteDiscovery(); }
    void SetSocketTimeout(int32_t ms) override {
        timeout_.store(ms);
        world_->NoteSocketTimeout(ms);
    }
    int32_t SocketTimeout() const override { return timeout_.load(); }

    std::shared_ptr<const DeviceList> PairedDevices() override {
        std::string e = world_->EnableError();
        // The enable error takes precedence; the paired error counts only when the stack is
        // usable.
        if (e.empty()) e = world_->PairedError();
        if (!e.empty()) throw plat::Exception(e);
        // Powered off gives a null list, which callers must tell apart from an empty one (on,
        // nothing paired).
        if (!world_->Powered()) return nullptr;
        auto list = std::make_shared<DeviceList>();
        for (auto& d : world_->Devices()) list->push_back(d);
        return list;
    }

    std::shared_ptr<Socket> CreateClientSocket(const std::shared_ptr<Device>& device, const Uuid&,
                                               bool) override {
        // The cast also yields null for a null device, so that raises the same exception.
        auto* dev = dynamic_cast<SimDevice*>(device.get());
        if (!dev) throw plat::Exception("Bluetooth: not a device of this adapter");
        return dev->MakeSocket();
    }

  private:
    std::shared_ptr<SimWorld> world_;
    std::atomic<int32_t> timeout_{0};
};

}  // namespace

std::function<std::unique_ptr<Adapter>()> SimWorld::Factory() {
    // Needs a world already owned by a shared_ptr, otherwise this throws std::bad_weak_ptr. The
    // lambda and each adapter it makes then keep the world alive.
    std::shared_ptr<SimWorld> self = shared_from_this();
    return [self]() -> std::unique_ptr<Adapter> { return std::make_unique<SimAdapter>(self); };
}

void SimWorld::SetEnableError(std::string text) {
    std::lock_guard lock(mutex_);
    enableError_ = std::move(text);
}

void SimWorld::SetPairedError(std::string text) {
    std::lock_guard lock(mutex_);
    pairedError_ = std::move(text);
}

std::string SimWorld::EnableError() const {
    std::lock_guard lock(mutex_);
    return enableError_;
}

std::string SimWorld::PairedError() const {
    std::lock_guard lock(mutex_);
    return pairedError_;
}

std::shared_ptr<SimDevice> SimWorld::AddDevice(SimDeviceSetup setup) {
    auto d = std::make_shared<SimDevice>(std::move(setup));
    std::lock_guard lock(mutex_);
    devices_.push_back(d);
    return d;
}

std::shared_ptr<SimDevice> SimWorld::AddConverter(std::string name, std::string address,
                                                  ::sim::ConverterSim* converter) {
    SimDeviceSetup s;
    s.name = std::move(name);
    s.address = std::move(address);
    s.kind = DeviceKind::kConverter;
    s.converter = converter;
    return AddDevice(std::move(s));
}

void SimWorld::ClearDevices() {
    std::lock_guard lock(mutex_);
    // Drops only the world's references; a device still held elsewhere lives on.
    devices_.clear();
}

std::vector<std::shared_ptr<SimDevice>> SimWorld::Devices() const {
    std::lock_guard lock(mutex_);
    return devices_;
}

SimDevice::SimDevice(SimDeviceSetup setup) : setup_(std::move(setup)) {
    // Services given in the setup win over the kind, even for kNoServices.
    if (!setup_.services.empty()) return;
    switch (setup_.kind) {
        case DeviceKind::kNoServices:
            break;
        case DeviceKind::kNoSerialPort:
            setup_.services = {{"Audio Sink", Uuid::FromShort(0x110B)},
                               {"Handsfree", Uuid::FromShort(0x111E)}};
            break;
        default:
            setup_.services = {{"SerialPort", kSerialPortUuid}};
            break;
    }
}

std::vector<Service> SimDevice::GetServices() {
    // Counted before the throw, so failed queries count too.
    serviceQueries_.fetch_add(1);
    if (setup_.kind == DeviceKind::kServicesRaise) throw plat::Exception(setup_.errorText);
    return setup_.services;
}

std::vector<uint8_t> SimDevice::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void SimDevice::NoteReceived(const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    received_.insert(received_.end(), bytes.begin(), bytes.end());
}

}  // namespace bt::sim
