// Prints how long Table::DrawTableChart and Table::DrawDashChart take (the dashboard chart
// is redrawn every 100 ms while live data run). Runs offscreen unless a platform is set.
// The figure lines: tablechart-median-ms (a redraw after a one-cell edit), dashchart-median-ms
// and dashchart-max-ms (1,000 live samples whose output rises and drops).
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bench/TableRig.h"
#include "platform/UiThread.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

// Times each step (with the repaint that follows it) and prints a summary; returns the
// sorted times in microseconds.
std::vector<double> Report(const char* name, int rounds, const std::function<void(int)>& step) {
    std::vector<double> us;
    us.reserve(static_cast<size_t>(rounds));
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        step(i);
        QApplication::processEvents();  // let the chart repaint as it would between ticks
        us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us) sum += v;
    std::printf("%-16s rounds %5d  mean %8.1f us  median %8.1f us  p95 %8.1f us  max %8.1f us\n",
                name, rounds, sum / rounds, us[us.size() / 2], us[us.size() * 95 / 100], us.back());
    return us;
}

void Figure(const char* name, double us) { std::printf("%s: %.3f ms\n", name, us / 1000.0); }

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    plat::InitUiThread();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    TableRig rig;
    Table& table = rig.table;
    plat::Chart& tableChart = rig.tableChart;
    plat::Chart& dashChart = rig.dashChart;
    tableChart.resize(1000, 700);
    dashChart.resize(1000, 700);
    tableChart.show();
    dashChart.show();
    for (int i = 0; i < 256; ++i) {
        table.FTabImage[i] = i;
        table.FTrained[i] = i % 3 ? i : 0;
    }
    dashChart.BottomAxis().SetAutomatic(false);
    dashChart.LeftAxis().SetAutomatic(false);
    table.SendCorrection(0, 60, 120, 0);
    QApplication::processEvents();

    std::printf("table chart: 4 series (256 + 64 + 64 + 256 points); dashboard: 9 series\n");
    Report("DrawTableChart", rounds, [&](int) { table.DrawTableChart(); });
    Report("DrawDashChart", rounds, [&](int i) {
        table.UpdateDashValues(60 + i % 60, 80 + i % 50, 0, 100, 120, i % 7 - 3, 2);
    });

    // A table edit: one cell moves, then the table chart (and the dashboard) is redrawn.
    const std::vector<double> edit = Report("edit+redraw", rounds, [&](int i) {
        table.FTabImage[i % 256] += i % 2 ? -1 : 1;
        table.DrawTableChart();
    });
    // Live samples: the output climbs in small steps and now and then drops or jumps far,
    // which moves the left axis by a wide step.
    const std::vector<double> live = Report("live samples", 1000, [&](int i) {
        const int phase = i % 40;
        const int output = phase < 30 ? 60 + 3 * phase : phase < 35 ? 20 : 230;
        table.UpdateDashValues(60 + i % 60, output, 0, 100, 120, i % 7 - 3, 2);
    });
    Figure("tablechart-median-ms", edit[edit.size() / 2]);
    Figure("dashchart-median-ms", live[live.size() / 2]);
    Figure("dashchart-max-ms", live.back());
    return 0;
}
