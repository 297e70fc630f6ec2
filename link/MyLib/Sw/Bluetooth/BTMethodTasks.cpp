// The search for the converter: the connection task, its watchdog, and their start and
// cancellation.
#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"

namespace {

const QString kAttempt = QString::fromUtf8("\n\n\nПопытка подключения/ Connection attempt#: ");
const QString kNoDevices = QString::fromUtf8(
    "\nНе найдено спаренных блютуз устройств!\n Not found paired bluetooth devices!");
const QString kTrying = QString::fromUtf8("\nПокдлючаюсь к:\nTrying to connect to: \n");
const QString kDeviceFound = QString::fromUtf8("\n DEVICE FOUND: ");
const QString kRememberedOk =
    QString::fromUtf8("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! :)\nSUCCESSFULLY CONNECTED! :)");
const QString kAutoSearch = QString::fromUtf8(
    "\n\n Устройство не найдено, делаю автопоиск: \nDevice not found, trying to autosearch\n...");
const QString kAutoOk =
    QString::fromUtf8("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! \nSUCCESSFULLY CONNECTED! \n   :)");
const QString kNotFound =
    QString::fromUtf8("\n\nУСТРОЙСТВО НЕ НАЙДЕНО! \nDEVICE NOT FOUND! \n   :(");

}  // namespace

void TBTMethod::Succeed(const std::shared_ptr<bt::Device>& device) {
    FConnected.store(true);
    FDeviceAddress = QString::fromStdString(device->Address());
    SendConnected();
}

void TBTMethod::ConnectionLoop() {
    if (FConnected.load()) {
        CloseSocket();
        FConnected.store(false);
    }
    while (!FConnected.load()) {
        if (Cancelled()) return;
        FStatusLog = kAttempt + QString::number(FAttemptCount.load());
        SendStatus();
        FAttemptCount.fetch_add(1);

        GetPairedDevices();
        // No system bus, no Bluetooth service, no adapter: that is what the user must
        // mend, not the pairing.
        if (!FUnusable.isEmpty()) {
            FStatusLog += "\n" + FUnusable;
            SendStatus();
        }
        std::shared_ptr<const TBluetoothDeviceList> devices = FPairedDevices;
        if (!devices || devices->empty()) {
            if (FUnusable.isEmpty()) {
                FStatusLog += kNoDevices;
                SendStatus();
            }
            Pause(5000);
            return;  // the watchdog starts the next task
        }

        FTargetAddress = FDeviceAddress;
        FStatusLog += kTrying + FTargetAddress;
        SendStatus();

        for (size_t i = 0; i < devices->size(); ++i) {
            const auto& device = (*devices)[i];
            QString address = QString::fromStdString(device->Address());
            if (address != FTargetAddress) continue;
            FStatusLog +=
                kDeviceFound + QString::fromStdString(device->DeviceName()) + " " + address;
            SendStatus();
            if (TryConnectServices(int32_t(i))) {
                FStatusLog += kRememberedOk;
                SendStatus();
                Succeed(device);
                return;
            }
            if (Cancelled()) return;
        }

        FStatusLog += kAutoSearch;
        SendStatus();
        for (size_t i = 0; i < devices->size(); ++i) {
            if (Cancelled()) return;
            if (TryConnectServices(int32_t(i))) {
                FStatusLog += kAutoOk;
                SendStatus();
                Succeed((*devices)[i]);
                return;
            }
        }

        FStatusLog += kNotFound;
        SendStatus();
        if (!Pause(2000)) return;
    }
}

void TBTMethod::WatchConnectTask() {
    plat::Task* me = plat::Task::Current();
    // Only while this is still the watchdog: a tap may have started a newer one right
    // after this one gave up, and that one stays active.
    struct Leave {
        TBTMethod* self;
        plat::Task* me;
        ~Leave() {
            std::lock_guard lock(self->FTaskLock);
            if (!me || self->FWatchTask.get() == me) self->FWatchActive = false;
        }
    } leave{this, me};

    for (;;) {
        std::shared_ptr<plat::Task> task;
        {
            std::lock_guard lock(FTaskLock);
            task = FConnectTask;
        }
        // Blocks on the task (woken when it ends), never spins.
        while (task && !task->Ended()) {
            if (Cancelled()) return;
            plat::Clock::WaitUntil([&] { return task->Ended() || Cancelled(); }, 1000, 50);
        }
        if (Cancelled()) return;
        // A task that failed at once would fail again at once: pause before the next.
        if (task && task->GetStatus() == plat::Task::Status::Failed &&
            !plat::Clock::SleepMs(kRestartPauseMs, me ? &me->CancelFlag() : nullptr))
            return;

        std::lock_guard lock(FTaskLock);
        // Checked under the lock: a tap that found this watchdog active relies on it to go
        // on unless the link is up.
        if (FConnected.load() || Cancelled()) {
            if (!me || FWatchTask.get() == me) FWatchActive = false;
            return;
        }
        if (FConnectTask != task) continue;  // somebody started a newer one: watch that
        if (task) task->Cancel();
        CreateTaskConnectAndStartLocked();
    }
}

void TBTMethod::CreateTaskConnectAndStartLocked() {
    FConnectTask = plat::Task::Create([this] { ConnectionLoop(); });
    FConnectTask->Start();
}

void TBTMethod::CreateTaskConnectAndStart() {
    std::lock_guard lock(FTaskLock);
    CreateTaskConnectAndStartLocked();
}

void TBTMethod::ConnectToBtThroughTask() {
    std::lock_guard lock(FTaskLock);
    // A connection task that has not ended, or a watchdog that will start the next one:
    // the search is under way.
    if (FConnectTask && !FConnectTask->Ended()) return;
    if (FWatchActive) return;
    CreateTaskConnectAndStartLocked();
    FWatchActive = true;
    FWatchTask = plat::Task::Create([this] { WatchConnectTask(); });
    FWatchTask->Start();
}

void TBTMethod::CancelTasks() {
    std::shared_ptr<plat::Task> watch;
    {
        std::lock_guard lock(FTaskLock);
        watch = FWatchTask;
    }
    if (watch) watch->Cancel();
    std::shared_ptr<plat::Task> connect;
    {
        // Read after the watchdog's cancel: it starts no task once it sees that.
        std::lock_guard lock(FTaskLock);
        connect = FConnectTask;
    }
    if (connect) connect->Cancel();
    WaitTasksEnded(kCancelWaitRealMs);
}

void TBTMethod::WaitTasksEnded(int64_t realMs) {
    auto ended = [this] {
        std::lock_guard lock(FTaskLock);
        return (!FWatchTask || FWatchTask->Ended()) && (!FConnectTask || FConnectTask->Ended());
    };
    // On the UI thread the tasks' hand-overs run meanwhile, or a task waiting on one could
    // not end.
    plat::WaitServingHandOvers(ended, realMs);
}
