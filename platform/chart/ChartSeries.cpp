/*
 * Wraps one Qt line series and keeps its points in a list of its own, which Flush copies to Qt as
 * a whole. While the chart is updating, point changes only mark the series dirty and wait for a
 * later Flush; otherwise each change is flushed at once and the chart is told. Title, pen and
 * marker settings go to Qt directly.
 */
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>

#include "platform/chart/Chart.h"

namespace plat {

ChartSeries::ChartSeries(Chart* chart, QLineSeries* series) : chart_(chart), series_(series) {
    ApplyPen();
}

QString ChartSeries::Title() const { return series_->name(); }

void ChartSeries::SetTitle(const QString& title) { series_->setName(title); }

void ChartSeries::SetLegendVisible(bool visible) {
    legendVisible_ = visible;
    for (QLegendMarker* m : chart_->chart()->legend()->markers(series_)) m->setVisible(visible);
}

void ChartSeries::SetColor(const QColor& color) {
    color_ = color;
    ApplyPen();
}

void ChartSeries::SetPenWidth(int width) {
    penWidth_ = width;
    ApplyPen();
}

void ChartSeries::ApplyPen() {
    QPen pen(color_);
    pen.setWidth(penWidth_);
    series_->setPen(pen);
    series_->setBrush(color_);  // the point markers' fill
}

void ChartSeries::SetPointsVisible(bool visible) {
    pointsVisible_ = visible;
    series_->setPointsVisible(visible);
}

void ChartSeries::SetPointSize(double size) {
    pointSize_ = size;
    series_->setMarkerSize(size);
}

void ChartSeries::SetActive(bool active) {
    active_ = active;
    series_->setVisible(active);
    chart_->SeriesChanged();
}

void ChartSeries::AddXY(double x, double y) {
    points_.append(QPointF(x, y));
    Changed();
}

void ChartSeries::Clear() {
    // Already empty and already passed to Qt, so there is nothing to redraw.
    if (points_.isEmpty() && !dirty_) return;
    points_.clear();
    Changed();
}

void ChartSeries::Changed() {
    dirty_ = true;
    // Outside an update each AddXY replaces the whole Qt list, so 1000 points added singly cost
    // 1000 replacements. Fill a series within a chart update.
    if (!chart_->Updating()) {
        Flush();
        chart_->SeriesChanged();
    }
}

void ChartSeries::Flush() {
    if (!dirty_) return;
    dirty_ = false;
    series_->replace(points_);
}

}  // namespace plat
