// The chart view controls: long taps that give a chart the whole window, the dashboard
// chart hidden in favour of the mini gauges and shown again, its automatic scaling, the
// zoom/move buttons, and the O2 chart following the log chart's time span.
// (Double taps on the table and log charts edit a point: the table object and the logger
// bind those themselves.)
#include "app/TabbedForm.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"

void TTabbedForm::ConnectViews() {
    auto* tableTaps = new LongTapFilter(TableChart->viewport());
    connect(tableTaps, &LongTapFilter::LongTap, this,
            [this] { TableChartGesture(kGestureLongTap); });
    auto* logTaps = new LongTapFilter(ChartLog->viewport());
    connect(logTaps, &LongTapFilter::LongTap, this, [this] { ChartLogGesture(kGestureLongTap); });
    auto* dashTaps = new LongTapFilter(DashChart->viewport());
    connect(dashTaps, &LongTapFilter::LongTap, this, [this] { DashChartGesture(kGestureLongTap); });
    connect(dashTaps, &LongTapFilter::Tapped, this, [this] { DashChartClick(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(ZoomMoveTable_sbtn, &QToolButton::clicked, this, [this] { ZoomMoveTable_sbtnClick(); });
    connect(ZoomMoveLog_sbtn, &QToolButton::clicked, this, [this] { ZoomMoveLog_sbtnClick(); });
    connect(ZoomMoveDashChart_sbtn, &QToolButton::clicked, this,
            [this] { ZoomMoveDashChart_sbtnClick(); });
    connect(ChartLog, &plat::Chart::Scrolled, this, [this] { ChartLogScroll(); });
    connect(ChartLog, &plat::Chart::Zoomed, this, [this] { ChartLogScroll(); });
    connect(ChartLog, &plat::Chart::ZoomUndone, this, [this] { ChartLogScroll(); });
}

void TTabbedForm::ToggleBars(QWidget* top, QWidget* bottom) {
    const bool show = top->isHidden();
    for (QWidget* w : {top, static_cast<QWidget*>(Rectangle18), bottom}) w->setVisible(show);
}

void TTabbedForm::TableChartGesture(int gesture) {
    if (gesture == kGestureDoubleTap) FTable->EditPointAtCursor();
    if (gesture == kGestureLongTap) ToggleBars(TabTopRectangle, Rectangle8);
}

void TTabbedForm::ChartLogGesture(int gesture) {
    if (gesture == kGestureDoubleTap) FLog->ApplyChartPoint();
    if (gesture == kGestureLongTap) ToggleBars(LogTop_rect, Rectangle9);
}

void TTabbedForm::DashChartGesture(int gesture) {
    if (gesture == kGestureLongTap) DashChart->hide();
}

void TTabbedForm::SpeedButton3Click() { DashChart->show(); }

void TTabbedForm::DashChartClick() {
    plat::ChartAxis& bottom = DashChart->BottomAxis();
    plat::ChartAxis& left = DashChart->LeftAxis();
    bottom.SetAutomatic(!bottom.Automatic());
    left.SetAutomatic(!left.Automatic());
}

namespace {

// "←/→": a left drag zooms; "+/-": it moves the view, and the right button zooms. The
// scroll button takes the other one, so a finger can always do one of the two.
void SwitchZoomMove(QToolButton* button, plat::Chart* chart) {
    const QString move = QString::fromUtf8("←/→");
    button->setText(button->text() == move ? QStringLiteral("+/-") : move);
    if (chart->ZoomButton() == Qt::LeftButton) {
        chart->SetZoomButton(Qt::RightButton);
        chart->SetScrollButton(Qt::LeftButton);
    } else {
        chart->SetZoomButton(Qt::LeftButton);
        chart->SetScrollButton(Qt::RightButton);
    }
}

}  // namespace

void TTabbedForm::ZoomMoveTable_sbtnClick() { SwitchZoomMove(ZoomMoveTable_sbtn, TableChart); }
void TTabbedForm::ZoomMoveLog_sbtnClick() { SwitchZoomMove(ZoomMoveLog_sbtn, ChartLog); }
void TTabbedForm::ZoomMoveDashChart_sbtnClick() {
    SwitchZoomMove(ZoomMoveDashChart_sbtn, DashChart);
}

void TTabbedForm::ChartLogScroll() {
    try {
        plat::ChartAxis& o2 = ChartO2->BottomAxis();
        const plat::ChartAxis& log = ChartLog->BottomAxis();
        o2.SetAutomatic(false);
        o2.SetMinMax(log.Minimum(), log.Maximum());
    } catch (...) {
        // The O2 chart keeps its span.
    }
}
