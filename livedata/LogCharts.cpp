// The log view: the log and O2 charts, their fifteen series, the legend buttons and the
// double tap that writes a table cell.
#include <QAbstractButton>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "livedata/Log_IAT_ECT_CORR.h"
#include "platform/CommonTexts.h"
#include "platform/Rounding.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

// Below this count Draw leaves the charts as they are, so when it does draw, at least 118 - 20 =
// 98 samples lie before the tail.
constexpr int kMinDrawSamples = 118;
constexpr int kTailSamples = 20;  // the newest samples, whose O2 average is incomplete
constexpr int kDrawnPoints = 430;
// Must equal the number of kSeriesDefs rows with o2Chart false; the legend also uses it as the
// index of its extra markers button.
constexpr int kLogSeriesCount = 13;
const char* const kTagProperty = "tag";

// Indexes both FSeries and kSeriesDefs, so the order here and in that table must change together.
// The log chart's own numbering leaves out the two O2 chart entries: kSCorr is 9 here but series 8
// of FChartLog.
enum SeriesIndex : int {
    kSMaf, kSTps, kSConverter, kSTab, kSMarker, kSEnrichment, kSRpm, kSO2, kSO2Chart,
    kSCorr, kSIat, kSEct, kSO2Sm, kSO2SmChart, kSLogCorr, kSeriesCount
};

struct SeriesDef {
    const char* title;
    QRgb colour;
    bool o2Chart;
};

const SeriesDef kSeriesDefs[kSeriesCount] = {
    {"MAF", 0xFF4466A3, false},
    {"TPS", 0xFF9000FF, false},
    {"Converter", 0xFFFF8000, false},
    {"Tab", 0xFFB00000, false},
    {"Marker", 0xFFFF0000, false},
    {"Enrichment", 0xFFFFFF00, false},
    {"RPM/100", 0xFFA8D3FF, false},
    {texts::kSeriesO2, 0xFF01D10C, false},
    {texts::kSeriesO2, 0xFF01D10C, true},
    {texts::kSeriesCorr, 0xFFBADCC0, false},
    {texts::kSeriesIat, 0xFFEC9FE4, false},
    {texts::kSeriesEct, 0xFFED8481, false},
    {texts::kSeriesO2Smoothed, 0xFF86E89C, false},
    {texts::kSeriesO2Smoothed, 0xFF86E89C, true},
    {texts::kSeriesLogCorr, 0xFFC9A5A8, false},
};

void StyleAxes(plat::Chart* chart) {
    plat::ChartAxis& v = chart->LeftAxis();
    v.SetTickLength(10);
    v.SetInnerTickLength(10);
    v.SetMinorTickLength(5);
    v.SetMinorTickCount(4);
    plat::ChartAxis& h = chart->BottomAxis();
    h.SetDateTimeFormat("h:m:s:z");
    h.SetAutomatic(true);
    // The x values are milliseconds at 10 per sample, so one increment spans 100 samples.
    h.SetIncrement(1000.0);  // one second
    h.SetTickLength(10);
    h.SetMinorTickLength(3);
    h.SetMinorTickCount(9);
    for (plat::ChartAxis* a : {&v, &h}) {
        a->SetTitleColor(QColor::fromRgba(0xFFC0C0C0));
        a->SetTitleSize(12);
        a->SetAxisColor(QColor::fromRgba(0xFF808080));
        a->SetLabelsVisible(true);
        a->SetLabelsColor(QColor::fromRgba(0xFFC0C0C0));
    }
}

}  // namespace

// Both charts are dereferenced and must exist; the table and the scroll box may be null, in which
// case table reads give 0, writes do nothing and no legend is built. Ends with empty channels and
// no data.
void TZelvoLog::SetupCharts(plat::Chart* chartLog, plat::Chart* chartO2, Table* table,
                            QWidget* scrollBox) {
    FChartLog = chartLog;
    FChartO2 = chartO2;
    FTable = table;
    for (plat::Chart* c : {FChartLog, FChartO2}) {
        c->RemoveAllSeries();
        c->SetBackColor(QColor::fromRgba(0xFF000000));
        c->SetBackGradient(false, Qt::Vertical, Qt::black, Qt::black, Qt::black);
        c->SetTitleVisible(false);
        StyleAxes(c);
    }
    // The log chart's level axis is fixed at 0 to 255, the same range ApplyChartPoint clamps its
    // table value to, while the O2 chart scales itself.
    FChartLog->LeftAxis().SetAutomatic(false);
    FChartLog->LeftAxis().SetMinMax(0, 255);
    FChartO2->LeftAxis().SetAutomatic(true);
    FChartLog->LeftAxis().SetTitle(QString::fromUtf8(texts::kLogAxisLevel));
    FChartO2->LeftAxis().SetTitle(QString::fromUtf8(texts::kSeriesO2));
    FChartLog->BottomAxis().SetTitle(QString::fromUtf8(texts::kLogAxisTime));
    FChartLog->BottomAxis().SetTitleVisible(false);
    FChartLog->SetLegendVisible(false);

    for (int k = 0; k < kSeriesCount; ++k) {
        const SeriesDef& fields = kSeriesDefs[k];
        plat::Chart* chart = fields.o2Chart ? FChartO2 : FChartLog;
        plat::ChartSeries* s = chart->AddSeries(QString::fromUtf8(fields.title));
        s->SetPenWidth(2);
        s->SetColor(QColor::fromRgba(fields.colour));
        if (!fields.o2Chart) s->SetPointStyle(plat::PointStyle::Circle);
        s->SetPointsVisible(false);
        FSeries[static_cast<size_t>(k)] = s;
    }
    // Has to follow the series loop, because the buttons take their titles and visibility from the
    // finished series.
    BuildLegendButtons(scrollBox);

    ClearChannels();
    FLogging = false;
    FHasData = false;

    FChartLog->SetUpLeftDragUndoesZoom(true);
    // The double-click handler receives no position, so it relies on the one stored by the
    // preceding press.
    connect(FChartLog, &plat::Chart::MouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m, double x, double y) {
                ChartMouseDown(FChartLog, b, m, x, y);
            });
    connect(FChartLog, &plat::Chart::DoubleClicked, this, [this] { ApplyChartPoint(); });
}

void TZelvoLog::BuildLegendButtons(QWidget* scrollBox) {
    if (!scrollBox) return;
    // The buttons go into the scroll box's content, placed in the content's own frame, and
    // the content is made large enough to hold them: wherever the panel sits, every button
    // can be scrolled to and tapped.
    QWidget* content = scrollBox;
    if (auto* area = qobject_cast<QScrollArea*>(scrollBox)) {
        if (!area->widget()) area->setWidget(new QWidget);
        content = area->widget();
    }
    constexpr int kX = 5, kWidth = 70, kHeight = 25, kPitch = 33, kTop = 8;
    // One pass more than there are log series: the last makes the markers button, which starts
    // unchecked because the points start hidden. The tag is the index within FChartLog, not a
    // SeriesIndex.
    for (int k = 0; k <= kLogSeriesCount; ++k) {
        auto* b = new QToolButton(content);
        const bool markers = k == kLogSeriesCount;
        b->setText(markers ? QString::fromUtf8(texts::kMarkersButton) : FChartLog->Series(k)->Title());
        b->setProperty(kTagProperty, k);
        b->setProperty("styleLookup", "listitembutton");
        b->setCheckable(true);
        b->setChecked(!markers);
        b->setGeometry(kX, kPitch * k + kTop, kWidth, kHeight);
        b->setVisible(markers || FChartLog->Series(k)->Active());
        connect(b, &QAbstractButton::clicked, this, [this, b] { LegendButtonClick(b); });
        FLegendButtons.push_back(b);
    }
    // The height reaches the bottom of the last button plus a margin: 33 * 13 + 8 + 25 + 8 = 470.
    const QSize needed(kX + kWidth + kX, kPitch * kLogSeriesCount + kTop + kHeight + kTop);
    content->setMinimumSize(content->minimumSize().expandedTo(needed));
    content->resize(content->size().expandedTo(needed));
}

// A series button shows or hides its own curve; the markers button, recognised by its text because
// its tag matches no series, switches the sample points of all log chart series. The O2 chart is
// not affected.
void TZelvoLog::LegendButtonClick(QAbstractButton* sender) {
    if (!sender || !FChartLog) return;
    const bool on = sender->isChecked();
    if (sender->text() != QString::fromUtf8(texts::kMarkersButton)) {
        plat::ChartSeries* s = FChartLog->Series(sender->property(kTagProperty).toInt());
        if (s) s->SetActive(on);
        return;
    }
    for (int k = 0; k < FChartLog->SeriesCount(); ++k) FChartLog->Series(k)->SetPointsVisible(on);
}

// Sets the drawing step, not a label. Integer division makes 430 a rough target rather than a
// limit: 859 samples give step 1 and 859 points, 860 give step 2 and 430 points. Short or negative
// lengths give 1.
void TZelvoLog::UpdateScaleLabel(int32_t length) { FDecimation = std::max(length / kDrawnPoints, 1); }

void TZelvoLog::Redraw() {
    if (FHasData) Draw(FDecimation);
}

int32_t TZelvoLog::TableValue(int32_t maf, int32_t tps) const {
    return FTable ? FTable->GetCell(maf, tps) : 0;
}

void TZelvoLog::SetTableValue(int32_t cell, int32_t value, int32_t tps) {
    if (FTable) FTable->SetCell(cell, value, tps, true);
}

// Rebuilds all the series from the channels, taking every step-th sample. It does nothing during
// logging, which is why Stop clears FLogging before calling it.
void TZelvoLog::Draw(int32_t step) {
    if (FLogging || !FChartLog || !FChartO2) return;
    const auto n = static_cast<int32_t>(SampleCount());
    if (n < kMinDrawSamples) return;
    step = std::max(step, 1);
    // The view is widened by a step on each side, then cut to the usable samples. With 1000
    // samples, view 0 to 980 and step 2, the range is 0 to 980, the end being excluded.
    const int32_t from = std::max(FViewBegin - step, 0);
    const int32_t to = std::min(FViewEnd + step, n - kTailSamples);
    // Both objects live until Draw returns, so they span the clearing as well as the refill.
    plat::ChartUpdate logUpdate(FChartLog), o2Update(FChartO2);
    for (plat::ChartSeries* s : FSeries) s->Clear();
    DrawSeries(from, to, step);
}

// Adds one point to every series per pass, so equal indexes in different series belong to the same
// sample; ApplyChartPoint depends on this.
void TZelvoLog::DrawSeries(int32_t from, int32_t to, int32_t step) {
    std::lock_guard lock(FChannelLock);
    const live::Channels& c = FChannels;
    auto v = [&c](int ch, int32_t i) -> double {
        const auto& col = c[ch];
        // The range was computed before this lock was taken, so the channels may have shrunk
        // since; a missing sample reads as 0.
        return static_cast<size_t>(i) < col.size() ? col[static_cast<size_t>(i)] : 0;
    };
    for (int32_t i = from; i < to; i += step) {
        const double x = i * 10.0;  // milliseconds since the start of the log
        const double maf = v(live::kMaf, i), tps = v(live::kTps, i), o2 = v(live::kO2, i),
                     o2sm = v(live::kO2Sm, i);
        FSeries[kSMaf]->AddXY(x, maf);
        FSeries[kSTps]->AddXY(x, tps);
        FSeries[kSConverter]->AddXY(x, v(live::kConverter, i));
        FSeries[kSTab]->AddXY(x, TableValue(static_cast<int32_t>(maf), static_cast<int32_t>(tps)));
        FSeries[kSMarker]->AddXY(x, v(live::kMarker, i));
        // Turns the code into a percentage around 128: 128 gives 0, 0 gives -100 and 255 gives 99.
        FSeries[kSEnrichment]->AddXY(
            x, static_cast<double>(plat::RoundToInt((v(live::kEnrichment, i) - 128.0) / 1.28)));
        FSeries[kSRpm]->AddXY(x, v(live::kRpm, i) / 100.0);
        FSeries[kSO2]->AddXY(x, o2);
        FSeries[kSO2Chart]->AddXY(x, o2);
        FSeries[kSCorr]->AddXY(x, v(live::kCorr, i));
        FSeries[kSIat]->AddXY(x, v(live::kIat, i));
        FSeries[kSEct]->AddXY(x, v(live::kEct, i));
        FSeries[kSO2Sm]->AddXY(x, o2sm);
        FSeries[kSO2SmChart]->AddXY(x, o2sm);
        FSeries[kSLogCorr]->AddXY(x, v(live::kLogCorr, i));
    }
}

void TZelvoLog::ChartMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, double x, double y) {
    if (!FHasData) return;
    FMouseX = static_cast<int32_t>(std::trunc(x));
    FMouseY = static_cast<int32_t>(std::trunc(y));
}

// Turns the stored press into a table write: its height gives the new value, its time picks the
// nearest drawn sample, and that sample's MAF and TPS select the cell.
void TZelvoLog::ApplyChartPoint() {
    if (!FHasData || !FChartLog) return;
    const plat::ChartAxis& h = FChartLog->BottomAxis();
    const plat::ChartAxis& v = FChartLog->LeftAxis();
    const double xMin = h.ValueToPixel(h.Minimum()), xMax = h.ValueToPixel(h.Maximum());
    const double yMin = v.ValueToPixel(v.Minimum()), yMax = v.ValueToPixel(v.Maximum());
    // Pixel y grows downwards, so the axis minimum has the larger pixel value and the vertical
    // tests look reversed.
    if (FMouseX < xMin || FMouseX > xMax || FMouseY < yMax || FMouseY > yMin) return;
    if (xMax <= xMin || yMin <= yMax) return;
    // With the axis at 0 to 255 between pixels 500 and 0, a press at y 100 gives 400 * 255 / 500 =
    // 204.
    int64_t value = plat::RoundToInt(v.Minimum() + (yMin - FMouseY) * (v.Maximum() - v.Minimum()) /
                                                       (yMin - yMax));
    double time = h.Minimum() + (FMouseX - xMin) * (h.Maximum() - h.Minimum()) / (xMax - xMin);
    time = std::max(time, 0.0);
    FMouseX = 0;

    const QList<QPointF>& pts = FSeries[kSMaf]->Points();
    if (pts.isEmpty()) return;
    qsizetype j = 0;
    if (time >= pts.last().x()) {
        j = pts.size() - 1;
    } else if (time > pts.first().x()) {
        // The last point at or before `time`, or the next one from the midpoint on.
        auto it = std::upper_bound(pts.begin(), pts.end(), time,
                                   [](double t, const QPointF& p) { return t < p.x(); });
        // The time lies strictly between the first and last points here, so j and j + 1 both
        // exist. With points at 0, 20 and 40 ms, a time of 30 finds j = 1, and the midpoint rule
        // moves it to 2.
        j = (it - pts.begin()) - 1;
        if (time >= (pts[j].x() + pts[j + 1].x()) / 2) ++j;
    }
    const auto cell = static_cast<int32_t>(std::clamp<double>(pts[j].y(), 0, 255));
    const auto val = static_cast<int32_t>(std::clamp<int64_t>(value, 0, 255));
    const QList<QPointF>& tpsPts = FSeries[kSTps]->Points();
    const auto tps = j < tpsPts.size() ? static_cast<int32_t>(tpsPts[j].y()) : 0;
    SetTableValue(cell, val, tps);
    // Redraws the Tab curve with the new cell. This clears the series, so the cell and TPS had to
    // be read out beforehand.
    Draw(FDecimation);
}
