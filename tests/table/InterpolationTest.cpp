/*
 * Runs tab::Interpolate on hand-made snapshots and checks single cells. Cells marked 255 in
 * FEditMarks are anchors; the cells between two of them get the straight line, and the last two
 * arguments decide whether the main curve carries on past its outer anchors. The same call updates
 * the trained values: non-zero ones take the curve's value, and neighbouring marks in
 * FTrainedMarks decide what happens to the cells between them.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "table/core/Editing.h"
#include "tests/common/CaseNames.h"

namespace {

using tab::TTabSnapshot;

// A main curve with anchors at the given (cell, value) pairs, every other cell `fill`.
TTabSnapshot WithAnchors(const std::vector<std::pair<int, int>>& anchors, int fill = 0) {
    // The fill covers the main curve, cells 0 to 255; the correction cells above it keep the
    // snapshot's initial values.
    TTabSnapshot s;
    for (int i = 0; i < 256; ++i) s.FTabImage[i] = fill;
    for (auto [c, v] : anchors) {
        s.FTabImage[c] = v;
        s.FEditMarks[c] = 255;
    }
    return s;
}

struct Expect {
    int cell;
    int value;
};

// x is the cell that was changed. With two anchors and extrapolate set, the line goes on upwards
// when x is the last anchor and downwards when x is the first; for another x neither side is
// written.
struct MainCase {
    const char* name;
    std::vector<std::pair<int, int>> anchors;
    int extrapolate;
    int x;
    std::vector<Expect> expect;
};

class MainCurve : public ::testing::TestWithParam<MainCase> {};

TEST_P(MainCurve, FillsAndCarriesOn) {
    const MainCase& c = GetParam();
    TTabSnapshot s = WithAnchors(c.anchors);
    tab::Interpolate(s, c.extrapolate, c.x);
    for (const Expect& e : c.expect) EXPECT_EQ(s.FTabImage[e.cell], e.value) << c.name << " cell " << e.cell;
}

// With anchors 10:100 and 20:200 the slope is 10 a cell, so cell 15 gets 150 and cell 25, carried
// on, gets 250; cell 26 would be 260 and is held at 255. A single anchor takes its slope from the
// origin: 128 / 64 = 2, so cell 63 gets 126 and cell 128 is clamped from 256. At cell 0 that
// division has no result, so the other cells stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainCurve,
    ::testing::Values(
        MainCase{"two anchors, no extrapolation",
                 {{10, 100}, {20, 200}}, 0, 20,
                 {{9, 0}, {10, 100}, {11, 110}, {15, 150}, {19, 190}, {20, 200}, {21, 0}, {255, 0}, {0, 0}}},
        MainCase{"extrapolation beyond the last anchor, clamped",
                 {{10, 100}, {20, 200}}, 1, 20,
                 {{9, 0}, {21, 210}, {25, 250}, {26, 255}, {255, 255}}},
        MainCase{"extrapolation below the first anchor",
                 {{10, 100}, {20, 200}}, 1, 10,
                 {{0, 0}, {1, 10}, {5, 50}, {9, 90}, {21, 0}, {255, 0}}},
        MainCase{"change between anchors carries on neither way",
                 {{10, 100}, {20, 200}}, 1, 15,
                 {{5, 0}, {15, 150}, {25, 0}}},
        MainCase{"change at cell 0 does not carry down",
                 {{10, 100}, {20, 200}}, 1, 0,
                 {{5, 0}, {25, 0}}},
        MainCase{"one anchor: a line through the origin",
                 {{64, 128}}, 1, 64,
                 {{0, 0}, {1, 2}, {63, 126}, {64, 128}, {127, 254}, {128, 255}, {255, 255}}},
        MainCase{"one anchor without extrapolation changes nothing",
                 {{64, 128}}, 0, 64,
                 {{1, 0}, {63, 0}, {65, 0}}},
        MainCase{"one anchor at cell 0 has no slope",
                 {{0, 50}}, 1, 0,
                 {{0, 50}, {1, 0}, {255, 0}}},
        MainCase{"halves go to even", {{0, 0}, {2, 1}}, 0, 2, {{1, 0}}},
        // 3 * (1/6 as a double) + 1 is just below 1.5 in long double; plain double gives 2
        MainCase{"line values in extended precision", {{10, 1}, {16, 2}}, 0, 16, {{13, 1}}},
        MainCase{"last anchor at 255 is not carried", {{100, 0}, {255, 255}}, 1, 255,
                 {{99, 0}, {178, 128}, {255, 255}}},
        MainCase{"falling line clamps at 0 below", {{10, 50}, {20, 40}}, 1, 20,
                 {{25, 35}, {69, 0}, {255, 0}}}),
    testutil::CaseNames<MainCase>([](const MainCase& c) { return std::string(c.name); }));

// Without an anchor there is no line to draw, even with extrapolation on, so the whole snapshot
// has to compare equal and not just the curve.
TEST(Interpolation, NoAnchorsChangesNothing) {
    TTabSnapshot s = WithAnchors({}, 7);
    TTabSnapshot before = s;
    tab::Interpolate(s, 1, 100);
    EXPECT_EQ(s, before);
}

TEST(Interpolation, CorrectionCurvesUseSignedValues) {
    TTabSnapshot s;
    // The line is drawn on the signed values: halfway between -10 and 10 is 0, whereas the raw
    // bytes 246 and 10 would average to 128.
    s.FTabImage[270] = tab::ByteForm(-10);  // 246
    s.FTabImage[272] = 10;
    s.FEditMarks[270] = s.FEditMarks[272] = 255;
    // From -30 to -10 over four cells is a step of 5, which gives -25, -20 and -15.
    s.FTabImage[330] = tab::ByteForm(-30);
    s.FTabImage[334] = tab::ByteForm(-10);
    s.FEditMarks[330] = s.FEditMarks[334] = 255;
    s.FTabImage[269] = 128;  // before the first anchor: untouched
    tab::Interpolate(s, 1, 0);
    EXPECT_EQ(s.FTabImage[270], 246);
    EXPECT_EQ(s.FTabImage[271], 0);
    EXPECT_EQ(s.FTabImage[269], 128);
    EXPECT_EQ(tab::Signed8(s.FTabImage[331]), -25);
    EXPECT_EQ(tab::Signed8(s.FTabImage[332]), -20);
    EXPECT_EQ(tab::Signed8(s.FTabImage[333]), -15);
    EXPECT_EQ(s.FTabImage[335], 0);  // no extrapolation on the corrections
}

TEST(Interpolation, TrainedValuesFollowTheCurve) {
    TTabSnapshot s = WithAnchors({{10, 100}, {20, 200}});
    // A non-zero value counts as trained and is overwritten whatever it held: 1 becomes 150. Cell
    // 16 starts at 0 and stays untrained although the curve there is 160.
    s.FTrained[15] = 1;
    s.FTrained[30] = 9;
    tab::Interpolate(s, 0, 20);
    EXPECT_EQ(s.FTrained[15], 150);
    EXPECT_EQ(s.FTrained[30], 0);  // followed the curve's 0: untrained now
    EXPECT_EQ(s.FTrained[16], 0);
}

struct RangeCase {
    int va, vb;      // trained values at the bounds 40 and 50
    int inside;      // trained value at 45 before
    int expected45;  // and after
};

class TrainedRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(TrainedRanges, BoundsDecideTheRange) {
    // The curve is 77 throughout and has no anchors, so a 77 among the trained values can only
    // have come from the curve. Equal bounds overrule the cell between them; with mixed bounds it
    // just follows the curve, so 33 turns into 77 and 0 stays 0.
    TTabSnapshot s = WithAnchors({}, 77);
    s.FTrainedMarks[40] = s.FTrainedMarks[50] = 255;
    s.FTrained[40] = GetParam().va;
    s.FTrained[50] = GetParam().vb;
    s.FTrained[45] = GetParam().inside;
    tab::Interpolate(s, 0, 0);
    EXPECT_EQ(s.FTrained[45], GetParam().expected45);
    // Cell 55 lies past the last mark, so no range reaches it.
    EXPECT_EQ(s.FTrained[55], 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrainedRanges,
                         ::testing::Values(RangeCase{5, 6, 0, 77},   // both trained: curve values
                                           RangeCase{0, 0, 33, 0},   // both untrained: cleared
                                           RangeCase{5, 0, 33, 77},  // mixed: 33 followed the curve
                                           RangeCase{0, 6, 0, 0}),
                         testutil::CaseNames<RangeCase>([](const RangeCase& c) {
                             return "bounds " + testutil::N(c.va) + " and " + testutil::N(c.vb) +
                                    " inside " + testutil::N(c.inside);
                         }));

}  // namespace
