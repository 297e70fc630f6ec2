// The link object: construction, the Bluetooth component, the paired devices, the socket
// and the hand-overs to the UI thread.
#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"

TBTMethod::TBTMethod(QObject* owner, TZelvoBroadcaster* broadcaster, AdapterFactory factory)
    : QObject(owner), FBroadcaster(broadcaster) {
    try {
        if (factory) FBluetooth = factory();
        if (FBluetooth) FBluetooth->Enable();
    } catch (const std::exception& e) {
        FEnableError = QString::fromStdString(plat::ErrorText(e));
    }
}

TBTMethod::~TBTMethod() {
    // The owner is going: from here no hand-over touches it or the broadcaster. The tasks
    // use this object, so none may outlive it: the wait has no limit. Every step of a
    // task ends at the cancel or within its own bound (service query, socket, D-Bus
    // calls); closing the socket ends a receive still blocked in one of them.
    FClosing.Set();
    CancelTasks();
    CloseSocket();
    WaitTasksEnded(-1);
}

void TBTMethod::ShowMessageOnUi(const QString& text) {
    if (FClosing.IsSet()) return;
    plat::Synchronize([closing = FClosing.Share(), text] {
        if (!closing.IsSet()) plat::Dialogs::ShowMessage(text);
    });
}

std::shared_ptr<const TBluetoothDeviceList> TBTMethod::GetPairedDevices() {
    FUnusable.clear();
    if (!FBluetooth) return nullptr;
    try {
        if (!FBluetooth->StateConnected()) {
            // Switched off, or no stack at all: enabling again tells which (and makes the
            // component ready where the service has come up since).
            try {
                FBluetooth->Enable();
            } catch (const std::exception& e) {
                FUnusable = QString::fromStdString(plat::ErrorText(e));
            }
            return nullptr;
        }
        FBluetooth->DiscoverDevices(2000);
        FBluetooth->SetSocketTimeout(2000);
        std::shared_ptr<const TBluetoothDeviceList> list = FBluetooth->PairedDevices();
        if (!list) return nullptr;
        FPairedDevices = list;
        return list;
    } catch (const std::exception& e) {
        ShowMessageOnUi(QString::fromStdString(plat::ErrorText(e)));
        return nullptr;
    }
}

std::shared_ptr<bt::Socket> TBTMethod::HoldSocket() const {
    uint64_t generation = 0;
    return HoldSocket(generation);
}

std::shared_ptr<bt::Socket> TBTMethod::HoldSocket(uint64_t& generation) const {
    std::lock_guard lock(FSocketLock);
    generation = FSocketGeneration;
    if (!FSocket) throw plat::Exception("Bluetooth: no connection is open");
    return FSocket;
}

void TBTMethod::NoteSocketFailed(uint64_t generation) {
    std::lock_guard lock(FSocketLock);
    if (FSocket && generation == FSocketGeneration) FFailedGeneration = generation;
}

bool TBTMethod::LinkClosed() const {
    std::lock_guard lock(FSocketLock);
    return FSocket && FFailedGeneration == FSocketGeneration;
}

void TBTMethod::CreateClientSocket(const std::shared_ptr<bt::Device>& device, const bt::Uuid& uuid,
                                   bool secure) {
    std::shared_ptr<bt::Socket> old;
    {
        std::lock_guard lock(FSocketLock);
        old = std::move(FSocket);
        FSocket = nullptr;
    }
    if (old) old->Close();
    if (!FBluetooth) throw plat::Exception("Bluetooth is not available");
    std::shared_ptr<bt::Socket> made = FBluetooth->CreateClientSocket(device, uuid, secure);
    std::lock_guard lock(FSocketLock);
    FSocket = std::move(made);
    ++FSocketGeneration;
}

bool TBTMethod::HasSocket() const {
    std::lock_guard lock(FSocketLock);
    return FSocket != nullptr;
}

void TBTMethod::CloseSocket() {
    std::shared_ptr<bt::Socket> s;
    {
        std::lock_guard lock(FSocketLock);
        s = FSocket;
    }
    if (s) s->Close();
}

void TBTMethod::SendStatus() {
    if (!FBroadcaster || FClosing.IsSet()) return;
    TZelvoBroadcaster* broadcaster = FBroadcaster;
    QString text = FStatusLog;
    plat::Synchronize([closing = FClosing.Share(), broadcaster, text] {
        if (closing.IsSet()) return;
        TConnectionTextMsg msg;
        msg.Text = text;
        broadcaster->Broadcast(&msg);
    });
}

void TBTMethod::SendConnected() {
    if (!FBroadcaster || FClosing.IsSet()) return;
    TZelvoBroadcaster* broadcaster = FBroadcaster;
    plat::Synchronize([closing = FClosing.Share(), broadcaster] {
        if (closing.IsSet()) return;
        TBroadcastMsg msg;
        msg.MsgID = msgConnected;
        broadcaster->Broadcast(&msg);
    });
}

bool TBTMethod::Cancelled() const {
    return plat::Task::CurrentCancelled();
}

bool TBTMethod::Pause(int64_t ms) {
    plat::Task* task = plat::Task::Current();
    return plat::Clock::SleepMs(ms, task ? &task->CancelFlag() : nullptr);
}
