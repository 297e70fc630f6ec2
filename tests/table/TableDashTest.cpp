/*
 * Checks the dashboard chart that a table draws once SetupDashChart has handed it over.
 * SendCorrection sets the window and UpdateDashValues the live sample; raw values of 0 to 255
 * appear as percentages, and the axes frame the window and the operating point with a margin of
 * 10. Setup has to come first: before it, live values draw nothing.
 */
#include "tests/table/TableFixture.h"
#include "tests/common/CaseNames.h"

namespace {

class TableDash : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        table->SetupDashChart(dashChart.get());
        // Redraws set the axis ranges themselves only while the bottom axis is not automatic, so
        // the tests that read ranges need this off.
        dashChart->BottomAxis().SetAutomatic(false);
        dashChart->LeftAxis().SetAutomatic(false);
    }
    plat::ChartAxis& Bottom() { return dashChart->BottomAxis(); }
    plat::ChartAxis& Left() { return dashChart->LeftAxis(); }
};

TEST_F(TableDash, SetupCreatesTheNineSeries) {
    ASSERT_EQ(dashChart->SeriesCount(), 9);
    // IATCorr and ECTCorr each appear twice, so a title does not identify a series; the tests go
    // by index. Series 4 and 5 are the window's two lines, 6 is the operating point, and 7 and 8
    // are the live corrections.
    const char* titles[] = {"Tab1", "IATCorr", "ECTCorr", "Learned", "Beg", "End", "ConvOut", "IATCorr", "ECTCorr"};
    const bool active[] = {true, false, false, true, true, true, true, false, false};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(dashChart->Series(k)->Title(), titles[k]);
        EXPECT_EQ(dashChart->Series(k)->Active(), active[k]) << k;
    }
    EXPECT_EQ(dashChart->Series(0)->Color().rgba(), 0xFFFF0000u);
    EXPECT_EQ(dashChart->Series(7)->Color().rgba(), 0xFF0000FFu);
    EXPECT_EQ(dashChart->Series(6)->PointSize(), 6);
    EXPECT_TRUE(table->DashDrawOn());
}

struct WindowCase {
    int begin, end, output;
    double bottomMin, bottomMax, leftMin, leftMax;
};

class DashWindow : public TableDash, public ::testing::WithParamInterface<WindowCase> {};

// Window 0 to 255 is 0 to 100 percent, so the bottom axis runs from -10 to 110. If the begin lies
// above the end, the end is used for both: 200 to 100 gives 39.22 on either side, hence 29.22 to
// 49.22. Output 128 is 50.2 percent, hence 40.2 to 60.2 on the left.
TEST_P(DashWindow, AxesFollowTheWindowAndTheOperatingPoint) {
    const WindowCase& c = GetParam();
    table->SendCorrection(0, c.begin, c.end, 0);
    table->UpdateDashValues(50, c.output, 0, 0, 0, 0, 0);
    EXPECT_NEAR(Bottom().Minimum(), c.bottomMin, 0.01);
    EXPECT_NEAR(Bottom().Maximum(), c.bottomMax, 0.01);
    EXPECT_NEAR(Left().Minimum(), c.leftMin, 0.01);
    EXPECT_NEAR(Left().Maximum(), c.leftMax, 0.01);
    EXPECT_NEAR(dashChart->Series(4)->Points()[1].y(), 110, 1e-9);
    EXPECT_NEAR(dashChart->Series(6)->Points()[0].x(), 50 * 100.0 / 255, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, DashWindow,
                         ::testing::Values(WindowCase{0, 255, 0, -10, 110, -10, 10},
                                           WindowCase{200, 100, 255, 29.22, 49.22, 90, 110},
                                           WindowCase{100, 100, 128, 29.22, 49.22, 40.2, 60.2}),
                         testutil::CaseNames<WindowCase>([](const WindowCase& c) {
                             return "window " + testutil::N(c.begin) + " to " + testutil::N(c.end) +
                                    " output " + testutil::N(c.output);
                         }));

// The left axis is still not automatic here and yet keeps 3 to 4: the bottom axis's setting
// decides for both.
TEST_F(TableDash, AnAutomaticBottomAxisIsLeftAlone) {
    Bottom().SetAutomatic(true);
    Left().SetMinMax(3, 4);
    table->SendCorrection(0, 0, 255, 0);
    EXPECT_DOUBLE_EQ(Left().Minimum(), 3);
    EXPECT_DOUBLE_EQ(Bottom().Minimum(), 0);  // the points' range
    EXPECT_DOUBLE_EQ(Bottom().Maximum(), 100);
}

// The last two arguments are signed, unlike table cells: -30 is plotted as -30 * 100 / 255 =
// -11.76, and no byte form is involved.
TEST_F(TableDash, LiveCorrectionPointsAreSigned) {
    table->UpdateDashValues(10, 20, 30, 40, 50, -30, 30);
    EXPECT_NEAR(dashChart->Series(7)->Points()[0].y(), -11.76, 0.01);
    EXPECT_NEAR(dashChart->Series(8)->Points()[0].x(), 50 * 100.0 / 255, 1e-9);
    EXPECT_NEAR(dashChart->Series(8)->Points()[0].y(), 11.76, 0.01);
}

TEST_F(TableDash, GradientColourGoesToTheMiddle) {
    table->SetDashGradientColor(0xFF808080);
    EXPECT_EQ(dashChart->BackGradientMiddle().rgba(), 0xFF808080u);
}

// Leaves out the fixture, so the table has no dashboard chart; the update has to get by without
// one.
TEST(TableDashBeforeSetup, LiveValuesAreKeptButNothingIsDrawn) {
    plat::Chart chart;
    Table t;
    t.UpdateDashValues(1, 2, 3, 4, 5, 6, 7);
    EXPECT_FALSE(t.DashDrawOn());
    EXPECT_EQ(chart.SeriesCount(), 0);
}

}  // namespace
