// The link over the simulated Bluetooth backend (the converter simulator behind the same
// descriptor stream an RFCOMM socket uses), at real time:
// - reader-cpu-percent-100hz: the CPU time of a thread that reads frames as the live reader
//   does (link-free flag, then one frame's receive) while the converter streams at 100 Hz,
//   over the wall time;
// - table-write-ratio: the time of a table write, from its start to its "OK", over the least
//   time the exchange allows on the simulator's line (see WriteBoundMs).
// Runs offscreen unless a platform is set. Usage: link_bench [reader-seconds]
#include <QApplication>
#include <QElapsedTimer>
#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "bench/TableRig.h"
#include "link/Broadcaster.h"
#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "link/Protocol.h"
#include "link/RXTX.h"
#include "platform/Clock.h"
#include "platform/UiThread.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/bluetooth/SimBluetooth.h"

namespace {

// The simulator's line and EEPROM timing, set explicitly so the bound below uses the same.
constexpr double kLatencyMs = 1.0;
constexpr double kBytesPerMs = 11.52;
constexpr int kEepromBytes = proto::kTableSize;
constexpr double kEepromIntervalMs = 3;
constexpr double kEepromFirstMs = 500;

// The least time of a table write on that line, in program ms:
// - three purges (before "fiusfiuw", after it, before the read-back), each ending only after
//   kPurgeSilenceMs without a byte;
// - 392 echoes, each one byte to the converter and one back: 2 x (latency + 1 byte);
// - the EEPROM progress: the first byte kEepromFirstMs after the converter took the last
//   table byte, then one every kEepromIntervalMs (the last echo and the progress bytes
//   spend the same time on the line, so it cancels);
// - the read-back: "fiur" to the converter (latency + 4 bytes), the 392 bytes back
//   (latency + 392 bytes).
double WriteBoundMs() {
    const double byteMs = 1.0 / kBytesPerMs;
    const double purges = 3.0 * TRXTX::kPurgeSilenceMs;
    const double echoes = proto::kTableSize * 2.0 * (kLatencyMs + byteMs);
    const double eeprom = kEepromFirstMs + (kEepromBytes - 1) * kEepromIntervalMs;
    const double readBack = 2 * kLatencyMs + (4 + proto::kTableSize) * byteMs;
    return purges + echoes + eeprom + readBack;
}

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

void Pump(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    plat::InitUiThread();
    const double readerSeconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;

    sim::ConverterSim converter;
    converter.SetLinkTiming(kLatencyMs, kBytesPerMs);
    converter.SetEepromProgress(kEepromBytes, 1, kEepromIntervalMs, kEepromFirstMs);
    converter.SetFrameRate(100);
    converter.Start();
    auto world = std::make_shared<bt::sim::SimWorld>();
    world->AddConverter("Converter", "00:11:22:33:44:55", &converter);

    TZelvoBroadcaster broadcaster;
    TBTMethod link(nullptr, &broadcaster, world->Factory());
    link.FProbe.DeviceId = 0;
    link.FProbe.BNTR = 1;
    if (!link.GetPairedDevices() || !link.TryConnectServices(0)) {
        std::fprintf(stderr, "the simulated converter did not answer\n");
        return 1;
    }
    TRXTX rxtx(nullptr, &link, &broadcaster, &link.FConnected);
    rxtx.FConnected = 1;

    // --- the reader at 100 frames a second ---
    rxtx.TransmitCommand(proto::kStopStream);
    std::atomic<bool> stop{false};
    double cpuMs = 0, wallMs = 0;
    long frames = 0, short_reads = 0;
    std::thread reader([&] {
        pthread_setname_np(pthread_self(), "LogThread");
        uint8_t frame[proto::kFrameSize];
        // The first frame starts the measurement: the stream is running from then on.
        {
            TRXTX::TLinkHold hold = rxtx.TakeLink(&stop);
            rxtx.Receive(frame, proto::kFrameSize);
        }
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = ThreadCpuMs();
        // Counted in frames: no clock reading of its own per frame.
        const long reads = long(readerSeconds * 100);
        for (long i = 0; i < reads; ++i) {
            TRXTX::TLinkHold hold = rxtx.TakeLink(&stop);
            if (!hold) break;
            if (rxtx.Receive(frame, proto::kFrameSize) == proto::kFrameSize) ++frames;
            else ++short_reads;
        }
        cpuMs = ThreadCpuMs() - cpu0;
        wallMs = double(wall.nsecsElapsed()) / 1e6;
    });
    reader.join();
    rxtx.TransmitCommand(proto::kStop);
    std::printf("reader: %ld frames, %ld short reads in %.0f ms, %.1f ms of CPU\n", frames,
                short_reads, wallMs, cpuMs);
    std::printf("reader-cpu-percent-100hz: %.3f %%\n", 100.0 * cpuMs / wallMs);

    // --- a table write ---
    QStringList messages;
    TableRig rig([&](const QString& text) { messages << text; });
    Table& table = rig.table;
    table.SetRxTx(&rxtx);
    for (int i = 0; i < 256; ++i) table.FTabImage[i] = 255 - i;

    const double boundMs = WriteBoundMs();
    std::vector<double> ratios;
    for (int round = 0; round < 3; ++round) {
        messages.clear();
        QElapsedTimer t;
        t.start();
        table.WriteToConverter();
        Pump([&] { return !messages.isEmpty(); });
        const double ms = double(t.nsecsElapsed()) / 1e6;
        Pump([&] { return !table.TransferRunning(); });
        if (messages.front() != QStringLiteral("OK")) {
            std::fprintf(stderr, "the table write failed: %s\n", qPrintable(messages.join(", ")));
            return 1;
        }
        std::printf("table write %d: %.1f ms (bound %.1f ms)\n", round + 1, ms, boundMs);
        ratios.push_back(ms / boundMs);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("table-write-ratio: %.3f x\n", ratios[ratios.size() / 2]);  // median of 3
    table.SetRxTx(nullptr);
    converter.Stop();
    return 0;
}
