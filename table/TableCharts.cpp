// Drawing the table chart and the dashboard chart.
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

// Both axes of both charts run in percent of the 8-bit full scale.
double Pct(int32_t code) { return code * 100.0 / 255.0; }

void ClearAll(plat::Chart* chart) {
    for (int i = 0; i < chart->SeriesCount(); ++i) chart->Series(i)->Clear();
}

// Sets an axis to lo..hi in an order that never puts the minimum above the maximum.
void FollowAxis(plat::ChartAxis& axis, double lo, double hi) {
    if (axis.Minimum() > hi) axis.SetMinimum(hi);
    axis.SetMaximum(hi);
    axis.SetMinimum(lo);
}

}  // namespace

void Table::FillCurves(plat::ChartSeries* main, plat::ChartSeries* iat, plat::ChartSeries* ect,
                       plat::ChartSeries* trained) {
    for (int i = 0; i < tab::kCurveCells; ++i) {
        main->AddXY(Pct(i), Pct(FTabImage[i]));
        if (FShowTrained) trained->AddXY(Pct(i), Pct(FTrained[i]));
    }
    for (int k = 0; k < tab::kCorrCells; ++k)
        iat->AddXY(Pct(4 * k), Pct(tab::Signed8(FTabImage[tab::kIatFirst + k])));
    for (int k = 0; k < tab::kCorrCells; ++k)
        ect->AddXY(Pct(4 * k), Pct(tab::Signed8(FTabImage[tab::kEctFirst + k])));
}

void Table::DrawTableChart() {
    if (!FTableChart) return;
    {
        plat::ChartUpdate update(FTableChart);
        ClearAll(FTableChart);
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
        ClearAll(FDashChart);
        FillCurves(FDashSeries[0], FDashSeries[1], FDashSeries[2], FDashSeries[3]);
        const double b = Pct(FMafWindowBegin), e = Pct(FMafWindowEnd);
        FDashSeries[4]->AddXY(b, 0);
        FDashSeries[4]->AddXY(b, 110);
        FDashSeries[5]->AddXY(e, 0);
        FDashSeries[5]->AddXY(e, 110);
        FDashSeries[6]->AddXY(Pct(FLiveMaf), Pct(FLiveOutput));
        FDashSeries[7]->AddXY(Pct(FLiveIat), Pct(FLiveIatCorr));
        FDashSeries[8]->AddXY(Pct(FLiveEct), Pct(FLiveEctCorr));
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
