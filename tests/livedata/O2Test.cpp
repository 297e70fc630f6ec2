/*
 * Checks the two steps from a raw O2 byte to the display: O2Filter scales the byte for the sensor
 * type, and O2Convert turns a scaled value into gauge, colour and text. Types 0 and 2 are voltages
 * and pass the filter unchanged; types 1 and 3 become air-fuel ratios in tenths.
 */
#include <gtest/gtest.h>

#include "livedata/core/O2.h"

using namespace live;

// Results are cut, not rounded: raw 0 of type 1 is 735 / 10 = 73.5 and gives 73.
TEST(O2Filter, EndsOfEachType) {
    struct Case { int type, raw, expected; };
    const Case cases[] = {
        {0, 0, 0}, {0, 255, 255}, {2, 0, 0}, {2, 255, 255}, {2, 77, 77},
        {1, 0, 73}, {1, 255, 223}, {1, 128, 148},  // (752.94 + 735) / 10 = 148.79
        {3, 0, 100}, {3, 255, 199}, {3, 128, 150},  // (500.96 + 1000) / 10 = 150.09
    };
    for (const auto& c : cases)
        EXPECT_EQ(O2Filter(c.raw, c.type), c.expected) << c.type << " " << c.raw;
}

// The volts are v * 5 / 256, so 32 gives exactly 0.625, and trailing zeros are dropped. The
// wideband colour is also judged on the cut gauge: 138 gives 144.5, which would pass the limit
// 144.42 if it were not cut to 144 first.
TEST(O2Convert, GaugeColourAndText) {
    struct Case { int type, v, gauge; uint32_t colour; const char* text; };
    const Case cases[] = {
        // Voltage 0-1 V: gauge v * 4.98, colour judged on the truncated gauge.
        {0, 0, 0, 0xFF0080FF, "0N 0V"},
        {0, 25, 124, 0xFF0080FF, "25N 0.49V"},  // 124.5 truncates to 124: still blue
        {0, 26, 129, 0xFF00DD00, "26N 0.51V"},
        {0, 32, 159, 0xFF00DD00, "32N 0.62V"},  // 0.625 to even
        {0, 40, 199, 0xFF00DD00, "40N 0.78V"},  // 199.2 -> 199
        {0, 41, 204, 0xFFFFFF00, "41N 0.8V"},
        {0, 45, 224, 0xFFFFFF00, "45N 0.88V"},  // 224.1 -> 224
        {0, 46, 229, 0xFFFF0000, "46N 0.9V"},
        {0, 52, 255, 0xFFFF0000, "52N 1.02V"},  // 258.96 capped
        {0, 96, 255, 0xFFFF0000, "96N 1.88V"},  // 1.875 to even
        // Voltage 0-5 V: the code itself, always dark green.
        {2, 96, 96, 0xFF008000, "96N 1.88V"},
        {2, 255, 255, 0xFF008000, "255N 4.98V"},
        // Wideband: gauge (v - 73) * -1.7 + 255, not limited.
        {1, 73, 255, 0xFFFF0000, "7.3AFR"},
        {1, 147, 129, 0xFF00DD00, "14.7AFR"},
        {1, 150, 124, 0xFF0080FF, "15AFR"},
        {1, 138, 144, 0xFF00DD00, "13.8AFR"},  // 144.5 -> 144, not above 144.42
        {1, 137, 146, 0xFFFFFF00, "13.7AFR"},
        {1, 120, 175, 0xFFFF8000, "12AFR"},  // 175.1
        {1, 102, 205, 0xFFFF0000, "10.2AFR"},  // 205.7
        {3, 223, 0, 0xFF0080FF, "22.3AFR"},
        {3, 60, 277, 0xFFFF0000, "6AFR"},  // below the sensor's range: over 255
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.v));
        O2Reading r = O2Convert(c.v, c.type);
        EXPECT_TRUE(r.valid);
        EXPECT_EQ(r.gauge, c.gauge);
        EXPECT_EQ(r.colour, c.colour);
        EXPECT_EQ(r.text, c.text);
    }
}

// The separator applies to volts and ratios alike. Types just outside 0..3 are reported through
// valid.
TEST(O2Convert, DecimalSeparatorAndUnknownType) {
    EXPECT_EQ(O2Convert(25, 0, ",").text, "25N 0,49V");
    EXPECT_EQ(O2Convert(147, 1, ",").text, "14,7AFR");
    EXPECT_FALSE(O2Convert(25, 4).valid);
    EXPECT_FALSE(O2Convert(25, -1).valid);
}
