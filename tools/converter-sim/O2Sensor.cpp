#include "tools/converter-sim/O2Sensor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sim {
namespace {

uint8_t VoltCode(double volts) {
    double code = std::round(volts * 256.0 / 5.0);
    return static_cast<uint8_t>(std::clamp(code, 0.0, 255.0));
}

}  // namespace

int WidebandAfr10(uint8_t raw, int type) {
    switch (type) {
    case 1: return static_cast<int>(std::trunc((raw * 1504.0 / 255.0 + 735.0) / 10.0));
    case 3: return static_cast<int>(std::trunc((raw * 998.0 / 255.0 + 1000.0) / 10.0));
    default: return raw;
    }
}

uint8_t WidebandRaw(double afr, int type) {
    int target = static_cast<int>(std::lround(afr * 10.0));
    // The conversion is monotonic: take the byte whose value is nearest, the lowest on a tie.
    int best = 0;
    int bestDiff = 1 << 30;
    for (int raw = 0; raw < 256; ++raw) {
        int diff = std::abs(WidebandAfr10(static_cast<uint8_t>(raw), type) - target);
        if (diff < bestDiff) {
            best = raw;
            bestDiff = diff;
        }
    }
    return static_cast<uint8_t>(best);
}

uint8_t O2Raw(double afr, int type) {
    double lambda = afr / kStoichAfr;
    switch (type) {
    case 0: return VoltCode(0.1 + 0.8 / (1.0 + std::exp((lambda - 1.0) * 40.0)));
    case 2: return VoltCode(std::clamp(2.5 - (lambda - 1.0) * 2.5 / 0.3, 0.0, 5.0));
    case 1:
    case 3: return WidebandRaw(afr, type);
    default: return 0;
    }
}

}  // namespace sim
