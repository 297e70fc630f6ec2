// 32-bit values on a byte stream, low byte first (Qt-free): the O2 grid's block and the
// program-state file use them.
//
// ReadInt32 raises plat::Exception("Stream read error", "EReadError") when the stream
// ends before four bytes; WriteInt32 raises plat::Exception("Stream write error",
// "EWriteError") when the stream refuses them.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>

namespace live {

inline std::array<uint8_t, 4> PackInt32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

inline int32_t UnpackInt32(const uint8_t* d) {
    return static_cast<int32_t>(uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 |
                                uint32_t(d[3]) << 24);
}

[[noreturn]] void ThrowReadError();
[[noreturn]] void ThrowWriteError();

void WriteInt32(std::ostream& stream, int32_t v);
int32_t ReadInt32(std::istream& stream);

}  // namespace live
