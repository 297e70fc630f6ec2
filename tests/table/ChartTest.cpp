/*
 * Drives the chart widget through its own calls and simulated mouse input, and checks the points,
 * axis ranges, pixel mapping, zooming and time labels that result. Points added to a ChartSeries
 * reach the Qt series behind it, at once or when the outermost update ends, and automatic axes
 * then span the active series. Tests that need a fixed range switch the automatic range off before
 * they set it. Those that then work with pixels let the event loop run first, because the plot
 * area depends on the layout.
 */
#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QFontMetricsF>
#include <QLineSeries>
#include <QTest>

#include "platform/Exceptions.h"
#include "platform/chart/Chart.h"
#include "tests/common/QtTestUtil.h"

namespace {

// Each test gets its own chart, so series, axis settings and zoom do not carry over. The chart
// must be shown and events handled before the plot area has a usable size.
class ChartLayer : public ::testing::Test {
protected:
    void SetUp() override {
        chart.resize(600, 400);
        chart.show();
        testutil::Pump(20);
    }
    plat::Chart chart;
};

TEST_F(ChartLayer, PointsGatheredInAnUpdateAreHandedOverOnce) {
    plat::ChartSeries* s = chart.AddSeries("a");
    chart.BeginUpdate();
    for (int i = 0; i < 100; ++i) s->AddXY(i, i * 2);
    // Count already includes the gathered points, while the Qt series still has none; the two
    // agree again only after EndUpdate.
    EXPECT_EQ(s->Count(), 100);
    EXPECT_EQ(s->QtSeries()->count(), 0);  // not yet handed over
    chart.EndUpdate();
    EXPECT_EQ(s->QtSeries()->count(), 100);
    // Outside an update a change goes through to the Qt series at once.
    s->Clear();
    EXPECT_EQ(s->QtSeries()->count(), 0);
}

TEST_F(ChartLayer, AScopedUpdateHandsThePointsOverHoweverItsScopeEnds) {
    plat::ChartSeries* s = chart.AddSeries("a");
    {
        // Updates nest: the end of the inner one hands nothing over, and the points go to Qt when
        // the outer one ends.
        plat::ChartUpdate outer(&chart);
        {
            plat::ChartUpdate inner(&chart);
            s->AddXY(1, 1);
        }
        EXPECT_EQ(s->QtSeries()->count(), 0);  // the outer update still gathers
    }
    EXPECT_FALSE(chart.Updating());
    EXPECT_EQ(s->QtSeries()->count(), 1);

    // SetMinMax(5, 1) throws because the minimum is above the maximum. The ChartUpdate is
    // destroyed while the exception leaves the block, which ends the update and still hands over
    // the point (2, 2). The Qt series therefore grows from 1 to 2, and the chart is not left in an
    // update.
    EXPECT_THROW(
        {
            plat::ChartUpdate update(&chart);
            s->AddXY(2, 2);
            chart.BottomAxis().SetMinMax(5, 1);
        },
        plat::Exception);
    EXPECT_FALSE(chart.Updating());
    EXPECT_EQ(s->QtSeries()->count(), 2);
}

TEST_F(ChartLayer, AutomaticAxesSpanTheActiveSeries) {
    plat::ChartSeries* a = chart.AddSeries("a");
    plat::ChartSeries* b = chart.AddSeries("b");
    chart.BeginUpdate();
    a->AddXY(-5, 2);
    a->AddXY(10, 8);
    b->AddXY(50, 100);
    chart.EndUpdate();
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 50);
    // An inactive series no longer counts for the automatic range. Without b's point (50, 100) the
    // axes shrink to a's values, -5 to 10 and up to 8.
    b->SetActive(false);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum(), -5);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 10);
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), 8);
    chart.LeftAxis().SetAutomatic(false);
    chart.LeftAxis().SetMinMax(0, 110);
    // The point at 500 lies far above the fixed range and must not widen it, as automatic is off
    // for this axis.
    a->AddXY(11, 500);
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), 110);
}

TEST_F(ChartLayer, MinimumAboveMaximumIsRefused) {
    chart.BottomAxis().SetAutomatic(false);
    chart.BottomAxis().SetMinMax(0, 10);
    // The range is 0 to 10, so a minimum of 11 or a maximum of -1 would turn it round. The refused
    // call throws and leaves the old minimum in place.
    EXPECT_THROW(chart.BottomAxis().SetMinimum(11), plat::Exception);
    EXPECT_THROW(chart.BottomAxis().SetMaximum(-1), plat::Exception);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum(), 0);
}

TEST_F(ChartLayer, PixelsAndValuesMapBothWays) {
    chart.LeftAxis().SetAutomatic(false);
    chart.BottomAxis().SetAutomatic(false);
    chart.LeftAxis().SetMinMax(0, 110);
    chart.BottomAxis().SetMinMax(-10, 110);
    // A new range can change the labels and with them the plot area, so let the layout settle
    // before reading PlotRect.
    testutil::Pump(20);
    QRectF plot = chart.PlotRect();
    ASSERT_GT(plot.width(), 100);
    EXPECT_NEAR(chart.BottomAxis().ValueToPixel(-10), plot.left(), 1e-6);
    // Pixel rows count downward, so the lowest value lies at the bottom of the plot and the
    // highest at its top.
    EXPECT_NEAR(chart.LeftAxis().ValueToPixel(0), plot.bottom(), 1e-6);
    EXPECT_NEAR(chart.LeftAxis().ValueToPixel(110), plot.top(), 1e-6);
    EXPECT_NEAR(chart.BottomAxis().PixelToValue(chart.BottomAxis().ValueToPixel(37)), 37, 1e-9);
    EXPECT_NEAR(chart.LeftAxis().PixelToValue(chart.LeftAxis().ValueToPixel(77)), 77, 1e-9);
    // The chart's own drawing agrees with the mapping.
    plat::ChartSeries* s = chart.AddSeries("a");
    s->AddXY(50, 50);
    // mapToPosition answers in the chart's coordinates and mapFromScene turns them into those of
    // the view. The latter gives whole pixels, hence the tolerance of 1.
    QPointF scene = chart.chart()->mapToPosition(QPointF(50, 50), s->QtSeries());
    QPointF view = chart.mapFromScene(scene);
    EXPECT_NEAR(view.x(), chart.BottomAxis().ValueToPixel(50), 1.0);
    EXPECT_NEAR(view.y(), chart.LeftAxis().ValueToPixel(50), 1.0);
}

TEST_F(ChartLayer, MouseEventsAreReported) {
    std::vector<QPointF> downs;
    int doubles = 0;
    QObject::connect(&chart, &plat::Chart::MouseDown,
                     [&](Qt::MouseButton, Qt::KeyboardModifiers, double x, double y) { downs.push_back({x, y}); });
    QObject::connect(&chart, &plat::Chart::DoubleClicked, [&] { ++doubles; });
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, {}, QPoint(100, 120));
    QTest::mouseDClick(chart.viewport(), Qt::LeftButton, {}, QPoint(100, 120));
    // The click and the double click together may report several presses, so only the first one is
    // checked for its position.
    ASSERT_FALSE(downs.empty());
    EXPECT_EQ(downs[0], QPointF(100, 120));
    EXPECT_EQ(doubles, 1);
}

TEST_F(ChartLayer, DragZoomsScrollsAndUndoes) {
    chart.LeftAxis().SetAutomatic(false);
    chart.BottomAxis().SetAutomatic(false);
    chart.LeftAxis().SetMinMax(0, 100);
    chart.BottomAxis().SetMinMax(0, 100);
    testutil::Pump(20);
    int zooms = 0, scrolls = 0, undos = 0;
    QObject::connect(&chart, &plat::Chart::Zoomed, [&] { ++zooms; });
    QObject::connect(&chart, &plat::Chart::Scrolled, [&] { ++scrolls; });
    QObject::connect(&chart, &plat::Chart::ZoomUndone, [&] { ++undos; });
    // Converts with the axis ranges at the moment of the call. After a zoom or scroll the same
    // values give other pixels, so each drag below has to be read against the range in force then.
    auto px = [&](double x, double y) {
        return QPoint(qRound(chart.BottomAxis().ValueToPixel(x)), qRound(chart.LeftAxis().ValueToPixel(y)));
    };
    // A drag to the right and downward zooms to the rectangle it spans, here 20 to 60 across and
    // 40 to 80 up. The tolerance of 1 covers the rounding to whole pixels.
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, px(20, 80));
    QTest::mouseMove(chart.viewport(), px(60, 40));
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, px(60, 40));
    EXPECT_EQ(zooms, 1);
    EXPECT_NEAR(chart.BottomAxis().Minimum(), 20, 1);
    EXPECT_NEAR(chart.BottomAxis().Maximum(), 60, 1);
    EXPECT_NEAR(chart.LeftAxis().Minimum(), 40, 1);
    EXPECT_TRUE(chart.IsZoomed());

    const double width = chart.BottomAxis().Maximum() - chart.BottomAxis().Minimum();
    // Positive pixels move the contents to the right, so the range moves to lower values: a
    // quarter of the width of 40 takes the minimum from 20 to 10.
    chart.ScrollByPixels(chart.PlotRect().width() / 4, 0);
    EXPECT_EQ(scrolls, 1);
    EXPECT_NEAR(chart.BottomAxis().Minimum(), 20 - width / 4, 1);

    // A drag toward the upper left undoes the zoom.
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, px(60, 40));
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, px(20, 80));
    EXPECT_EQ(undos, 1);
    EXPECT_FALSE(chart.IsZoomed());
    // Undoing goes back to the range before the zoom, 0 to 100, and so takes back the scroll made
    // in between as well.
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum(), 0);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 100);

    // With the buttons swapped the right button zooms.
    chart.SetZoomButton(Qt::RightButton);
    chart.SetScrollButton(Qt::LeftButton);
    QTest::mousePress(chart.viewport(), Qt::RightButton, {}, px(10, 90));
    QTest::mouseMove(chart.viewport(), px(50, 10));
    QTest::mouseRelease(chart.viewport(), Qt::RightButton, {}, px(50, 10));
    EXPECT_EQ(zooms, 2);
}

TEST_F(ChartLayer, TimeLabels) {
    chart.BottomAxis().SetDateTimeFormat("h:m:s:z");
    chart.BottomAxis().SetAutomatic(false);
    chart.BottomAxis().SetIncrement(1000);
    chart.BottomAxis().SetMinMax(0, 61230);
    plat::ChartSeries* s = chart.AddSeries("t");
    s->AddXY(0, 1);
    // Setting the date-time format puts a category axis in place of the number axis, so the Qt
    // axis must be fetched after that call.
    auto* axis = qobject_cast<QCategoryAxis*>(chart.BottomAxis().QtAxis());
    ASSERT_NE(axis, nullptr);
    QStringList labels = axis->categoriesLabels();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front(), "0:0:0:0");
    // Axis values are milliseconds and the format does not pad with zeros: 60000 is shown as
    // 0:1:0:0.
    EXPECT_TRUE(labels.contains("0:1:0:0"));
}

}  // namespace

namespace {

// The labels fit the plot (none elided to "..."), stay round times, and the number axis
// the time axis replaced draws nothing any more.
TEST_F(ChartLayer, TimeLabelsFitThePlotAndTheReplacedAxisIsHidden) {
    chart.BottomAxis().SetDateTimeFormat("h:m:s:z");
    chart.BottomAxis().SetAutomatic(false);
    chart.BottomAxis().SetIncrement(1000);
    // Five minutes at the asked increment of one second would need about 300 labels, far more than
    // the plot can hold, so the axis has to choose a wider step.
    chart.BottomAxis().SetMinMax(0, 300000);
    testutil::Pump(20);
    auto* axis = qobject_cast<QCategoryAxis*>(chart.BottomAxis().QtAxis());
    ASSERT_NE(axis, nullptr);
    const QStringList labels = axis->categoriesLabels();
    const double widest = QFontMetricsF(axis->labelsFont()).horizontalAdvance("23:59:59:999");
    EXPECT_GE(labels.size(), 2);
    // n labels stand n - 1 steps apart, so one label width more than the plot is allowed. With a
    // plot of 500 pixels and labels of 70, at most 8 fit.
    EXPECT_LE(labels.size() * widest, chart.PlotRect().width() + widest);
    for (const QString& l : labels)  // h:m:s:z on a whole step of seconds
        EXPECT_EQ(l.split(':')[2].toInt() % 5, 0) << l.toStdString();
    int visibleHorizontal = 0;
    // The replaced axis may still belong to the chart, so the visible axes are counted, not all of
    // them.
    for (QAbstractAxis* a : chart.chart()->axes(Qt::Horizontal)) visibleHorizontal += a->isVisible();
    EXPECT_EQ(visibleHorizontal, 1);
}

}  // namespace
