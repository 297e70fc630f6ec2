// Frame synchronisation and decoding of the converter's live stream (Qt-free).
//
// The stream is 10-byte frames back to back with no start marker; byte 9 is the CRC-8 of
// bytes 0..8. After a bad frame one further byte is dropped, so a stream that lost its
// alignment is searched byte by byte. A short read, or a read made while 200 bad frames
// in a row stand, means the stream is lost.
//
// `ReaderState` is the part of the reader that lasts from one stream to the next: the four
// slow values (each frame refreshes the one its selector names) and the failure counter.
// Not thread-safe; one reader uses it at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "livedata/core/Channels.h"
#include "link/Protocol.h"

namespace live {

inline constexpr int kMaxCrcFailures = 200;
inline constexpr int32_t kMarkerHeld = 128;

struct ReaderState {
    uint8_t iat = 0;
    uint8_t ect = 0;
    int8_t iatCorr = 0;
    int8_t ectCorr = 0;
    int failures = 0;  // consecutive frames whose CRC did not match
};

using Frame = std::array<uint8_t, proto::kFrameSize>;

// Reads up to `count` bytes into `buffer`; returns how many arrived.
using ReadFn = std::function<int(uint8_t* buffer, int count)>;

enum class FrameResult {
    Good,      // `frame` holds a frame whose CRC matched
    Bad,       // CRC mismatch: the frame and one further byte were dropped
    LinkLost,  // a short read, or the failure counter stood at the limit
};

// One frame step: read 10 bytes, check, and on a mismatch read and drop one more byte.
// On LinkLost the failure counter is left as it stands; the caller resets it once the
// loss has been handled.
FrameResult NextFrame(ReaderState& state, const ReadFn& read, Frame& frame);

// Decodes a good frame into a sample, refreshing the slow value its selector names.
// `marker` is the marker request, `correction` the live correction at this moment.
Sample DecodeFrame(const Frame& frame, ReaderState& state, bool marker, int32_t correction,
                   int o2Type);

}  // namespace live
