// The simulated O2 sensor's output byte for a mixture (Qt-free, pure functions).
//
// Types follow the program's O2 sensor type box: 0 "0-1V Signal" (a narrowband sensor,
// 0.1 V lean .. 0.9 V rich, 5 V / 256 per code), 2 "0-5V Signal" (a rich-high voltage
// that moves linearly with lambda, 2.5 V at lambda 1), 1 and 3 the two wideband
// controllers, whose byte the program turns into the air-fuel ratio times 10.
#pragma once

#include <cstdint>

namespace sim {

inline constexpr double kStoichAfr = 14.7;

// The program's conversion of a wideband byte to air-fuel ratio times 10 (types 1, 3);
// for the voltage types the byte itself.
int WidebandAfr10(uint8_t raw, int type);

// The byte whose conversion gives the air-fuel ratio nearest to afr (limited to what the
// controller can show) for the wideband types.
uint8_t WidebandRaw(double afr, int type);

// The sensor's byte for an air-fuel ratio.
uint8_t O2Raw(double afr, int type);

}  // namespace sim
