// The .tab file codec (Qt-free): the raw 392-byte image, no header, no checksum.
//
// Reading accepts other lengths; n is the number of bytes of one read of at most 600
// bytes from the start of the file (a longer file reads as n = 600):
//   n 0..256:            cells 0..n-1 from the file, the rest of the curve 0, default
//                        settings, cells 264..391 := 0
//   n 257..391:          curve from the file, cells 256..n-1 from the file, the rest 0
//   n 392..511, 513..600: the first 392 bytes
//   n 512:               cells 0..263 from the file, cells 264..391 := 0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "table/core/TabImage.h"

namespace tab {

inline constexpr size_t kTabReadLimit = 600;

// The image that a file of these bytes loads as (only the first 600 bytes count).
TabImage DecodeTabFile(const uint8_t* data, size_t size);

// The 392 bytes a save writes.
inline TabBytes EncodeTabFile(const TabImage& image) { return ImageBytes(image); }

// The name a save writes to: the path with ".tab" appended unless its last four
// characters are exactly ".tab" (case-sensitive). UTF-8 in and out.
std::string TabFileName(const std::string& path);

}  // namespace tab
