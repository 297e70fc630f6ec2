// The whole program as one reliability run sees it: the real main form and its file
// browser over the simulated Bluetooth backend, one paired converter simulator, message
// boxes recorded instead of shown. Every wait is for an event, with a long real-time limit.
#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/FileForm.h"
#include "app/FormTestAccess.h"
#include "app/TabbedForm.h"
#include "link/RXTX.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/TabGrid.h"
#include "platform/Dialogs.h"
#include "platform/UiThread.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/bluetooth/SimBluetooth.h"

namespace rel {

inline const std::string kConverterAddress = "00:1A:7D:DA:71:13";

// Runs the event loop until pred() holds or realMs real milliseconds pass.
inline bool PumpUntil(const std::function<bool()>& pred, int64_t realMs = 60000) {
    return plat::PumpUntil(pred, realMs);
}

// Real milliseconds since the process started (for the figures only).
int64_t RealMs();

// The failed checks of one run, each printed as "fail: ..." when it happens.
class Checks {
  public:
    bool Check(bool ok, const QString& what);
    int Failures() const { return failures_; }

  private:
    int failures_ = 0;
};

// Every distinct text the toast shows: a zero timer looks at every event processing, and
// each toast processes the events once it has its text.
class ToastLog {
  public:
    explicit ToastLog(QLabel* text);
    QStringList seen;
    // Forgets what was seen; the text shown now counts again only once it changes.
    void Clear() { seen.clear(); }
    bool Has(const QString& t) const { return seen.contains(t); }

  private:
    QTimer timer_;
    QString last_;
};

// Records the ids of every message after the form's own listeners.
struct IdRecorder : TListener {
    std::vector<int> ids;
    void Dispatch(TBroadcastMsg& msg) override { ids.push_back(msg.MsgID); }
    int Count(int id) const;
};

struct HarnessOptions {
    double speed = 50;
    bool converterDevice = true;  // false: the test adds its own devices
};

class Harness {
  public:
    explicit Harness(HarnessOptions options);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Builds and shows the form (config.cfg from the current folder), as the program main.
    bool Start();
    // Connects over the simulated link and hands the transport to the table, as the link
    // watchdog does when it sees the connection.
    bool Connect();
    // The user's search: the Bluetooth button on the Bluetooth page.
    void StartSearch();
    // Closes the form as the window manager does; returns the real ms the close took.
    int64_t Close();
    bool Closed() const { return closed_; }
    // The graph goes; then no worker may be left.
    void Destroy();

    TTabbedForm& Form() { return *form; }
    Table& TableObj() { return *FormTestAccess::TableOf(*form); }
    TRXTX& RxTx() { return *FormTestAccess::RxTx(*form); }
    TBTMethod& Link() { return *FormTestAccess::Link(*form); }
    TZelvoLog& Log() { return *FormTestAccess::Log(*form); }
    tab::TabBytes Image();  // the form's table as it would be written

    QString Journal() const;  // dialogs and toasts, for a failure's report

    plat::DialogRecorder dialogs;
    sim::ConverterSim converter;
    std::shared_ptr<bt::sim::SimWorld> world = std::make_shared<bt::sim::SimWorld>();
    std::unique_ptr<TTabbedForm> form;
    std::unique_ptr<ToastLog> toasts;
    IdRecorder messages;

  private:
    HarnessOptions options_;
    bool closed_ = false;
};

// The state file as the codec reads it: true when it is complete.
bool StateFileComplete(const QString& path, QString* why = nullptr);
QByteArray ReadAll(const QString& path);

}  // namespace rel
