#include "link/ReceiveBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"

void TReceiveBuffer::Append(const std::vector<uint8_t>& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

int32_t TReceiveBuffer::CopyOut(uint8_t* buffer, int32_t count) const {
    int64_t n = std::min<int64_t>(count, Pending());
    if (n > 0) std::memcpy(buffer, data_.data() + readPos_, static_cast<size_t>(n));
    return static_cast<int32_t>(n);
}

void TReceiveBuffer::Consume(int32_t count) {
    readPos_ += static_cast<size_t>(count);
    // Drop consumed bytes once they make up most of the storage.
    if (readPos_ > 4096 && readPos_ * 2 > data_.size()) {
        data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(readPos_));
        readPos_ = 0;
    }
}

int32_t TReceiveBuffer::Receive(uint8_t* buffer, int32_t count, int32_t timeoutMs,
                                const SocketReceive& receiveData) {
    if (count <= 0) return 0;
    if (CopyOut(buffer, count) == count) {
        Consume(count);
        return count;
    }
    for (;;) {
        plat::Stopwatch watch = plat::Stopwatch::StartNew();
        if (Pending() >= count) break;
        Append(receiveData(timeoutMs));
        watch.Stop();
        if (watch.ElapsedMs() >= timeoutMs) break;
    }
    int32_t n = CopyOut(buffer, count);
    if (n == count) Consume(count);
    return n;
}
