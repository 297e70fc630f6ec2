/*
 * Moves 32-bit values and raw blocks through a Qt device, with PackInt32 and UnpackInt32 fixing
 * the byte order.
 */
#include "livedata/StreamInt32.h"

// A device error returns -1, so it fails the same comparison as a short read.
void ReadExact(QIODevice& stream, uint8_t* data, int64_t count) {
    if (stream.read(reinterpret_cast<char*>(data), count) != count) live::ThrowReadError();
}

void WriteExact(QIODevice& stream, const uint8_t* data, int64_t count) {
    if (stream.write(reinterpret_cast<const char*>(data), count) != count) live::ThrowWriteError();
}

void WriteInt32(QIODevice& stream, int32_t v) {
    auto b = live::PackInt32(v);
    WriteExact(stream, b.data(), 4);
}

int32_t ReadInt32(QIODevice& stream) {
    uint8_t d[4];
    ReadExact(stream, d, 4);
    return live::UnpackInt32(d);
}
