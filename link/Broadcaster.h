// The message broadcaster through which the components notify each other.
//
// Broadcast(msg) hands the record to every subscribed listener's Dispatch, in subscription
// order, synchronously. UI thread only: workers hand their broadcasts over through
// plat::Synchronize. A broadcast made while another is being delivered (from inside a
// listener, directly or through UI events the listener lets run) delivers only its own
// record to all listeners first; the outer delivery then goes on with its next listener.
// The sender owns the record; the broadcaster keeps no pointer to it after returning.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

enum TMsgId : int32_t {
    msgLogStart = 3,
    msgLogStop = 4,
    msgLiveData = 6,
    msgAutoCorrStatus = 7,
    msgMafSmoothing = 8,
    msgConnected = 9,
    msgFileChosen = 10,
    msgConnectionLost = 11,
    msgConnectionText = 12,
};

struct TBroadcastMsg {
    int32_t MsgID = 0;
};

// Message 10: the file the user chose in the file browser.
struct TFileChosenMsg : TBroadcastMsg {
    bool Save = false;  // the browser was shown for saving
    QString Ext;        // "tab", "log" or "enc"
    QString FileName;   // full path
    TFileChosenMsg() { MsgID = msgFileChosen; }
};

// Message 12: the whole connection status log at the moment of sending.
struct TConnectionTextMsg : TBroadcastMsg {
    QString Text;
    TConnectionTextMsg() { MsgID = msgConnectionText; }
};

class TListener {
public:
    virtual ~TListener() = default;
    virtual void Dispatch(TBroadcastMsg& msg) = 0;
};

class TZelvoBroadcaster : public QObject {
public:
    explicit TZelvoBroadcaster(QObject* owner = nullptr) : QObject(owner) {}

    // No duplicate check and no unsubscribe: listeners live as long as the broadcaster.
    void Subscribe(TListener* listener) { FListeners.push_back(listener); }
    void Broadcast(TBroadcastMsg* msg);

    // Inspection for tests.
    size_t QueueSize() const { return FQueue.size(); }
    const TBroadcastMsg* CurrentMsg() const { return FCurrentMsg; }
    const std::vector<TListener*>& Listeners() const { return FListeners; }

private:
    std::vector<TListener*> FListeners;
    TBroadcastMsg* FCurrentMsg = nullptr;
    std::vector<TBroadcastMsg*> FQueue;
};
