// The three byte operations the transport rests on.
//
// SendBuffer: one write of `count` bytes; raises plat::Exception on a broken link.
// ReceiveBuffer: the buffered receive: returns `count` bytes once that many have arrived,
//   or, when a wait for more lasts timeoutMs, the bytes there are (fewer than count),
//   leaving them unconsumed at the head of the buffer. 0 when nothing came.
// ReceiveOnce: one receive of at most timeoutMs past the buffer: copies at most `count`
//   of the bytes it brought, drops the rest and returns how many it brought.
// A link has one receiver at a time (see TRXTX's link-free flag).
#pragma once

#include <cstdint>
#include <string_view>

class TByteLink {
public:
    virtual ~TByteLink() = default;
    virtual void SendBuffer(const uint8_t* data, int32_t count) = 0;
    virtual int32_t ReceiveBuffer(uint8_t* buffer, int32_t count, int32_t timeoutMs) = 0;
    virtual int32_t ReceiveOnce(uint8_t* buffer, int32_t count, int32_t timeoutMs) = 0;

    // One write of a command's text (proto::kStop...), its length taken from the text.
    void SendCommand(std::string_view command) {
        SendBuffer(reinterpret_cast<const uint8_t*>(command.data()),
                   static_cast<int32_t>(command.size()));
    }
};
