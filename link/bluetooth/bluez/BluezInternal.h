// Pieces of the BlueZ backend shared between its files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/bluetooth/Bluetooth.h"

namespace bt::bluez {

// A paired device as org.bluez lists it; its services come from SDP, which also gives the
// RFCOMM channel of each service (kept for the client socket).
class BluezDevice : public Device {
  public:
    BluezDevice(std::string name, std::string address)
        : name_(std::move(name)), address_(std::move(address)) {}
    std::string DeviceName() const override { return name_; }
    std::string Address() const override { return address_; }
    std::vector<Service> GetServices() override;
    // The RFCOMM channel of the service, asking the device again when it is not known;
    // 0 when the device has no such RFCOMM service.
    int ChannelFor(const Uuid& service);

  private:
    std::string name_;
    std::string address_;
    std::mutex mutex_;
    std::vector<std::pair<Uuid, int>> channels_;
};

// A service record as SDP gives it: the service and its RFCOMM channel (0: none).
struct SdpRecord {
    Service service;
    int channel = 0;
};

// Longest wait for the device's complete answer to a service query (program time): a
// device that accepts the SDP connection and never answers would otherwise hold the
// search for libbluetooth's own 20 s, past the link's wait for its tasks at exit.
constexpr int64_t kSdpAnswerMs = 5000;

// The service records of the SDP server at the other end of `sock`, a connected SDP
// socket that the query takes over and closes. Ends early, raising, when the calling
// task is cancelled or the program closes; raises when no complete answer came within
// kSdpAnswerMs or the server refused the query.
std::vector<SdpRecord> QueryRecordsOn(int sock);

std::shared_ptr<Socket> CreateRfcommSocket(std::string address, int channel, bool secure,
                                           int32_t connectTimeoutMs);

// Upper-case form of a device address.
std::string NormalAddress(std::string address);

}  // namespace bt::bluez
