// What a dashboard redraw hands the chart: each axis moves straight to its new range in one
// step (a far drop must not pass through a wide range), an axis that stays is not touched,
// and only the series whose points changed are replaced.
#include <QLineSeries>
#include <QValueAxis>
#include <ostream>
#include <utility>
#include <vector>

#include "tests/common/CaseNames.h"
#include "tests/table/TableFixture.h"

namespace {

constexpr double kPct = 100.0 / 255.0;

class DashRedraw : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        table->SetupDashChart(dashChart.get());
        dashChart->BottomAxis().SetAutomatic(false);
        dashChart->LeftAxis().SetAutomatic(false);
        table->SendCorrection(0, 60, 120, 0);
        table->UpdateDashValues(90, 200, 0, 100, 120, 0, 0);
        Watch();
    }

    // Records every range the Qt axes take and every series replacement from here on.
    void Watch() {
        auto* left = qobject_cast<QValueAxis*>(dashChart->LeftAxis().QtAxis());
        auto* bottom = qobject_cast<QValueAxis*>(dashChart->BottomAxis().QtAxis());
        ASSERT_TRUE(left && bottom);
        QObject::connect(left, &QValueAxis::rangeChanged, &host,
                         [this](qreal lo, qreal hi) { leftRanges.emplace_back(lo, hi); });
        QObject::connect(bottom, &QValueAxis::rangeChanged, &host,
                         [this](qreal lo, qreal hi) { bottomRanges.emplace_back(lo, hi); });
        replaced.assign(static_cast<size_t>(dashChart->SeriesCount()), 0);
        for (int k = 0; k < dashChart->SeriesCount(); ++k)
            QObject::connect(dashChart->Series(k)->QtSeries(), &QXYSeries::pointsReplaced, &host,
                             [this, k] { ++replaced[static_cast<size_t>(k)]; });
    }
    void Forget() {
        leftRanges.clear();
        bottomRanges.clear();
        std::fill(replaced.begin(), replaced.end(), 0);
    }

    std::vector<std::pair<double, double>> leftRanges, bottomRanges;
    std::vector<int> replaced;
};

struct MoveCase {
    const char* name;
    int output;  // from 200
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class DashOutputMove : public DashRedraw, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(DashOutputMove, TheLeftAxisGoesStraightToItsNewRange) {
    const MoveCase& c = GetParam();
    table->UpdateDashValues(90, c.output, 0, 100, 120, 0, 0);
    const double o = c.output * kPct;
    ASSERT_EQ(leftRanges.size(), 1u);
    EXPECT_NEAR(leftRanges[0].first, o - 10, 1e-9);
    EXPECT_NEAR(leftRanges[0].second, o + 10, 1e-9);
    EXPECT_TRUE(bottomRanges.empty());  // the window did not move
}

INSTANTIATE_TEST_SUITE_P(Cases, DashOutputMove,
                         ::testing::Values(MoveCase{"small rise", 203}, MoveCase{"small drop", 197},
                                           MoveCase{"far drop", 20}, MoveCase{"far rise", 255},
                                           MoveCase{"drop below zero", 0}),
                         testutil::CaseNames<MoveCase>([](const MoveCase& c) { return c.name; }));

TEST_F(DashRedraw, ARedrawThatChangesNothingTouchesNoAxisAndNoSeries) {
    table->UpdateDashValues(90, 200, 0, 100, 120, 0, 0);
    table->DrawDashChart();
    EXPECT_TRUE(leftRanges.empty());
    EXPECT_TRUE(bottomRanges.empty());
    EXPECT_EQ(replaced, std::vector<int>(9, 0));
}

TEST_F(DashRedraw, OnlyTheSeriesWhosePointsChangedAreReplaced) {
    // A new live sample moves the operating point and the live corrections only.
    table->UpdateDashValues(95, 200, 0, 100, 120, 0, 0);
    EXPECT_EQ(replaced, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 0, 0}));
    Forget();
    table->UpdateDashValues(95, 200, 0, 101, 121, -3, 2);
    EXPECT_EQ(replaced, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 1}));
    Forget();
    // A moved window changes its two lines and the bottom axis, once.
    table->SendCorrection(0, 70, 120, 0);
    EXPECT_EQ(replaced, (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(bottomRanges.size(), 1u);
    Forget();
    // A table edit changes the main curve on the dashboard, once.
    table->SetCell(10, 77, 0, false);
    EXPECT_EQ(replaced, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_NEAR(dashChart->Series(0)->Points()[10].y(), 77 * kPct, 1e-9);
}

}  // namespace
