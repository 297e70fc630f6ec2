// The simulated Bluetooth backend (tests only; never linked into the program).
//
// A SimWorld is the machine's Bluetooth as a test sets it up: whether the stack can be
// enabled, whether the adapter is on, and the paired devices in list order. Converter
// devices are backed by a sim::ConverterSim (not owned; it must outlive the link); each
// Connect opens a fresh connection to it (ConverterSim::Reconnect), and a Close shuts
// that connection down, as a real RFCOMM link would. The other kinds are devices that
// are not converters.
//
// Factory() gives the TBTMethod constructor an adapter over the world; the test keeps the
// world to change it while the link runs. Every function may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/bluetooth/Bluetooth.h"

namespace sim {
class ConverterSim;
}

namespace bt::sim {

enum class DeviceKind {
    kConverter,      // answers as the converter does (ConverterSim)
    kNoSerialPort,   // services, but no Serial Port Profile
    kNoServices,     // an empty service list
    kSilent,         // the profile, connects, never answers
    kServicesRaise,  // asking for its services raises
    kConnectRaises,  // the profile, but connecting raises
    kNeverSilent,    // the profile, and it sends bytes without end
};

struct SimDeviceSetup {
    std::string name;
    std::string address;  // as the platform shows it (upper case)
    DeviceKind kind = DeviceKind::kConverter;
    ::sim::ConverterSim* converter = nullptr;  // kConverter only
    // Empty: one "SerialPort" service (none for kNoServices; two audio services for
    // kNoSerialPort).
    std::vector<Service> services;
    std::string errorText = "Simulated failure";  // kServicesRaise, kConnectRaises
};

class SimDevice;

class SimWorld : public std::enable_shared_from_this<SimWorld> {
  public:
    std::function<std::unique_ptr<Adapter>()> Factory();

    // Non-empty: no usable stack (no system bus, no Bluetooth service): Enable and the
    // paired-device list raise it, and the adapter counts as off. Empty: Enable succeeds.
    void SetEnableError(std::string text);
    void SetPowered(bool on) { powered_.store(on); }
    void SetPairedError(std::string text);  // empty: the list is given

    std::shared_ptr<SimDevice> AddDevice(SimDeviceSetup setup);
    std::shared_ptr<SimDevice> AddConverter(std::string name, std::string address,
                                            ::sim::ConverterSim* converter);
    void ClearDevices();

    int Discoveries() const { return discoveries_.load(); }
    int32_t SocketTimeout() const { return socketTimeout_.load(); }

    // Used by the adapter.
    std::string EnableError() const;
    std::string PairedError() const;
    bool Powered() const { return powered_.load(); }
    std::vector<std::shared_ptr<SimDevice>> Devices() const;
    void NoteDiscovery() { discoveries_.fetch_add(1); }
    void NoteSocketTimeout(int32_t ms) { socketTimeout_.store(ms); }

  private:
    mutable std::mutex mutex_;
    std::string enableError_;
    std::string pairedError_;
    std::atomic<bool> powered_{true};
    std::atomic<int> discoveries_{0};
    std::atomic<int32_t> socketTimeout_{0};
    std::vector<std::shared_ptr<SimDevice>> devices_;
};

class SimDevice : public Device, public std::enable_shared_from_this<SimDevice> {
  public:
    explicit SimDevice(SimDeviceSetup setup);
    std::string DeviceName() const override { return setup_.name; }
    std::string Address() const override { return setup_.address; }
    std::vector<Service> GetServices() override;

    std::shared_ptr<Socket> MakeSocket();
    const SimDeviceSetup& Setup() const { return setup_; }

    int ServiceQueries() const { return serviceQueries_.load(); }
    int Connects() const { return connects_.load(); }
    // Every byte the program sent to this device (all kinds but kConverter, whose
    // simulator records its own).
    std::vector<uint8_t> Received() const;

    void NoteConnect() { connects_.fetch_add(1); }
    void NoteReceived(const std::vector<uint8_t>& bytes);

  private:
    SimDeviceSetup setup_;
    std::atomic<int> serviceQueries_{0};
    std::atomic<int> connects_{0};
    mutable std::mutex mutex_;
    std::vector<uint8_t> received_;
};

}  // namespace bt::sim
