// The sockets of the simulated devices.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "link/FdStream.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Thread.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/bluetooth/SimBluetooth.h"

namespace bt::sim {
namespace {

// A connection to a simulated converter: a fresh socket pair per Connect. The stream
// works on a duplicate of the program's end (the simulator keeps the original), so the
// duplicate is ours to close while a shutdown still ends the connection for both.
class ConverterSocket : public Socket {
  public:
    explicit ConverterSocket(std::shared_ptr<SimDevice> device) : device_(std::move(device)) {}

    void Connect() override {
        if (stream_.Fd() >= 0) throw plat::Exception("Bluetooth socket is already connected");
        if (stream_.Closed()) throw plat::Exception("Bluetooth socket is closed");
        ::sim::ConverterSim* conv = device_->Setup().converter;
        if (!conv) throw plat::Exception("Simulated converter missing");
        int fd = conv->Reconnect();
        int own = fd >= 0 ? ::dup(fd) : -1;
        if (own < 0) FdStream::RaiseErrno("Simulated connect", errno ? errno : EBADF);
        device_->NoteConnect();
        stream_.Attach(own);
    }
    void Close() override { stream_.Close(); }
    void SendData(const std::vector<uint8_t>& bytes) override { stream_.Send(bytes, 2000); }
    std::vector<uint8_t> ReceiveData(int32_t timeoutMs) override {
        return stream_.Receive(timeoutMs);
    }
    int32_t ReceiveInto(uint8_t* buffer, int32_t capacity, int32_t timeoutMs) override {
        return int32_t(stream_.ReceiveInto(buffer, size_t(std::max(capacity, 0)), timeoutMs));
    }

  private:
    std::shared_ptr<SimDevice> device_;
    FdStream stream_;
};

// The devices that are not converters: silent, raising on connect, or never falling
// silent. Waits go through the clock and end at a close.
class ScriptSocket : public Socket {
  public:
    explicit ScriptSocket(std::shared_ptr<SimDevice> device) : device_(std::move(device)) {}

    void Connect() override {
        CheckOpen();
        if (device_->Setup().kind == DeviceKind::kConnectRaises)
            throw plat::Exception(device_->Setup().errorText);
        device_->NoteConnect();
        connected_.store(true);
    }
    void Close() override {
        closed_.store(true);
        plat::Clock::Wake();
    }
    void SendData(const std::vector<uint8_t>& bytes) override {
        CheckReady();
        device_->NoteReceived(bytes);
    }
    std::vector<uint8_t> ReceiveData(int32_t timeoutMs) override {
        CheckReady();
        bool chatty = device_->Setup().kind == DeviceKind::kNeverSilent;
        // The never-silent device sends a byte every 20 ms.
        int64_t wait = chatty ? std::min<int64_t>(20, timeoutMs) : timeoutMs;
        // Like a real socket's wait: a close, a cancelled task or the closing program
        // ends it with an exception.
        plat::Clock::WaitUntil([this] { return closed_.load() || plat::Task::CurrentCancelled(); },
                               wait, 20);
        CheckReady();
        if (plat::Task::CurrentCancelled()) throw plat::Exception("Bluetooth: cancelled");
        if (chatty) return {0x5A};
        return {};
    }

  private:
    void CheckOpen() const {
        if (closed_.load()) throw plat::Exception("Bluetooth socket is closed");
    }
    void CheckReady() const {
        CheckOpen();
        if (!connected_.load()) throw plat::Exception("Bluetooth socket is not connected");
    }

    std::shared_ptr<SimDevice> device_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> closed_{false};
};

}  // namespace

std::shared_ptr<Socket> SimDevice::MakeSocket() {
    if (setup_.kind == DeviceKind::kConverter)
        return std::make_shared<ConverterSocket>(shared_from_this());
    return std::make_shared<ScriptSocket>(shared_from_this());
}

}  // namespace bt::sim
