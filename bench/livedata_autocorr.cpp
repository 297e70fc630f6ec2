// The autocorrection against the simulator's engine model: the table starts as the 1:1
// curve, the engine wants another (the ideal curve), and a simulated drive lets the
// controller step and apply corrections. Prints the table's error against the ideal curve
// before and after, over the MAF codes the drive visited. Asserts nothing.
//
// A stand-in for the main form reacts to message 7 as the dashboard does: it moves the live
// correction ("fiuc"), applies a finished run at the window's middle and uploads the table
// ("fiut"); where the form would switch the autocorrection off after a run, the stand-in
// leaves it on, as a driver who switches it on again would.
#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "link/LinkState.h"
#include "link/Protocol.h"
#include "link/RXTX.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/TabGrid.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/UiThread.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "table/core/Editing.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/SimByteLink.h"

namespace {

struct FormStandIn : TListener {
    TRXTX* rxtx = nullptr;
    TZelvoLog* log = nullptr;
    Table* table = nullptr;
    int correction = 0;
    int applied = 0;
    std::set<int> visited;

    void SendCorrection() {
        log->FCorrection = correction;
        auto data = proto::CorrectionData(correction);
        rxtx->TransmitCommand(proto::kCorrection);
        rxtx->Transmit(data.data(), 2);
    }
    void SendToRam() {
        uint8_t bytes[tab::kCells];
        for (int i = 0; i < tab::kCells; ++i) bytes[i] = static_cast<uint8_t>(table->FTabImage[static_cast<size_t>(i)] & 0xFF);
        rxtx->TransmitCommand(proto::kToRam);
        rxtx->Transmit(bytes, tab::kCells);
    }
    void SetCorrection(int c) {
        if (c == correction) return;
        correction = c;
        SendCorrection();
    }
    void Dispatch(TBroadcastMsg& msg) override {
        if (msg.MsgID != msgAutoCorrStatus) return;
        auto& m = static_cast<TAutoCorrMsg&>(msg);
        if (m.Colour == 0xFF008000 || m.Colour == 0xFF00FF00) visited.insert((m.MafMin + m.MafMax) / 2);
        if (m.Reconnected) {
            SetCorrection(0);
            SendToRam();
        } else if (m.Apply) {
            int c = correction + m.Step;
            tab::ApplyCorrection(*table, c, m.MafMin, m.MafMax, 1, 0);
            ++applied;
            correction = 0;
            log->FCorrection = 0;
            SendToRam();
        } else if (m.Reset) {
            SetCorrection(0);
        } else {
            SetCorrection(correction + m.Step);
        }
    }
};

double MeanError(const Table& t, const std::array<uint8_t, 256>& ideal, const std::set<int>& codes) {
    if (codes.empty()) return 0;
    double sum = 0;
    for (int m : codes) sum += std::abs(t.FTabImage[static_cast<size_t>(m)] - ideal[static_cast<size_t>(m)]);
    return sum / static_cast<double>(codes.size());
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    plat::InitUiThread();
    plat::DialogRecorder dialogs;
    const double driveMinutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const double speed = argc > 2 ? std::atof(argv[2]) : 20.0;
    plat::Clock::SetSpeed(speed);

    // The engine wants 12 % more output than the 1:1 table gives, plus 6 codes.
    std::array<uint8_t, 256> ideal{};
    for (int i = 0; i < 256; ++i)
        ideal[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(i * 1.12 + 6)), 0, 255));

    sim::ConverterSim sim;
    sim.SetIdealCurve(ideal);
    sim.SetO2SensorType(0);
    sim.SetSeed(7);
    sim.Start();
    sim::SimByteLink byteLink(sim.ProgramFd());

    TZelvoBroadcaster bc;
    FormStandIn form;
    bc.Subscribe(&form);
    QTableWidget gridWidget(100, 15);
    TTabGrid grid(&gridWidget);
    grid.FillDefaults(25, 6500, 100);
    TLinkState link;
    link.FConnected = true;
    TRXTX rxtx(nullptr, &byteLink, &bc, &link.FConnected);
    Table table;
    const sim::Table start = sim.WorkingTable();
    for (int i = 0; i < tab::kCells; ++i) table.FTabImage[static_cast<size_t>(i)] = start[static_cast<size_t>(i)];
    TZelvoLog log(nullptr, &grid, &rxtx, &bc, &link);
    log.FTable = &table;
    form.rxtx = &rxtx;
    form.log = &log;
    form.table = &table;

    log.FAutoCorrOn = true;
    link.FStreamActive = true;
    TLogControlMsg startMsg(msgLogStart, 0);
    bc.Broadcast(&startMsg);

    QElapsedTimer t;
    t.start();
    const int64_t driveMs = static_cast<int64_t>(driveMinutes * 60000.0);
    const int64_t begin = plat::Clock::NowMs();
    while (plat::Clock::NowMs() - begin < driveMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    link.FStreamActive = false;
    TLogControlMsg stopMsg(msgLogStop);
    bc.Broadcast(&stopMsg);
    while (log.ReaderRunning()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    sim::Table identity = sim::DefaultTable();
    Table initial;
    for (int i = 0; i < tab::kCells; ++i) initial.FTabImage[static_cast<size_t>(i)] = identity[static_cast<size_t>(i)];
    const double errorBefore = MeanError(initial, ideal, form.visited);
    double errorAfter = MeanError(table, ideal, form.visited);
    std::printf("autocorrection over %.1f simulated minutes (%.1f s real): %d runs applied, %zu MAF "
                "windows stepped at\n",
                driveMinutes, t.elapsed() / 1000.0, form.applied, form.visited.size());
    std::printf("mean |table - ideal| over those MAF codes: before %.2f, after %.2f codes\n",
                errorBefore, errorAfter);
    std::printf("  code  ideal  before  after   (every 8th stepped code)\n");
    int row = 0;
    for (int m : form.visited)
        if (row++ % 8 == 0) std::printf("  %4d  %5d  %6d  %5d\n", m, ideal[static_cast<size_t>(m)], identity[static_cast<size_t>(m)],
                    table.FTabImage[static_cast<size_t>(m)]);
    for (const QString& text : dialogs.Texts()) std::printf("message: %s\n", qPrintable(text));
    sim.Stop();
    plat::Clock::SetSpeed(1);
    return 0;
}
