// The reader thread: liveness check, frame loop, link loss, both exception paths.
#include <pthread.h>

#include "link/LinkState.h"
#include "link/RXTX.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/UiThread.h"

namespace {

}  // namespace

TLogThread::TLogThread(int32_t o2SensorType, TZelvoLog* owner)
    : FOwner(owner), FO2SensorType(o2SensorType) {}

TLogThread::~TLogThread() = default;

int TLogThread::ReadLink(uint8_t* buffer, int count) {
    TRXTX::TLinkHold hold = FOwner->FRxTx->TakeLink(&TerminatedFlag());
    if (!hold) return -1;
    return FOwner->FRxTx->Receive(buffer, count);
}

void TLogThread::Execute() {
    pthread_setname_np(pthread_self(), "LogThread");
    // Declared first, so it runs last: after it the reader never touches the logger.
    struct Ended {
        TZelvoLog* owner;
        ~Ended() { owner->ReaderEnded(); }
    } ended{FOwner};
    std::unique_lock stateLock(FOwner->FReaderStateLock);  // an ending reader lets go first
    live::ReaderState& state = FOwner->FReaderState;
    try {
        if (StopRequested()) return;
        live::Frame frame{};
        int got = ReadLink(frame.data(), proto::kFrameSize);
        if (got < 0) return;
        if (got == 0) {
            BroadcastMsg(&FOwner->FStopRecord);  // a converter that sends nothing: stop
            return;
        }
        FOwner->MarkHasData(TerminatedFlag());
        while (!StopRequested()) ReadFrame(state);
    } catch (const std::exception& e) {
        ShowError(plat::ErrorText(e));
    } catch (...) {
        ShowError(plat::ErrorText(std::current_exception()));
    }
}

void TLogThread::ReadFrame(live::ReaderState& state) {
    try {
        live::Frame frame{};
        auto read = [this](uint8_t* b, int n) { return std::max(ReadLink(b, n), 0); };
        switch (live::NextFrame(state, read, frame)) {
            case live::FrameResult::LinkLost: HandleLinkLoss(state); return;
            case live::FrameResult::Bad: return;
            case live::FrameResult::Good: break;
        }
        FOwner->Append(live::DecodeFrame(frame, state, FOwner->FMarkerRequest.load(),
                                         FOwner->FCorrection.load(), FO2SensorType),
                       TerminatedFlag());
    } catch (const std::exception& e) {
        ShowError(plat::ErrorText(e));
        BroadcastMsg(&FOwner->FStopRecord, true);
        RequestStop();  // ends also when the stop message could not be delivered
    }
}

void TLogThread::HandleLinkLoss(live::ReaderState& state) {
    // A short read after a stop is the stream ending as asked, not a lost link. The flags
    // and message 11 are set together on the UI thread, where a stop is made: a stop that
    // comes first gets neither, since flags without the message would leave the window
    // never searching again.
    TLinkState* link = FOwner->FLink;
    bool lost = false;
    if (!StopRequested()) {
        plat::Synchronize([this, link, &lost] {
            if (FOwner->FClosing.IsSet() || StopRequested()) return;
            link->FConnected = false;
            link->FReconnectRequest = true;
            lost = true;
            FOwner->FBroadcaster->Broadcast(&FOwner->FLinkLostRecord);
        });
    }
    if (lost) {
        FOwner->AppendFillers(TerminatedFlag());
        while (link->FStreamActive.load() && link->FReconnectRequest.load() && !StopRequested())
            if (!plat::Clock::SleepMs(20, &TerminatedFlag()) && plat::Clock::ShuttingDown()) break;
    }
    state.failures = 0;
}

void TLogThread::BroadcastMsg(TBroadcastMsg* record, bool afterReport) {
    plat::Synchronize([this, record, afterReport] {
        // Checked on the UI thread: a reader asked to stop (a new start may be running)
        // or a logger going away sends nothing.
        if (FOwner->FClosing.IsSet() || StopRequested()) return;
        if (afterReport) FOwner->BroadcastStopAfterReport(record);
        else FOwner->FBroadcaster->Broadcast(record);
    });
}

void TLogThread::ShowError(const std::string& text) {
    FOwner->FLastError = text;
    plat::Synchronize([this] {
        if (FOwner->FClosing.IsSet()) return;
        plat::Dialogs::ShowMessage(QString::fromStdString(FOwner->FLastError));
    });
}
