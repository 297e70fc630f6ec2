/*
 * Bounds what ReceiveData returns: with capacity 4, ten arrived bytes go out as 4, 4 and 2, and
 * ReceiveData is asked only once unread_ is empty.
 */
#include <algorithm>
#include <cstring>

#include "link/bluetooth/Bluetooth.h"

namespace bt {

int32_t Socket::ReceiveInto(uint8_t* buffer, int32_t capacity, int32_t timeoutMs) {
    if (capacity <= 0) return 0;
    if (unread_.empty()) unread_ = ReceiveData(timeoutMs);
    const size_t n = std::min(unread_.size(), size_t(capacity));
    if (n > 0) std::memcpy(buffer, unread_.data(), n);
    unread_.erase(unread_.begin(), unread_.begin() + std::ptrdiff_t(n));
    return int32_t(n);
}

}  // namespace bt
