// A drive for the benchmarks (Qt-free): the simulator's engine model through the default
// table, as the converter's frames and as the samples the reader decodes from them. Speed,
// throttle and airflow follow the model's drive cycle (idle, part throttle, a pull, a coast
// down, over and over); the O2 reading swings with its noise and delay; the coolant warms.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "link/Protocol.h"
#include "livedata/core/Channels.h"
#include "livedata/core/FrameReader.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/EngineModel.h"

namespace bench {

// The frames of a converter that sends its table's output for each airflow (no correction).
// Not thread-safe: one caller at a time (the simulator's frame source, or a generator).
class DriveFrames {
public:
    explicit DriveFrames(uint32_t seed = 1) { engine_.SetSeed(seed); }

    // The next frame's bytes 0..8; ectCode >= 0 is sent instead of the model's coolant code;
    // `rich` codes are added to the table's output.
    sim::FrameData Next(int ectCode = -1, int rich = 0) {
        const sim::EngineSample s = engine_.Step();
        const int output = std::clamp<int>(table_[static_cast<size_t>(s.maf)] + rich, 0, 255);
        const uint8_t o2 = engine_.O2(output, s.maf);
        const uint8_t sel = selector_;
        selector_ = static_cast<uint8_t>((selector_ + 1) & 3);
        uint8_t slow = 0;  // the default table has no temperature corrections
        if (sel == proto::kIat)
            slow = static_cast<uint8_t>((s.iat & ~3) | sim::EngineModel::SwitchBits(s.tps, table_));
        else if (sel == proto::kEct)
            slow = static_cast<uint8_t>(ectCode >= 0 ? ectCode : s.ect);
        return sim::FrameData{static_cast<uint8_t>(output), sel, 0, static_cast<uint8_t>(s.maf),
                              static_cast<uint8_t>(s.tps), static_cast<uint8_t>(s.rpm >> 8),
                              static_cast<uint8_t>(s.rpm & 0xFF), o2, slow};
    }

private:
    sim::EngineModel engine_;
    sim::Table table_ = sim::DefaultTable();
    uint8_t selector_ = 0;
};

// n samples of the drive (100 a second of it), decoded as the reader decodes each frame.
inline live::Channels DriveSamples(size_t n, uint32_t seed = 1) {
    DriveFrames frames(seed);
    live::ReaderState state;
    live::Channels c;
    for (size_t i = 0; i < n; ++i) {
        const sim::FrameData d = frames.Next();
        live::Frame f{};
        std::copy(d.begin(), d.end(), f.begin());
        f[proto::kCrc] = proto::LogFrameCrc(f.data(), proto::kFrameSize - 1);
        c.Append(live::DecodeFrame(f, state, false, 0, 0));
    }
    return c;
}

}  // namespace bench
