#include "tools/converter-sim/SimByteLink.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Clock.h"
#include "platform/Exceptions.h"

namespace sim {
namespace {
constexpr double kSliceRealMs = 10.0;
}  // namespace

SimByteLink::SimByteLink(int fd, bool ownsFd) : fd_(fd), ownsFd_(ownsFd) {
    int type = 0;
    socklen_t len = sizeof type;
    isSocket_ = getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
}

SimByteLink::~SimByteLink() {
    if (ownsFd_ && fd_ >= 0) close(fd_);
}

void SimByteLink::Fail(const char* what, int err) const {
    std::string text = std::string("Simulated link: ") + what;
    if (err != 0) text += std::string(": ") + std::strerror(err);
    throw plat::Exception(text, "ESimLink");
}

void SimByteLink::Close() {
    if (closed_.exchange(true)) return;
    if (isSocket_) shutdown(fd_, SHUT_RDWR);
}

void SimByteLink::SendBuffer(const uint8_t* data, int32_t count) {
    std::lock_guard lock(sendLock_);
    int32_t done = 0;
    while (done < count) {
        if (closed_.load()) Fail("the connection is closed", 0);
        ssize_t n = isSocket_ ? send(fd_, data + done, static_cast<size_t>(count - done),
                                     MSG_NOSIGNAL)
                              : write(fd_, data + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("send failed", errno);
        done += static_cast<int32_t>(n);
    }
}

std::vector<uint8_t> SimByteLink::ReceiveData(int32_t timeoutMs) {
    const int64_t deadline = plat::Clock::NowMs() + std::max(timeoutMs, 0);
    for (;;) {
        if (closed_.load()) Fail("the connection is closed", 0);
        int64_t left = deadline - plat::Clock::NowMs();
        double realMs = std::clamp(static_cast<double>(left) / plat::Clock::Speed(), 0.0,
                                   kSliceRealMs);
        pollfd p{fd_, POLLIN, 0};
        timespec ts{0, static_cast<long>(realMs * 1e6)};
        int r = ppoll(&p, 1, &ts, nullptr);
        if (r < 0 && errno != EINTR) Fail("poll failed", errno);
        if (closed_.load()) Fail("the connection is closed", 0);
        if (r > 0) {
            uint8_t buf[16384];
            ssize_t n = isSocket_ ? recv(fd_, buf, sizeof buf, MSG_DONTWAIT)
                                  : read(fd_, buf, sizeof buf);
            if (n > 0) return std::vector<uint8_t>(buf, buf + n);
            if (n == 0) Fail("the converter closed the connection", 0);
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                Fail("receive failed", errno);
        }
        if (left <= 0) return {};
    }
}

int32_t SimByteLink::ReceiveBuffer(uint8_t* buffer, int32_t count, int32_t timeoutMs) {
    std::lock_guard lock(receiveLock_);
    return buffer_.Receive(buffer, count, timeoutMs,
                           [this](int32_t ms) { return ReceiveData(ms); });
}

int32_t SimByteLink::ReceiveOnce(uint8_t* buffer, int32_t count, int32_t timeoutMs) {
    std::lock_guard lock(receiveLock_);
    std::vector<uint8_t> got = ReceiveData(timeoutMs);
    size_t n = std::min(got.size(), static_cast<size_t>(std::max(count, 0)));
    std::copy(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    return static_cast<int32_t>(got.size());
}

int64_t SimByteLink::Pending() const {
    std::lock_guard lock(receiveLock_);
    return buffer_.Pending();
}

}  // namespace sim
