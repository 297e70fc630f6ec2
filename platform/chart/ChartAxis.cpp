/*
 * Keeps one chart axis's range, ticks, title and colours in its own fields and hands them to a Qt
 * axis object. ApplyRange, ApplyTicks and ApplyStyle do nothing while there is no Qt axis, so
 * values set before Build are kept and reach Qt when it runs. An empty time format gives a value
 * axis with Qt's dynamic ticks, any other a category axis whose labels are built here. The pixel
 * conversions use the stored range and the chart's plot rectangle, not the Qt axis.
 */
#include <QCategoryAxis>
#include <QChart>
#include <QFont>
#include <QFontMetricsF>
#include <QLineSeries>
#include <QTime>
#include <QValueAxis>
#include <cmath>

#include "platform/Exceptions.h"
#include "platform/chart/Chart.h"

namespace plat {
namespace {

// A tick spacing of 1, 2 or 5 times a power of ten giving about eight intervals.
double NiceInterval(double span) {
    // Written as a negation so that NaN is caught along with zero and negative spans; none of them
    // may reach log10 below.
    if (!(span > 0) || !std::isfinite(span)) return 1;
    double raw = span / 8;
    double p = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / p;
    // A span of 100 gives raw 12.5, p 10 and f 1.25, so the step is 20 and the span holds five
    // intervals.
    double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return nice * p;
}

}  // namespace

ChartAxis::ChartAxis(Chart* chart, Qt::Orientation orientation)
    : chart_(chart), orientation_(orientation) {}

// The order matters: range and style go to the axis that CreateQtAxis has just made. A new axis
// has none of the stored settings, so all of them are applied again.
void ChartAxis::Build() {
    CreateQtAxis();
    ApplyRange();
    ApplyStyle();
}

void ChartAxis::CreateQtAxis() {
    QChart* c = chart_->chart();
    if (axis_) {
        // Retired, not removed: a removed axis leaves its grid lines drawn in the scene, a
        // hidden one hides them. It goes with the chart.
        for (const auto& s : chart_->series_) s->QtSeries()->detachAxis(axis_);
        axis_->setVisible(false);
        axis_ = nullptr;
    }
    // The type chosen here decides which branch ApplyTicks takes, so a change of format between
    // empty and non-empty needs a new axis.
    if (timeFormat_.isEmpty())
        axis_ = new QValueAxis;
    else
        axis_ = new QCategoryAxis;
    // Qt attaches a series only to an axis the chart already holds, so the axis is added first.
    c->addAxis(axis_, orientation_ == Qt::Vertical ? Qt::AlignLeft : Qt::AlignBottom);
    for (const auto& s : chart_->series_) s->QtSeries()->attachAxis(axis_);
}

// Switching to automatic has the chart recompute at once; switching it off leaves the current
// range standing.
void ChartAxis::SetAutomatic(bool automatic) {
    automatic_ = automatic;
    if (automatic) chart_->UpdateAutomaticAxes();
}

// Checked against the current maximum before anything is stored, so a throw leaves the axis
// unchanged. Moving 0..10 to 20..30 by single setters must start with the maximum; SetMinMax takes
// both ends together. Equal ends are allowed.
void ChartAxis::SetMinimum(double v) {
    if (v > max_) throw Exception("Axis minimum is above its maximum", "EChartException");
    min_ = v;
    ApplyRange();
}

void ChartAxis::SetMaximum(double v) {
    if (v < min_) throw Exception("Axis maximum is below its minimum", "EChartException");
    max_ = v;
    ApplyRange();
}

void ChartAxis::SetMinMax(double min, double max) {
    if (min > max) throw Exception("Axis minimum is above its maximum", "EChartException");
    min_ = min;
    max_ = max;
    ApplyRange();
}

// Zero or a negative increment means that the spacing is worked out from the range.
void ChartAxis::SetIncrement(double increment) {
    increment_ = increment;
    ApplyTicks();
}

void ChartAxis::SetMinorTickCount(int count) {
    minorTickCount_ = count;
    ApplyTicks();
}

void ChartAxis::ApplyRange() {
    if (!axis_) return;
    // Qt draws nothing sensible over an empty range; the stored range stays as set.
    double hi = max_ > min_ ? max_ : min_ + 1e-9;
    axis_->setRange(min_, hi);
    // Automatic spacing and time labels both derive from the range, so the ticks follow each range
    // change.
    ApplyTicks();
}

void ChartAxis::ApplyTicks() {
    if (!axis_) return;
    double interval = increment_ > 0 ? increment_ : NiceInterval(max_ - min_);
    if (auto* cat = qobject_cast<QCategoryAxis*>(axis_)) {
        Q_UNUSED(cat);
        RebuildTimeLabels();
        return;
    }
    auto* v = static_cast<QValueAxis*>(axis_);
    v->setTickType(QValueAxis::TicksDynamic);
    // Anchored at 0, ticks fall on multiples of the interval and not on the range's start: 3..47
    // with a step of 10 gives 10, 20, 30 and 40.
    v->setTickAnchor(0);
    v->setTickInterval(interval);
    v->setMinorTickCount(minorTickCount_);
}

// Axis values are taken as milliseconds since midnight. The labels are made by choosing an
// interval that fits, listing its multiples within the range, and replacing the categories if the
// list has changed.
void ChartAxis::RebuildTimeLabels() {
    auto* cat = static_cast<QCategoryAxis*>(axis_);
    double interval = increment_ > 0 ? increment_ : NiceInterval(max_ - min_);
    // Labels that do not fit are drawn as "..."; thin them out to what the plot's width
    // holds (about ten before the chart is laid out).
    const QString widest = QTime(23, 59, 59, 999).toString(timeFormat_);
    const double labelWidth = QFontMetricsF(cat->labelsFont()).horizontalAdvance(widest) + 12;
    const double plotWidth = orientation_ == Qt::Horizontal ? chart_->PlotRect().width()
                                                            : chart_->PlotRect().height();
    const double maxLabels = plotWidth > labelWidth ? std::floor(plotWidth / labelWidth) : 10;
    // Steps of whole seconds and minutes, so the labels stay round times.
    const double base = interval;
    // Each k multiplies the base, not the previous interval. With a base of 1000 ms, a span of
    // 600000 ms and room for 10 labels, the interval grows through 2, 5, 10, 15 and 30 seconds and
    // stops at 60000 ms, which gives 10 intervals.
    for (double k : {2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600}) {
        if ((max_ - min_) / interval <= maxLabels) break;
        interval = base * k;
    }
    while ((max_ - min_) / interval > maxLabels) interval *= 2;
    QStringList labels;
    QList<double> values;
    // The first label sits on the first multiple of the interval at or above the minimum. The
    // small tolerance in the loop below keeps rounding in the repeated additions from dropping a
    // label at the maximum.
    double first = std::ceil(min_ / interval) * interval;
    for (double v = first; v <= max_ + interval * 1e-9; v += interval) {
        long long ms = std::llround(v);
        // The double modulo brings times before midnight or past a day's end into one day: -1000
        // becomes 86399000, shown as 23:59:59.
        QString label = QTime::fromMSecsSinceStartOfDay(
                            static_cast<int>(((ms % 86400000) + 86400000) % 86400000))
                            .toString(timeFormat_);
        // Category labels must be unique.
        while (labels.contains(label)) label += QChar(0x200B);
        labels << label;
        values << v;
    }
    // With the same labels from the same start the categories stay, which spares the chart a new
    // layout.
    if (labels == cat->categoriesLabels() && cat->startValue() == min_) return;
    // categoriesLabels returns a copy of the list, so removing categories inside the loop does not
    // disturb it.
    for (const QString& label : cat->categoriesLabels()) cat->remove(label);
    cat->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    cat->setStartValue(min_);
    // Qt ignores a category whose end value is not above the previous one; the values were
    // collected in ascending order.
    for (qsizetype i = 0; i < labels.size(); ++i) cat->append(labels[i], values[i]);
}

void ChartAxis::SetAxisColor(const QColor& color) {
    axisColor_ = color;
    ApplyStyle();
}

void ChartAxis::SetTitle(const QString& title) {
    title_ = title;
    ApplyStyle();
}

void ChartAxis::SetTitleColor(const QColor& color) {
    titleColor_ = color;
    ApplyStyle();
}

void ChartAxis::SetTitleSize(int pointSize) {
    titleSize_ = pointSize;
    ApplyStyle();
}

void ChartAxis::SetTitleVisible(bool visible) {
    titleVisible_ = visible;
    ApplyStyle();
}

void ChartAxis::SetLabelsVisible(bool visible) {
    labelsVisible_ = visible;
    ApplyStyle();
}

void ChartAxis::SetLabelsColor(const QColor& color) {
    labelsColor_ = color;
    ApplyStyle();
}

void ChartAxis::SetDateTimeFormat(const QString& format) {
    // A rebuild retires the current axis, which stays hidden in the chart, so an unchanged format
    // must not cause one.
    if (format == timeFormat_) return;
    timeFormat_ = format;
    Build();
}

void ChartAxis::ApplyStyle() {
    if (!axis_) return;
    axis_->setLinePenColor(axisColor_);
    axis_->setTitleText(title_);
    // An empty title stays hidden even when titles are switched on, so it takes no room.
    axis_->setTitleVisible(titleVisible_ && !title_.isEmpty());
    axis_->setTitleBrush(titleColor_);
    // Zero or less keeps the font size the Qt axis already has.
    if (titleSize_ > 0) {
        QFont f = axis_->titleFont();
        f.setPointSize(titleSize_);
        axis_->setTitleFont(f);
    }
    axis_->setLabelsVisible(labelsVisible_);
    axis_->setLabelsColor(labelsColor_);
}

// Linear from the range to the plot: on 0..200, value 50 in a plot starting at pixel 40 and 400
// wide lands on 140. Vertical axes count up from the bottom because pixel y grows downwards. An
// empty range maps to the minimum's end.
double ChartAxis::ValueToPixel(double value) const {
    QRectF plot = chart_->PlotRect();
    double span = max_ - min_;
    double t = span != 0 ? (value - min_) / span : 0;
    return orientation_ == Qt::Horizontal ? plot.left() + t * plot.width()
                                          : plot.bottom() - t * plot.height();
}

// The inverse of ValueToPixel. Pixels outside the plot are not clamped and give values beyond the
// range; a plot without extent gives the minimum.
double ChartAxis::PixelToValue(double pixel) const {
    QRectF plot = chart_->PlotRect();
    double extent = orientation_ == Qt::Horizontal ? plot.width() : plot.height();
    if (extent == 0) return min_;
    double t = orientation_ == Qt::Horizontal ? (pixel - plot.left()) / extent
                                              : (plot.bottom() - pixel) / extent;
    return min_ + t * (max_ - min_);
}

}  // namespace plat
