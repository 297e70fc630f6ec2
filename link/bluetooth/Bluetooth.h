// The Bluetooth layer: what the link object needs of a classic Bluetooth stack.
//
// An Adapter stands for the machine's Bluetooth component: whether an adapter is present
// and on, device discovery, the socket time-out, the paired devices and RFCOMM client
// sockets. Backends: bluez/ (real hardware) and sim/ (tests).
//
// Failures raise plat::Exception (the framework's exception class) with a message text
// for the user. Every operation may be called from any thread; each object serialises
// what needs it. Time-outs are in program time (plat::Clock).
//
// Ownership: the adapter hands out shared pointers. A socket stays valid for as long as
// somebody holds it, so a close or a replacement of the link's socket never frees it under
// another thread's send or receive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bt {

// A 128-bit service UUID in its usual field order (big-endian bytes, as written
// 0000xxxx-0000-1000-8000-00805F9B34FB).
struct Uuid {
    std::array<uint8_t, 16> bytes{};

    uint32_t Data1() const;
    uint16_t Data2() const;
    uint16_t Data3() const;
    // The eight final bytes are bytes[8..15].

    // The 128-bit form of a 16- or 32-bit Bluetooth SIG UUID.
    static Uuid FromShort(uint32_t value);
    // Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (either case); false when malformed.
    static bool Parse(const std::string& text, Uuid& out);
    // Lower-case canonical text.
    std::string ToString() const;

    bool operator==(const Uuid&) const = default;
};

// The Serial Port Profile's service class.
inline const Uuid kSerialPortUuid = Uuid::FromShort(0x1101);

struct Service {
    std::string Name;  // UTF-8; may be empty
    Uuid Id;
};

class Device {
  public:
    virtual ~Device() = default;
    // UTF-8 name as the system shows it.
    virtual std::string DeviceName() const = 0;
    // Six upper-case two-digit hexadecimal bytes joined by colons.
    virtual std::string Address() const = 0;
    // Asks the device for its services; raises plat::Exception when it cannot.
    virtual std::vector<Service> GetServices() = 0;
};

// An RFCOMM client socket.
class Socket {
  public:
    virtual ~Socket() = default;
    // Opens the connection; raises plat::Exception when it cannot.
    virtual void Connect() = 0;
    // Closes the connection. Never raises; a second close does nothing. Wakes a send or
    // receive blocked in another thread, which then raises.
    virtual void Close() = 0;
    // Sends all the bytes or raises (closed, broken, not connected).
    virtual void SendData(const std::vector<uint8_t>& bytes) = 0;
    // Returns the bytes that have arrived as soon as there are any; empty when none
    // arrived within timeoutMs; raises when the connection is closed or broken.
    virtual std::vector<uint8_t> ReceiveData(int32_t timeoutMs) = 0;
    // As ReceiveData, into buffer: at most capacity bytes, the rest kept for the next
    // receive; 0 when none arrived. The backends over a descriptor read straight into the
    // buffer; this default copies what ReceiveData brought. One receiver at a time.
    virtual int32_t ReceiveInto(uint8_t* buffer, int32_t capacity, int32_t timeoutMs);

  private:
    std::vector<uint8_t> unread_;  // the default's bytes that did not fit
};

using DeviceList = std::vector<std::shared_ptr<Device>>;

class Adapter {
  public:
    virtual ~Adapter() = default;
    // Makes the component ready; raises plat::Exception when no usable Bluetooth stack
    // is there.
    virtual void Enable() = 0;
    // True when an adapter is present and switched on.
    virtual bool StateConnected() = 0;
    // Starts a discovery that stops by itself after timeoutMs; returns at once.
    virtual void DiscoverDevices(int32_t timeoutMs) = 0;
    virtual void SetSocketTimeout(int32_t ms) = 0;
    virtual int32_t SocketTimeout() const = 0;
    // The paired devices; null when there is no list (no adapter). Raises on failure.
    virtual std::shared_ptr<const DeviceList> PairedDevices() = 0;
    // An RFCOMM client socket for the device's service, not yet connected.
    virtual std::shared_ptr<Socket> CreateClientSocket(const std::shared_ptr<Device>& device,
                                                       const Uuid& service, bool secure) = 0;
};

}  // namespace bt
