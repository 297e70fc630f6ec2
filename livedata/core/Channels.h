// The fourteen sample channels of the live data (Qt-free).
//
// One sample is one value per channel; while the stream runs every channel has the same
// length and index i of every channel belongs to the same frame. A loaded .log file leaves
// the two correction channels empty. Not thread-safe: the logger guards it with its lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace live {

enum Channel : int {
    kConverter = 0,
    kMarker,
    kEnrichment,
    kMaf,
    kTps,
    kRpm,
    kO2,
    kCorr,
    kIat,
    kEct,
    kIatCorr,
    kEctCorr,
    kO2Sm,
    kLogCorr,
    kChannelCount
};

using Sample = std::array<int32_t, kChannelCount>;

// Marker value of the filler samples that stand for a lost stretch of the stream.
inline constexpr int32_t kFillerMarker = 50;
inline constexpr int kFillerSamples = 6;

struct Channels {
    std::array<std::vector<int32_t>, kChannelCount> ch;

    // The number of samples: the converter channel's length.
    size_t Size() const { return ch[kConverter].size(); }
    bool Empty() const { return ch[kConverter].empty(); }

    std::vector<int32_t>& operator[](int c) { return ch[static_cast<size_t>(c)]; }
    const std::vector<int32_t>& operator[](int c) const { return ch[static_cast<size_t>(c)]; }

    void Append(const Sample& s) {
        for (size_t c = 0; c < ch.size(); ++c) ch[c].push_back(s[c]);
    }
    void Clear() {
        for (auto& v : ch) v.clear();
    }
    void Reserve(size_t n) {
        for (auto& v : ch) v.reserve(n);
    }
    // Bytes held by the channels' storage.
    size_t CapacityBytes() const {
        size_t b = 0;
        for (const auto& v : ch) b += v.capacity() * sizeof(int32_t);
        return b;
    }
};

inline Sample FillerSample() {
    Sample s{};
    s[kMarker] = kFillerMarker;
    return s;
}

}  // namespace live
