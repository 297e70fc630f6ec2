/*
 * Turns a sensor byte into a channel value and that value into what a gauge shows. O2Filter runs
 * first and scales wideband codes to tenths of AFR; O2Convert expects its result with the same
 * type and derives needle, colour and text from it.
 */
#include "livedata/core/O2.h"

#include <cmath>
#include <string>

#include "platform/Rounding.h"

namespace live {
namespace {

std::string WithSeparator(std::string s, const std::string& sep) {
    if (sep == ".") return s;
    auto dot = s.find('.');
    if (dot != std::string::npos) s.replace(dot, 1, sep);
    return s;
}

}  // namespace

int32_t O2Filter(int raw, int type) {
    switch (type) {
        case kO2Mtx:
            // Code 0 gives 73 (7.3 AFR) and code 255 gives 223, truncated from 223.9.
            return static_cast<int32_t>(std::trunc((raw * 1504.0 / 255.0 + 735.0) / 10.0));
        case kO2Aem:
            return static_cast<int32_t>(std::trunc((raw * 998.0 / 255.0 + 1000.0) / 10.0));
        default:
            return raw;
    }
}

O2Reading O2Convert(int32_t v, int type, const std::string& decimalSeparator) {
    O2Reading r;
    if (type < 0 || type > 3) return r;
    r.valid = true;
    if (type == kO2Volt1 || type == kO2Volt5) {
        if (type == kO2Volt1) {
            double g = v * 4.98;
            r.gauge = g > 255.0 ? 255 : static_cast<int32_t>(std::trunc(g));
            // Judged on the truncated gauge, so 124.5 itself (v = 25) is still blue.
            double gv = r.gauge;
            if (gv < 124.5) r.colour = 0xFF0080FF;
            else if (gv <= 199.2) r.colour = 0xFF00DD00;
            else if (gv <= 224.1) r.colour = 0xFFFFFF00;
            else r.colour = 0xFFFF0000;
        } else {
            r.gauge = v;
            r.colour = 0xFF008000;
        }
        // For v = 128 the text is "128N 2.5V", as DecimalsText drops the trailing zero.
        r.text = std::to_string(v) + "N " +
                 WithSeparator(plat::DecimalsText(v * 5.0 / 256.0, 2), decimalSeparator) + "V";
        return r;
    }
    // The scale is inverted, so a lower ratio reads higher: 73 gives 255, 147 gives 129 (green)
    // and 223 gives 0.
    r.gauge = static_cast<int32_t>(std::trunc((v - 73.0) * -1.7 + 255.0));
    double gv = r.gauge;
    if (gv < 124.5) r.colour = 0xFF0080FF;
    else if (gv <= 144.42) r.colour = 0xFF00DD00;
    else if (gv <= 174.3) r.colour = 0xFFFFFF00;
    else if (gv <= 204.18) r.colour = 0xFFFF8000;
    else r.colour = 0xFFFF0000;
    r.text = WithSeparator(plat::DecimalsText(v / 10.0, 1), decimalSeparator) + "AFR";
    return r;
}

}  // namespace live
