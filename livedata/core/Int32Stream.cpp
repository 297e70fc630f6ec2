/*
 * Moves single 32-bit values between a stream and the byte packing helpers, turning a short read
 * or a refused write into an exception.
 */
#include "livedata/core/Int32Stream.h"

#include "platform/Exceptions.h"

namespace live {

void ThrowReadError() { throw plat::Exception("Stream read error", "EReadError"); }
void ThrowWriteError() { throw plat::Exception("Stream write error", "EWriteError"); }

void WriteInt32(std::ostream& stream, int32_t v) {
    auto b = PackInt32(v);
    stream.write(reinterpret_cast<const char*>(b.data()), 4);
    if (!stream) ThrowWriteError();
}

int32_t ReadInt32(std::istream& stream) {
    uint8_t d[4];
    stream.read(reinterpret_cast<char*>(d), 4);
    // Checked before unpacking, because a short read leaves the remaining bytes of d unset.
    if (stream.gcount() != 4) ThrowReadError();
    return UnpackInt32(d);
}

}  // namespace live
