/*
 * Turns an air-fuel ratio into the byte that a sensor of the given type would send. O2Raw picks
 * the path: types 0 and 2 form a voltage and quantize it in VoltCode, while types 1 and 3 go to
 * WidebandRaw, which checks its result against WidebandAfr10. No state is kept between calls.
 */
#include "tools/converter-sim/O2Sensor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sim {
namespace {

uint8_t VoltCode(double volts) {
    // 2.5 V gives 128; 5 V would give 256, so the clamp holds it at 255.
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
    // The exact inverse of the conversion, rounded; then the neighbour whose truncated
    // value comes nearest, keeping the rounded byte on a tie.
    double exact = type == 1 ? (afr * 100.0 - 735.0) * 255.0 / 1504.0
                             : (afr * 100.0 - 1000.0) * 255.0 / 998.0;
    int raw = static_cast<int>(std::clamp(std::round(exact), 0.0, 255.0));
    int target = static_cast<int>(std::lround(afr * 10.0));
    int best = raw;
    // Truncation can favour a neighbour: ratio 14.7 with type 3 rounds to 120, which converts to
    // 146, while 121 converts to 147 and wins.
    for (int candidate : {raw - 1, raw + 1}) {
        if (candidate < 0 || candidate > 255) continue;
        if (std::abs(WidebandAfr10(static_cast<uint8_t>(candidate), type) - target) <
            std::abs(WidebandAfr10(static_cast<uint8_t>(best), type) - target))
            best = candidate;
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
