// The chart layer over Qt Charts: line charts with a left and a bottom axis, as the table,
// dashboard and log charts use them.
//
// UI thread only. A Chart owns its series and axes; pointers to them stay valid until
// RemoveAllSeries (series) or the chart's destruction.
//
// Updates: between BeginUpdate and EndUpdate (they nest; ChartUpdate holds one for a
// scope) added and cleared points are only gathered; EndUpdate hands each changed series
// its points once (QXYSeries::replace), recomputes the automatic axes and repaints once.
// Outside an update every change is handed over at once.
//
// Axes: an automatic axis spans the points of the active series (exactly, widened by 1 on
// both sides when they are all equal); a manual one keeps the minimum and maximum set.
// Setting a minimum above the maximum (or the reverse) throws plat::Exception; set them in
// an order that keeps minimum <= maximum, or use SetMinMax. Pixel positions are in the
// chart widget's viewport coordinates, the same as those of its mouse events.
//
// Mouse: a drag with the zoom button zooms into the dragged rectangle (a drag toward the
// upper left undoes the zoom instead, unless switched off); a drag with the scroll button
// moves the view. Zooming and scrolling make both axes manual; UndoZoom brings back the
// axes as they were before the first zoom or scroll.
#pragma once

#include <QChartView>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QAbstractAxis;
class QLineSeries;
class QRubberBand;

namespace plat {

class Chart;

enum class PointStyle { Circle };

class ChartSeries {
public:
    // The series' title, which is also its legend text.
    QString Title() const;
    void SetTitle(const QString& title);
    bool LegendVisible() const { return legendVisible_; }
    void SetLegendVisible(bool visible);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    int PenWidth() const { return penWidth_; }
    void SetPenWidth(int width);
    bool PointsVisible() const { return pointsVisible_; }
    void SetPointsVisible(bool visible);
    PointStyle PointStyleKind() const { return PointStyle::Circle; }
    void SetPointStyle(PointStyle) {}  // circles are the only kind drawn
    double PointSize() const { return pointSize_; }
    void SetPointSize(double size);
    // An inactive series keeps its points but is not drawn.
    bool Active() const { return active_; }
    void SetActive(bool active);

    void AddXY(double x, double y);
    void Clear();
    int Count() const { return static_cast<int>(points_.size()); }
    // The series' points, including those gathered in a running update.
    const QList<QPointF>& Points() const { return points_; }

    QLineSeries* QtSeries() const { return series_; }

private:
    friend class Chart;
    ChartSeries(Chart* chart, QLineSeries* series);
    void Changed();
    void Flush();
    void ApplyPen();

    Chart* chart_;
    QLineSeries* series_;
    QList<QPointF> points_;
    bool dirty_ = false;
    bool legendVisible_ = true;
    QColor color_{Qt::black};
    int penWidth_ = 1;
    bool pointsVisible_ = false;
    double pointSize_ = 4;
    bool active_ = true;
};

class ChartAxis {
public:
    bool Automatic() const { return automatic_; }
    void SetAutomatic(bool automatic);
    double Minimum() const { return min_; }
    double Maximum() const { return max_; }
    void SetMinimum(double v);
    void SetMaximum(double v);
    void SetMinMax(double min, double max);
    // 0: spacing chosen by the chart.
    double Increment() const { return increment_; }
    void SetIncrement(double increment);
    void SetTickLength(int length) { tickLength_ = length; }
    void SetInnerTickLength(int length) { innerTickLength_ = length; }
    void SetMinorTickLength(int length) { minorTickLength_ = length; }
    int TickLength() const { return tickLength_; }
    int InnerTickLength() const { return innerTickLength_; }
    int MinorTickLength() const { return minorTickLength_; }
    void SetMinorTickCount(int count);
    int MinorTickCount() const { return minorTickCount_; }
    void SetAxisColor(const QColor& color);
    QString Title() const { return title_; }
    void SetTitle(const QString& title);
    void SetTitleColor(const QColor& color);
    void SetTitleSize(int pointSize);
    void SetTitleVisible(bool visible);
    bool LabelsVisible() const { return labelsVisible_; }
    void SetLabelsVisible(bool visible);
    void SetLabelsColor(const QColor& color);
    // Labels as times of day: values are milliseconds, shown with a QTime format such as
    // "h:m:s:z". An empty format goes back to numbers.
    void SetDateTimeFormat(const QString& format);
    QString DateTimeFormat() const { return timeFormat_; }

    // Value <-> viewport pixel along this axis, over the current plot area.
    double ValueToPixel(double value) const;
    double PixelToValue(double pixel) const;

    QAbstractAxis* QtAxis() const { return axis_; }

private:
    friend class Chart;
    ChartAxis(Chart* chart, Qt::Orientation orientation);
    void Build();
    void CreateQtAxis();
    void ApplyRange();
    void ApplyTicks();
    void ApplyStyle();
    void RebuildTimeLabels();

    Chart* chart_;
    Qt::Orientation orientation_;
    QAbstractAxis* axis_ = nullptr;
    bool automatic_ = true;
    double min_ = 0, max_ = 100;
    double increment_ = 0;
    int tickLength_ = 0, innerTickLength_ = 0, minorTickLength_ = 0, minorTickCount_ = 0;
    QColor axisColor_{Qt::black}, titleColor_{Qt::black}, labelsColor_{Qt::black};
    QString title_;
    int titleSize_ = 0;
    bool titleVisible_ = true;
    bool labelsVisible_ = true;
    QString timeFormat_;
};

class Chart : public QChartView {
    Q_OBJECT
public:
    explicit Chart(QWidget* parent = nullptr);
    ~Chart() override;

    // Creates a line series, added to the chart and attached to both axes.
    ChartSeries* AddSeries(const QString& title = QString());
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    ChartSeries* Series(int index) const;
    void RemoveAllSeries();

    ChartAxis& LeftAxis() { return *left_; }
    ChartAxis& BottomAxis() { return *bottom_; }
    const ChartAxis& LeftAxis() const { return *left_; }
    const ChartAxis& BottomAxis() const { return *bottom_; }

    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updateDepth_ > 0; }
    void Repaint();

    void SetTitleText(const QString& title);
    void SetTitleVisible(bool visible);
    void SetLegendVisible(bool visible);
    bool LegendVisible() const;
    // Back gradient from top to bottom (or left to right when horizontal) through three
    // colours; hidden, the back is the plain back colour.
    void SetBackGradient(bool visible, Qt::Orientation direction, const QColor& start,
                         const QColor& middle, const QColor& end);
    void SetBackGradientMiddle(const QColor& middle);
    QColor BackGradientMiddle() const { return gradMiddle_; }
    void SetBackColor(const QColor& color);

    Qt::MouseButton ZoomButton() const { return zoomButton_; }
    void SetZoomButton(Qt::MouseButton button) { zoomButton_ = button; }
    Qt::MouseButton ScrollButton() const { return scrollButton_; }
    void SetScrollButton(Qt::MouseButton button) { scrollButton_ = button; }
    void SetUpLeftDragUndoesZoom(bool on) { upLeftUndoes_ = on; }
    bool IsZoomed() const { return saved_ != nullptr; }
    void ZoomToRect(const QRectF& viewportRect);
    void ScrollByPixels(double dx, double dy);
    void UndoZoom();

    // The plot area in viewport pixels.
    QRectF PlotRect() const;

    // Keeps a child widget at a fixed distance from the chart's right edge.
    void AnchorTopRight(QWidget* child);

signals:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, double x, double y);
    void DoubleClicked();
    void Zoomed();
    void Scrolled();
    void ZoomUndone();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class ChartSeries;
    friend class ChartAxis;
    struct SavedAxes {
        bool leftAuto, bottomAuto;
        double leftMin, leftMax, bottomMin, bottomMax;
    };
    void SeriesChanged();
    void UpdateAutomaticAxes();
    void ApplyBack();
    void SaveAxesOnce();

    std::vector<std::unique_ptr<ChartSeries>> series_;
    std::unique_ptr<ChartAxis> left_, bottom_;
    int updateDepth_ = 0;
    bool gradVisible_ = false;
    Qt::Orientation gradDirection_ = Qt::Vertical;
    QColor gradStart_{Qt::white}, gradMiddle_{Qt::white}, gradEnd_{Qt::white};
    QColor backColor_{Qt::white};
    QString titleText_;
    bool titleVisible_ = true;

    Qt::MouseButton zoomButton_ = Qt::LeftButton;
    Qt::MouseButton scrollButton_ = Qt::RightButton;
    bool upLeftUndoes_ = true;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPointF dragStart_, dragLast_;
    QRubberBand* band_ = nullptr;
    std::unique_ptr<SavedAxes> saved_;
    std::vector<std::pair<QWidget*, int>> anchored_;  // child, distance from the right edge
};

// One update of one chart for the length of a scope: the gathered points are handed over
// when the scope ends, by an exception too, so no chart stays inside an update.
class ChartUpdate {
public:
    explicit ChartUpdate(Chart* chart) : chart_(chart) {
        if (chart_) chart_->BeginUpdate();
    }
    ~ChartUpdate() {
        if (chart_) chart_->EndUpdate();
    }
    ChartUpdate(const ChartUpdate&) = delete;
    ChartUpdate& operator=(const ChartUpdate&) = delete;

private:
    Chart* chart_;
};

}  // namespace plat
