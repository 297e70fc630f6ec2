/*
 * Tracks records under delivery in a queue that nested broadcasts grow and then unwind, even when
 * a listener throws.
 */
#include "link/Broadcaster.h"

#include <algorithm>

void TZelvoBroadcaster::Broadcast(TBroadcastMsg* msg) {
    FQueue.push_back(msg);
    TBroadcastMsg* outer = FCurrentMsg;
    auto finish = [&] {
        auto it = std::find(FQueue.rbegin(), FQueue.rend(), msg);
        if (it != FQueue.rend()) FQueue.erase(std::next(it).base());
        // The outer loop rereads FCurrentMsg for each listener, so a nested broadcast must put the
        // outer record back.
        FCurrentMsg = FQueue.empty() ? nullptr : outer;
    };
    if (FListeners.empty()) {
        finish();
        return;
    }
    FCurrentMsg = msg;
    try {
        // Index loop: a listener may subscribe another while it handles a record.
        for (size_t i = 0; i < FListeners.size(); ++i) FListeners[i]->Dispatch(*FCurrentMsg);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
