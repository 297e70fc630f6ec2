/*
 * Pins down the rounding helpers with small tables of values that sit on or next to a half, where
 * another rule would give another digit. Whole halves go to the even neighbour and truncation
 * drops the fraction toward zero. Decimal texts round the value the double really holds, then lose
 * their trailing zeros.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Rounding.h"

namespace {

TEST(Rounding, HalvesGoToEven) {
    struct Case { long double x; int64_t r; };
    // 37.5 goes up to 38 and 36.5 goes down to 36, so neither "half up" nor "half down" would
    // pass.
    for (Case c : {Case{0.5L, 0}, Case{1.5L, 2}, Case{2.5L, 2}, Case{-0.5L, 0}, Case{-1.5L, -2},
                   Case{2.4999L, 2}, Case{2.5001L, 3}, Case{37.5L, 38}, Case{36.5L, 36}}) {
        EXPECT_EQ(plat::RoundToInt(c.x), c.r) << double(c.x);
    }
}

TEST(Rounding, TruncationGoesTowardZero) {
    EXPECT_EQ(plat::Trunc(2.9L), 2);
    EXPECT_EQ(plat::Trunc(-2.9L), -2);
    EXPECT_EQ(plat::Trunc(0.3 * 10), 3);  // 3.0000000000000004
}

TEST(Rounding, DecimalsRoundTheExactBinaryValue) {
    struct Case { double x; int d; const char* text; };
    // 32 * 5 / 256 = 0.625 exactly: a true half, to even. 96 * 5 / 256 = 1.875 likewise.
    // 0.615 is stored slightly below .615, 2.675 slightly below as well.
    for (Case c : {Case{0.625, 2, "0.62"}, Case{1.875, 2, "1.88"}, Case{0.615, 2, "0.61"},
                   Case{2.675, 2, "2.67"}, Case{1.0, 2, "1"}, Case{0.5, 0, "0"},
                   Case{-1.25, 1, "-1.2"}, Case{12.0, 1, "12"}}) {
        EXPECT_EQ(plat::DecimalsText(c.x, c.d), c.text) << c.x;
    }
    EXPECT_DOUBLE_EQ(plat::RoundToDecimals(0.625, 2), 0.62);
}

TEST(Rounding, ShortestText) {
    struct Case { double x; const char* text; };
    // 1e20 is written out without an exponent, and negative zero loses its sign.
    for (Case c : {Case{1.5, "1.5"}, Case{2.0, "2"}, Case{-0.25, "-0.25"}, Case{0.1, "0.1"},
                   Case{100.0 / 3, "33.333333333333336"}, Case{0.0, "0"}, Case{-0.0, "0"},
                   Case{1e20, "100000000000000000000"}}) {
        EXPECT_EQ(plat::ShortestText(c.x), c.text);
    }
}

}  // namespace
