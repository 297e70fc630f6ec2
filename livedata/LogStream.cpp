// The logger's life, the stream's start and stop, and the channel access.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "link/LinkState.h"
#include "link/Protocol.h"
#include "link/RXTX.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/core/MafAnalysis.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/UiThread.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

// Long enough for a reader to finish a receive (1000 ms), the byte it drops after a bad
// frame and the hand-overs it has pending.
constexpr int64_t kReaderEndBoundMs = 10000;

}  // namespace

TZelvoLog::TZelvoLog(QObject* owner, TTabGrid* grid, TRXTX* rxtx, TZelvoBroadcaster* broadcaster,
                     TLinkState* link)
    : QObject(owner), FBroadcaster(broadcaster), FTabGrid(grid), FRxTx(rxtx), FLink(link) {
    FLogTimer = new QTimer(this);
    FLogTimer->setInterval(100);
    connect(FLogTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    if (FBroadcaster) FBroadcaster->Subscribe(this);
}

TZelvoLog::~TZelvoLog() {
    FClosing.Set();
    FLogTimer->stop();
    for (auto& weak : FReaders)
        if (auto t = weak.lock()) t->RequestStop();
    FReaders.clear();
    // A reader may wait in a hand-over to this (UI) thread: run the posted hand-overs, which
    // see FClosing and return, until every reader has let go of the logger.
    if (!plat::WaitServingHandOvers([this] { return FLiveReaders.load() == 0; },
                                    kReaderEndBoundMs))
        std::fprintf(stderr, "log reader did not end in time\n");
}

void TZelvoLog::Dispatch(TBroadcastMsg& msg) {
    if (msg.MsgID == msgLogStart)
        Start(static_cast<TLogControlMsg&>(msg));
    else if (msg.MsgID == msgLogStop)
        Stop();
}

void TZelvoLog::Start(const TLogControlMsg& msg) {
    // Another exchange (a table transfer) owns the converter: a purge now would take its
    // replies and "fiusfiul" would land among its bytes. Refused before anything is
    // cleared, so the recorded samples stay.
    TRXTX::TExclusive exchange = FRxTx->TryExclusive(TExchange::LiveStart);
    if (!exchange) {
        RefuseStart();
        return;
    }
    FO2SensorType = msg.Param;
    ClearChannels();
    FHasData = false;
    FLogging = true;
    // A reader of an earlier start that still runs is on its way out already; make sure.
    for (auto& weak : FReaders)
        if (auto t = weak.lock()) t->RequestStop();
    std::erase_if(FReaders, [](const auto& w) { return w.expired(); });
    try {
        if (!FRxTx->Purge())
            throw plat::Exception(
                "The converter does not stop sending; the live data was not started.\n\n"
                "Конвертер не прекращает передачу; приём данных не запущен.",
                "ELinkBusy");
        FRxTx->TransmitCommand(proto::kStopStream);
    } catch (const std::exception& e) {
        exchange.Release();  // the stop that follows sends its "fius"
        FailStart(e);
        return;
    }
    ++FLiveReaders;  // counted before it runs, so the destructor always waits for it
    try {
        FThread = plat::Thread::Start<TLogThread>(FO2SensorType, this);
    } catch (...) {
        --FLiveReaders;
        throw;
    }
    FReaders.push_back(FThread);
    FLastTpsPercent = 0;
    FController.reconnectSeen = false;
    FLogTimer->setInterval(std::max(1, static_cast<int>(100.0 / plat::Clock::Speed())));
    FLogTimer->start();
    FStopped = false;
    FMafSmoothing = live::kStartMafSmoothing;
}

void TZelvoLog::RefuseStart() {
    FLogging = false;
    FStopped = true;
    if (FLink) FLink->FStreamActive = false;
    plat::Dialogs::ShowMessage(QString::fromUtf8(
        "The table is being transferred to or from the converter.\n"
        "Please start the live data after the transfer.\n\n"
        "Идёт обмен таблицей с конвертером.\n"
        "Запустите приём данных после его окончания."));
    TLogControlMsg stop(msgLogStop);
    FBroadcaster->Broadcast(&stop);
}

// The link broke before the stream could be asked for: report it and end as a stop, so
// the dashboard does not show a stream that has no reader.
void TZelvoLog::FailStart(const std::exception& e) {
    FLogging = false;
    FStopped = true;
    if (FLink) FLink->FStreamActive = false;
    FRxTx->ShowPortException(e);
    TLogControlMsg stop(msgLogStop);
    BroadcastStopAfterReport(&stop);
}

void TZelvoLog::BroadcastStopAfterReport(TBroadcastMsg* stop) {
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FStopAfterReport};
    FStopAfterReport = true;
    FBroadcaster->Broadcast(stop);
}

void TZelvoLog::Stop() {
    FLogTimer->stop();
    if (auto t = FThread.lock()) t->RequestStop();
    FStopped = true;
    FLogging = false;
    if (FHasData) {
        const auto n = static_cast<int32_t>(SampleCount());
        FViewBegin = 0;
        FViewEnd = n - 20;
        SmoothO2(30, n - 20);
        UpdateScaleLabel(n - 20);
        Draw(FDecimation);
    }
    // Another exchange owns the converter (a table write begins with its own stop): a
    // "fius" now would land among its bytes.
    const TRXTX::TExclusive exchange = FRxTx->TryExclusive(TExchange::LiveStop);
    if (!exchange) return;
    try {
        FRxTx->TransmitCommand(proto::kStop);
    } catch (const std::exception& e) {
        // A stopped reader reports nothing, so this is the user's only word of the break;
        // unless the reader itself stops after reporting its error.
        if (!FStopAfterReport) FRxTx->ShowPortException(e);
    }
}

void TZelvoLog::ClearChannels() {
    live::Channels old;  // freed after the lock
    std::lock_guard lock(FChannelLock);
    std::swap(old, FChannels);
}

size_t TZelvoLog::SampleCount() const {
    std::lock_guard lock(FChannelLock);
    return FChannels.Size();
}

void TZelvoLog::ReplaceChannels(live::Channels channels) {
    std::lock_guard lock(FChannelLock);
    FChannels = std::move(channels);
}

void TZelvoLog::SmoothO2(int32_t from, int32_t to) {
    std::lock_guard lock(FChannelLock);
    live::SmoothO2(FChannels, from, to);
}

void TZelvoLog::SmoothMaf(int32_t from, int32_t to) {
    std::lock_guard lock(FChannelLock);
    live::SmoothMaf(FChannels, from, to);
}

// The stop request is tested under the lock: once Stop has returned, a reader on its way
// out adds nothing to the channels that a load or the next start has put in place.
void TZelvoLog::Append(const live::Sample& s, const std::atomic<bool>& stopRequest) {
    std::lock_guard lock(FChannelLock);
    if (!stopRequest.load()) FChannels.Append(s);
}

void TZelvoLog::MarkHasData(const std::atomic<bool>& stopRequest) {
    std::lock_guard lock(FChannelLock);
    if (!stopRequest.load()) FHasData = true;
}

void TZelvoLog::ClearHasData() {
    std::lock_guard lock(FChannelLock);  // after a reader's MarkHasData in progress
    FHasData = false;
}

void TZelvoLog::AppendFillers(const std::atomic<bool>& stopRequest) {
    const live::Sample filler = live::FillerSample();
    std::lock_guard lock(FChannelLock);
    if (stopRequest.load()) return;
    for (int i = 0; i < live::kFillerSamples; ++i) FChannels.Append(filler);
}

void TZelvoLog::ReaderEnded() { --FLiveReaders; }
