/*
 * Bytes enter one vector at end_ and leave it at readPos_. Both receive calls run through Serve
 * and differ only in the fill step it is given: one appends a returned vector, the other lets the
 * socket write into the free room. Either way the storage comes from Room, which may shift or
 * reallocate it, so a pointer into it holds only until the next Room call.
 */
#include "link/ReceiveBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"

uint8_t* TReceiveBuffer::Room(size_t need) {
    // With 4096 bytes of storage, readPos_ 3900, end_ 4000 and need 500, only 96 bytes are free;
    // moving the 100 pending ones leaves 3996, so nothing grows.
    if (data_.size() - end_ < need) {
        // Move the pending bytes to the front before growing the storage.
        const size_t pending = end_ - readPos_;
        if (readPos_ > 0 && pending > 0)
            std::memmove(data_.data(), data_.data() + readPos_, pending);
        readPos_ = 0;
        end_ = pending;
        if (data_.size() - end_ < need) data_.resize(end_ + std::max(need, kReadRoom));
    }
    return data_.data() + end_;
}

void TReceiveBuffer::Append(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    end_ += bytes.size();
}

int32_t TReceiveBuffer::CopyOut(uint8_t* buffer, int32_t count) const {
    // A negative count passes through as a negative result and copies nothing.
    int64_t n = std::min<int64_t>(count, Pending());
    if (n > 0) std::memcpy(buffer, data_.data() + readPos_, static_cast<size_t>(n));
    return static_cast<int32_t>(n);
}

// Needs 0 <= count <= Pending(), or readPos_ would pass end_; Serve calls it only after CopyOut
// delivered the full count.
void TReceiveBuffer::Consume(int32_t count) {
    readPos_ += static_cast<size_t>(count);
    if (readPos_ == end_) readPos_ = end_ = 0;  // all consumed: the storage starts over
}

template <class Fill>
int32_t TReceiveBuffer::Serve(uint8_t* buffer, int32_t count, int32_t timeoutMs,
                              const Fill& fill) {
    if (count <= 0) return 0;
    if (CopyOut(buffer, count) == count) {
        Consume(count);
        return count;
    }
    // A fill that returns early is repeated even if it brought nothing. With timeoutMs 0 the
    // elapsed test holds at once, so one fill is made.
    while (Pending() < count) {
        plat::Stopwatch watch = plat::Stopwatch::StartNew();
        fill(timeoutMs);
        watch.Stop();
        if (watch.ElapsedMs() >= timeoutMs) break;
    }
    int32_t n = CopyOut(buffer, count);
    // After a short result the next call delivers the same bytes again, from the first one on.
    if (n == count) Consume(count);
    return n;
}

int32_t TReceiveBuffer::Receive(uint8_t* buffer, int32_t count, int32_t timeoutMs,
                                const SocketReceive& receiveData) {
    return Serve(buffer, count, timeoutMs,
                 [&](int32_t t) { Append(receiveData(t)); });
}

int32_t TReceiveBuffer::ReceiveInPlace(uint8_t* buffer, int32_t count, int32_t timeoutMs,
                                       const SocketRead& readInto) {
    return Serve(buffer, count, timeoutMs, [&](int32_t t) {
        // Room must run before the capacity is computed, since it can change both end_ and the
        // storage size.
        uint8_t* room = Room(kReadRoom);
        const int32_t n = readInto(room, static_cast<int32_t>(data_.size() - end_), t);
        if (n > 0) end_ += static_cast<size_t>(n);
    });
}
