// The link's receive buffer and its buffered receive (Qt-free).
//
// Holds the bytes received and not yet consumed. Receive() serves a read from the buffer
// without touching the socket when enough bytes are there; otherwise it asks the socket
// again and again, each time with the full time-out, until `count` bytes are there or one
// socket receive (timed with a program-time stopwatch) lasts timeoutMs or longer. A short
// result leaves its bytes unconsumed. Consumed bytes are dropped.
//
// One receiver at a time: the buffer has no lock of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TReceiveBuffer {
public:
    // Waits up to timeoutMs for bytes and returns what arrived (empty when none).
    using SocketReceive = std::function<std::vector<uint8_t>(int32_t timeoutMs)>;

    int32_t Receive(uint8_t* buffer, int32_t count, int32_t timeoutMs,
                    const SocketReceive& receiveData);

    // Bytes waiting to be consumed.
    int64_t Pending() const { return static_cast<int64_t>(data_.size() - readPos_); }
    void Append(const std::vector<uint8_t>& bytes);

private:
    int32_t CopyOut(uint8_t* buffer, int32_t count) const;
    void Consume(int32_t count);

    std::vector<uint8_t> data_;
    size_t readPos_ = 0;
};
