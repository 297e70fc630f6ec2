/*
 * Opens an RFCOMM connection to a Bluetooth device through the BlueZ socket interface and moves
 * bytes over one FdStream. The factory only builds the object; Connect creates the descriptor,
 * hands it to the stream and waits for the link, and sending, receiving and closing then go
 * through that same stream. Connect must therefore come before any transfer.
 */
#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "link/FdStream.h"
#include "link/bluetooth/bluez/BluezInternal.h"
#include "platform/Exceptions.h"

namespace bt::bluez {
namespace {

class RfcommSocket : public Socket {
  public:
    RfcommSocket(std::string address, int channel, bool secure, int32_t timeoutMs)
        : address_(std::move(address)), channel_(channel), secure_(secure), timeoutMs_(timeoutMs) {}

    void Connect() override {
        if (stream_.Fd() >= 0) throw plat::Exception("Bluetooth socket is already connected");
        int fd = ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, BTPROTO_RFCOMM);
        if (fd < 0) FdStream::RaiseErrno("Bluetooth socket", errno);
        stream_.Attach(fd);  // from here the stream owns it; a close wakes the connect
        if (secure_) {
            // Set before connect, so the request for authentication and encryption is in place
            // when the link is set up.
            int lm = RFCOMM_LM_AUTH | RFCOMM_LM_ENCRYPT;
            setsockopt(fd, SOL_RFCOMM, RFCOMM_LM, &lm, sizeof lm);
        }
        sockaddr_rc addr{};
        addr.rc_family = AF_BLUETOOTH;
        addr.rc_channel = uint8_t(channel_);
        if (str2ba(address_.c_str(), &addr.rc_bdaddr) < 0)
            throw plat::Exception("Bluetooth: invalid device address " + address_);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return;
        // On a non-blocking descriptor these two codes mean the attempt is still pending; any
        // other code ends it here.
        if (errno != EINPROGRESS && errno != EAGAIN)
            FdStream::RaiseErrno("Bluetooth connect", errno);
        if (!stream_.Wait(fd, POLLOUT, timeoutMs_))
            throw plat::Exception("Bluetooth connect: timed out");
        // POLLOUT is also raised when the attempt fails, so writability alone proves nothing;
        // SO_ERROR holds the outcome, 0 for success.
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
        if (err != 0) FdStream::RaiseErrno("Bluetooth connect", err);
    }

    void Close() override { stream_.Close(); }
    void SendData(const std::vector<uint8_t>& bytes) override { stream_.Send(bytes, timeoutMs_); }
    std::vector<uint8_t> ReceiveData(int32_t timeoutMs) override {
        return stream_.Receive(timeoutMs);
    }
    int32_t ReceiveInto(uint8_t* buffer, int32_t capacity, int32_t timeoutMs) override {
        // A negative capacity such as -1 would become a huge size_t, so it is raised to 0 first.
        return int32_t(stream_.ReceiveInto(buffer, size_t(std::max(capacity, 0)), timeoutMs));
    }

  private:
    std::string address_;
    int channel_;
    bool secure_;
    int32_t timeoutMs_;
    FdStream stream_;
};

}  // namespace

std::shared_ptr<Socket> CreateRfcommSocket(std::string address, int channel, bool secure,
                                           int32_t connectTimeoutMs) {
    return std::make_shared<RfcommSocket>(std::move(address), channel, secure, connectTimeoutMs);
}

}  // namespace bt::bluez
