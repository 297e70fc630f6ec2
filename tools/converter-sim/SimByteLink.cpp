#include "tools/converter-sim/SimByteLink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/Exceptions.h"

namespace sim {
namespace {

// The stream's failures, raised as this link's own.
template <typename F>
auto Guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const plat::Exception& e) {
        throw plat::Exception("Simulated link: " + e.Message(), "ESimLink");
    }
}

}  // namespace

SimByteLink::SimByteLink(int fd, bool ownsFd) : fd_(fd) {
    int own = ownsFd ? fd : ::dup(fd);
    if (own < 0)
        Guarded([&]() -> int { bt::FdStream::RaiseErrno("cannot take the descriptor", errno); });
    stream_.Attach(own);
}

void SimByteLink::Close() { stream_.Close(); }

void SimByteLink::SendBuffer(const uint8_t* data, int32_t count) {
    // No time-out: a send waits for room until it is done or the link closes.
    Guarded([&] { stream_.Send(data, size_t(std::max(count, 0)), -1); });
}

std::vector<uint8_t> SimByteLink::ReceiveData(int32_t timeoutMs) {
    return Guarded([&] { return stream_.Receive(timeoutMs); });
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
