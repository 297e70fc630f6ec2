#include <gtest/gtest.h>

#include "livedata/core/GridCore.h"

using namespace live;

TEST(TpsPercent, OverTheRange) {
    struct Case { int32_t min, max, raw, expected, minAfter, maxAfter; };
    const Case cases[] = {
        {0, 255, 0, 0, 0, 255},
        {0, 255, 255, 100, 0, 255},
        {0, 255, 128, 50, 0, 255},  // 50.196
        {0, 255, 300, 100, 0, 255},
        {40, 200, 30, 0, 40, 200},
        {40, 200, 210, 100, 40, 200},
        {40, 200, 120, 50, 40, 200},
        {0, 200, 1, 0, 0, 200},   // 0.5 goes to even
        {0, 200, 3, 2, 0, 200},   // 1.5 goes to even
        {7, 7, 100, 3, 0, 255},   // limited to 7 first, then 7 of 0..255
        {200, 100, 150, 0, 200, 100},  // minimum above maximum: every code at the minimum
        {200, 100, 0, 0, 200, 100},
    };
    for (const auto& c : cases) {
        TpsRange r{c.min, c.max};
        EXPECT_EQ(r.Percent(c.raw), c.expected) << c.min << ".." << c.max << " " << c.raw;
        EXPECT_EQ(r.min, c.minAfter);
        EXPECT_EQ(r.max, c.maxAfter);
    }
}

TEST(GridCells, IntegerValueOfText) {
    struct Case { const char* text; int32_t v; };
    const Case cases[] = {
        {"25", 25}, {"  147", 147}, {"-12", -12}, {"+8", 8}, {"12abc", 12}, {"abc", 0},
        {"", 0}, {"-", 0}, {"\t 3", 3}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CellIntValue(c.text), c.v) << c.text;
}

TEST(GridCells, StoredSixteenBitValue) {
    struct Case { const char* text; uint16_t v; };
    const Case cases[] = {
        {"25", 25}, {"6496", 6496}, {"-1", 65535}, {"70000", 4464}, {"", 0}, {"x", 0},
        {"12 3", 12}, {" 12", 0},  // cut at the blank: nothing left counts as 0
        {"1234 5", 1234}, {"12345", 12345},  // no blank among the first four: kept whole
    };
    for (const auto& c : cases) EXPECT_EQ(CellStoredValue(c.text), c.v) << c.text;
}

TEST(GridLabels, Defaults) {
    auto rows = DefaultRowLabels(100, 100);
    ASSERT_EQ(rows.size(), 99u);
    EXPECT_EQ(rows[0], 100);
    EXPECT_EQ(rows[1], 99);
    EXPECT_EQ(rows[98], 2);
    auto cols = DefaultColLabels(15, 6500);
    ASSERT_EQ(cols.size(), 15u);
    EXPECT_EQ(cols[1], 464);
    EXPECT_EQ(cols[2], 928);
    EXPECT_EQ(cols[14], 6496);
}

TEST(GridLookup, RowAndColumn) {
    auto rows = DefaultRowLabels(100, 100);
    auto cols = DefaultColLabels(15, 6500);
    struct Case { int32_t min, max, tps, rpm, row, col; };
    const Case cases[] = {
        {0, 500, 487, 3000, 3, 6},    // 97.4 % rounds to 97 (row label 97); 3000 >= 2784
        {0, 1024, 999, 0, 2, 1},      // 97.56 % rounds to 98
        {0, 100, 1, 463, 98, 1},      // below every label: the last TPS row, column 1
        {0, 100, 2, 464, 98, 1},
        {0, 100, 50, 6500, 50, 14},
        {0, 100, 100, 928, 0, 2},
        {0, 100, 150, 99999, 0, 14},  // not limited to the range
        {40, 200, 0, 0, 98, 1},       // negative percent
        {5, 5, 255, 0, 0, 1},         // empty range taken as 0..255
    };
    for (const auto& c : cases) {
        GridCell cell = LookupCell(TpsRange{c.min, c.max}, c.tps, c.rpm, rows, cols);
        EXPECT_EQ(cell.row, c.row) << c.tps << "/" << c.max;
        EXPECT_EQ(cell.col, c.col) << c.rpm;
    }
}
