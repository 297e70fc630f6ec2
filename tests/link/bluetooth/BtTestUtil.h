// Helpers for the link tests: a listener that records what the link broadcasts, and a
// small scripted Bluetooth backend whose socket answers each receive with the next step
// of a script.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "link/Broadcaster.h"
#include "link/bluetooth/Bluetooth.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"

namespace bttest {

// Records message 12 texts (with the program time they came) and counts message 9.
// Dispatch runs on the UI thread; the test reads after pumping.
class StatusRecorder : public TListener {
  public:
    void Dispatch(TBroadcastMsg& msg) override {
        if (msg.MsgID == msgConnectionText) {
            texts.push_back(static_cast<TConnectionTextMsg&>(msg).Text);
            times.push_back(plat::Clock::NowMs());
        } else if (msg.MsgID == msgConnected) {
            ++connected;
        }
    }
    QString Last() const { return texts.empty() ? QString() : texts.back(); }
    // The texts that start a new attempt: the attempt line alone (the log starts over
    // with each attempt, and every later text of the attempt begins with that line).
    std::vector<size_t> AttemptStarts() const {
        const QString prefix = QString::fromUtf8("\n\n\nПопытка подключения");
        std::vector<size_t> out;
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].startsWith(prefix) && texts[i].count('\n') == 3) out.push_back(i);
        return out;
    }
    // The whole log of each attempt as last sent.
    QStringList AttemptLogs() const {
        QStringList out;
        auto starts = AttemptStarts();
        for (size_t k = 0; k < starts.size(); ++k) {
            size_t end = k + 1 < starts.size() ? starts[k + 1] : texts.size();
            out << texts[end - 1];
        }
        return out;
    }

    std::vector<QString> texts;
    std::vector<int64_t> times;
    int connected = 0;
};

// A socket whose receives follow a script: each ReceiveData takes the next step, waits
// its delay (program time, whatever the time-out) and returns its bytes; once the script
// is used up, every receive waits its time-out and returns nothing.
class StepSocket : public bt::Socket {
  public:
    struct Step {
        int64_t delayMs;
        std::vector<uint8_t> bytes;
    };
    void Connect() override { connected = true; }
    void Close() override { closed = true; }
    void SendData(const std::vector<uint8_t>& bytes) override {
        if (closed) throw plat::Exception("closed");
        sent.push_back(bytes);
    }
    std::vector<uint8_t> ReceiveData(int32_t timeoutMs) override {
        if (closed) throw plat::Exception("closed");
        ++calls;
        if (steps.empty()) {
            plat::Clock::SleepMs(timeoutMs);
            return {};
        }
        Step s = steps.front();
        steps.pop_front();
        plat::Clock::SleepMs(s.delayMs);
        return s.bytes;
    }
    std::deque<Step> steps;
    std::vector<std::vector<uint8_t>> sent;
    int calls = 0;
    bool connected = false;
    bool closed = false;
};

class ScriptDevice : public bt::Device {
  public:
    std::string DeviceName() const override { return "Scripted"; }
    std::string Address() const override { return "00:11:22:33:44:55"; }
    std::vector<bt::Service> GetServices() override {
        return {{"SerialPort", bt::kSerialPortUuid}};
    }
};

// An adapter handing out the sockets a test queued (in order), and a fixed device list.
class ScriptAdapter : public bt::Adapter {
  public:
    struct State {
        std::mutex mutex;
        bool enableRaises = false;
        bool on = true;
        bool pairedRaises = false;
        bool noList = false;
        int discoveries = 0;
        int32_t socketTimeout = 0;
        std::shared_ptr<bt::DeviceList> devices = std::make_shared<bt::DeviceList>();
        std::deque<std::shared_ptr<bt::Socket>> sockets;
    };
    explicit ScriptAdapter(std::shared_ptr<State> s) : s_(std::move(s)) {}

    void Enable() override {
        if (s_->enableRaises) throw plat::Exception("No Bluetooth adapter found");
    }
    bool StateConnected() override { return s_->on; }
    void DiscoverDevices(int32_t) override { ++s_->discoveries; }
    void SetSocketTimeout(int32_t ms) override { s_->socketTimeout = ms; }
    int32_t SocketTimeout() const override { return s_->socketTimeout; }
    std::shared_ptr<const bt::DeviceList> PairedDevices() override {
        if (s_->pairedRaises) throw plat::Exception("Listing failed");
        if (s_->noList) return nullptr;
        return std::make_shared<bt::DeviceList>(*s_->devices);
    }
    std::shared_ptr<bt::Socket> CreateClientSocket(const std::shared_ptr<bt::Device>&,
                                                   const bt::Uuid&, bool) override {
        std::lock_guard lock(s_->mutex);
        if (s_->sockets.empty()) throw plat::Exception("no socket queued");
        auto sock = s_->sockets.front();
        s_->sockets.pop_front();
        return sock;
    }

    static std::function<std::unique_ptr<bt::Adapter>()> Factory(std::shared_ptr<State> s) {
        return [s]() -> std::unique_ptr<bt::Adapter> { return std::make_unique<ScriptAdapter>(s); };
    }

  private:
    std::shared_ptr<State> s_;
};

}  // namespace bttest
