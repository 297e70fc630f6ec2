// The three byte operations under the transport.
#include <algorithm>
#include <cstring>

#include "link/MyLib/Sw/Bluetooth/BTConfig.h"

void TBTMethod::SendBuffer(const uint8_t* data, int32_t count) {
    std::shared_ptr<bt::Socket> socket = HoldSocket();
    socket->SendData(std::vector<uint8_t>(data, data + std::max<int32_t>(count, 0)));
}

int32_t TBTMethod::ReceiveBuffer(uint8_t* buffer, int32_t count, int32_t timeoutMs) {
    std::lock_guard lock(FReceiveLock);
    return FReceive.Receive(buffer, count, timeoutMs, [this](int32_t t) {
        // Held for this one receive: a close from another thread wakes it instead of
        // freeing it.
        std::shared_ptr<bt::Socket> socket = HoldSocket();
        return socket->ReceiveData(t);
    });
}

int32_t TBTMethod::ReceiveOnce(uint8_t* buffer, int32_t count, int32_t timeoutMs) {
    std::shared_ptr<bt::Socket> socket = HoldSocket();
    std::vector<uint8_t> got = socket->ReceiveData(timeoutMs);
    size_t n = std::min<size_t>(got.size(), size_t(std::max<int32_t>(count, 0)));
    if (n > 0) std::memcpy(buffer, got.data(), n);
    return int32_t(got.size());
}
