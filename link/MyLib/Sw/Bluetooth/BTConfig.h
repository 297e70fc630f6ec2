// TBTMethod: the Bluetooth serial link to the converter.
//
// The link object holds the Bluetooth component (a bt::Adapter from the factory given to
// the constructor: the program hands it the BlueZ backend, tests the simulated one), the
// paired devices, the client socket of the current connection, the connection status log,
// the remembered device address and the flags shared with the other subsystems
// (TLinkState). It is the byte link under the transport (TByteLink), probes devices
// (TryConnectServices) and searches for the converter on two tasks (the connection task
// and its watchdog).
//
// Threads:
// - Constructor, destructor, ConnectToBtThroughTask, CancelTasks: UI thread.
// - GetPairedDevices, CreateClientSocket, TryConnectServices, ConnectionLoop,
//   WatchConnectTask: the connection task (tests may call them from their own thread).
// - SendBuffer, ReceiveBuffer, ReceiveOnce, CloseSocket: any thread. Each operation holds
//   the socket it works on for its whole length, so a close or replacement from another
//   thread never frees it underneath; a close wakes a blocked receive, which then raises.
//   The receive buffer serves one ReceiveBuffer at a time (others wait their turn).
// - Status texts (message 12), message 9 and message boxes are handed to the UI thread
//   with plat::Synchronize; the calling task waits for them. The constructor shows no box:
//   it runs before the window is up (EnableError()).
//
// Ownership: the owner (the main form) frees the link; the link owns the adapter and the
// socket; the broadcaster is not owned and must outlive the link.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "link/Broadcaster.h"
#include "link/ByteLink.h"
#include "link/LinkState.h"
#include "link/ReceiveBuffer.h"
#include "link/bluetooth/Bluetooth.h"
#include "platform/Closing.h"

namespace plat {
class Task;
}

using TBluetoothDeviceList = bt::DeviceList;
using TBluetoothServiceList = std::vector<bt::Service>;

// Probe settings and result. The main form sets DeviceId 0 and BNTR 1 and copies the
// record in before the first search; the probe writes Reply and BR.
struct TBtTestDeviceIDAndConnectionStruct {
    uint16_t DeviceId = 0;    // not compared for a one-byte answer
    uint8_t Reply[257] = {};  // the answer to "fiusfiuv"; the first BR bytes are valid
    int32_t BNTR = 0;         // answer bytes to read (at most 9 are read)
    int32_t BR = 0;           // answer bytes actually read
};

// A text that one thread writes while another reads it (the remembered address: the
// main form loads and saves it, the connection task replaces it after a success).
class TSharedText {
  public:
    explicit TSharedText(QString text = {}) : text_(std::move(text)) {}
    TSharedText& operator=(const QString& text) {
        std::lock_guard lock(mutex_);
        text_ = text;
        return *this;
    }
    QString Get() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    operator QString() const { return Get(); }

  private:
    mutable std::mutex mutex_;
    QString text_;
};

class TBTMethod : public QObject, public TByteLink, public TLinkState {
  public:
    using AdapterFactory = std::function<std::unique_ptr<bt::Adapter>()>;

    // Longest drain of the probe: a device that keeps sending after "fius" for this long
    // (program ms) fails the probe.
    static constexpr int64_t kDrainBoundMs = 5000;
    // Pause before the watchdog restarts a connection task that ended with an exception.
    static constexpr int64_t kRestartPauseMs = 1000;
    // How long CancelTasks waits (real ms) for the tasks to end.
    static constexpr int64_t kCancelWaitRealMs = 3000;

    // Creates the Bluetooth component with the factory and enables it. When that raises
    // (no usable Bluetooth: no system bus, no Bluetooth service, no adapter), the text is
    // kept in EnableError() for the owner to show once its window is up, and the object is
    // completed all the same; the link then behaves as one whose adapter is off (as it
    // does without a factory), and each search attempt asks again.
    TBTMethod(QObject* owner, TZelvoBroadcaster* broadcaster, AdapterFactory factory);
    // Cancels the tasks and waits, without a limit, for them to end before anything they
    // use goes.
    ~TBTMethod() override;

    // Why enabling the Bluetooth component failed at construction; empty when it did not.
    const QString& EnableError() const { return FEnableError; }

    // The paired devices, or null (no adapter, adapter off, no list, or an error, which is
    // shown in a message box). Refreshes FPairedDevices when a list was obtained. When the
    // Bluetooth stack itself is not usable (the component cannot be enabled), its text is
    // kept in FUnusable for the search's status; otherwise FUnusable is empty.
    std::shared_ptr<const TBluetoothDeviceList> GetPairedDevices();

    // TByteLink. Before the first probe, and after a close, these raise plat::Exception.
    void SendBuffer(const uint8_t* data, int32_t count) override;
    int32_t ReceiveBuffer(uint8_t* buffer, int32_t count, int32_t timeoutMs) override;
    int32_t ReceiveOnce(uint8_t* buffer, int32_t count, int32_t timeoutMs) override;

    // Replaces the socket with a new, not yet connected one for the device's service. The
    // previous socket is closed first, so a replaced connection never stays open.
    void CreateClientSocket(const std::shared_ptr<bt::Device>& device, const bt::Uuid& uuid,
                            bool secure);
    // FSocket exists (open or closed).
    bool HasSocket() const;
    // Closes FSocket when it exists; never raises. The closed socket stays as FSocket.
    void CloseSocket();
    // True once a send or receive on the current socket has raised (the device closed the
    // connection, or it broke), until the next socket is made. The flags above do not
    // follow such a close by themselves.
    bool LinkClosed() const;

    // The probe: true when the device at `index` of FPairedDevices answered as the
    // converter; the socket is then connected to it and FDeviceIndex is index.
    bool TryConnectServices(int32_t index);

    // The connection task's and the watchdog's bodies.
    void ConnectionLoop();
    void WatchConnectTask();
    // UI thread. Starts a search (connection task and watchdog) unless one is under way.
    void ConnectToBtThroughTask();
    void CreateTaskConnectAndStart();
    // UI thread. Cancels the watchdog, then the connection task, and waits up to
    // kCancelWaitRealMs for both to end, letting their hand-overs run meanwhile.
    void CancelTasks();

    // A service UUID as the status log shows it: "00001101 0000 1000 8000 00805F9B34FB".
    static QString UuidText(const bt::Uuid& uuid);

    std::shared_ptr<const TBluetoothDeviceList> FPairedDevices;
    int32_t FDeviceIndex = 0;
    std::unique_ptr<bt::Adapter> FBluetooth;
    TBluetoothServiceList FServices;
    QString FStatusLog;
    TSharedText FDeviceAddress{QStringLiteral("UNKNOWN_ADDRESS")};
    TZelvoBroadcaster* FBroadcaster = nullptr;
    std::atomic<int32_t> FAttemptCount{1};
    QString FTargetAddress;
    TBtTestDeviceIDAndConnectionStruct FProbe;

  private:
    std::shared_ptr<bt::Socket> HoldSocket() const;
    // The socket's generation with it, so that a failure is put down to that socket only.
    std::shared_ptr<bt::Socket> HoldSocket(uint64_t& generation) const;
    void NoteSocketFailed(uint64_t generation);
    // Runs op(socket) on the held socket; a failure is noted against that socket (BTMethodIO).
    template <class Op>
    auto OnSocket(Op op);
    void SendStatus();
    void SendConnected();
    void ShowMessageOnUi(const QString& text);
    bool Cancelled() const;
    bool Pause(int64_t ms);
    bool ProbeService(int32_t index, const std::shared_ptr<bt::Device>& device,
                      const bt::Service& service);
    void Succeed(const std::shared_ptr<bt::Device>& device);
    void CreateTaskConnectAndStartLocked();
    // No limit when realMs is negative.
    void WaitTasksEnded(int64_t realMs);

    // Set by the destructor: the steps handed to the UI thread hold a token of it and the
    // broadcaster, not the link; one still queued when the link goes does nothing.
    plat::ClosingFlag FClosing;

    QString FEnableError;
    // Set by GetPairedDevices (the connection task): why the stack cannot be used now.
    QString FUnusable;

    mutable std::mutex FSocketLock;
    std::shared_ptr<bt::Socket> FSocket;
    uint64_t FSocketGeneration = 0;  // under FSocketLock: +1 for each socket made
    uint64_t FFailedGeneration = 0;  // under FSocketLock: the last socket that failed

    std::mutex FReceiveLock;
    TReceiveBuffer FReceive;

    // Guards FConnectTask, FWatchTask and FWatchActive.
    std::mutex FTaskLock;
    std::shared_ptr<plat::Task> FConnectTask;
    std::shared_ptr<plat::Task> FWatchTask;
    bool FWatchActive = false;  // a watchdog runs and will restart the connection task
};
