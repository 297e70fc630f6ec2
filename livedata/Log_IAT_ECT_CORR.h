// The data logger and its reader thread: the converter's live stream decoded into the
// fourteen sample channels, the 100 ms live sample and autocorrection controller, the log
// charts and .log files.
//
// Threads
// - TZelvoLog is a UI-thread object: every public method runs on the UI thread.
// - TLogThread reads the stream on its own thread. It touches the channels only under the
//   channel lock (one append at a time, never across a link read or a hand-over) and
//   reaches the UI only through plat::Synchronize. It takes the transport's link-free flag
//   around each read.
// - The UI thread holds the channel lock only while it reads or changes channels, never
//   across a broadcast, a message box or a toast (those run nested event loops, in which
//   the timer tick takes the lock again).
//
// Readers
// - Start creates a reader; Stop asks it to end and does not wait. The logger keeps a weak
//   handle, so a stop never reaches a freed reader.
// - The reader state that outlives one reader (slow values, failure counter, last error
//   text) belongs to the logger; a reader holds it for its whole run, so a new reader
//   waits until an ending one has let go.
// - A reader asked to stop sends no further message (no stop 4, no link loss 11), sets
//   no lost-link flags and appends no further sample. The lost-link flags and message 11
//   are set in one UI step, so a stop made on the UI thread gets both or neither.
// - The destructor asks every live reader to stop and waits for them (bounded), running
//   their pending hand-overs meanwhile; no reader outlives the logger.
//
// Ownership: the grid, transport, link flags, broadcaster, table and the chart widgets
// belong to the main form and must outlive the logger. The series and the legend buttons
// belong to the charts and the scroll box.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/Broadcaster.h"
#include "livedata/LogMessages.h"
#include "livedata/core/AutoCorrection.h"
#include "livedata/core/Channels.h"
#include "livedata/core/FrameReader.h"
#include "livedata/core/MafAnalysis.h"
#include "platform/Closing.h"
#include "platform/Thread.h"

class QAbstractButton;
class QIODevice;
class QTimer;
class QWidget;
class TRXTX;
class TTabGrid;
class Table;
struct TLinkState;
namespace plat {
class Chart;
class ChartSeries;
}  // namespace plat

class TZelvoLog;

class TLogThread : public plat::Thread {
public:
    // Use plat::Thread::Start<TLogThread>(type, owner): created running, frees itself.
    TLogThread(int32_t o2SensorType, TZelvoLog* owner);
    ~TLogThread() override;

    // The stop request (FStopRequest): the reader ends after the frame in progress.
    bool StopRequested() const { return Terminated(); }

    TZelvoLog* const FOwner;
    const int32_t FO2SensorType;

protected:
    void Execute() override;

private:
    void ReadFrame(live::ReaderState& state);
    void HandleLinkLoss(live::ReaderState& state);
    // One receive holding the link-free flag; -1 when the stop came while waiting for it.
    int ReadLink(uint8_t* buffer, int count);
    // afterReport: the stop that follows the reader's own error text.
    void BroadcastMsg(TBroadcastMsg* record, bool afterReport = false);
    void ShowError(const std::string& text);
};

class TZelvoLog : public QObject, public TListener {
public:
    TZelvoLog(QObject* owner, TTabGrid* grid, TRXTX* rxtx, TZelvoBroadcaster* broadcaster,
              TLinkState* link);
    ~TZelvoLog() override;
    TZelvoLog(const TZelvoLog&) = delete;
    TZelvoLog& operator=(const TZelvoLog&) = delete;

    // Messages 3 (Start) and 4 (Stop); every other id is ignored.
    void Dispatch(TBroadcastMsg& msg) override;
    void Start(const TLogControlMsg& msg);
    void Stop();
    void ClearChannels();
    // O2SM[from .. to-1] := the 40-sample O2 average; nothing when from < 20.
    void SmoothO2(int32_t from, int32_t to);

    // ---- live sample and autocorrection (100 ms tick) ----------------------------------
    void TimerTick();
    bool AnalyseMafSmoothing(int32_t g);
    void SmoothMaf(int32_t from, int32_t to);

    // ---- log view ----------------------------------------------------------------------
    // scrollBox: the log settings panel's scroll box (a QScrollArea, whose content widget,
    // made when it has none, takes the buttons; or any widget). The content is enlarged to
    // hold the column of buttons.
    void SetupCharts(plat::Chart* chartLog, plat::Chart* chartO2, Table* table,
                     QWidget* scrollBox);
    void UpdateScaleLabel(int32_t length);
    void Draw(int32_t step);
    void Redraw();
    int32_t TableValue(int32_t maf, int32_t tps) const;
    void SetTableValue(int32_t cell, int32_t value, int32_t tps);
    void LegendButtonClick(QAbstractButton* sender);
    void ChartMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                        double x, double y);
    void ApplyChartPoint();

    // ---- .log files ----------------------------------------------------------------------
    void SaveLog(const QString& name);
    void LoadLog(const QString& name);
    // LoadLog's body, from an opened source (LoadLog's file; tests' failing sources).
    void LoadLogFrom(QIODevice& in, const QString& name);

    // Runs f(const live::Channels&) under the channel lock (tests, benchmarks).
    template <class F>
    auto WithChannels(F&& f) const {
        std::lock_guard lock(FChannelLock);
        return f(FChannels);
    }
    size_t SampleCount() const;
    // Tests and benchmarks: replaces the channels as a load does, view and flags untouched.
    void ReplaceChannels(live::Channels channels);
    QTimer* LogTimer() const { return FLogTimer; }
    // True while a reader thread of this logger still runs.
    bool ReaderRunning() const { return FLiveReaders.load() > 0; }

    // ---- fields the main form reads and writes (UI thread unless atomic) ----------------
    TZelvoBroadcaster* const FBroadcaster;
    TTabGrid* const FTabGrid;
    int32_t FForcedIdleRpm = 1200;
    int32_t FForcedIdleTps = 2;
    int32_t FFast = 2;
    int32_t FFine = 4;
    plat::Chart* FChartLog = nullptr;
    plat::Chart* FChartO2 = nullptr;
    std::array<plat::ChartSeries*, 15> FSeries{};
    std::vector<QAbstractButton*> FLegendButtons;
    Table* FTable = nullptr;
    TRXTX* const FRxTx;
    TLinkState* const FLink;
    QString FLogFileName;
    std::atomic<bool> FHasData{false};
    std::atomic<bool> FMarkerRequest{false};
    bool FAutoCorrOn = false;
    int32_t FAutoCorrType = 0;  // 0 "Tab", 1 "ECT", 2 "IAT", 3 MAF smoothing
    bool FVFall = false;
    int32_t FMafPulsations = 10;
    std::atomic<int32_t> FCorrection{0};
    int32_t FLastTpsPercent = 0;
    int32_t FLogTpsMin = 0;
    int32_t FLogTpsMax = 0;
    int32_t FViewBegin = 0;
    int32_t FViewEnd = 0;
    int32_t FDecimation = 0;
    bool FLogging = false;
    int32_t FMafSmoothing = live::kStartMafSmoothing;
    int32_t FMouseX = 0;
    int32_t FMouseY = 0;
    int32_t FO2SensorType = 0;
    int32_t FO2Reference = 0;
    bool FStopped = true;

    // The controller's state for the whole run (cleared only in part by a start).
    live::ControllerState FController;

private:
    friend class TLogThread;

    // The reader's changes: none once its stop request is set. Tested under the channel
    // lock, so once Stop has returned, a load or the next start sees none of them.
    void Append(const live::Sample& s, const std::atomic<bool>& stopRequest);
    void AppendFillers(const std::atomic<bool>& stopRequest);
    void MarkHasData(const std::atomic<bool>& stopRequest);
    void ClearHasData();
    void ReaderEnded();
    void FailStart(const std::exception& e);
    // The stop that follows an error already shown: a failed "fius" is not shown again.
    void BroadcastStopAfterReport(TBroadcastMsg* stop);
    void RefuseStart();
    void DrawSeries(int32_t from, int32_t to, int32_t step);
    void BuildLegendButtons(QWidget* scrollBox);

    std::weak_ptr<TLogThread> FThread;
    std::vector<std::weak_ptr<TLogThread>> FReaders;  // every reader that may still run
    std::atomic<int> FLiveReaders{0};
    // Set by the destructor: pending hand-overs of ending readers do nothing.
    plat::ClosingFlag FClosing;
    // UI thread: set while BroadcastStopAfterReport delivers its stop.
    bool FStopAfterReport = false;

    mutable std::mutex FChannelLock;
    live::Channels FChannels;

    // Reader state that outlives one reader, held by a reader for its whole run.
    std::mutex FReaderStateLock;
    live::ReaderState FReaderState;
    std::string FLastError;
    TLogControlMsg FStopRecord{msgLogStop};
    TBroadcastMsg FLinkLostRecord{msgConnectionLost};

    QTimer* FLogTimer = nullptr;
};
