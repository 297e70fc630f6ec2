// O2 sensor conversion (Qt-free).
//
// Sensor types are the items of the O2 sensor type box: 0 "0-1V Signal", 1 "Innovate
// MTX-L", 2 "0-5V Signal", 3 "AEM 30-41,42,XX". The O2 channel holds the raw code for the
// voltage types 0 and 2 and the air-fuel ratio times 10 for the wideband types 1 and 3.
#pragma once

#include <cstdint>
#include <string>

namespace live {

inline constexpr int kO2Volt1 = 0;
inline constexpr int kO2Mtx = 1;
inline constexpr int kO2Volt5 = 2;
inline constexpr int kO2Aem = 3;

inline bool IsWideband(int type) { return type == kO2Mtx || type == kO2Aem; }

// The O2 channel value of a frame's O2 byte; an unknown type passes the code through.
int32_t O2Filter(int raw, int type);

struct O2Reading {
    bool valid = false;  // false for an unknown type: nothing to show
    int32_t gauge = 0;
    uint32_t colour = 0;  // ARGB
    std::string text;     // with `decimalSeparator` as given
};

// The dashboard's gauge value, colour and text of an O2 channel value.
O2Reading O2Convert(int32_t v, int type, const std::string& decimalSeparator = ".");

}  // namespace live
