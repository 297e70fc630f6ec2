// Drawing the table chart and the dashboard chart.
#include <QList>
#include <QPointF>
#include <algorithm>
#include <initializer_list>

#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

// Both axes of both charts run in percent of the 8-bit full scale.
double Pct(int32_t code) { return code * 100.0 / 255.0; }

// Gives the series these points only when they differ from the ones it holds: a replaced
// series is laid out and drawn again by the chart, an unchanged one is not.
void Refill(plat::ChartSeries* series, const QList<QPointF>& points) {
    if (series->Points() == points) return;
    series->Clear();
    for (const QPointF& p : points) series->AddXY(p.x(), p.y());
}

// Empties every series of the chart that is not one of ours.
void ClearOthers(plat::Chart* chart, std::initializer_list<const plat::ChartSeries*> ours) {
    for (int i = 0; i < chart->SeriesCount(); ++i) {
        plat::ChartSeries* s = chart->Series(i);
        if (std::find(ours.begin(), ours.end(), s) == ours.end()) s->Clear();
    }
}

// Moves an axis to lo..hi in one step, and only when that is a change: every range the
// axis passes through is laid out with its tick labels.
void FollowAxis(plat::ChartAxis& axis, double lo, double hi) {
    if (axis.Minimum() == lo && axis.Maximum() == hi) return;
    axis.SetMinMax(lo, hi);
}

}  // namespace

void Table::FillCurves(plat::ChartSeries* main, plat::ChartSeries* iat, plat::ChartSeries* ect,
                       plat::ChartSeries* trained) {
    QList<QPointF> points;
    points.reserve(tab::kCurveCells);
    for (int i = 0; i < tab::kCurveCells; ++i) points.append(QPointF(Pct(i), Pct(FTabImage[i])));
    Refill(main, points);
    points.clear();
    if (FShowTrained)
        for (int i = 0; i < tab::kCurveCells; ++i)
            points.append(QPointF(Pct(i), Pct(FTrained[i])));
    Refill(trained, points);
    points.clear();
    for (int k = 0; k < tab::kCorrCells; ++k)
        points.append(QPointF(Pct(4 * k), Pct(tab::Signed8(FTabImage[tab::kIatFirst + k]))));
    Refill(iat, points);
    points.clear();
    for (int k = 0; k < tab::kCorrCells; ++k)
        points.append(QPointF(Pct(4 * k), Pct(tab::Signed8(FTabImage[tab::kEctFirst + k]))));
    Refill(ect, points);
}

void Table::DrawTableChart() {
    if (!FTableChart) return;
    {
        plat::ChartUpdate update(FTableChart);
        ClearOthers(FTableChart, {FTabSeries[0], FTabSeries[1], FTabSeries[2], FTabSeries[3]});
        FillCurves(FTabSeries[0], FTabSeries[1], FTabSeries[2], FTabSeries[3]);
    }
    FTableChart->Repaint();
    DrawDashChart();
}

void Table::FollowWindow() {
    plat::ChartAxis& bottom = FDashChart->BottomAxis();
    if (bottom.Automatic()) return;
    const double b = Pct(FMafWindowBegin), e = Pct(FMafWindowEnd);
    double lo = b - 10, hi = e + 10;
    if (lo >= hi) lo = hi - 20;
    FollowAxis(bottom, lo, hi);
    const double o = Pct(FLiveOutput);
    FollowAxis(FDashChart->LeftAxis(), o - 10, o + 10);
}

void Table::DrawDashChart() {
    if (!FDashDrawOn || !FDashChart) return;
    {
        plat::ChartUpdate update(FDashChart);
        ClearOthers(FDashChart, {FDashSeries[0], FDashSeries[1], FDashSeries[2], FDashSeries[3],
                                 FDashSeries[4], FDashSeries[5], FDashSeries[6], FDashSeries[7],
                                 FDashSeries[8]});
        FillCurves(FDashSeries[0], FDashSeries[1], FDashSeries[2], FDashSeries[3]);
        const double b = Pct(FMafWindowBegin), e = Pct(FMafWindowEnd);
        Refill(FDashSeries[4], {QPointF(b, 0), QPointF(b, 110)});
        Refill(FDashSeries[5], {QPointF(e, 0), QPointF(e, 110)});
        Refill(FDashSeries[6], {QPointF(Pct(FLiveMaf), Pct(FLiveOutput))});
        Refill(FDashSeries[7], {QPointF(Pct(FLiveIat), Pct(FLiveIatCorr))});
        Refill(FDashSeries[8], {QPointF(Pct(FLiveEct), Pct(FLiveEctCorr))});
        FollowWindow();
    }
    FDashChart->Repaint();
}

void Table::UpdateDashValues(int32_t maf, int32_t output, int32_t, int32_t iat, int32_t ect,
                             int32_t iatCorr, int32_t ectCorr) {
    FLiveMaf = maf;
    FLiveOutput = output;
    FLiveIat = iat;
    FLiveEct = ect;
    FLiveIatCorr = iatCorr;
    FLiveEctCorr = ectCorr;
    DrawDashChart();
}

void Table::SetDashGradientColor(QRgb colour) {
    if (FDashChart) FDashChart->SetBackGradientMiddle(QColor::fromRgba(colour));
}
