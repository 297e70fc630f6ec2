/*
 * Checks what the logger draws in its two charts, how the legend buttons switch the series, and
 * how a double tap on the chart edits the table. Samples normally reach the charts by way of a
 * file: Load encodes and writes them, and LoadLog reads them back and redraws. The fixture's
 * logger, charts and table are shared by the steps of a test, and some checks rely on what an
 * earlier load left on the chart. A tap takes two calls, ChartMouseDown to note the point and
 * ApplyChartPoint to write it.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QScrollArea>
#include <QTimer>
#include <QTemporaryDir>

#include "livedata/core/LogCodec.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "tests/livedata/LogFixture.h"

using namespace live;
using testlive::LogFixture;
using testlive::MakeChannels;

namespace {

// Connects the fixture's logger to two visible charts, a table and a scroll box before each test.
// The charts have fixed sizes, since the tap tests turn axis values into pixels and back.
class LogCharts : public LogFixture {
protected:
    LogCharts() {
        chartLog.resize(900, 500);
        chartO2.resize(900, 200);
        chartLog.show();
        chartO2.show();
        // The scroll area takes ownership of this widget.
        box.setWidget(new QWidget);
        log->SetupCharts(&chartLog, &chartO2, &table, &box);
        testutil::Pump(20);
    }
    // Loads n samples (MAF 87 everywhere unless changed) as a .log file.
    void Load(const Channels& c) {
        // Samples pass through the codec here, so they come back as the file form holds them. A
        // second call overwrites the same file.
        QString path = dir.filePath("t.log");
        auto bytes = EncodeLog(c, 0, 255);
        QFile f(path);
        // A failed assertion leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        // Closing flushes the buffered bytes, which must be on disk before LoadLog opens the file.
        f.close();
        log->LoadLog(path);
        testutil::Pump(10);
    }
    // Indexes the series of both charts in the order of their creation, so from 8 on the number
    // differs from the one used with chartLog.Series.
    plat::ChartSeries* S(int k) { return log->FSeries[static_cast<size_t>(k)]; }
    // Buttons 0 to 12 follow the series of the log chart; 13 is the extra one that switches the
    // point marks.
    QAbstractButton* Button(int k) { return log->FLegendButtons[static_cast<size_t>(k)]; }

    plat::Chart chartLog, chartO2;
    QScrollArea box;
    Table table;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(LogCharts, SetupBuildsSeriesButtonsAndAxes) {
    ASSERT_EQ(chartLog.SeriesCount(), 13);
    ASSERT_EQ(chartO2.SeriesCount(), 2);
    const char* logTitles[] = {"MAF", "TPS", "Converter", "Tab", "Marker", "Enrichment", "RPM/100",
                               "O2", "Corr", "IAT", "ECT", "O2SM", "LogCorr"};
    for (int k = 0; k < 13; ++k) EXPECT_EQ(chartLog.Series(k)->Title(), logTitles[k]);
    EXPECT_EQ(chartO2.Series(0)->Title(), "O2");
    EXPECT_EQ(chartO2.Series(1)->Title(), "O2SM");
    EXPECT_EQ(S(8), chartO2.Series(0));  // creation order keeps the O2 chart's copy 9th
    EXPECT_EQ(S(3)->Color(), QColor::fromRgba(0xFFB00000));
    EXPECT_EQ(S(0)->PenWidth(), 2);
    EXPECT_FALSE(chartLog.LeftAxis().Automatic());
    EXPECT_EQ(chartLog.LeftAxis().Minimum(), 0);
    EXPECT_EQ(chartLog.LeftAxis().Maximum(), 255);
    EXPECT_TRUE(chartO2.LeftAxis().Automatic());
    EXPECT_FALSE(chartLog.LegendVisible());

    ASSERT_EQ(log->FLegendButtons.size(), 14u);
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(Button(k)->text(), logTitles[k]);
        EXPECT_TRUE(Button(k)->isChecked());
        // Buttons stand 33 pixels apart: the first at y 8, button 12 at 404.
        EXPECT_EQ(Button(k)->geometry(), QRect(5, 33 * k + 8, 70, 25));
    }
    EXPECT_EQ(Button(13)->text(), "*****");
    EXPECT_FALSE(Button(13)->isChecked());
    // Setup gives the timer its interval but does not start it.
    EXPECT_EQ(log->LogTimer()->interval(), 100);
    EXPECT_FALSE(log->LogTimer()->isActive());
}

TEST_F(LogCharts, DecimationStep) {
    struct Case { int32_t length, step; };
    // The step is the window length divided by 430, and at least 1 even for an empty or negative
    // length.
    const Case cases[] = {{429, 1}, {430, 1}, {860, 2}, {43000, 100}, {0, 1}, {-20, 1}};
    for (const auto& c : cases) {
        log->UpdateScaleLabel(c.length);
        EXPECT_EQ(log->FDecimation, c.step) << c.length;
    }
}

TEST_F(LogCharts, DrawsFromHundredEighteenSamples) {
    Load(MakeChannels(200));
    // The newest 20 samples are left out: 200 - 20 = 180.
    ASSERT_EQ(S(0)->Count(), 180);
    // The longer log has to be drawn first. The 180 points still there prove that this load redrew
    // nothing, where 97 would mean that it did.
    Load(MakeChannels(117));
    EXPECT_EQ(S(0)->Count(), 180) << "too short: the charts keep what they show";
    Load(MakeChannels(118));
    ASSERT_EQ(S(0)->Count(), 98);  // samples 0..97, step 1
    for (int k = 0; k < 15; ++k) EXPECT_EQ(S(k)->Count(), 98) << k;
    EXPECT_EQ(S(0)->Points().first().x(), 0.0);
    // Samples are 10 ms apart on the time axis, so sample 97 lies at 970.
    EXPECT_EQ(S(0)->Points().last().x(), 970.0);

    Load(MakeChannels(20000));  // window 19,980: step 46
    EXPECT_EQ(log->FDecimation, 46);
    // 19,980 / 46 is about 434 points; the bound leaves a little room at the edges.
    EXPECT_LE(S(0)->Count(), 440);
    EXPECT_EQ(S(0)->Points()[1].x(), 460.0);
}

TEST_F(LogCharts, ValuesOfTheSeries) {
    // Sample values are picked so that each series shows a different number.
    Channels c = MakeChannels(200, 100, 50, 3000, 30);
    // Enrichment is drawn as a percentage around 128: (255 - 128) * 100 / 128 = 99.2, and 0 gives
    // -100.
    c[kEnrichment][0] = 128;
    c[kEnrichment][1] = 255;
    c[kEnrichment][2] = 0;
    c[kMaf][3] = 87;
    // The cells must be filled before Load, because loading draws the Tab series from them.
    table.FTabImage[87] = 77;
    table.FTabImage[100] = 99;
    Load(c);
    const auto& enr = S(5)->Points();
    EXPECT_EQ(enr[0].y(), 0);
    EXPECT_EQ(enr[1].y(), 99);  // 99.2
    EXPECT_EQ(enr[2].y(), -100);
    EXPECT_EQ(S(3)->Points()[3].y(), 77);  // the table's cell at the sample's MAF
    EXPECT_EQ(S(3)->Points()[4].y(), 99);
    EXPECT_EQ(S(6)->Points()[0].y(), 30);  // RPM / 100
}

TEST_F(LogCharts, TimeOfASample) {
    Load(MakeChannels(7000));
    // The view is set by hand to lie beyond the first minute, so that sample 6123 tests the carry
    // from seconds to minutes.
    log->FViewBegin = 6100;
    log->FViewEnd = 6200;
    log->Draw(1);
    bool found = false;
    for (const QPointF& p : S(0)->Points())
        if (p.x() == 61230.0) found = true;  // 0 h 1 min 1 s 230 ms
    EXPECT_TRUE(found);
    // The view begins at 6100, and one step earlier is sample 6099.
    EXPECT_EQ(S(0)->Points().first().x(), 60990.0);  // the window widened by one step
}

TEST_F(LogCharts, DrawDoesNothingWhileTheStreamRuns) {
    Load(MakeChannels(200));
    // The flag alone stands for a running stream. With it set, the 500 new samples must not reach
    // the chart, which would otherwise show 480 points.
    log->FLogging = true;
    log->ReplaceChannels(MakeChannels(500));
    log->Draw(1);
    EXPECT_EQ(S(0)->Count(), 180);
    log->FLogging = false;
}

TEST_F(LogCharts, LegendButtons) {
    // The first click hides the series and the second brings it back.
    Button(4)->click();  // Marker
    EXPECT_FALSE(S(4)->Active());
    Button(4)->click();
    EXPECT_TRUE(S(4)->Active());
    Button(13)->click();
    for (int k = 0; k < 13; ++k) EXPECT_TRUE(chartLog.Series(k)->PointsVisible()) << k;
    // The point marks are switched in the log chart only.
    EXPECT_FALSE(chartO2.Series(0)->PointsVisible());
    EXPECT_FALSE(chartO2.Series(1)->PointsVisible());
    Button(13)->click();
    EXPECT_FALSE(S(0)->PointsVisible());
}

TEST_F(LogCharts, LegendButtonsCanBeReachedWhereverTheSettingsPanelIs) {
    // The panel as the form may build it: a scroll box anywhere in the window, with a plain
    // content widget, without one, or a plain widget in place of the scroll box.
    enum Kind { PlainContent, NoContent, PlainWidget };
    // An x of 300 exposes buttons placed in window coordinates instead of the panel's own.
    struct Case { const char* name; Kind kind; int x; };
    const Case cases[] = {{"content, x 0", PlainContent, 0},
                          {"content, x 300", PlainContent, 300},
                          {"no content, x 300", NoContent, 300},
                          {"plain widget, x 300", PlainWidget, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is the parent of the panel and deletes it at the end of each round.
        QWidget window;
        window.resize(600, 600);
        QWidget* panel = nullptr;
        QScrollArea* area = nullptr;
        if (c.kind == PlainWidget) {
            panel = new QWidget(&window);
        } else {
            area = new QScrollArea(&window);
            if (c.kind == PlainContent) area->setWidget(new QWidget);
            panel = area;
        }
        // The last button starts at y 437, far below the panel's 200 pixels.
        panel->setGeometry(c.x, 10, 120, 200);  // shorter than the column of buttons
        plat::Chart cl, co;
        TZelvoBroadcaster other;
        TZelvoLog view(nullptr, grid.get(), rxtx.get(), &other, &link);
        // No table is passed; setup has to work without one.
        view.SetupCharts(&cl, &co, nullptr, panel);
        window.show();
        testutil::Pump(10);
        ASSERT_EQ(view.FLegendButtons.size(), 14u);
        for (int k = 0; k < 14; ++k) {
            SCOPED_TRACE(k);
            QAbstractButton* b = view.FLegendButtons[static_cast<size_t>(k)];
            // A plain widget cannot be scrolled, so in that case the buttons must be reachable as
            // they stand.
            if (area) area->ensureWidgetVisible(b);
            testutil::Pump(1);
            // childAt finds the topmost widget at the point, so a button that is covered, or lies
            // outside its parent's area, fails here.
            const QPoint centre = b->mapTo(&window, b->rect().center());
            EXPECT_EQ(window.childAt(centre), b);  // a tap there lands on the button
        }
    }
}

TEST_F(LogCharts, DoubleTapWritesTheTableCell) {
    Load(MakeChannels(300, 87));
    // This must come after Load, because loading a file clears the flag and the tap would then do
    // nothing.
    log->FHasData = true;  // as after a recording
    const int history = table.HistoryCount();
    const auto& h = chartLog.BottomAxis();
    const auto& v = chartLog.LeftAxis();
    // Time 1000 is sample 100. Its MAF of 87 picks the table cell, and the height of the tap gives
    // the value.
    const double x = h.ValueToPixel(1000.0), y = v.ValueToPixel(200.0);
    log->ChartMouseDown(&chartLog, Qt::LeftButton, {}, x, y);
    log->ApplyChartPoint();
    EXPECT_EQ(table.FTabImage[87], 200);
    // The edited cell is marked, and the edit adds one entry to the history.
    EXPECT_EQ(table.FEditMarks[87], 255);
    EXPECT_EQ(table.HistoryCount(), history + 1);
    EXPECT_EQ(S(3)->Points()[100].y(), 200) << "the Tab series is redrawn";
    log->ApplyChartPoint();  // no new mouse-down: nothing
    EXPECT_EQ(table.HistoryCount(), history + 1);
}

TEST_F(LogCharts, DoubleTapBeyondTheScaleIsClamped) {
    Load(MakeChannels(300, 87));
    log->FHasData = true;
    // The axis is stretched so that a tap can land outside the 0 to 255 that a cell holds.
    chartLog.LeftAxis().SetMinMax(-100, 400);
    struct Case { double height; int32_t written; };
    for (const Case& c : {Case{300, 255}, Case{-50, 0}, Case{120.4, 120}}) {
        log->ChartMouseDown(&chartLog, Qt::LeftButton, {}, chartLog.BottomAxis().ValueToPixel(500),
                            chartLog.LeftAxis().ValueToPixel(c.height));
        log->ApplyChartPoint();
        // Converting to pixels and back loses precision, hence the tolerance of 2.
        EXPECT_NEAR(table.FTabImage[87], c.written, 2) << c.height;  // a pixel is 1.25 units here
    }
}

TEST_F(LogCharts, DoubleTapOnALoadedLogDoesNothing) {
    Load(MakeChannels(300, 87));
    const int history = table.HistoryCount();
    // FHasData is still false after the load, and that is what blocks the edit.
    log->ChartMouseDown(&chartLog, Qt::LeftButton, {}, chartLog.BottomAxis().ValueToPixel(500),
                        chartLog.LeftAxis().ValueToPixel(200));
    log->ApplyChartPoint();
    EXPECT_EQ(table.HistoryCount(), history);
    EXPECT_NE(table.FTabImage[87], 200);
}
