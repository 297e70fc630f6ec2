// The reliability driver: runs the whole program (the real main form over the simulated
// Bluetooth backend and a converter simulator) many times, each run in its own process,
// and prints the figures.
//
//   reliability [--cycles N] [--closes-per-operation N] [--seed S] [--jobs J]
//       all three runs; exit status 0 when every run passed
//   reliability cycle I | close OPERATION DELAY_MS | fault CASE
//       one child run in the current folder (what the driver starts)
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/Application.h"
#include "app/TabbedForm.h"
#include "platform/UiThread.h"
#include "tools/reliability/Runs.h"

namespace {

// A child's bound: far beyond what a run takes on a loaded machine, so only a hang meets it.
constexpr int kChildBoundMs = 180000;

// The fields start at the pessimistic values: a result is Failed until finish() has classified it,
// and closeMs stays -1 when the child printed no "close-ms: " line, so it never raises a
// longest-close figure.
struct ChildResult {
    QString name;
    enum Kind { Passed, Failed, Crashed, Hung } kind = Failed;
    int exitCode = 0;
    QString output;
    qint64 closeMs = -1;
    qint64 realMs = 0;
};

const char* KindText(ChildResult::Kind k) {
    switch (k) {
        case ChildResult::Passed:
            return "passed";
        case ChildResult::Failed:
            return "failed";
        case ChildResult::Crashed:
            return "crashed";
        case ChildResult::Hung:
            return "hung";
    }
    return "?";
}

// The name is more than a label: Driver sorts the close results back to their operation by its
// prefix. The folder must exist until RunJobs returns, because the child uses it as its working
// directory.
struct Job {
    QString name;
    QStringList args;
    QString folder;
};

// Runs the jobs, at most `parallel` at a time, each bounded.
std::vector<ChildResult> RunJobs(const std::vector<Job>& jobs, int parallel) {
    // The process sits behind a pointer because a QProcess can be neither copied nor moved, while
    // the deque moves its entries on push and erase.
    struct Running {
        size_t index;
        std::unique_ptr<QProcess> p;
        QElapsedTimer since;
    };
    // Sized up front and filled by index, so results keep the order of the jobs whatever order the
    // children end in.
    std::vector<ChildResult> results(jobs.size());
    std::deque<Running> running;
    size_t next = 0;
    // Turns an ended or overdue child into its result. The order matters: an overdue child is
    // killed and waited for first, so that its pipes hold everything it printed when they are
    // read.
    auto finish = [&](Running& r, bool hung) {
        ChildResult& res = results[r.index];
        res.name = jobs[r.index].name;
        res.realMs = r.since.elapsed();
        if (hung) {
            r.p->kill();
            r.p->waitForFinished(10000);
        }
        res.output = QString::fromUtf8(r.p->readAllStandardOutput());
        const QString err = QString::fromUtf8(r.p->readAllStandardError());
        res.exitCode = r.p->exitCode();
        // Hung is tested first because a killed child also reports CrashExit and would otherwise
        // be counted as crashed.
        if (hung)
            res.kind = ChildResult::Hung;
        else if (r.p->exitStatus() == QProcess::CrashExit)
            res.kind = ChildResult::Crashed;
        else
            res.kind = res.exitCode == 0 ? ChildResult::Passed : ChildResult::Failed;
        if (res.kind != ChildResult::Passed) res.output += err.right(2000);
        // Picks up the child's own measurement: "close-ms: 42" has a prefix of 10 characters, so
        // mid(10) leaves 42. If several such lines exist, the last one counts.
        for (const QString& line : res.output.split('\n'))
            if (line.startsWith(QLatin1String("close-ms: ")))
                res.closeMs = line.mid(10).toLongLong();
    };
    // Alternates between filling free slots and polling the running children until both the list
    // and the deque are empty. `parallel` must be at least 1: with 0 no job would start and the
    // loop would never end; main raises --jobs to 1 for this.
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
            Running r{next, std::make_unique<QProcess>(), {}};
            r.p->setWorkingDirectory(jobs[next].folder);
            // The child is this same executable; its first argument is a mode word without a dash,
            // which sends main into Child.
            r.p->setProgram(QCoreApplication::applicationFilePath());
            r.p->setArguments(jobs[next].args);
            r.since.start();
            r.p->start();
            running.push_back(std::move(r));
            ++next;
        }
        for (auto it = running.begin(); it != running.end();) {
            // No event loop runs here, so this wait is also what drains the child's output pipes
            // and notices its end. Each child gets up to 20 ms in turn: with 4 running, a pass
            // takes up to about 80 ms, and realMs can be too long by about that much.
            const bool done = it->p->waitForFinished(20);
            const bool hung = !done && it->since.elapsed() > kChildBoundMs;
            // waitForFinished also returns false for a process that is no longer running, so the
            // state is checked too; otherwise such an entry would stay until the time bound.
            if (done || hung || it->p->state() == QProcess::NotRunning) {
                finish(*it, hung);
                it = running.erase(it);
            } else {
                ++it;
            }
        }
    }
    return results;
}

// Sums up one group of results; the same result may be added to several tallies, as Driver does
// per operation and for all closes together.
struct Tally {
    int passed = 0, failed = 0, crashed = 0, hung = 0;
    qint64 longestCloseMs = -1;
    int waitsRunOut = 0;  // closes that waited out the shutdown bound for a worker
    void Add(const ChildResult& r) {
        // Counted apart from the kind: a run can pass and still have needed the full bound to
        // close. An unreported close (-1) does not count.
        if (r.closeMs >= TTabbedForm::kShutdownWaitMs) ++waitsRunOut;
        switch (r.kind) {
            case ChildResult::Passed:
                ++passed;
                break;
            case ChildResult::Failed:
                ++failed;
                break;
            case ChildResult::Crashed:
                ++crashed;
                break;
            case ChildResult::Hung:
                ++hung;
                break;
        }
        longestCloseMs = std::max(longestCloseMs, r.closeMs);
    }
    // Crashed and hung runs are part of the failed figure that Print shows: 1 failed, 1 crashed
    // and 1 hung print as "3 failed (1 crashed, 1 hung)".
    int Bad() const { return failed + crashed + hung; }
    void Print(const char* label) const {
        std::printf("%s: %d passed %d failed (%d crashed, %d hung)\n", label, passed, Bad(),
                    crashed, hung);
    }
};

void PrintFailure(const ChildResult& r) {
    std::printf("  %s %s (exit %d):\n", r.name.toUtf8().constData(), KindText(r.kind), r.exitCode);
    for (const QString& line : r.output.trimmed().split('\n'))
        std::printf("    %s\n", line.left(400).toUtf8().constData());
}

// Returns the rest of the first line that starts with `key`, or an empty string when there is
// none. Callers comparing with "yes" therefore count a child that ended before printing the line
// as a no.
QString Line(const QString& output, const QString& key) {
    for (const QString& line : output.split('\n'))
        if (line.startsWith(key)) return line.mid(key.size());
    return {};
}

// Runs the three parts in turn and goes on after failures, so that all figures are printed; `bad`
// gathers the failures of each part and decides the exit status.
int Driver(int cycles, int closesPerOperation, uint32_t seed, int jobs) {
    int bad = 0;
    QElapsedTimer total;
    total.start();

    // 1. Start-close cycles, one after the other, config.cfg kept in one folder.
    {
        // One folder serves all cycles, so each cycle starts with the config.cfg left by the one
        // before. That is why the jobs are handed to RunJobs singly with a parallelism of 1.
        QTemporaryDir folder;
        std::vector<ChildResult> results;
        Tally t;
        qint64 longestCycleMs = 0;
        for (int i = 0; i < cycles; ++i) {
            std::vector<ChildResult> one =
                RunJobs({Job{QStringLiteral("cycle %1").arg(i),
                             {QStringLiteral("cycle"), QString::number(i)},
                             folder.path()}},
                        1);
            t.Add(one[0]);
            longestCycleMs = std::max(longestCycleMs, one[0].realMs);
            if (one[0].kind != ChildResult::Passed) PrintFailure(one[0]);
        }
        t.Print("start-close-cycles");
        std::printf("cycle-close-longest-ms: %lld\n", static_cast<long long>(t.longestCloseMs));
        std::printf("cycle-longest-ms: %lld\n", static_cast<long long>(longestCycleMs));
        // Must be read inside this block, since the folder is deleted at its end. A missing file
        // has size 0 and gives "no"; the answer is printed only and does not change the exit
        // status.
        std::printf("config-kept: %s\n",
                    QFileInfo(QDir(folder.path()).filePath(QStringLiteral("config.cfg"))).size() > 0
                        ? "yes"
                        : "no");
        bad += t.Bad();
    }
    // Output to a pipe or file is buffered in full, so without the flush these figures would not
    // appear until much later.
    std::fflush(stdout);

    // 2. Closes at random moments of each operation.
    {
        // Printed so that a run can be repeated with --seed. All delays come from one generator in
        // list order, so another --closes-per-operation also changes the delays of the later
        // operations.
        std::printf("close-seed: %u\n", seed);
        std::mt19937 rng(seed);
        std::vector<Job> list;
        // A QTemporaryDir deletes its folder when destroyed, so they are all held here until the
        // children have ended. Each close gets a folder of its own because these jobs run side by
        // side.
        std::vector<std::unique_ptr<QTemporaryDir>> folders;
        for (const QString& op : rel::CloseOperations()) {
            // Both ends are included, so a delay of 0 and the full window can be drawn.
            std::uniform_int_distribution<int> delay(0, rel::CloseWindowMs(op));
            for (int k = 0; k < closesPerOperation; ++k) {
                const int d = delay(rng);
                folders.push_back(std::make_unique<QTemporaryDir>());
                list.push_back(Job{QStringLiteral("close-%1 at %2 ms").arg(op).arg(d),
                                   {QStringLiteral("close"), op, QString::number(d)},
                                   folders.back()->path()});
            }
        }
        const std::vector<ChildResult> results = RunJobs(list, jobs);
        Tally all;
        for (const QString& op : rel::CloseOperations()) {
            Tally t;
            int running = 0, inStep = 0;
            for (const ChildResult& r : results) {
                // The space after the operation keeps an operation whose name begins with
                // another's name out of the wrong group; it matches the "close-%1 at %2 ms" names
                // built above.
                if (!r.name.startsWith(QStringLiteral("close-") + op + ' ')) continue;
                t.Add(r);
                running +=
                    Line(r.output, QStringLiteral("operation-running: ")) == QLatin1String("yes");
                inStep += Line(r.output, QStringLiteral("closed-inside-hand-over: ")) ==
                          QLatin1String("yes");
                all.Add(r);
                if (r.kind != ChildResult::Passed) PrintFailure(r);
            }
            const std::string label = "close-during-" + op.toStdString();
            std::printf(
                "%s: %d passed %d failed (%d crashed, %d hung), %d while it ran, "
                "%d inside a worker's hand-over, longest close %lld ms\n",
                label.c_str(), t.passed, t.Bad(), t.crashed, t.hung, running, inStep,
                static_cast<long long>(t.longestCloseMs));
        }
        all.Print("close-at-random");
        std::printf("close-longest-ms: %lld (bound %lld)\n",
                    static_cast<long long>(all.longestCloseMs),
                    static_cast<long long>(TTabbedForm::kShutdownWaitMs));
        std::printf("close-waits-run-out: %d\n", all.waitsRunOut);
        bad += all.Bad();
    }
    std::fflush(stdout);

    // 3. Faults during each operation.
    {
        std::vector<Job> list;
        std::vector<std::unique_ptr<QTemporaryDir>> folders;
        for (const QString& name : rel::FaultCases()) {
            folders.push_back(std::make_unique<QTemporaryDir>());
            list.push_back(Job{name, {QStringLiteral("fault"), name}, folders.back()->path()});
        }
        const std::vector<ChildResult> results = RunJobs(list, jobs);
        Tally t;
        for (const ChildResult& r : results) {
            t.Add(r);
            std::printf("fault %-22s %s: %s\n", r.name.toUtf8().constData(), KindText(r.kind),
                        Line(r.output, QStringLiteral("outcome: ")).toUtf8().constData());
            if (r.kind != ChildResult::Passed) PrintFailure(r);
        }
        t.Print("faults");
        std::printf("fault-close-longest-ms: %lld\n", static_cast<long long>(t.longestCloseMs));
        bad += t.Bad();
    }
    std::printf("total-real-s: %lld\n", static_cast<long long>(total.elapsed() / 1000));
    return bad ? 1 : 0;
}

// The child's environment: headless, with a runtime folder of its own user.
void PrepareChildEnvironment() {
    // The final 0 keeps a value that is already set, so a run can be watched on a real display by
    // setting the variable beforehand.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!getenv("XDG_RUNTIME_DIR")) {
        static std::string dir =
            QDir::tempPath().toStdString() + "/maf-reliability-runtime-" + std::to_string(getuid());
        mkdir(dir.c_str(), 0700);
        chmod(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
}

// Runs one case in this process and returns its code to the driver. The environment is prepared
// first because Qt reads the platform name when the application object is built. An unknown mode
// or too few arguments give 2, which the driver counts as failed.
int Child(int argc, char** argv) {
    PrepareChildEnvironment();
    ProgramApplication app(argc, argv);
    plat::InitUiThread();
    const QString mode = QString::fromLocal8Bit(argv[1]);
    int rc = 2;
    if (mode == QLatin1String("cycle") && argc >= 3)
        rc = rel::RunCycle(std::atoi(argv[2]));
    else if (mode == QLatin1String("close") && argc >= 4)
        rc = rel::RunClose(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    else if (mode == QLatin1String("fault") && argc >= 3)
        rc = rel::RunFault(QString::fromLocal8Bit(argv[2]));
    else
        std::fprintf(stderr, "unknown child run\n");
    std::fflush(stdout);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    // Decided before any application object exists: Child builds its own, and a process may have
    // only one.
    if (argc >= 2 && argv[1][0] != '-') return Child(argc, argv);
    QCoreApplication app(argc, argv);
    int cycles = 200, closes = 8, jobs = 4;
    uint32_t seed = static_cast<uint32_t>(std::time(nullptr));
    const QStringList args = app.arguments();
    // Options are read as name and value pairs. An unknown name is skipped with its value, and a
    // last name without a value is ignored. Text that is no number reads as 0.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--cycles"))
            cycles = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--closes-per-operation"))
            closes = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[i + 1].toUInt();
        else if (args[i] == QLatin1String("--jobs"))
            jobs = std::max(1, args[i + 1].toInt());
    }
    return Driver(cycles, closes, seed, jobs);
}
