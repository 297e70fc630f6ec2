/*
 * Carries bytes over a descriptor through one FdStream, whose plat::Exception failures Guarded
 * raises again under this link's class. ReceiveBuffer goes through buffer_, which is fed from the
 * stream, while ReceiveData and ReceiveOnce read the stream directly and so miss bytes already
 * buffered. receiveLock_ covers ReceiveBuffer, ReceiveOnce and Pending, but not ReceiveData.
 */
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
    // Exceptions of other types pass through unchanged.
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

// Takes no lock: a waiting receive holds receiveLock_ for its whole wait, and a close must get
// past it.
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
    return buffer_.ReceiveInPlace(buffer, count, timeoutMs,
                                  [this](uint8_t* room, int32_t capacity, int32_t ms) {
                                      return Guarded([&] {
                                          return int32_t(stream_.ReceiveInto(
                                              room, size_t(capacity), ms));
                                      });
                                  });
}

int32_t SimByteLink::ReceiveOnce(uint8_t* buffer, int32_t count, int32_t timeoutMs) {
    std::lock_guard lock(receiveLock_);
    // What one receive brings: the bytes beyond `count` are dropped, not kept.
    uint8_t got[4096];
    const size_t n = Guarded([&] { return stream_.ReceiveInto(got, sizeof got, timeoutMs); });
    const size_t copied = std::min(n, static_cast<size_t>(std::max(count, 0)));
    std::copy(got, got + copied, buffer);
    // Can exceed count: with count 10 and 50 bytes arriving, 10 are copied and 50 is returned, so
    // the result is not the number of bytes stored in buffer.
    return static_cast<int32_t>(n);
}

int64_t SimByteLink::Pending() const {
    // Blocks while another thread waits in ReceiveBuffer or ReceiveOnce.
    std::lock_guard lock(receiveLock_);
    return buffer_.Pending();
}

}  // namespace sim
