// 32-bit values low byte first on a Qt device (the program-state file) or a standard
// stream. A short read raises plat::Exception("Stream read error", "EReadError"), a
// refused write plat::Exception("Stream write error", "EWriteError").
#pragma once

#include <QIODevice>
#include <cstdint>

#include "livedata/core/Int32Stream.h"

using live::ReadInt32;
using live::WriteInt32;

void WriteInt32(QIODevice& stream, int32_t v);
int32_t ReadInt32(QIODevice& stream);

// Exactly `count` bytes in one read / one write, or the stream error.
void ReadExact(QIODevice& stream, uint8_t* data, int64_t count);
void WriteExact(QIODevice& stream, const uint8_t* data, int64_t count);
