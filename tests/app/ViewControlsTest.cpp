// The chart view controls: the long tap that gives a chart the whole window, the dashboard
// chart and its mini gauges, the automatic scaling, the zoom/move buttons and the O2 chart
// following the log chart, and the taps that reach the charts while a search runs.
#include "platform/chart/Chart.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

// Holds the left button still on the chart until the long tap has acted.
bool LongTap(plat::Chart* chart, const std::function<bool()>& acted) {
    // A scroll area gets its mouse events through its viewport, so the events are sent there and
    // not to the chart itself.
    QWidget* vp = chart->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, vp->rect().center());
    const bool ok = testutil::PumpUntil(acted, 60000);
    // The release is sent also when the wait ran out. A button left down would disturb the next
    // gesture, so the result is kept and returned only afterwards.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, vp->rect().center());
    return ok;
}

// Pointers to members, since the cases are built before a test has its form. The middle bar,
// Rectangle18, is the same for both pages and is therefore not part of the case.
struct BarsCase {
    const char* name;
    int page;
    plat::Chart* TTabbedForm::*chart;
    TapRect* TTabbedForm::*top;
    TapRect* TTabbedForm::*bottom;
};
void PrintTo(const BarsCase& c, std::ostream* os) { *os << c.name; }


class LongTapBars : public FormTest, public ::testing::WithParamInterface<BarsCase> {};

TEST_P(LongTapBars, LongTapHidesTheThreeBarsAndASecondShowsThem) {
    const BarsCase& c = GetParam();
    form->MTabControl->setCurrentIndex(c.page);
    plat::Chart* chart = form.get()->*c.chart;
    QWidget* bars[] = {form.get()->*c.top, form->Rectangle18, form.get()->*c.bottom};
    // True only when the three bars agree. With one bar hidden and two shown, both all(true) and
    // all(false) are false, so neither wait below accepts a half-done change.
    auto all = [&](bool hidden) {
        for (QWidget* b : bars)
            if (b->isHidden() != hidden) return false;
        return true;
    };
    // The first wait would prove nothing if the bars were hidden from the start.
    ASSERT_TRUE(all(false));
    ASSERT_TRUE(LongTap(chart, [&] { return all(true); }));
    ASSERT_TRUE(LongTap(chart, [&] { return all(false); }));
}

// The page index goes with its chart: 1 is the table page and 2 the log page, and the test selects
// it before the tap.
INSTANTIATE_TEST_SUITE_P(
    Form, LongTapBars,
    ::testing::Values(BarsCase{"Table", 1, &TTabbedForm::TableChart, &TTabbedForm::TabTopRectangle,
                               &TTabbedForm::Rectangle8},
                      BarsCase{"Log", 2, &TTabbedForm::ChartLog, &TTabbedForm::LogTop_rect,
                               &TTabbedForm::Rectangle9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, DashboardChartGivesWayToTheMiniGaugesAndComesBack) {
    form->MTabControl->setCurrentIndex(3);
    // The gauges' container is found by its object name, so renaming that object breaks this test
    // at run time and not at compile time.
    QWidget* minis = form->findChild<QWidget*>(QStringLiteral("DashMiniGauges"));
    ASSERT_NE(minis, nullptr);
    EXPECT_TRUE(minis->isHidden());
    ASSERT_TRUE(LongTap(form->DashChart, [&] { return form->DashChart->isHidden(); }));
    // Checked without a further wait: when the chart is seen hidden, the gauges must already be in
    // its place. The way back through SpeedButton3 is checked in the same manner.
    EXPECT_FALSE(minis->isHidden());
    Tap(form->SpeedButton3);
    EXPECT_FALSE(form->DashChart->isHidden());
    EXPECT_TRUE(minis->isHidden());
}

TEST_F(FormTest, DashboardChartTapSwitchesItsAutomaticScaling) {
    form->MTabControl->setCurrentIndex(3);
    plat::ChartAxis& bottom = form->DashChart->BottomAxis();
    plat::ChartAxis& left = form->DashChart->LeftAxis();
    left.SetAutomatic(false);  // the two axes switch each to its opposite
    // The starting values are stored, since the test sets only the left axis. If the bottom axis
    // starts automatic, the click must make it manual and the left one automatic, so code that
    // gave both axes the same value would fail.
    const bool b0 = bottom.Automatic(), l0 = left.Automatic();
    QWidget* vp = form->DashChart->viewport();
    // Press and release come at once, so this counts as a tap and not as the long tap that hides
    // the chart.
    QTest::mouseClick(vp, Qt::LeftButton, {}, vp->rect().center());
    EXPECT_EQ(bottom.Automatic(), !b0);
    EXPECT_EQ(left.Automatic(), !l0);
}

// The caption shows the mode that the next click gives. While the left button zooms it is the
// arrows, and while the left button moves the chart it is +/-.
TEST_F(FormTest, ZoomMoveButtonsSwitchCaptionAndZoomButton) {
    struct Case {
        QToolButton* button;
        plat::Chart* chart;
    } cases[] = {{form->ZoomMoveTable_sbtn, form->TableChart},
                 {form->ZoomMoveLog_sbtn, form->ChartLog},
                 {form->ZoomMoveDashChart_sbtn, form->DashChart}};
    const QString move = QString::fromUtf8("←/→");
    for (const Case& c : cases) {
        const std::string name = c.button->objectName().toStdString();
        EXPECT_EQ(c.chart->ZoomButton(), Qt::LeftButton) << name;
        // The first click swaps the two mouse buttons: left now scrolls and right zooms. The
        // second click must put both back, not only the caption.
        c.button->click();
        EXPECT_EQ(c.button->text(), QStringLiteral("+/-")) << name;
        EXPECT_EQ(c.chart->ZoomButton(), Qt::RightButton) << name;
        EXPECT_EQ(c.chart->ScrollButton(), Qt::LeftButton) << name;
        c.button->click();
        EXPECT_EQ(c.button->text(), move) << name;
        EXPECT_EQ(c.chart->ZoomButton(), Qt::LeftButton) << name;
        EXPECT_EQ(c.chart->ScrollButton(), Qt::RightButton) << name;
    }
}

TEST_F(FormTest, O2ChartFollowsTheLogChartsTimeSpan) {
    form->MTabControl->setCurrentIndex(2);
    testutil::Pump(50);  // lay the chart out
    plat::Chart* log = form->ChartLog;
    const QRectF plot = log->PlotRect();
    // A chart that was not laid out would have no width to zoom into, and the rectangle below
    // would be empty or inverted.
    ASSERT_GT(plot.width(), 20);
    // Zooms to the middle half of the time axis. In a plot 400 pixels wide, 100 are cut off at
    // each side, which leaves 200, and 5 are cut at the top and bottom.
    log->ZoomToRect(plot.adjusted(plot.width() / 4, 5, -plot.width() / 4, -5));
    // A reference and not a copy, so the checks after scrolling and after the undo read the axis
    // as it is then.
    const plat::ChartAxis& o2 = form->ChartO2->BottomAxis();
    // The O2 axis must be fixed, as an automatic one would take its span from its own data and not
    // from the log chart.
    EXPECT_FALSE(o2.Automatic());
    EXPECT_DOUBLE_EQ(o2.Minimum(), log->BottomAxis().Minimum());
    EXPECT_DOUBLE_EQ(o2.Maximum(), log->BottomAxis().Maximum());
    log->ScrollByPixels(30, 0);
    EXPECT_DOUBLE_EQ(o2.Minimum(), log->BottomAxis().Minimum());
    // After the undo the two axes are compared with each other again, so the test holds whatever
    // span the log chart goes back to.
    log->UndoZoom();
    EXPECT_DOUBLE_EQ(o2.Maximum(), log->BottomAxis().Maximum());
}

// The search has no time limit and the user goes on working meanwhile: its indicator in
// the middle of the window lets the taps through to the chart below it.
TEST_F(FormTest, TapsGoThroughTheSearchIndicatorToTheCharts) {
    converter.SetSilent(true);  // the probe fails and the search goes on
    ASSERT_EQ(form->MTabControl->currentIndex(), 0);
    Tap(form->BTTabSel_rect);
    ASSERT_TRUE(form->TimerBT->isActive());
    ASSERT_TRUE(testutil::PumpUntil([&] { return form->BtAniIndicator->isVisible(); }, 60000));

    struct Case {
        int page;
        plat::Chart* chart;
    } cases[] = {{1, form->TableChart}, {2, form->ChartO2}, {3, form->DashChart}};
    const QPoint middle = form->rect().center();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chart->objectName().toStdString());
        form->MTabControl->setCurrentIndex(c.page);
        testutil::Pump(20);  // lay the page out
        ASSERT_TRUE(form->BtAniRect->isVisible());
        ASSERT_TRUE(form->BtAniRect->geometry().contains(middle));
        ASSERT_TRUE(QRect(c.chart->mapTo(form.get(), QPoint(0, 0)), c.chart->size()).contains(middle))
            << "the chart lies under the indicator";
        QWidget* hit = form->childAt(middle);
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit == c.chart || c.chart->isAncestorOf(hit))
            << "a tap reaches " << hit->objectName().toStdString();
    }

    // A real tap in the window's middle on the dashboard switches its chart's scaling.
    plat::ChartAxis& bottom = form->DashChart->BottomAxis();
    const bool automatic = bottom.Automatic();
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(bottom.Automatic(), !automatic);
    EXPECT_TRUE(form->TimerBT->isActive()) << "the search goes on";
}

}  // namespace
}  // namespace formtest
