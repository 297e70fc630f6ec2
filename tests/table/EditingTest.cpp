/*
 * Checks the functions that edit a table, each working in place on a TTabSnapshot. Its image holds
 * the main curve in cells 0 to 255, the Iat corrections from 264 and the Ect corrections from 328
 * to 391, with an edit mark for each cell; trained values and their marks lie beside it. Marked
 * cells serve as anchors: when interpolation is on, an edit also redraws the cells between them as
 * straight lines. The last tests need no snapshot and cover the way from a mouse position to table
 * coordinates and to the nearest point.
 */
#include <gtest/gtest.h>

#include <vector>

#include "table/core/Editing.h"
#include "tests/common/CaseNames.h"

namespace {

using tab::Curve;
using tab::TTabSnapshot;

// One edit at chart position x, y, where y is in percent and the stored value is the byte expected
// in the image.
struct PointCase {
    Curve curve;
    float x, y;
    int cell;      // the cell written
    int stored;    // its new value
};

class PointEdit : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointEdit, ClampsScalesAndMarks) {
    const PointCase& c = GetParam();
    TTabSnapshot s;
    tab::EditPoint(s, c.curve, c.x, c.y, false, 0);
    EXPECT_EQ(s.FTabImage[c.cell], c.stored);
    EXPECT_EQ(s.FEditMarks[c.cell], 255);
}

// A percentage is multiplied by 2.55 and truncated toward zero. Corrections are signed bytes, so
// -12 is stored as 256 - 12 = 244. Their limit of 11.7647 % comes out just below 30 and is
// therefore stored as 29. Four x values share a correction cell: 13 falls in cell 3 and 40 in cell
// 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointEdit,
    ::testing::Values(PointCase{Curve::Main, 10.7f, 50, 10, 127},       // 127.5 truncated
                      PointCase{Curve::Main, 300, 150, 255, 255},       // both clamped
                      PointCase{Curve::Main, -4, -3, 0, 0},
                      PointCase{Curve::Iat, 13, 50, 264 + 3, 29},       // clamp 11.764705657958984
                      PointCase{Curve::Iat, 40, -5, 264 + 10, 244},     // trunc(-12.75) = -12
                      PointCase{Curve::Ect, 255, -50, 328 + 63, 227},   // -29
                      PointCase{Curve::Ect, 0, 3.3f, 328, 8}),          // 8.415 truncated
    testutil::CaseNames<PointCase>([](const PointCase& c) {
        return "curve " + testutil::N(int(c.curve)) + " cell " + testutil::N(c.cell) + " y " +
               testutil::N(int(c.y));
    }));

TEST(PointEdit, TrainedValuesAgainstTheCurve) {
    TTabSnapshot s;
    s.FTabImage[20] = 100;  // 100 is 39.2 %
    // 40 % is 102, which is not below the curve's 100, so the cell counts as trained and takes the
    // curve's own value, not 102. A point below the curve sets it back to 0. The trained mark is
    // set in both cases, and the main curve with its mark stays as it was.
    tab::EditPoint(s, Curve::Trained, 20, 40, false, 0);
    EXPECT_EQ(s.FTrained[20], 100);
    EXPECT_EQ(s.FTrainedMarks[20], 255);
    EXPECT_EQ(s.FTabImage[20], 100);
    EXPECT_EQ(s.FEditMarks[20], 0);
    tab::EditPoint(s, Curve::Trained, 20, 39, false, 0);  // 99.45 < 100: untrained
    EXPECT_EQ(s.FTrained[20], 0);
    EXPECT_EQ(s.FTrainedMarks[20], 255);
}

TEST(PointEdit, NoCurveSelectedOnlyInterpolates) {
    TTabSnapshot s;
    s.FTabImage[10] = 100;
    s.FTabImage[20] = 200;
    s.FEditMarks[10] = s.FEditMarks[20] = 255;
    // x is truncated to cell 20, which is also the result. With no curve selected y is not
    // written: cell 20 keeps its 200, as the midpoint of 150 in cell 15 shows. Beyond the last
    // anchor the slope of 10 per cell goes on, giving 250 in cell 25.
    EXPECT_EQ(tab::EditPoint(s, Curve::None, 20.9f, 77, true, 1), 20);
    EXPECT_EQ(s.FTabImage[15], 150);
    EXPECT_EQ(s.FTabImage[25], 250);  // x = 20 carried the line on
}

TEST(PointEdit, InterpolatesWhenSwitchedOn) {
    TTabSnapshot s;
    s.FTabImage[10] = 100;
    s.FEditMarks[10] = 255;
    // The percentage is worked back from the byte 200, so that the cell gets exactly this value
    // and cell 15 lies halfway between 100 and 200.
    tab::EditPoint(s, Curve::Main, 20, 200 * 100.0f / 255, true, 0);
    EXPECT_EQ(s.FTabImage[20], 200);
    EXPECT_EQ(s.FTabImage[15], 150);
}

TEST(SetCell, MarksAndInterpolatesOnlyWithMark) {
    TTabSnapshot s;
    s.FTabImage[0] = 0;
    s.FEditMarks[0] = 255;
    tab::SetCell(s, 10, 200, true, 0);
    EXPECT_EQ(s.FEditMarks[10], 255);
    // Cells 0 and 10 are both marked, so cell 5 gets the middle of 0 and 200.
    EXPECT_EQ(s.FTabImage[5], 100);
    tab::SetCell(s, 20, 50, false, 0);
    EXPECT_EQ(s.FEditMarks[20], 0);
    EXPECT_EQ(s.FTabImage[20], 50);
    // 391 is the last cell of the image. These calls have no check after them; they only have to
    // return.
    tab::SetCell(s, 392, 50, true, 0);  // outside the image: ignored
    tab::SetCell(s, -1, 50, true, 0);
}

TEST(ApplyCorrection, WindowMiddleRoundsHalvesToEven) {
    // Plain rounding up would give 11 for 10.5; the even neighbour is 10. 11.5 goes up to 12 and
    // 127.5 to 128.
    EXPECT_EQ(tab::WindowMiddle(10, 11), 10);
    EXPECT_EQ(tab::WindowMiddle(10, 13), 12);
    EXPECT_EQ(tab::WindowMiddle(11, 12), 12);
    EXPECT_EQ(tab::WindowMiddle(0, 255), 128);
}

TEST(ApplyCorrection, Mode0AddsMarksAndTrainsTheWindow) {
    TTabSnapshot s;
    for (int i = 0; i < 256; ++i) s.FTabImage[i] = 250;
    // 250 + 20 is held at 255. Both ends of the window belong to it, while cells 99 and 111 just
    // outside keep their value.
    ASSERT_TRUE(tab::ApplyCorrection(s, 20, 100, 110, 0, 0));
    for (int c = 100; c <= 110; ++c) {
        EXPECT_EQ(s.FTabImage[c], 255);
        EXPECT_EQ(s.FTrained[c], 255);
        EXPECT_EQ(s.FEditMarks[c], 255);
        EXPECT_EQ(s.FTrainedMarks[c], 255);
    }
    EXPECT_EQ(s.FTabImage[99], 250);
    EXPECT_EQ(s.FTabImage[111], 250);
}

TEST(ApplyCorrection, Mode2LeavesTrainedValuesAndClampsAtZero) {
    TTabSnapshot s;
    for (int i = 0; i < 256; ++i) s.FTabImage[i] = 10;
    // 10 - 20 is held at 0 and does not wrap round to 246. Both kinds of marks are set, as in mode
    // 0.
    ASSERT_TRUE(tab::ApplyCorrection(s, -20, 50, 52, 2, 0));
    EXPECT_EQ(s.FTabImage[51], 0);
    EXPECT_EQ(s.FTrained[51], 0);
    EXPECT_EQ(s.FTrainedMarks[51], 255);
    EXPECT_EQ(s.FEditMarks[52], 255);
}

TEST(ApplyCorrection, StartAboveEndChangesNoCell) {
    TTabSnapshot s;
    for (int mode : {0, 2}) {
        TTabSnapshot t = s;
        // The result is true although no cell changes: it tells that the mode is known, not that
        // something was edited.
        ASSERT_TRUE(tab::ApplyCorrection(t, 5, 60, 50, mode, 0));
        EXPECT_EQ(t, s);
    }
}

TEST(ApplyCorrection, Mode1AtTheMiddleClearsItsNeighbours) {
    TTabSnapshot s;
    for (int i = 0; i < 256; ++i) s.FTabImage[i] = 100;
    s.FEditMarks[9] = s.FEditMarks[11] = 255;
    // Mode 1 changes only the middle cell, here WindowMiddle(10, 11) = 10. Its neighbours lose
    // their edit marks and so no longer act as anchors beside it. Unlike modes 0 and 2 it sets no
    // trained mark.
    ASSERT_TRUE(tab::ApplyCorrection(s, 5, 10, 11, 1, 0));  // m = 10
    EXPECT_EQ(s.FTabImage[10], 105);
    EXPECT_EQ(s.FTrained[10], 105);
    EXPECT_EQ(s.FEditMarks[10], 255);
    EXPECT_EQ(s.FEditMarks[9], 0);
    EXPECT_EQ(s.FEditMarks[11], 0);
    EXPECT_EQ(s.FTrainedMarks[10], 0);
}

TEST(ApplyCorrection, Mode1AtTheEdgesKeepsNeighbours) {
    TTabSnapshot s;
    s.FEditMarks[1] = 255;
    // The middle is cell 0, which has no left neighbour; at this edge the mark on the right one is
    // kept too.
    ASSERT_TRUE(tab::ApplyCorrection(s, 5, 0, 0, 1, 0));
    EXPECT_EQ(s.FEditMarks[1], 255);
}

TEST(ApplyCorrection, Modes3And4CopyTheMiddleToTheEnds) {
    TTabSnapshot s;
    for (int i = 0; i < 256; ++i) s.FTabImage[i] = 40;
    // Mode 3 corrects the middle cell 30 to 50 and copies it to cell 0 with its trained value and
    // mark. The two anchors then pull the cells between them to 50.
    ASSERT_TRUE(tab::ApplyCorrection(s, 10, 30, 30, 3, 0));
    EXPECT_EQ(s.FTabImage[0], 50);
    EXPECT_EQ(s.FTrained[0], 50);
    EXPECT_EQ(s.FEditMarks[0], 255);
    EXPECT_EQ(s.FTabImage[15], 50);  // anchors 0 and 30 interpolate

    TTabSnapshot t;
    for (int i = 0; i < 256; ++i) t.FTabImage[i] = 40;
    // Mode 4 does the same toward the upper end and fills both 254 and 255. Cell 227 lies between
    // the anchors 200 and 254 and gets 30 by interpolation.
    ASSERT_TRUE(tab::ApplyCorrection(t, -10, 200, 200, 4, 0));
    for (int c : {254, 255}) {
        EXPECT_EQ(t.FTabImage[c], 30);
        EXPECT_EQ(t.FTrained[c], 30);
        EXPECT_EQ(t.FEditMarks[c], 255);
    }
    EXPECT_EQ(t.FTabImage[227], 30);
}

TEST(ApplyCorrection, OtherModesChangeNothing) {
    TTabSnapshot s;
    s.FTabImage[5] = 9;
    TTabSnapshot before = s;
    // False tells the caller that the mode is unknown; the snapshot must then be the same as
    // before, even with an anchorless cell of value 9 in it.
    EXPECT_FALSE(tab::ApplyCorrection(s, 5, 0, 10, 5, 1));
    EXPECT_FALSE(tab::ApplyCorrection(s, 5, 0, 10, -1, 1));
    EXPECT_EQ(s, before);
}

// ect selects which of the two codes picks the cell; the other code has no effect. before and
// after are stored bytes, delta is a signed step.
struct StepCase {
    bool ect;
    int iat, ect_code;
    int cell;
    int before, delta, after;
};

class TempStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(TempStep, StepsWithinThirty) {
    const StepCase& c = GetParam();
    // The code is divided by four and added to the start of its curve: Ect code 100 gives 328 + 25
    // = 353.
    int cell = tab::TempCorrectionCell(c.ect, c.iat, c.ect_code);
    EXPECT_EQ(cell, c.cell);
    TTabSnapshot s;
    s.FTabImage[cell] = c.before;
    tab::StepTempCorrection(s, cell, c.delta);
    EXPECT_EQ(s.FTabImage[cell], c.after);
}

// The bytes are read as signed and the sum is held to -30 and 30. 250 stands for -6, and -6 + 40 =
// 34 becomes 30. 226 is -30 and cannot go lower. 2 - 5 = -3 is stored as 253.
INSTANTIATE_TEST_SUITE_P(Cases, TempStep,
                         ::testing::Values(StepCase{false, 0, 0, 264, 28, 5, 30},
                                           StepCase{false, 0, 0, 264, 226, -5, 226},
                                           StepCase{false, 13, 0, 267, 0, -1, 255},
                                           StepCase{true, 0, 255, 391, 2, -5, 253},
                                           StepCase{true, 200, 100, 353, 250, 40, 30},
                                           // an untouched live sample steps the first cell
                                           StepCase{true, 0, 0, 328, 0, 1, 1}),
                         testutil::CaseNames<StepCase>([](const StepCase& c) {
                             return std::string(c.ect ? "ect" : "iat") + " cell " + testutil::N(c.cell) +
                                    " from " + testutil::N(c.before) + " by " + testutil::N(c.delta);
                         }));

TEST(ClearTrained, ClearsValuesAndBothMarks) {
    TTabSnapshot s;
    // Filled with a value other than 0, so that a cleared cell can be told from one left alone.
    for (int i = 0; i < 256; ++i) s.FTrained[i] = s.FEditMarks[i] = s.FTrainedMarks[i] = 9;
    s.FEditMarks[300] = 255;
    tab::ClearTrained(s, 10, 20);
    EXPECT_EQ(s.FTrained[9], 9);
    EXPECT_EQ(s.FTrained[10], 0);
    EXPECT_EQ(s.FEditMarks[20], 0);
    EXPECT_EQ(s.FTrainedMarks[15], 0);
    EXPECT_EQ(s.FTrained[21], 9);
    // The limits are cut to cells 0 to 255. The edit marks go on past the curve, so the mark in
    // cell 300, which belongs to the corrections, must survive.
    tab::ClearTrained(s, -5, 1000);  // held to the curve
    EXPECT_EQ(s.FTrained[255], 0);
    EXPECT_EQ(s.FEditMarks[300], 255);
}

TEST(ClearMarks, ClearsEveryMark) {
    TTabSnapshot s;
    s.FEditMarks[3] = s.FEditMarks[391] = 255;
    s.FTrainedMarks[7] = 255;
    s.FTrained[7] = 5;
    tab::ClearMarks(s);
    // Comparing with empty arrays checks every cell, those of the corrections included. Trained
    // values are not marks and stay.
    EXPECT_EQ(s.FEditMarks, tab::TabImage{});
    EXPECT_EQ(s.FTrainedMarks, tab::CurveList{});
    EXPECT_EQ(s.FTrained[7], 5);
}

TEST(NearestPoint, MidpointsAndTies) {
    std::vector<double> xs;
    for (int n = 0; n < 256; ++n) xs.push_back(n * 100.0 / 255);
    struct {
        double x;
        int index;
    } cases[] = {{0, 0},     {100, 255},          {50, 127},  {xs[3], 3},
                 {(xs[3] + xs[4]) / 2, 3},        {(xs[3] + xs[4]) / 2 + 1e-9, 4},
                 {-1, 0},    {101, 0}};
    // A point exactly midway goes to the lower index, and the slightest step beyond it to the
    // upper one. Outside the list's range the answer is 0 on both sides, so 101 does not give 255.
    // An empty list gives 0 too, so callers cannot tell these cases from a hit on the first point.
    for (auto c : cases) EXPECT_EQ(tab::NearestPoint(xs, c.x), c.index) << c.x;
    EXPECT_EQ(tab::NearestPoint({}, 5), 0);
}

TEST(MapPointer, LinearInsideTheCornersOnly) {
    // Plot from pixel (50, 450) for (0, 0) to (550, 50) for (110, 110).
    tab::PlotMapping m{50, 450, 550, 50, 0, 110, 0, 110};
    // Pixel 300 is 250 of 500 across and pixel 250 is 200 of 400 up from the bottom, so both give
    // half of 110.
    tab::MappedPoint p = tab::MapPointer(m, 300, 250);
    ASSERT_TRUE(p.inside);
    EXPECT_FLOAT_EQ(p.x, 55);
    EXPECT_FLOAT_EQ(p.y, 55);
    // The corner itself maps to 110 on both axes; only x is cut to 100, y keeps its value.
    p = tab::MapPointer(m, 550, 50);  // bounds are inside; x is clamped to 100
    ASSERT_TRUE(p.inside);
    EXPECT_FLOAT_EQ(p.x, 100);
    EXPECT_FLOAT_EQ(p.y, 110);
    EXPECT_FALSE(tab::MapPointer(m, 49, 250).inside);
    EXPECT_FALSE(tab::MapPointer(m, 300, 451).inside);
    // A plot area without size maps nothing.
    EXPECT_FALSE(tab::MapPointer({50, 450, 50, 50, 0, 110, 0, 110}, 50, 300).inside);
    // With top and bottom on the same pixel the scale would divide by zero, so the point counts as
    // outside although it lies on the edge.
    EXPECT_FALSE(tab::MapPointer({50, 450, 550, 450, 0, 110, 0, 110}, 300, 450).inside);
}

}  // namespace
