// The eight settings cells and the texts of their number boxes (Qt-free).
//
// R(x) below is rounding to nearest, halves to even, in long double, with the factor 1.28
// taken as the nearest double, (long double)1.28. The percent boxes hold whole numbers, so
// a cell value that no whole percent maps onto moves to the nearest one that does when it
// passes through the boxes and back.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "table/core/TabImage.h"

namespace tab {

// Cells 256..263 := 4, 5, 128, 64, 128, 0, 128, 255.
void SetDefaultSettings(TabImage& image);

// What ShowSettings puts into the boxes.
struct ShownSettings {
    int64_t mafTime = 0;       // cell 256
    int64_t treshold = 0;      // cell 257
    int64_t enrichment = 0;    // R((cell 258 - 128) / 1.28)
    int64_t enleanment = 0;    // R(cell 259 / 1.28)
    int64_t smoothMaf = 0;     // R(cell 260 / 1.28)
    double smoothTps = 0;      // signed low byte of cell 261, / 10
    int64_t smoothRpm = 0;     // R(cell 262 / 1.28)
    int64_t tpsThreshold = 0;  // cell 263
    bool iswInvert = false;    // cell 266 != 0
    bool wotInvert = false;    // cell 269 != 0
};
ShownSettings ShowSettings(const TabImage& image);

// A box text read as a decimal integer: leading white space skipped, one optional sign,
// digits up to the first non-digit; no digits gives 0 ("12.7" is 12, "-5" is -5).
// Saturates at the int32 range.
int32_t ParseBoxInteger(std::string_view text);

// The integer boxes as read by ParseBoxInteger.
struct IntegerBoxes {
    int32_t mafTime = 0, treshold = 0, enrichment = 0, enleanment = 0, smoothMaf = 0, smoothRpm = 0;
};
// Collects the boxes into cells 256..263 in cell order: 256..260 from the integer boxes,
// 261 := smoothTps() times 10 truncated toward zero (in double), in byte form, 262 from its
// box, 263 := 255. smoothTps reads the TPS smoothing box as a floating-point number and
// throws when its text is no number; the cells before 261 then keep their new values and
// the exception reaches the caller.
void CollectSettings(TabImage& image, const IntegerBoxes& boxes,
                     const std::function<double()>& smoothTps);

}  // namespace tab
