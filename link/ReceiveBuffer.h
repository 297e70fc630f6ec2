// The link's receive buffer and its buffered receive (Qt-free).
//
// Holds the bytes received and not yet consumed. Receive() serves a read from the buffer
// without touching the socket when enough bytes are there; otherwise it asks the socket
// again and again, each time with the full time-out, until `count` bytes are there or one
// socket receive (timed with a program-time stopwatch) lasts timeoutMs or longer. A short
// result leaves its bytes unconsumed. Consumed bytes are dropped.
//
// The socket is asked in one of two ways: for a vector of what arrived (SocketReceive), or
// to read what arrived straight into the buffer's own free room (SocketRead), which the
// stream's reader uses: its storage is reused, so a receive allocates nothing.
//
// One receiver at a time: the buffer has no lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TReceiveBuffer {
public:
    // Waits up to timeoutMs for bytes and returns what arrived (empty when none).
    using SocketReceive = std::function<std::vector<uint8_t>(int32_t timeoutMs)>;
    // Waits up to timeoutMs for bytes and reads at most `capacity` of them into `room`;
    // returns how many (0 when none came).
    using SocketRead = std::function<int32_t(uint8_t* room, int32_t capacity, int32_t timeoutMs)>;

    int32_t Receive(uint8_t* buffer, int32_t count, int32_t timeoutMs,
                    const SocketReceive& receiveData);
    int32_t ReceiveInPlace(uint8_t* buffer, int32_t count, int32_t timeoutMs,
                           const SocketRead& readInto);

    // Bytes waiting to be consumed.
    int64_t Pending() const { return static_cast<int64_t>(end_ - readPos_); }
    void Append(const std::vector<uint8_t>& bytes);

private:
    // The free room offered to one socket read.
    static constexpr size_t kReadRoom = 4096;

    template <class Fill>
    int32_t Serve(uint8_t* buffer, int32_t count, int32_t timeoutMs, const Fill& fill);
    // At least `need` free bytes after the pending ones.
    uint8_t* Room(size_t need);
    int32_t CopyOut(uint8_t* buffer, int32_t count) const;
    void Consume(int32_t count);

    std::vector<uint8_t> data_;  // storage; the pending bytes are [readPos_, end_)
    size_t readPos_ = 0;
    size_t end_ = 0;
};
