// Builders of live frames and scripted byte streams for the live-data tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "livedata/core/FrameReader.h"
#include "link/Protocol.h"

namespace testlive {

struct FrameFields {
    uint8_t out = 100, sel = 0, enr = 128, maf = 90, tps = 20, rpmHi = 0x0B, rpmLo = 0xB8,
            o2 = 60, slow = 0;
};

inline live::Frame MakeFrame(const FrameFields& s) {
    live::Frame f{s.out, s.sel, s.enr, s.maf, s.tps, s.rpmHi, s.rpmLo, s.o2, s.slow, 0};
    f[9] = proto::LogFrameCrc(f.data(), 9);
    return f;
}

inline void Put(std::vector<uint8_t>& bytes, const live::Frame& f) {
    bytes.insert(bytes.end(), f.begin(), f.end());
}

// A byte stream read in order; a read returns what is left, up to the count.
struct Script {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    live::ReadFn Reader() {
        return [this](uint8_t* buf, int count) {
            size_t n = std::min(static_cast<size_t>(count), bytes.size() - pos);
            std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(pos), n, buf);
            pos += n;
            return static_cast<int>(n);
        };
    }
};

}  // namespace testlive
