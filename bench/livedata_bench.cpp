// Live data figures: the reader's decode rate at the simulator's highest frame rate with
// the frames lost, the memory of one hour of channels, and the time to load and draw a
// one-hour .log file. Prints figures; asserts nothing.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QFile>
#include <cstdio>

#include "link/LinkState.h"
#include "link/RXTX.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/TabGrid.h"
#include "livedata/core/LogCodec.h"
#include "platform/Dialogs.h"
#include "platform/UiThread.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/SimByteLink.h"

namespace {

constexpr int kHour = 360000;

void Pump(const std::function<bool()>& until, int64_t ms) {
    QElapsedTimer t;
    t.start();
    while (!until() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Wiring {
    TZelvoBroadcaster bc;
    QTableWidget gridWidget{100, 15};
    TTabGrid grid{&gridWidget};
    TLinkState link;
    std::unique_ptr<TRXTX> rxtx;
    std::unique_ptr<TZelvoLog> log;
    explicit Wiring(TByteLink* byteLink) {
        grid.FillDefaults(25, 6500, 100);
        rxtx = std::make_unique<TRXTX>(nullptr, byteLink, &bc, &link.FConnected);
        log = std::make_unique<TZelvoLog>(nullptr, &grid, rxtx.get(), &bc, &link);
        link.FConnected = true;
    }
};

void DecodeRate(double seconds) {
    sim::ConverterSim sim;
    sim.SetFrameRate(0);        // as fast as the line and the reader allow
    sim.SetLinkTiming(0, 0);    // no latency, no byte-rate limit
    // Frame i carries i: 8 bits in byte 0 and 16 in the RPM bytes.
    sim.SetFrameSource([](uint64_t i) {
        return sim::FrameData{static_cast<uint8_t>(i >> 16), 0, 128, 90, 40,
                              static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i), 60, 0};
    });
    sim.Start();
    sim::SimByteLink byteLink(sim.ProgramFd());
    Wiring w(&byteLink);
    TLogControlMsg start(msgLogStart, 0);
    w.link.FStreamActive = true;
    w.bc.Broadcast(&start);
    Pump([&] { return w.log->SampleCount() > 0; }, 5000);
    QElapsedTimer t;
    t.start();
    size_t first = w.log->SampleCount();
    Pump([] { return false; }, static_cast<int64_t>(seconds * 1000));
    size_t last = w.log->SampleCount();
    double elapsed = t.elapsed() / 1000.0;
    TLogControlMsg stop(msgLogStop);
    w.link.FStreamActive = false;
    w.bc.Broadcast(&stop);
    Pump([&] { return !w.log->ReaderRunning(); }, 5000);

    uint64_t lost = 0, bad = 0;
    w.log->WithChannels([&](const live::Channels& c) {
        for (size_t j = 1; j < c.Size(); ++j) {
            auto idx = [&](size_t k) {
                return (uint64_t(uint32_t(c[live::kConverter][k])) << 16) | uint32_t(c[live::kRpm][k]);
            };
            uint64_t a = idx(j - 1), b = idx(j);
            if (b <= a) ++bad;
            else lost += b - a - 1;
        }
    });
    std::printf("decode: %.0f frames/s over %.1f s (%zu samples), frames lost %llu, out of order %llu\n",
                (last - first) / elapsed, elapsed, last, static_cast<unsigned long long>(lost),
                static_cast<unsigned long long>(bad));
    sim.Stop();
}

void HourMemory() {
    live::Channels c;
    live::Sample s{};
    for (int i = 0; i < kHour; ++i) c.Append(s);
    std::printf("memory: one hour (%d samples) of 14 channels holds %.1f MiB (%.1f MiB of values)\n",
                kHour, c.CapacityBytes() / 1048576.0, kHour * 14 * 4 / 1048576.0);
}

void LoadAndDraw() {
    live::Channels c;
    for (int i = 0; i < kHour; ++i) {
        live::Sample s{};
        s[live::kConverter] = i % 256;
        s[live::kMaf] = (i / 7) % 256;
        s[live::kTps] = (i / 13) % 256;
        s[live::kRpm] = 800 + i % 5000;
        s[live::kO2] = i % 50;
        s[live::kEnrichment] = 128;
        c.Append(s);
    }
    QTemporaryDir dir;
    QString path = dir.filePath("hour.log");
    auto bytes = live::EncodeLog(c, 0, 255);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    f.close();

    Wiring w(nullptr);
    plat::Chart chartLog, chartO2;
    chartLog.resize(1200, 600);
    chartO2.resize(1200, 250);
    chartLog.show();
    chartO2.show();
    QScrollArea box;
    box.setWidget(new QWidget);
    Table table;
    w.log->SetupCharts(&chartLog, &chartO2, &table, &box);
    QCoreApplication::processEvents();

    QElapsedTimer t;
    t.start();
    w.log->LoadLog(path);
    qint64 loadMs = t.elapsed();
    t.restart();
    QCoreApplication::processEvents();  // the repaint
    qint64 paintMs = t.elapsed();
    t.restart();
    w.log->Draw(w.log->FDecimation);
    QCoreApplication::processEvents();
    qint64 redrawMs = t.elapsed();
    std::printf("load+draw: one-hour .log (%zu bytes, %zu samples) loaded and drawn in %lld ms "
                "(+%lld ms painting), %d points per series, a redraw %lld ms\n",
                bytes.size(), w.log->SampleCount(), static_cast<long long>(loadMs),
                static_cast<long long>(paintMs), chartLog.Series(0)->Count(),
                static_cast<long long>(redrawMs));
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    plat::InitUiThread();
    plat::DialogRecorder dialogs;
    double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    DecodeRate(seconds);
    HourMemory();
    LoadAndDraw();
    for (const QString& t : dialogs.Texts()) std::printf("message: %s\n", qPrintable(t));
    return 0;
}
