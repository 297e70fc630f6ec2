// The main window's figures under load: the real TTabbedForm over the simulated Bluetooth
// backend and a converter simulator running its engine model, on the offscreen platform
// (or the one QT_QPA_PLATFORM names). Prints figures as "name: value unit"; asserts nothing.
//   main_window_bench [quiet-seconds] [busy-seconds] [period-seconds]
//
// - cores and loadavg-1m: the machine's, at the start (and loadavg-1m-at-end).
// - startup: the program started again in a child process (exec of this file) that builds
//   the form as the program main does; times from the exec to the window's first expose and
//   first paint, and to the first paired-list or discovery query (the Bluetooth button
//   tapped as soon as the window is painted).
// - tick: the UI-thread time (wall, and the thread's CPU time) of each delivery of the
//   logger's 100 ms timer event (its tick: the live sample, Table::DrawDashChart, messages
//   6 and 7 through every listener, the form's Dispatch first), timed around Qt's delivery
//   in the application's notify.
// - frames: simulator frames sent against samples the logger decoded (less its fillers),
//   counted with the stream paused, at real speed, quiet and then busy (a page switch
//   every second, toasts that run events, the correction applied to the table and the
//   table sent to the converter's RAM every fifth second).
// - long run: ten simulated minutes at a sped-up clock, resident memory at five and ten
//   minutes, then back at real speed the program's CPU use (every thread but the
//   simulator's), the tick times with ten minutes recorded.
// - ui-busy-per-period-ms: what the user sees the UI thread do, with the dashboard running
//   (its page shown, the autocorrection stepping) and the engine temperature icon blinking:
//   the UI thread's busy time in each 100 ms period of wall time, everything between two
//   of its waits for events (timers, messages, layout, painting), taken where it waits (the
//   poll of glib's main loop) and split at the periods' ends; median and p99, the thread's
//   CPU time beside it. Then the same with the coolant cold, so the icon does not blink
//   (ui-busy-per-period-ms-blink-off). paints-per-second: paint events of the form's
//   widgets with the blink on; dash-chart-paints-per-tick: DashChart's paint
//   events per logger tick there.
// - stall-*-ms: the longest time the UI thread could not serve the user: a 2 ms heartbeat
//   timer on the UI thread (run only then), its longest gap between two firings less the
//   interval; the median of three runs, each run and the UI thread's longest busy stretch
//   beneath. The dashboard's start (the tap until the first sample); its stop with one and
//   with eight hours recorded (put in place while the stream runs; the tap until stopped
//   and painted), with the stop's parts timed alone; the table written to the converter
//   (the dashboard's write button until the "OK" toast); an eight-hour .log opened through
//   the file browser on the log page (the open button until the log chart is painted).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <malloc.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/Application.h"
#include "app/FileForm.h"
#include "app/FormTestAccess.h"
#include "app/TabbedForm.h"
#include "app/widgets/FormAnimation.h"
#include "bench/DriveSamples.h"
#include "link/Broadcaster.h"
#include "link/RXTX.h"
#include "link/bluetooth/Bluetooth.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/core/Channels.h"
#include "livedata/core/LogCodec.h"
#include "platform/Clock.h"
#include "platform/chart/Chart.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/bluetooth/SimBluetooth.h"

#ifdef MAIN_WINDOW_BENCH_GLIB
#include <glib.h>
#endif

namespace {

using Access = FormTestAccess;

constexpr const char* kAddress = "00:1A:7D:DA:71:13";
constexpr double kLongSpeed = 5;  // the clock's factor for the ten simulated minutes
constexpr size_t kTenMinutes = 60000;  // samples at 100 frames per second

int64_t MonoNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double Ms(int64_t ns) { return ns / 1e6; }

// CPU time of the calling thread: what the UI thread spent itself, without the time a
// loaded machine kept it waiting.
int64_t ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Print(const char* name, double value, const char* unit, int decimals = 2) {
    std::printf("%s: %.*f %s\n", name, decimals, value, unit);
    std::fflush(stdout);
}

// ---- process figures -------------------------------------------------------------------

std::set<int> Tasks() {
    std::set<int> ids;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ids.insert(std::atoi(e->d_name));
        closedir(d);
    }
    return ids;
}

// utime + stime of one thread, in clock ticks (0 once it is gone).
int64_t TaskTicks(int tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(f, line)) return 0;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    int64_t utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// CPU time of the whole process less the given threads (the simulator's), in seconds.
// Threads that ended are counted through the process total.
double ProgramCpuSeconds(const std::set<int>& excluded) {
    std::ifstream f("/proc/self/stat");
    std::string line;
    std::getline(f, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    int64_t total = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) total += std::atoll(field.c_str());
    for (int tid : excluded) total -= TaskTicks(tid);
    return static_cast<double>(total) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double RssMiB() {
    std::ifstream f("/proc/self/statm");
    long size = 0, resident = 0;
    f >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Bytes the allocator has handed out and not had back.
double HeapInUseMiB() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / 1048576.0;
}

// ---- timing hooks ----------------------------------------------------------------------

// Times the deliveries the figures need around the program's own guarded delivery.
class BenchApplication : public ProgramApplication {
public:
    using ProgramApplication::ProgramApplication;

    bool notify(QObject* receiver, QEvent* e) override {
        const bool outer = depth_ == 0;
        const bool tick = tickTimer && receiver == tickTimer && e->type() == QEvent::Timer &&
                          !inTick_;
        const QEvent::Type type = e->type();
        QString key;  // named before the delivery, which may delete the receiver
        if (outer && trace) {
            key = QString::fromLatin1(receiver->metaObject()->className()) + " " +
                  receiver->objectName() + " " + QString::number(type);
            if (receiver->parent() && receiver->objectName().isEmpty())
                key += " in " + receiver->parent()->objectName();
        }
        if (type == QEvent::Paint && receiver->isWidgetType()) CountPaint(receiver);
        ++depth_;
        if (tick) inTick_ = true;
        const int64_t t0 = MonoNs();
        const int64_t c0 = tick ? ThreadCpuNs() : 0;
        bool handled = false;
        try {
            handled = ProgramApplication::notify(receiver, e);
        } catch (...) {
            Leave(tick);
            throw;
        }
        const int64_t dt = MonoNs() - t0;
        Leave(tick);
        if (outer) busyNs += dt;
        if (tick) {
            ticks.push_back(dt);
            tickCpu.push_back(ThreadCpuNs() - c0);
        }
        if (form && receiver == form && type == QEvent::Paint && firstPaintNs == 0)
            firstPaintNs = MonoNs();
        if (form && type == QEvent::Expose && firstExposeNs == 0 && form->windowHandle() &&
            receiver == form->windowHandle() && form->windowHandle()->isExposed())
            firstExposeNs = t0;  // its delivery paints the window
        if (outer && trace) traced[key] += dt;
        return handled;
    }

    void ResetStats() {
        ticks.clear();
        tickCpu.clear();
        busyNs = 0;
        traced.clear();
    }

    // Paint events: of every widget of the form's window, and of the widgets watched.
    void CountPaint(QObject* receiver) {
        if (form && static_cast<QWidget*>(receiver)->window() == form) ++formPaints;
        for (auto& [name, w] : watched)
            if (receiver == w.widget || receiver == w.viewport) ++w.paints;
    }
    struct Watched {
        QObject* widget = nullptr;
        QObject* viewport = nullptr;  // a chart's: where its paint events go
        int64_t paints = 0;
    };
    // Watched widgets by name; a chart with its viewport.
    Watched& Watch(const char* name, QWidget* widget, QWidget* viewport = nullptr) {
        Watched& w = watched[name];
        w.widget = widget;
        w.viewport = viewport;
        return w;
    }
    void ResetPaints() {
        formPaints = 0;
        for (auto& [name, w] : watched) w.paints = 0;
    }
    int64_t Paints(const char* name) { return watched[name].paints; }

    QObject* tickTimer = nullptr;
    QWidget* form = nullptr;
    int64_t formPaints = 0;
    std::map<std::string, Watched> watched;
    std::vector<int64_t> ticks;  // ns, each outermost delivery of the logger's timer event
    std::vector<int64_t> tickCpu;  // ns of the UI thread's CPU time in the same deliveries
    int64_t busyNs = 0;          // ns in outermost deliveries of any event
    int64_t firstExposeNs = 0;
    int64_t firstPaintNs = 0;
    // MAIN_WINDOW_BENCH_TRACE set: time per receiver and event type, outermost deliveries.
    bool trace = qEnvironmentVariableIsSet("MAIN_WINDOW_BENCH_TRACE");
    std::map<QString, int64_t> traced;

    void PrintTrace(const char* phase) {
        if (!trace) return;
        std::vector<std::pair<int64_t, QString>> v;
        for (auto& [k, t] : traced) v.emplace_back(t, k);
        std::sort(v.rbegin(), v.rend());
        for (size_t i = 0; i < v.size() && i < 12; ++i)
            std::printf("# trace %s: %8.1f ms %s\n", phase, Ms(v[i].first), qPrintable(v[i].second));
        traced.clear();
    }

private:
    void Leave(bool tick) {
        --depth_;
        if (tick) inTick_ = false;
    }
    int depth_ = 0;
    bool inTick_ = false;
};

// The simulated adapter, noting the time of the first paired-list or discovery query.
class WatchedAdapter : public bt::Adapter {
public:
    WatchedAdapter(std::unique_ptr<bt::Adapter> inner, std::atomic<int64_t>* firstQueryNs)
        : inner_(std::move(inner)), first_(firstQueryNs) {}
    void Enable() override { inner_->Enable(); }
    bool StateConnected() override { return inner_->StateConnected(); }
    void DiscoverDevices(int32_t timeoutMs) override {
        Note();
        inner_->DiscoverDevices(timeoutMs);
    }
    void SetSocketTimeout(int32_t ms) override { inner_->SetSocketTimeout(ms); }
    int32_t SocketTimeout() const override { return inner_->SocketTimeout(); }
    std::shared_ptr<const bt::DeviceList> PairedDevices() override {
        Note();
        return inner_->PairedDevices();
    }
    std::shared_ptr<bt::Socket> CreateClientSocket(const std::shared_ptr<bt::Device>& device,
                                                   const bt::Uuid& service, bool secure) override {
        return inner_->CreateClientSocket(device, service, secure);
    }

private:
    void Note() {
        int64_t none = 0;
        first_->compare_exchange_strong(none, MonoNs());
    }
    std::unique_ptr<bt::Adapter> inner_;
    std::atomic<int64_t>* first_;
};

// Counts the records of a run (subscribed after the form, the transport and the logger).
class RecordCounter : public TListener {
public:
    void Dispatch(TBroadcastMsg& msg) override {
        if (msg.MsgID >= 0 && msg.MsgID < static_cast<int>(counts.size())) ++counts[msg.MsgID];
        if (msg.MsgID == msgConnectionLost) {
            std::printf("# link lost at program time %lld ms (clock speed %.0f)\n",
                        static_cast<long long>(plat::Clock::NowMs()), plat::Clock::Speed());
            std::fflush(stdout);
        }
    }
    std::array<int64_t, 32> counts{};
};

// ---- helpers ---------------------------------------------------------------------------

using plat::PumpUntil;

// The application's event loop for realMs real milliseconds.
void RunFor(int64_t realMs) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(realMs), &loop, &QEventLoop::quit);
    loop.exec();
}

void Tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

double Quantile(std::vector<int64_t> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
    return Ms(v[i]);
}

void PrintTicks(const char* prefix, const std::vector<int64_t>& ticks, double periodMs,
                const std::vector<int64_t>* cpu = nullptr) {
    double sum = 0;
    for (int64_t t : ticks) sum += Ms(t);
    const std::string p(prefix);
    Print((p + "_count").c_str(), static_cast<double>(ticks.size()), "ticks", 0);
    Print((p + "_median").c_str(), Quantile(ticks, 0.5), "ms", 3);
    Print((p + "_p99").c_str(), Quantile(ticks, 0.99), "ms", 3);
    Print((p + "_max").c_str(), Quantile(ticks, 1.0), "ms", 3);
    Print((p + "_share_of_period").c_str(),
          ticks.empty() ? 0 : 100.0 * sum / static_cast<double>(ticks.size()) / periodMs, "%", 2);
    if (!cpu) return;
    Print((p + "_cpu_median").c_str(), Quantile(*cpu, 0.5), "ms", 3);
    Print((p + "_cpu_p99").c_str(), Quantile(*cpu, 0.99), "ms", 3);
    Print((p + "_cpu_max").c_str(), Quantile(*cpu, 1.0), "ms", 3);
}

// Everything the UI thread did, the repaints the tick asks for included.
void PrintUi(const char* phase, const BenchApplication& app, double realSeconds) {
    const std::string p(phase);
    const double busy = Ms(app.busyNs);
    double ticks = 0;
    for (int64_t t : app.ticks) ticks += Ms(t);
    Print(("ui_busy_share_" + p).c_str(), 100.0 * busy / 1000.0 / realSeconds, "%");
    Print(("ui_busy_per_period_" + p).c_str(), busy / (realSeconds * 10.0), "ms");
    Print(("ui_outside_tick_per_period_" + p).c_str(), (busy - ticks) / (realSeconds * 10.0), "ms");
}

// The form as the program main makes it, over one paired simulated converter.
struct Program {
    explicit Program(BenchApplication& app, std::atomic<int64_t>* firstQueryNs = nullptr) {
        if (!folder.isValid() || !QDir::setCurrent(folder.path())) std::abort();
        const std::set<int> before = Tasks();
        converter.Start();
        for (int tid : Tasks())
            if (!before.count(tid)) simThreads.insert(tid);
        world->AddConverter("Converter", kAddress, &converter);
        auto factory = world->Factory();
        if (firstQueryNs)
            factory = [inner = factory, firstQueryNs]() -> std::unique_ptr<bt::Adapter> {
                return std::make_unique<WatchedAdapter>(inner(), firstQueryNs);
            };
        form = std::make_unique<TTabbedForm>(factory);
        app.form = form.get();
        File_frm = new TFile_frm(form.get());
        form->ConnectFileForm(File_frm);
        form->setWindowTitle("MAF Converter Companion");
        form->show();
    }

    ~Program() {
        if (form) form->close();
        form.reset();
        converter.Stop();
    }

    // The user's tap on the Bluetooth button of the Bluetooth page.
    void TapBluetooth() {
        if (form->MTabControl->currentIndex() != 0) Tap(form->BTTabSel_rect);  // to the page
        Tap(form->BTTabSel_rect);
    }

    QTemporaryDir folder;
    plat::DialogRecorder dialogs;
    sim::ConverterSim converter;
    std::set<int> simThreads;
    std::shared_ptr<bt::sim::SimWorld> world = std::make_shared<bt::sim::SimWorld>();
    std::unique_ptr<TTabbedForm> form;
};

// ---- start-up (child process) ----------------------------------------------------------

int StartupChild(int argc, char** argv, int64_t execNs) {
    BenchApplication app(argc, argv);
    QApplication::setApplicationDisplayName("MAF Converter Companion");
    plat::InitUiThread();
    std::atomic<int64_t> firstQuery{0};
    int rc = 0;
    {
        Program p(app, &firstQuery);
        if (!PumpUntil([&] { return app.firstPaintNs != 0 && app.firstExposeNs != 0; }, 60000)) rc = 1;
        p.TapBluetooth();
        if (!PumpUntil([&] { return firstQuery.load() != 0; }, 60000)) rc = 1;
        std::printf("startup %.3f %.3f %.3f\n", Ms(app.firstExposeNs - execNs),
                    Ms(app.firstPaintNs - execNs), Ms(firstQuery.load() - execNs));
        std::fflush(stdout);
    }
    return rc;
}

// Runs the start-up child `runs` times; prints the medians.
void StartupFigures(const char* self, int runs) {
    std::vector<int64_t> exposed, painted, search;
    for (int r = 0; r < runs; ++r) {
        int fds[2];
        if (pipe(fds) != 0) return;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            char at[32];
            std::snprintf(at, sizeof at, "%lld", static_cast<long long>(MonoNs()));
            execl(self, self, "--startup", at, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string out;
        char buf[256];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        double e = 0, p = 0, s = 0;
        if (std::sscanf(out.c_str(), "startup %lf %lf %lf", &e, &p, &s) != 3) {
            std::printf("# start-up run %d failed: %s\n", r, out.c_str());
            continue;
        }
        exposed.push_back(static_cast<int64_t>(e * 1e6));
        painted.push_back(static_cast<int64_t>(p * 1e6));
        search.push_back(static_cast<int64_t>(s * 1e6));
    }
    Print("startup_runs", static_cast<double>(exposed.size()), "runs", 0);
    Print("startup_to_window_exposed_median", Quantile(exposed, 0.5), "ms", 1);
    Print("startup_to_window_painted_median", Quantile(painted, 0.5), "ms", 1);
    Print("startup_to_window_painted_max", Quantile(painted, 1.0), "ms", 1);
    Print("startup_to_bluetooth_search_median", Quantile(search, 0.5), "ms", 1);
    Print("startup_to_bluetooth_search_max", Quantile(search, 1.0), "ms", 1);
}

// ---- the run ---------------------------------------------------------------------------

struct FrameCount {
    uint64_t sent = 0;
    int64_t decoded = 0;
    int64_t fillers = 0;
};

// Counts what became of the frames sent since `sentBefore`, then stops the dashboard as its
// button does. The converter first pauses its stream (one frame in a thousand seconds), so
// every frame it sent is decoded within moments unless it was lost; the count is taken well
// before the reader's one-second receive time-out would see a lost link.
FrameCount CountAndStop(Program& p, uint64_t sentBefore, const RecordCounter& records,
                        int64_t lostBefore) {
    TTabbedForm& f = *p.form;
    TZelvoLog* log = Access::Log(f);
    FrameCount c;
    auto count = [&] {
        c.sent = p.converter.FramesSent() - sentBefore;
        c.fillers = (records.counts[msgConnectionLost] - lostBefore) * live::kFillerSamples;
        c.decoded = static_cast<int64_t>(log->SampleCount()) - c.fillers;
        return c.decoded >= static_cast<int64_t>(c.sent);
    };
    p.converter.SetFrameRate(0.001);
    RunFor(20);  // the frame due now goes out
    PumpUntil(count, 500);
    count();
    Tap(f.StartStop_rect);
    PumpUntil([&] { return !log->ReaderRunning() && !p.converter.Streaming(); }, 60000);
    p.converter.SetFrameRate(100);
    return c;
}

void PrintFrames(const char* prefix, const FrameCount& c) {
    const std::string p(prefix);
    Print((p + "_frames_sent").c_str(), static_cast<double>(c.sent), "frames", 0);
    Print((p + "_frames_decoded").c_str(), static_cast<double>(c.decoded), "frames", 0);
    Print((p + "_link_losses").c_str(), static_cast<double>(c.fillers / live::kFillerSamples), "losses", 0);
    Print((p + "_fillers").c_str(), static_cast<double>(c.fillers), "samples", 0);
    // The reader takes the stream's first frame as its liveness check and records it not.
    Print((p + "_liveness_check").c_str(), 1, "frame", 0);
    Print((p + "_frames_lost").c_str(),
          static_cast<double>(static_cast<int64_t>(c.sent) - 1 - c.decoded), "frames", 0);
}

bool StartDashboard(Program& p, RecordCounter& records) {
    TTabbedForm& f = *p.form;
    TZelvoLog* log = Access::Log(f);
    const int64_t starts = records.counts[msgLogStart];
    Tap(f.StartStop_rect);
    return PumpUntil([&] { return records.counts[msgLogStart] > starts && log->SampleCount() > 0; },
                     60000);
}

// ---- the UI thread's busy time ---------------------------------------------------------

constexpr int64_t kPeriodNs = 100'000'000;  // the logger's tick

// One stretch of the UI thread between two of its waits for events.
struct Span {
    int64_t from = 0, to = 0;  // ns, monotonic
    int64_t cpu = 0;           // ns of the thread's CPU time in it
};

// The UI thread's waits for events, timed where the thread blocks: the poll of glib's main
// loop, in which Qt's event dispatcher waits on Linux (offscreen and xcb alike). All else
// is busy: timers, posted and window-system events, layout, painting, and any wait outside
// the event loop (a lock, a sleep). The dispatcher's awake() and aboutToBlock() signals
// come, in glib's loop, before and after a whole iteration, the dispatch of its events
// included; their stretches are kept beside, to show how little of the work they hold.
class UiWaits {
public:
    static UiWaits& Get() {
        static UiWaits w;
        return w;
    }

    // On the UI thread, once the application exists. False: no glib main loop to time.
    bool Install() {
        QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
        if (!d) return false;
        dispatcher_ = d->metaObject()->className();
        QObject::connect(d, &QAbstractEventDispatcher::awake, [this] {
            if (!recording_ || signalBusy_) return;
            signalBusy_ = true;
            signalOpen_ = MonoNs();
        });
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (!recording_ || !signalBusy_) return;
            signalBusy_ = false;
            if (keep_) signalSpans.push_back({signalOpen_, MonoNs(), 0});
        });
#ifdef MAIN_WINDOW_BENCH_GLIB
        if (!dispatcher_.contains("Glib")) return false;
        ui_ = std::this_thread::get_id();
        g_main_context_set_poll_func(g_main_context_default(), &UiWaits::Poll);
        installed_ = true;
#endif
        return installed_;
    }
    bool Installed() const { return installed_; }
    const QByteArray& Dispatcher() const { return dispatcher_; }

    // Starts recording; the thread is busy now (its caller runs). keep: every stretch,
    // else only the longest.
    void Start(bool keep) {
        spans.clear();
        signalSpans.clear();
        longest = 0;
        waits = 0;
        keep_ = keep;
        recording_ = true;
        Open();
        startNs = openAt_;
        signalBusy_ = true;
        signalOpen_ = openAt_;
    }
    void Stop() {
        if (!recording_) return;
        Close();
        if (signalBusy_ && keep_) signalSpans.push_back({signalOpen_, MonoNs(), 0});
        signalBusy_ = false;
        recording_ = false;
    }

    std::vector<Span> spans;        // busy stretches (Start(true))
    std::vector<Span> signalSpans;  // awake .. aboutToBlock (Start(true))
    int64_t longest = 0;            // ns, the longest busy stretch since Start
    int64_t startNs = 0;
    size_t waits = 0;

private:
#ifdef MAIN_WINDOW_BENCH_GLIB
    static gint Poll(GPollFD* fds, guint n, gint timeout) {
        UiWaits& w = Get();
        // A poll that does not wait (events pending, or a loop that only looks) is work.
        if (timeout == 0 || !w.recording_ || std::this_thread::get_id() != w.ui_)
            return g_poll(fds, n, timeout);
        w.Close();
        ++w.waits;
        const gint r = g_poll(fds, n, timeout);
        w.Open();
        return r;
    }
#endif
    void Open() {
        openAt_ = MonoNs();
        openCpu_ = ThreadCpuNs();
    }
    void Close() {
        const Span s{openAt_, MonoNs(), ThreadCpuNs() - openCpu_};
        longest = std::max(longest, s.to - s.from);
        if (keep_) spans.push_back(s);
    }

    bool installed_ = false;
    bool recording_ = false;
    bool keep_ = false;
    bool signalBusy_ = false;
    int64_t openAt_ = 0, openCpu_ = 0, signalOpen_ = 0;
    QByteArray dispatcher_;
    std::thread::id ui_;
};

// The busy time (cpu: the CPU time, shared out by wall time) of each of the n whole periods
// from t0; a stretch across a period's end is split there.
std::vector<int64_t> PerPeriod(const std::vector<Span>& spans, int64_t t0, size_t n, bool cpu) {
    std::vector<int64_t> out(n, 0);
    const int64_t end = t0 + static_cast<int64_t>(n) * kPeriodNs;
    for (const Span& s : spans) {
        const int64_t from = std::max(s.from, t0), to = std::min(s.to, end);
        if (to <= from) continue;
        for (auto k = static_cast<size_t>((from - t0) / kPeriodNs); k < n; ++k) {
            const int64_t begin = t0 + static_cast<int64_t>(k) * kPeriodNs;
            const int64_t a = std::max(from, begin), b = std::min(to, begin + kPeriodNs);
            if (b > a)
                out[k] += cpu ? static_cast<int64_t>(static_cast<double>(s.cpu) * static_cast<double>(b - a) /
                                                     static_cast<double>(s.to - s.from))
                              : b - a;
            if (begin + kPeriodNs >= to) break;
        }
    }
    return out;
}

int64_t Sum(const std::vector<int64_t>& v) {
    int64_t s = 0;
    for (int64_t x : v) s += x;
    return s;
}

struct BusyFigures {
    std::vector<int64_t> busy, cpu, signal;  // ns in each whole period
    double seconds = 0;                      // the whole periods' wall time
    int64_t cpuNs = 0;                       // the thread's CPU time over the phase
    double phaseSeconds = 0;
    int64_t formPaints = 0, chartPaints = 0, iconPaints = 0;
    size_t ticks = 0;
    size_t waits = 0;
};

// The UI thread's busy time in each 100 ms period of `seconds` of the event loop.
BusyFigures MeasureBusy(BenchApplication& app, double seconds) {
    UiWaits& w = UiWaits::Get();
    BusyFigures b;
    app.ResetStats();
    app.ResetPaints();
    const int64_t cpu0 = ThreadCpuNs();
    w.Start(true);
    {
        QEventLoop loop;  // a precise end: a coarse timer may end a long phase 5 % early
        QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    b.formPaints = app.formPaints;
    b.chartPaints = app.Paints("DashChart");
    b.iconPaints = app.Paints("DashEngineTemp_img");
    b.ticks = app.ticks.size();
    w.Stop();
    const int64_t t1 = MonoNs();
    b.cpuNs = ThreadCpuNs() - cpu0;
    b.phaseSeconds = Ms(t1 - w.startNs) / 1000.0;
    b.waits = w.waits;
    const auto n = static_cast<size_t>((t1 - w.startNs) / kPeriodNs);
    b.seconds = static_cast<double>(n) * Ms(kPeriodNs) / 1000.0;
    b.busy = PerPeriod(w.spans, w.startNs, n, false);
    b.cpu = PerPeriod(w.spans, w.startNs, n, true);
    b.signal = PerPeriod(w.signalSpans, w.startNs, n, false);
    return b;
}

void PrintBusy(const char* name, const BusyFigures& b) {
    if (!UiWaits::Get().Installed() || b.waits == 0) {
        std::printf("%s: not measured (the UI thread's waits were not seen: event dispatcher %s)\n",
                    name, UiWaits::Get().Dispatcher().constData());
        return;
    }
    std::printf("%s: %.2f ms median, %.2f ms p99 (%zu periods)\n", name, Quantile(b.busy, 0.5),
                Quantile(b.busy, 0.99), b.busy.size());
    std::printf("  (the UI thread's CPU time: %.2f ms median, %.2f ms p99 a period; busy %.0f ms, "
                "CPU %.0f ms in %.1f s; the dispatcher's awake..aboutToBlock %.2f ms median)\n",
                Quantile(b.cpu, 0.5), Quantile(b.cpu, 0.99), Ms(Sum(b.busy)),
                Ms(b.cpuNs) * b.seconds / b.phaseSeconds, b.seconds, Quantile(b.signal, 0.5));
    std::fflush(stdout);
}

// ---- stalls ----------------------------------------------------------------------------

// A step of a stall case: once ready() holds (none: at once), act() runs from the event
// loop, as the handling of a tap does.
struct Stage {
    std::function<bool()> ready;
    std::function<void()> act;
};

struct StallRun {
    double gapMs = 0;   // the heartbeat's longest gap less its interval
    double busyMs = 0;  // the UI thread's longest busy stretch
    double totalMs = 0; // from the first stage's act to done()
    bool done = false;
};

// Runs the stages one after the other, then the event loop until done() holds, with a 2 ms
// heartbeat on the UI thread throughout.
StallRun RunStall(std::vector<Stage> stages, const std::function<bool()>& done, int64_t timeoutMs) {
    constexpr int kBeatMs = 2;
    constexpr int kSteadyBeats = 10;  // before the first stage
    UiWaits& w = UiWaits::Get();
    QEventLoop loop;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(kBeatMs);
    int64_t last = 0, maxGap = 0;
    int beats = 0;
    size_t next = 0;
    bool acting = false, finished = false;
    StallRun r;
    const int64_t t0 = MonoNs();
    int64_t actAt = 0;
    QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
        const int64_t now = MonoNs();
        if (last != 0) maxGap = std::max(maxGap, now - last);
        last = now;
        if (++beats == kSteadyBeats) {
            maxGap = 0;
            w.Start(false);
        }
        if (beats <= kSteadyBeats || acting || finished) return;
        if (now - t0 > timeoutMs * 1000000) {
            loop.quit();
            return;
        }
        if (next < stages.size()) {
            if (stages[next].ready && !stages[next].ready()) return;
            acting = true;
            if (next == 0) actAt = now;
            QTimer::singleShot(0, &loop, [&] {
                stages[next].act();
                ++next;
                acting = false;
            });
            return;
        }
        if (done()) {
            r.done = true;
            r.totalMs = Ms(now - actAt);
            finished = true;
            QTimer::singleShot(10 * kBeatMs, &loop, &QEventLoop::quit);
        }
    });
    beat.start();
    loop.exec();
    beat.stop();
    w.Stop();
    r.gapMs = Ms(maxGap) - kBeatMs;
    r.busyMs = Ms(w.longest);
    return r;
}

// The median of the runs' heartbeat gaps, and every run beneath it.
void PrintStall(const char* name, const std::vector<StallRun>& runs) {
    std::vector<double> gaps;
    std::string each, busy, total, failed;
    for (size_t i = 0; i < runs.size(); ++i) {
        gaps.push_back(runs[i].gapMs);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%.1f", i ? ", " : "", runs[i].gapMs);
        each += buf;
        std::snprintf(buf, sizeof buf, "%s%.1f", i ? ", " : "", runs[i].busyMs);
        busy += buf;
        std::snprintf(buf, sizeof buf, "%s%.0f", i ? ", " : "", runs[i].totalMs);
        total += buf;
        if (!runs[i].done) failed += " " + std::to_string(i + 1);
    }
    std::sort(gaps.begin(), gaps.end());
    std::printf("%s: %.1f ms\n", name, gaps.empty() ? 0.0 : gaps[gaps.size() / 2]);
    std::printf("  (runs: %s ms; the UI thread's longest busy stretch: %s ms; from the tap to the "
                "end: %s ms)\n",
                each.c_str(), busy.c_str(), total.c_str());
    if (!failed.empty()) std::printf("  (runs that did not end in time:%s)\n", failed.c_str());
    std::fflush(stdout);
}

double LoadAverage1() {
    std::ifstream f("/proc/loadavg");
    double v = -1;
    f >> v;
    return v;
}

// ---- what the user sees: the UI thread's work per period and its stalls ----------------

constexpr size_t kHour = 360000;  // samples at 100 frames per second
constexpr int kStallRuns = 3;
constexpr int kColdEct = 20;  // 0.39 V: below the blink's 0.5 V
constexpr int kRichOutput = 20;  // output codes above the ideal

void StopDashboard(Program& p) {
    TZelvoLog* log = Access::Log(*p.form);
    if (p.form->DashboardRunning()) Tap(p.form->StartStop_rect);
    PumpUntil([&] { return !log->ReaderRunning() && !p.converter.Streaming(); }, 60000);
}

bool ShowPage(TTabbedForm& f, int page, TapRect* button) {
    if (f.MTabControl->currentIndex() != page) Tap(button);
    return PumpUntil([&] { return f.MTabControl->currentIndex() == page; }, 60000);
}

int UserFigures(BenchApplication& app, Program& p, RecordCounter& records, double seconds) {
    TTabbedForm& f = *p.form;
    TZelvoLog* log = Access::Log(f);
    app.Watch("DashChart", f.DashChart, f.DashChart->viewport());
    app.Watch("ChartLog", f.ChartLog, f.ChartLog->viewport());
    app.Watch("DashEngineTemp_img", f.DashEngineTemp_img);
    p.dialogs.Clear();

    // The drive's frames; the coolant's code the model's (warm: the icon blinks) or cold.
    // The table runs rich and the output does not follow the correction, so the
    // autocorrection steps on and never completes a run (which would turn it off).
    auto ect = std::make_shared<std::atomic<int>>(-1);
    auto frames = std::make_shared<bench::DriveFrames>();
    p.converter.SetFrameSource(
        [frames, ect](uint64_t) { return frames->Next(ect->load(), kRichOutput); });
    // No trained cells either (the applies above left some), where it would stop as well:
    // as the dashboard's clear-all button.
    Access::TableOf(f)->ClearTrained(f.TrackBarMafNach->minimum(), f.TrackBarMafKon->maximum());

    // ---- the dashboard running, the blink on and then off ------------------------------
    if (!ShowPage(f, 3, f.DashTabSel_rect)) return 1;
    if (f.DashAutoEnabled_img->isHidden()) Tap(f.DashAutoRect);  // the start takes it up
    if (!StartDashboard(p, records)) return 1;
    RunFor(1500);
    auto blinkNote = [&](bool want, const char* when) {
        if (f.DashEngineTemp_ani->Running() != want)
            std::printf("# the engine temperature blink %s %s\n", want ? "was not running" : "ran", when);
    };
    blinkNote(true, "at the start of the blink-on phase");
    const BusyFigures on = MeasureBusy(app, seconds);
    blinkNote(true, "at the end of the blink-on phase");
    const bool autoOn = log->FAutoCorrOn, page3 = f.MTabControl->currentIndex() == 3;
    ect->store(kColdEct);
    RunFor(1500);
    blinkNote(false, "at the start of the blink-off phase");
    const BusyFigures off = MeasureBusy(app, seconds);
    blinkNote(false, "at the end of the blink-off phase");
    ect->store(-1);
    if (!autoOn || !page3 || !log->FAutoCorrOn || f.MTabControl->currentIndex() != 3)
        std::printf("# the autocorrection was %s, page %d shown\n", log->FAutoCorrOn ? "on" : "off",
                    f.MTabControl->currentIndex());
    PrintBusy("ui-busy-per-period-ms", on);
    std::printf("  (the blink's icon painted %.1f times a second)\n",
                static_cast<double>(on.iconPaints) / on.phaseSeconds);
    PrintBusy("ui-busy-per-period-ms-blink-off", off);
    std::printf("paints-per-second: %.1f\n", static_cast<double>(on.formPaints) / on.phaseSeconds);
    std::printf("  (paint events of the form's widgets with the blink on; blink off %.1f)\n",
                static_cast<double>(off.formPaints) / off.phaseSeconds);
    auto perTick = [](const BusyFigures& b) {
        return b.ticks ? static_cast<double>(b.chartPaints) / static_cast<double>(b.ticks) : 0.0;
    };
    std::printf("dash-chart-paints-per-tick: %.2f\n", perTick(on));
    std::printf("  (DashChart's paint events per logger tick with the blink on, %zu ticks; blink off %.2f)\n",
                on.ticks, perTick(off));
    std::fflush(stdout);
    StopDashboard(p);

    // ---- the dashboard's start -----------------------------------------------------------
    std::vector<StallRun> runs;
    for (int r = 0; r < kStallRuns; ++r) {
        RunFor(500);
        const int64_t starts = records.counts[msgLogStart];
        runs.push_back(RunStall({{nullptr, [&] { Tap(f.StartStop_rect); }}},
                                [&] { return records.counts[msgLogStart] > starts && log->SampleCount() > 0; },
                                30000));
        RunFor(500);
        StopDashboard(p);
    }
    PrintStall("stall-start-ms", runs);

    // ---- the dashboard's stop with hours recorded ----------------------------------------
    const live::Channels hour = bench::DriveSamples(kHour);
    const live::Channels eight = bench::DriveSamples(8 * kHour);
    for (const auto& [name, channels] :
         {std::pair{"stall-stop-1h-ms", &hour}, std::pair{"stall-stop-8h-ms", &eight}}) {
        runs.clear();
        for (int r = 0; r < kStallRuns; ++r) {
            if (!StartDashboard(p, records)) return 1;
            RunFor(1000);
            log->ReplaceChannels(live::Channels(*channels));  // the stream goes on behind them
            RunFor(300);
            int64_t paintsAt = 0;
            runs.push_back(RunStall({{nullptr,
                                      [&] {
                                          Tap(f.StartStop_rect);
                                          paintsAt = app.formPaints;
                                      }}},
                                    [&] { return log->FStopped && app.formPaints > paintsAt; }, 60000));
            StopDashboard(p);
        }
        PrintStall(name, runs);
    }
    {
        // The stop's parts, alone, on the eight hours just stopped (the dashboard shown: the
        // log charts are not painted).
        const auto n = static_cast<int32_t>(log->SampleCount());
        std::vector<int64_t> smooth, draw;
        for (int r = 0; r < kStallRuns; ++r) {
            int64_t t = MonoNs();
            log->SmoothO2(30, n - 20);
            smooth.push_back(MonoNs() - t);
            t = MonoNs();
            log->UpdateScaleLabel(n - 20);
            log->Draw(log->FDecimation);
            draw.push_back(MonoNs() - t);
        }
        std::printf("  (the stop's parts alone, the median of %d: the O2 smoothing of %d samples %.1f ms, "
                    "the log charts' series %.1f ms)\n",
                    kStallRuns, n, Quantile(smooth, 0.5), Quantile(draw, 0.5));
    }

    // ---- the table written to the converter ----------------------------------------------
    Table* table = Access::TableOf(f);
    TRXTX* rxtx = Access::RxTx(f);
    runs.clear();
    if (!f.DashWriteTab_rect->isEnabled()) std::printf("# the write button is disabled\n");
    for (int r = 0; r < kStallRuns; ++r) {
        RunFor(500);
        const size_t writes = p.converter.CommandCount("fiuw");
        runs.push_back(RunStall({{nullptr, [&] { Tap(f.DashWriteTab_rect); }}},
                                [&] {
                                    return p.converter.CommandCount("fiuw") > writes &&
                                           !table->TransferRunning() && !rxtx->ExclusiveHeld() &&
                                           f.MsgText->text() == QStringLiteral("OK");
                                },
                                60000));
    }
    PrintStall("stall-table-write-ms", runs);

    // ---- an eight-hour .log opened through the file browser ----------------------------
    const QString logs = p.folder.filePath(QStringLiteral("logs"));
    QDir().mkpath(logs);
    {
        const std::vector<uint8_t> bytes = live::EncodeLog(eight, 26, 230);
        QFile out(logs + QStringLiteral("/eight.log"));
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
                static_cast<qint64>(bytes.size()))
            return 1;
    }
    Access::SetDataDir(f, logs);
    if (!ShowPage(f, 2, f.LogTabSel_rect)) return 1;
    RunFor(500);
    runs.clear();
    for (int r = 0; r < kStallRuns; ++r) {
        log->ClearChannels();
        RunFor(500);
        int64_t chartAt = 0;
        runs.push_back(RunStall(
            {{nullptr, [&] { Tap(f.LogOpen_rct); }},
             {[] { return File_frm->isVisible(); },
              [&] {
                  File_frm->FileNameEdit->setText(QStringLiteral("eight.log"));
                  File_frm->Ok_btn->click();
                  chartAt = app.Paints("ChartLog");
              }}},
            [&] {
                return log->SampleCount() == eight.Size() && !File_frm->isVisible() &&
                       app.Paints("ChartLog") > chartAt;
            },
            60000));
    }
    PrintStall("stall-log-load-8h-ms", runs);
    ShowPage(f, 3, f.DashTabSel_rect);

    for (const QString& t : p.dialogs.Texts()) std::printf("# box: %s\n", qPrintable(t));
    return 0;
}

int Run(int argc, char** argv, double quietSeconds, double busySeconds, double periodSeconds) {
    BenchApplication app(argc, argv);
    QApplication::setApplicationDisplayName("MAF Converter Companion");
    plat::InitUiThread();
    plat::SoundRecorder sounds;  // no audio device here; the sound calls are recorded
    plat::Clock::SetSpeed(1);
    UiWaits::Get().Install();
    RecordCounter records;
    Program p(app);
    TTabbedForm& f = *p.form;
    TZelvoLog* log = Access::Log(f);
    Access::Broadcaster(f)->Subscribe(&records);
    app.tickTimer = log->LogTimer();
    if (!PumpUntil([&] { return app.firstPaintNs != 0; }, 60000)) return 1;

    // Connect as the user does; the watchdog then reads the table and shows the dashboard.
    p.TapBluetooth();
    TRXTX* rxtx = Access::RxTx(f);
    if (!PumpUntil([&] {
            return f.MTabControl->currentIndex() == 3 && p.converter.CommandCount("fiur") >= 1 &&
                   rxtx->ExclusiveHolder() == TExchange::None;
        }, 60000)) {
        std::printf("# no connection\n");
        return 1;
    }
    // A first start reports the missing state file; nothing else is expected.
    if (p.dialogs.Texts().size() == 1 && p.dialogs.Texts()[0].contains("NOT EXIST")) p.dialogs.Clear();
    RunFor(1000);
    Tap(f.DashAutoRect);  // autocorrection on: message 7 flows

    // ---- quiet: the dashboard page shown, nothing else --------------------------------
    uint64_t sent0 = p.converter.FramesSent();
    int64_t lost0 = records.counts[msgConnectionLost];
    if (!StartDashboard(p, records)) return 1;
    RunFor(1000);
    app.ResetStats();
    double cpu0 = ProgramCpuSeconds(p.simThreads);
    const int64_t q0 = MonoNs();
    const auto m6 = records.counts[msgLiveData], m7 = records.counts[msgAutoCorrStatus];
    RunFor(static_cast<int64_t>(quietSeconds * 1000));
    const double quietReal = Ms(MonoNs() - q0) / 1000.0;
    app.PrintTrace("quiet");
    PrintTicks("tick_ui_quiet", app.ticks, 100, &app.tickCpu);
    PrintUi("quiet", app, quietReal);
    Print("messages_6_per_tick_quiet",
          static_cast<double>(records.counts[msgLiveData] - m6) / static_cast<double>(app.ticks.size()), "records");
    Print("messages_7_per_tick_quiet",
          static_cast<double>(records.counts[msgAutoCorrStatus] - m7) / static_cast<double>(app.ticks.size()), "records");
    Print("cpu_quiet_start", 100.0 * (ProgramCpuSeconds(p.simThreads) - cpu0) / quietReal, "% of one core", 1);
    PrintFrames("quiet", CountAndStop(p, sent0, records, lost0));

    // ---- busy: page switches, toasts that run events, RAM table uploads ---------------
    sent0 = p.converter.FramesSent();
    lost0 = records.counts[msgConnectionLost];
    if (!StartDashboard(p, records)) return 1;
    RunFor(1000);
    app.ResetStats();
    int switches = 0, toasts = 0, uploads = 0;
    const size_t fiut0 = p.converter.CommandCount("fiut");
    QTimer pager;
    pager.setInterval(1000);
    QObject::connect(&pager, &QTimer::timeout, [&] {
        Tap(switches % 2 == 0 ? f.TabTabSel_rect : f.DashTabSel_rect);
        ++switches;
    });
    QTimer toaster;
    toaster.setInterval(1000);
    QObject::connect(&toaster, &QTimer::timeout, [&] {
        // As a transfer's progress and its result: each runs the pending events.
        for (int i = 0; i <= 100; i += 10) f.ShowToastHold(QStringLiteral("RAM %1%").arg(i));
        f.ShowToast(QStringLiteral("OK"));
        // Every fifth second the table changes during the run: the correction applied to
        // it (the dashboard's apply button) and the table sent to the converter's RAM.
        if (++toasts % 5 == 0) {
            Tap(f.DashApplyToTable_rect);
            Access::TableOf(f)->SendToRam();
            ++uploads;
        }
    });
    pager.start();
    QTimer::singleShot(500, &toaster, [&] { toaster.start(); });
    RunFor(static_cast<int64_t>(busySeconds * 1000));
    pager.stop();
    toaster.stop();
    app.PrintTrace("busy");
    PrintTicks("tick_ui_busy", app.ticks, 100, &app.tickCpu);
    Print("busy_page_switches", switches, "switches", 0);
    Print("busy_toast_rounds", toasts, "rounds of 12 toasts", 0);
    Print("busy_table_writes", uploads, "applies + RAM uploads", 0);
    p.converter.WaitForCommand("fiut", fiut0 + static_cast<size_t>(uploads), 10000);
    // The apply sends the changed table to RAM too: two tables a round.
    Print("busy_ram_uploads_received",
          static_cast<double>(p.converter.CommandCount("fiut") - fiut0), "tables", 0);
    if (f.MTabControl->currentIndex() != 3) Tap(f.DashTabSel_rect);
    PumpUntil([&] { return f.MTabControl->currentIndex() == 3; }, 60000);
    PrintFrames("busy", CountAndStop(p, sent0, records, lost0));

    // ---- ten simulated minutes at a sped-up clock --------------------------------------
    plat::Clock::SetSpeed(kLongSpeed);
    sent0 = p.converter.FramesSent();
    lost0 = records.counts[msgConnectionLost];
    const double rssStart = RssMiB();
    // The simulator lives in this process and records every command and byte it takes:
    // cleared every second, so that its records do not count as the program's growth.
    size_t simCommands = 0, simBytes = 0;
    QTimer clearer;
    QObject::connect(&clearer, &QTimer::timeout, [&] {
        simCommands += p.converter.Commands().size();
        simBytes += p.converter.ReceivedBytes().size();
        p.converter.ClearRecords();
    });
    clearer.start(1000);
    if (!StartDashboard(p, records)) return 1;
    const int64_t prog0 = plat::Clock::NowMs();
    const int64_t real0 = MonoNs();
    if (!PumpUntil([&] { return log->SampleCount() >= kTenMinutes / 2; }, 300000)) return 1;
    const double rss5 = RssMiB();
    const size_t n5 = log->SampleCount();
    auto channelBytes = [log] {
        return log->WithChannels([](const live::Channels& c) { return c.CapacityBytes(); });
    };
    const double ch5 = static_cast<double>(channelBytes()) / 1048576.0;
    const double heap5 = HeapInUseMiB();
    const size_t commands5 = simCommands, bytes5 = simBytes;
    if (!PumpUntil([&] { return log->SampleCount() >= kTenMinutes; }, 300000)) return 1;
    const double rss10 = RssMiB();
    const size_t n10 = log->SampleCount();
    const double ch10 = static_cast<double>(channelBytes()) / 1048576.0;
    const double heap10 = HeapInUseMiB();
    const size_t commands10 = simCommands, bytes10 = simBytes;
    const double progSeconds = (plat::Clock::NowMs() - prog0) / 1000.0;
    const double realSeconds = Ms(MonoNs() - real0) / 1000.0;
    Print("long_clock_speed", kLongSpeed, "x", 0);
    Print("long_real_seconds", realSeconds, "s", 1);
    Print("long_samples_per_program_second", static_cast<double>(n10) / progSeconds, "samples/s", 1);
    Print("rss_before_long_run", rssStart, "MiB", 1);
    Print("rss_after_5_sim_min", rss5, "MiB", 1);
    Print("rss_after_10_sim_min", rss10, "MiB", 1);
    Print("rss_growth_per_sim_hour", (rss10 - rss5) * 3600.0 * 100.0 / static_cast<double>(n10 - n5),
          "MiB", 1);
    Print("channels_after_10_sim_min", ch10, "MiB", 1);
    const double perHour = 3600.0 * 100.0 / static_cast<double>(n10 - n5);
    Print("channels_growth_per_sim_hour", (ch10 - ch5) * perHour, "MiB", 1);
    Print("channels_values_per_sim_hour", 14.0 * 4 * 360000 / 1048576.0, "MiB", 1);
    // What the heap holds besides the channels' storage: a leak would show here.
    Print("heap_besides_channels_after_5_sim_min", heap5 - ch5, "MiB", 2);
    Print("heap_besides_channels_after_10_sim_min", heap10 - ch10, "MiB", 2);
    Print("heap_besides_channels_growth_per_sim_hour", ((heap10 - ch10) - (heap5 - ch5)) * perHour,
          "MiB", 2);
    Print("commands_to_converter_per_sim_hour", static_cast<double>(commands10 - commands5) * perHour,
          "commands", 0);
    Print("bytes_to_converter_per_sim_hour", static_cast<double>(bytes10 - bytes5) * perHour, "bytes", 0);

    // Back at real speed with the ten minutes recorded: the CPU use and the tick.
    plat::Clock::SetSpeed(1);
    log->LogTimer()->setInterval(100);
    RunFor(2000);
    app.ResetStats();
    cpu0 = ProgramCpuSeconds(p.simThreads);
    const int64_t c0 = MonoNs();
    RunFor(10000);
    const double cpuReal = Ms(MonoNs() - c0) / 1000.0;
    const double cpu = 100.0 * (ProgramCpuSeconds(p.simThreads) - cpu0) / cpuReal;
    Print("cpu_after_10_sim_min", cpu, "% of one core", 1);
    Print("rss_after_10_sim_min_real_rate", RssMiB(), "MiB", 1);
    app.PrintTrace("after");
    PrintTicks("tick_ui_after_10_sim_min", app.ticks, 100, &app.tickCpu);
    PrintUi("after_10_sim_min", app, cpuReal);
    PrintFrames("long", CountAndStop(p, sent0, records, lost0));

    clearer.stop();  // the long run's records only

    Print("message_boxes_during_run", static_cast<double>(p.dialogs.Texts().size()), "boxes", 0);
    for (const QString& t : p.dialogs.Texts()) std::printf("# box: %s\n", qPrintable(t));
    return UserFigures(app, p, records, periodSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--startup") == 0)
        return StartupChild(argc, argv, std::atoll(argv[2]));
    const double quiet = argc >= 2 ? std::atof(argv[1]) : 30;
    const double busy = argc >= 3 ? std::atof(argv[2]) : 30;
    const double periods = argc >= 4 ? std::atof(argv[3]) : 20;
    Print("cores", static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN)), "cores", 0);
    std::printf("loadavg-1m: %.2f\n", LoadAverage1());
    StartupFigures("/proc/self/exe", 5);
    const int rc = Run(argc, argv, quiet, busy, periods);
    std::printf("loadavg-1m-at-end: %.2f\n", LoadAverage1());
    return rc;
}
