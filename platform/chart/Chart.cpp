/*
 * Keeps the series wrappers, two axes and background of a Qt Charts view in step. Changes made
 * inside an update wait on a depth counter; the outermost EndUpdate flushes the series, then fits
 * the automatic axes to their points, applies both ranges and schedules one paint. Title and
 * background state is kept in members and pushed to the QChart from there, so hiding either loses
 * nothing.
 */
#include "platform/chart/Chart.h"

#include <QChart>
#include <QLegend>
#include <QLinearGradient>
#include <QLineSeries>
#include <algorithm>
#include <limits>

namespace plat {

Chart::Chart(QWidget* parent) : QChartView(new QChart, parent) {
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::NoRubberBand);
    chart()->setBackgroundRoundness(0);
    // Plain new, because the axis constructor is private and open to Chart as a friend, which
    // std::make_unique is not.
    left_.reset(new ChartAxis(this, Qt::Vertical));
    bottom_.reset(new ChartAxis(this, Qt::Horizontal));
    left_->Build();
    bottom_->Build();
    ApplyBack();
}

Chart::~Chart() = default;

ChartSeries* Chart::AddSeries(const QString& title) {
    auto* qs = new QLineSeries;
    qs->setName(title);
    chart()->addSeries(qs);
    // The series must already belong to the chart here, since Qt attaches an axis only within one
    // chart.
    qs->attachAxis(left_->QtAxis());
    qs->attachAxis(bottom_->QtAxis());
    series_.emplace_back(new ChartSeries(this, qs));
    return series_.back().get();
}

ChartSeries* Chart::Series(int index) const {
    if (index < 0 || index >= SeriesCount()) return nullptr;
    return series_[static_cast<size_t>(index)].get();
}

void Chart::RemoveAllSeries() {
    // Wrappers go first: they hold raw pointers to the Qt series that removeAllSeries deletes.
    series_.clear();
    chart()->removeAllSeries();
}

void Chart::BeginUpdate() { ++updateDepth_; }

void Chart::EndUpdate() {
    if (updateDepth_ == 0) return;
    // The depth must reach 0 before the axes are fitted, as UpdateAutomaticAxes returns early
    // during an update.
    if (--updateDepth_ > 0) return;
    for (const auto& s : series_) s->Flush();
    UpdateAutomaticAxes();
    left_->ApplyRange();
    bottom_->ApplyRange();
    Repaint();
}

// A graphics view paints on its viewport, so that is the widget to update.
void Chart::Repaint() { viewport()->update(); }

void Chart::SeriesChanged() {
    if (!Updating()) UpdateAutomaticAxes();
}

void Chart::UpdateAutomaticAxes() {
    if (Updating()) return;
    for (ChartAxis* axis : {left_.get(), bottom_.get()}) {
        if (!axis->Automatic()) continue;
        const bool vertical = axis == left_.get();
        // The inverted start makes lo > hi mean that no active series had a point. A lone value of
        // 40 gives 39..41.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const auto& s : series_) {
            if (!s->Active()) continue;
            for (const QPointF& p : s->Points()) {
                double v = vertical ? p.y() : p.x();
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        if (lo > hi) continue;  // no points: keep the range
        if (lo == hi) {
            lo -= 1;
            hi += 1;
        }
        // Both ends are written together: going from 0..100 to 200..300 through SetMinimum would
        // throw at 200.
        axis->min_ = lo;
        axis->max_ = hi;
        axis->ApplyRange();
    }
}

void Chart::SetTitleText(const QString& title) {
    titleText_ = title;
    chart()->setTitle(titleVisible_ ? titleText_ : QString());
}

void Chart::SetTitleVisible(bool visible) {
    titleVisible_ = visible;
    chart()->setTitle(titleVisible_ ? titleText_ : QString());
}

void Chart::SetLegendVisible(bool visible) { chart()->legend()->setVisible(visible); }

bool Chart::LegendVisible() const { return chart()->legend()->isVisible(); }

void Chart::SetBackGradient(bool visible, Qt::Orientation direction, const QColor& start,
                            const QColor& middle, const QColor& end) {
    gradVisible_ = visible;
    gradDirection_ = direction;
    gradStart_ = start;
    gradMiddle_ = middle;
    gradEnd_ = end;
    ApplyBack();
}

void Chart::SetBackGradientMiddle(const QColor& middle) {
    // Set with every status of the live data: the same colour again would lay the chart
    // out and paint it once more.
    if (middle == gradMiddle_) return;
    gradMiddle_ = middle;
    ApplyBack();
}

void Chart::SetBackColor(const QColor& color) {
    backColor_ = color;
    ApplyBack();
}

void Chart::ApplyBack() {
    if (!gradVisible_) {
        chart()->setBackgroundBrush(backColor_);
        return;
    }
    // In bounding-box mode 0..1 spans the painted shape, so the gradient follows a resize unaided.
    QLinearGradient g(0, 0, gradDirection_ == Qt::Horizontal ? 1 : 0,
                      gradDirection_ == Qt::Vertical ? 1 : 0);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, gradStart_);
    g.setColorAt(0.5, gradMiddle_);
    g.setColorAt(1, gradEnd_);
    chart()->setBackgroundBrush(g);
}

QRectF Chart::PlotRect() const {
    QRectF scene = chart()->mapToScene(chart()->plotArea()).boundingRect();
    return QRectF(mapFromScene(scene.topLeft()), mapFromScene(scene.bottomRight()));
}

void Chart::AnchorTopRight(QWidget* child) {
    // Position and size the child before this call. At width 800, a child 80 wide at x 700 stores
    // 20; at width 1000 it moves to 900.
    anchored_.emplace_back(child, width() - child->x() - child->width());
}

void Chart::resizeEvent(QResizeEvent* e) {
    // The base class resizes the chart first, so the ticks below see the new plot width.
    QChartView::resizeEvent(e);
    // Time labels are thinned to the plot's width.
    for (ChartAxis* axis : {left_.get(), bottom_.get()})
        if (!axis->DateTimeFormat().isEmpty()) axis->ApplyTicks();
    for (auto& [child, distance] : anchored_)
        child->move(width() - distance - child->width(), child->y());
}

}  // namespace plat
