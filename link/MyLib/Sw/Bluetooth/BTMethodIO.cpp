// The three byte operations under the transport.
#include <algorithm>
#include <cstring>

#include "link/MyLib/Sw/Bluetooth/BTConfig.h"

// One operation on the current socket, held for it: a close from another thread wakes it
// instead of freeing it. When it raises, the failure is put down to that socket.
template <class Op>
auto TBTMethod::OnSocket(Op op) {
    uint64_t generation = 0;
    std::shared_ptr<bt::Socket> socket = HoldSocket(generation);
    try {
        return op(*socket);
    } catch (...) {
        NoteSocketFailed(generation);
        throw;
    }
}

void TBTMethod::SendBuffer(const uint8_t* data, int32_t count) {
    OnSocket([&](bt::Socket& socket) {
        socket.SendData(std::vector<uint8_t>(data, data + std::max<int32_t>(count, 0)));
    });
}

int32_t TBTMethod::ReceiveBuffer(uint8_t* buffer, int32_t count, int32_t timeoutMs) {
    std::lock_guard lock(FReceiveLock);
    return FReceive.ReceiveInPlace(buffer, count, timeoutMs,
                                   [this](uint8_t* room, int32_t capacity, int32_t t) {
                                       return OnSocket([&](bt::Socket& socket) {
                                           return socket.ReceiveInto(room, capacity, t);
                                       });
                                   });
}

int32_t TBTMethod::ReceiveOnce(uint8_t* buffer, int32_t count, int32_t timeoutMs) {
    // What one receive brings: the bytes beyond `count` are dropped, not kept.
    uint8_t got[4096];
    const int32_t n = OnSocket(
        [&](bt::Socket& socket) { return socket.ReceiveInto(got, int32_t(sizeof got), timeoutMs); });
    const int32_t copied = std::min(n, std::max<int32_t>(count, 0));
    if (copied > 0) std::memcpy(buffer, got, size_t(copied));
    return n;
}
