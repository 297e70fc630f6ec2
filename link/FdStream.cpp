#include "link/FdStream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Thread.h"

namespace bt {
namespace {

// Longest real slice of one poll, so that a change of the clock's speed or the shutdown
// gate is seen soon.
constexpr double kSliceRealMs = 50.0;

constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();

}  // namespace

FdStream::FdStream() {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

FdStream::~FdStream() {
    int fd = fd_.exchange(-1);
    if (fd >= 0) ::close(fd);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void FdStream::RaiseErrno(const std::string& what, int err) {
    throw plat::Exception(what + ": " + std::strerror(err));
}

void FdStream::Attach(int fd) {
    int type = 0;
    socklen_t len = sizeof type;
    isSocket_.store(getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0);
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    fd_.store(fd);
    // A close that came before the descriptor was there still ends the connection.
    if (closed_.load()) ::shutdown(fd, SHUT_RDWR);
}

void FdStream::CheckOpen() const {
    if (closed_.load()) throw plat::Exception("Bluetooth socket is closed");
}

bool FdStream::Wait(int fd, short events, int32_t timeoutMs) {
    const int64_t now = plat::Clock::NowMs();
    return WaitUntil(fd, events, timeoutMs < 0 ? kNoDeadline : now + timeoutMs, now);
}

bool FdStream::WaitUntil(int fd, short events, int64_t deadline, int64_t now) {
    const bool limited = deadline != kNoDeadline;
    for (bool first = true;; first = false) {
        CheckOpen();
        // A cancelled task or a closing program must not sit out the time-out (and an
        // empty result would only make the receive loop ask again).
        if (plat::Task::CurrentCancelled()) throw plat::Exception("Bluetooth: cancelled");
        if (!first) now = plat::Clock::NowMs();  // the caller's reading serves the first look
        int64_t left = deadline - now;
        const bool stepped = plat::Clock::Stepped() && limited;
        // Stepped time: look once, then jump to the deadline instead of sleeping.
        double realMs = stepped ? 0.0
                                : std::min(double(std::max<int64_t>(left, 0)) / plat::Clock::Speed(),
                                           kSliceRealMs);
        pollfd fds[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
        timespec ts;
        ts.tv_sec = time_t(realMs / 1000);
        ts.tv_nsec = long(std::fmod(realMs, 1000.0) * 1e6);
        int r = ppoll(fds, wakeFd_ >= 0 ? 2 : 1, &ts, nullptr);
        if (r < 0) {
            if (errno == EINTR) continue;
            RaiseErrno("Bluetooth socket", errno);
        }
        CheckOpen();
        if (fds[0].revents != 0) return true;  // ready, or an error the next call reports
        if (left <= 0) return false;
        if (stepped) plat::Clock::AdvanceMs(left);
    }
}

void FdStream::Send(const std::vector<uint8_t>& bytes, int32_t timeoutMs) {
    Send(bytes.data(), bytes.size(), timeoutMs);
}

void FdStream::Send(const uint8_t* data, size_t count, int32_t timeoutMs) {
    std::lock_guard lock(sendLock_);
    CheckOpen();
    int fd = fd_.load();
    if (fd < 0) throw plat::Exception("Bluetooth socket is not connected");
    const bool socket = isSocket_.load();
    size_t done = 0;
    while (done < count) {
        ssize_t n = socket ? ::send(fd, data + done, count - done, MSG_NOSIGNAL)
                           : ::write(fd, data + done, count - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!Wait(fd, POLLOUT, timeoutMs))
                throw plat::Exception("Bluetooth socket: send timed out");
            continue;
        }
        CheckOpen();
        RaiseErrno("Bluetooth socket send", n < 0 ? errno : EPIPE);
    }
}

std::vector<uint8_t> FdStream::Receive(int32_t timeoutMs) {
    uint8_t buf[4096];
    size_t n = ReceiveInto(buf, sizeof buf, timeoutMs);
    return std::vector<uint8_t>(buf, buf + n);
}

size_t FdStream::ReceiveInto(uint8_t* buffer, size_t capacity, int32_t timeoutMs) {
    CheckOpen();
    int fd = fd_.load();
    if (fd < 0) throw plat::Exception("Bluetooth socket is not connected");
    if (capacity == 0) return 0;
    int64_t now = plat::Clock::NowMs();
    const int64_t deadline = now + std::max<int32_t>(timeoutMs, 0);
    // Readability first: a streaming peer's next bytes are seldom there yet, and a read
    // that fails costs as much as the one that follows the wait.
    for (;;) {
        if (!WaitUntil(fd, POLLIN, deadline, now)) return 0;
        ssize_t n = isSocket_.load() ? ::recv(fd, buffer, capacity, 0)
                                     : ::read(fd, buffer, capacity);
        if (n > 0) return size_t(n);
        CheckOpen();
        if (n == 0) throw plat::Exception("Bluetooth connection closed by the device");
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            RaiseErrno("Bluetooth socket receive", errno);
        // Interrupted, or ready without bytes: wait again within the time left.
        now = plat::Clock::NowMs();
    }
}

void FdStream::Close() {
    if (closed_.exchange(true)) return;
    int fd = fd_.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (wakeFd_ >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
    }
}

}  // namespace bt
