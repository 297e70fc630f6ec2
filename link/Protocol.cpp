/*
 * Computes the check byte of a live frame and packs two settings into command data bytes. The
 * functions keep no state, and values wider than a byte lose their high bits.
 */
#include "link/Protocol.h"

#include <cmath>
#include <cstdlib>

namespace proto {
namespace {

// For example, 0x81 with bit 0 shifts to 0x02, and the 1 that left the top makes it 0x05.
inline uint8_t ShiftBit(uint8_t reg, int bit) {
    bool top = (reg & 0x80) != 0;
    reg = static_cast<uint8_t>((reg << 1) | (bit & 1));
    return top ? static_cast<uint8_t>(reg ^ 0x07) : reg;
}

}  // namespace

uint8_t LogFrameCrc(const uint8_t* data, size_t count) {
    uint8_t reg = 0xFF;
    for (size_t i = 0; i < count; ++i)
        for (int b = 7; b >= 0; --b) reg = ShiftBit(reg, (data[i] >> b) & 1);
    for (int b = 0; b < 8; ++b) reg = ShiftBit(reg, 0);
    return reg;
}

// For example, -300 gives 0x2C and 1.
std::array<uint8_t, 2> CorrectionData(int c) {
    long magnitude = std::labs(static_cast<long>(c));
    return {static_cast<uint8_t>(magnitude & 0xFF), static_cast<uint8_t>(c < 0 ? 1 : 0)};
}

uint8_t TpsSmoothingData(double setting) {
    double scaled = std::trunc(setting * 10.0);
    // Infinite, NaN or huge settings become 0, because converting them to an integer would be
    // undefined. 1.27 gives 12.
    long long v = std::isfinite(scaled) && std::fabs(scaled) < 9.0e18
                      ? static_cast<long long>(scaled) : 0;
    return static_cast<uint8_t>(v & 0xFF);
}

}  // namespace proto
