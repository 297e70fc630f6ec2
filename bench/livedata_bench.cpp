// Live data figures: the reader's decode rate at the simulator's highest frame rate with
// the frames lost, the memory of one hour of channels, the longest append of a four-hour
// recording, and the time to load and draw a one-hour .log file. Prints figures, one
// `name: value unit` a line; asserts nothing.
//   livedata_bench [decode-seconds]   decode rate, memory, appends, load and draw in-process
//   livedata_bench --write-log PATH   writes the one-hour .log
//   livedata_bench --load-draw PATH   loads and draws PATH (run it as a fresh process)
//   livedata_bench --appends          the four-hour appends alone
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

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
    std::printf("channels-1h-bytes: %zu bytes\n", c.CapacityBytes());
    std::printf("  (one hour = %d samples of 14 channels: %.2f MB)\n", kHour, c.CapacityBytes() / 1e6);
}

// Four hours appended as the reader does (the stop flag tested and one sample appended under
// the channel lock) as fast as they come, while a second thread takes the lock as the tick
// does (the newest sample read) every millisecond. The longest append, its wait for the
// lock included; and the longest of those that opened new blocks.
struct AppendFigures {
    double maxMs = 0, maxBlockMs = 0, totalMs = 0;
    size_t maxAt = 0, overOneMs = 0, bytes = 0;
    std::vector<float> ms;  // every append's time
};

AppendFigures AppendFourHours() {
    std::mutex lock;
    live::Channels channels;
    std::atomic<bool> stop{false}, done{false};
    std::thread tick([&] {
        int64_t sink = 0;
        while (!done.load()) {
            {
                std::lock_guard guard(lock);
                if (!channels.Empty()) {
                    const size_t g = channels.Size() - 1;
                    for (int k = 0; k < live::kChannelCount; ++k)
                        if (g < channels[k].size()) sink += channels[k][g];
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (sink == 42) std::printf(" ");
    });
    using Clock = std::chrono::steady_clock;
    constexpr int kSamples = 4 * kHour;
    AppendFigures f;
    f.ms.resize(kSamples);
    const auto begin = Clock::now();
    for (int i = 0; i < kSamples; ++i) {
        live::Sample s{};
        s[live::kConverter] = i & 0xFF;
        s[live::kRpm] = i & 0xFFFF;
        const size_t bytesBefore = channels.CapacityBytes();
        const auto t0 = Clock::now();
        {
            std::lock_guard guard(lock);
            if (!stop.load()) channels.Append(s);
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        f.ms[static_cast<size_t>(i)] = static_cast<float>(ms);
        if (ms > 1.0) ++f.overOneMs;
        if (channels.CapacityBytes() != bytesBefore) f.maxBlockMs = std::max(f.maxBlockMs, ms);
        if (ms > f.maxMs) {
            f.maxMs = ms;
            f.maxAt = static_cast<size_t>(i);
        }
    }
    f.totalMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    f.bytes = channels.CapacityBytes();
    done = true;
    tick.join();
    return f;
}

// Three recordings. A scheduler pause of a busy machine lands on one append of one
// recording; what an append costs by itself (a copy, an allocation) comes at the same
// sample in every recording. So the figure is the longest of every sample's shortest
// append over the three; each recording's own longest is shown beside it.
void AppendFigure() {
    std::vector<AppendFigures> runs;
    for (int k = 0; k < 3; ++k) runs.push_back(AppendFourHours());
    double maxMs = 0;
    size_t maxAt = 0;
    for (size_t i = 0; i < runs[0].ms.size(); ++i) {
        const double ms = std::min({runs[0].ms[i], runs[1].ms[i], runs[2].ms[i]});
        if (ms > maxMs) {
            maxMs = ms;
            maxAt = i;
        }
    }
    std::printf("append-max-ms-4h: %.3f ms\n", maxMs);
    std::printf("  (at sample %zu (%.0f min) in all three recordings)\n", maxAt, maxAt / 6000.0);
    for (const AppendFigures& f : runs)
        std::printf("  (%d appends in %.0f ms: the longest %.3f ms at sample %zu (%.0f min), the "
                    "longest that grew the storage %.3f ms, %zu over 1 ms; channels hold %.1f MB)\n",
                    4 * kHour, f.totalMs, f.maxMs, f.maxAt, f.maxAt / 6000.0, f.maxBlockMs,
                    f.overOneMs, f.bytes / 1e6);
}

live::Channels HourOfSamples() {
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
    return c;
}

size_t WriteHourLog(const QString& path) {
    auto bytes = live::EncodeLog(HourOfSamples(), 0, 255);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return bytes.size();
}

// Loads and draws the .log at path: the figure is LoadLog (read, decode, draw into the
// series); Qt's painting of the charts that follows is shown beside it.
void LoadAndDraw(const QString& path, const char* figure) {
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
    const double loadMs = t.nsecsElapsed() / 1e6;
    t.restart();
    QCoreApplication::processEvents();  // the repaint
    const double paintMs = t.nsecsElapsed() / 1e6;
    t.restart();
    w.log->Draw(w.log->FDecimation);
    QCoreApplication::processEvents();
    const double redrawMs = t.nsecsElapsed() / 1e6;
    std::printf("%s: %.1f ms\n", figure, loadMs);
    std::printf("  (%lld bytes, %zu samples: loaded and drawn into the series %.1f ms, then painted "
                "%.1f ms; %d points a series; a redraw and its painting %.1f ms)\n",
                static_cast<long long>(QFileInfo(path).size()), w.log->SampleCount(), loadMs, paintMs,
                chartLog.Series(0)->Count(), redrawMs);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    plat::InitUiThread();
    plat::DialogRecorder dialogs;
    if (argc > 2 && std::strcmp(argv[1], "--write-log") == 0) {
        std::printf("wrote %zu bytes\n", WriteHourLog(QString::fromLocal8Bit(argv[2])));
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--appends") == 0) {
        AppendFigure();
    } else if (argc > 2 && std::strcmp(argv[1], "--load-draw") == 0) {
        LoadAndDraw(QString::fromLocal8Bit(argv[2]), "log-load-draw-1h-ms");
    } else {
        double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
        DecodeRate(seconds);
        HourMemory();
        AppendFigure();
        QTemporaryDir dir;
        const QString path = dir.filePath("hour.log");
        WriteHourLog(path);
        // The heap of this process is warm from the figures above: not the fresh-process figure.
        LoadAndDraw(path, "log-load-draw-1h-warm-ms");
    }
    for (const QString& t : dialogs.Texts()) std::printf("message: %s\n", qPrintable(t));
    return 0;
}
