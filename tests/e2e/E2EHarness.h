// The whole program's object graph, wired as the main form wires it, over the simulated
// Bluetooth backend: one paired converter simulator and one paired device that is not a
// converter. A stand-in for the main form's message sink and link watchdog drives it the
// way the form's handlers do, so a test can act as the user: tap the Bluetooth button,
// read, write, start and stop the dashboard, pick files.
//
// UI thread only (the test's thread). The clock speed is the test's to set before the
// harness is built and to reset afterwards; the logger and the watchdog take their timer
// intervals from it.
//
// Ownership: the harness owns everything. Destroy() tears the graph down in the form's
// order (logger, table, transport, link, broadcaster); the destructor calls it.
#pragma once

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/Broadcaster.h"
#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "link/RXTX.h"
#include "livedata/LogMessages.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/TabGrid.h"
#include "platform/Dialogs.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/bluetooth/SimBluetooth.h"

namespace e2e {

inline const std::string kConverterAddress = "00:1A:7D:DA:71:13";
inline const std::string kHeadsetAddress = "11:22:33:44:55:66";

class Harness;

// What the main form does with the messages and its one-second link watchdog, reduced to
// the parts these objects need. The page numbers are the main window's.
class FormStandIn : public TListener {
public:
    explicit FormStandIn(Harness& h);

    void Dispatch(TBroadcastMsg& msg) override;

    // The Bluetooth button of the page bar.
    void BluetoothButton();
    // The dashboard's start/stop button.
    void StartStop();
    // The autocorrection on/off button ("Tab" correction type).
    void AutoCorrButton();
    // The correction box: a change sends the live correction.
    void SetCorrection(int value);

    int page = 0;
    bool running = false;  // the dashboard runs (stop picture shown)
    bool autoCorrOn = false;
    bool badSoundArmed = true;
    int btCountdown = 60;
    int correction = 0;
    int mafBegin = 0, mafEnd = 255;
    int o2SensorType = 0;
    int smoothMaf = 0;

    QString connectionText;  // the Bluetooth page's status text
    // What happened, in order, with the program time: every message but the frequent live
    // data and status texts, and the toasts. Printed when a test fails.
    QStringList journal;
    void Note(const QString& what);
    QStringList progressToasts, messageToasts;
    std::array<int, 16> counts{};  // messages seen, by id
    TLiveDataMsg lastLive;
    int applied = 0;       // autocorrection runs applied to the table
    int timerReads = 0;    // table reads the watchdog started
    std::function<void(TBroadcastMsg&)> before;  // test hook, runs before the sink acts

    QTimer watchdog;

private:
    void WatchdogTick();
    void AutoCorrStatus(const TAutoCorrMsg& m);
    void ApplyToTable();
    void SetMafWindow(int begin, int end);
    void FileChosen(const TFileChosenMsg& m);

    Harness& h_;
};

class Harness {
public:
    Harness();
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Tears the object graph down; safe to call twice.
    void Destroy();

    // --- the user's actions, each followed by pumping until its outcome -----------------
    // Each wait ends at once, false, when the opposite of its outcome comes first: an
    // "Error" toast, a new dialog, message 4 (stream stopped) or 11 (link lost), unless
    // that is what it waits for. The journal then says which.
    // Taps the Bluetooth button until the watchdog has seen the link and shown the
    // dashboard; with the dashboard stopped, also waits for the table read it starts.
    bool Connect(int64_t realMs = 60000);
    bool WaitToast(const QString& text, size_t count = 1, int64_t realMs = 60000);
    bool WaitSamples(size_t n, int64_t realMs = 60000);
    // Dialogs do not end this wait (a failing stream shows its error with message 4).
    bool WaitMessage(int id, int count = 1, int64_t realMs = 60000);
    // The journal, the dialogs and the last status text, for a failure message.
    std::string Report() const;
    // The table image as the converter would receive it.
    sim::Table Image() const;

    plat::DialogRecorder dialogs;
    sim::ConverterSim converter;
    std::shared_ptr<bt::sim::SimWorld> world = std::make_shared<bt::sim::SimWorld>();
    std::shared_ptr<bt::sim::SimDevice> headset, converterDevice;

    // The form's controls the objects are handed.
    std::unique_ptr<QWidget> host;
    plat::Chart *tableChart = nullptr, *dashChart = nullptr, *chartLog = nullptr,
                *chartO2 = nullptr;
    QSpinBox *smoothMafBox = nullptr, *smoothRpmBox = nullptr, *mafTimeBox = nullptr,
             *tresholdBox = nullptr, *enrichmentBox = nullptr, *enleanmentBox = nullptr,
             *tpsThresholdBox = nullptr;
    QDoubleSpinBox* smoothTpsBox = nullptr;
    QCheckBox *iswInvertBox = nullptr, *wotInvertBox = nullptr;
    QScrollArea* logScrollBox = nullptr;
    QTableWidget* gridWidget = nullptr;

    std::unique_ptr<TTabGrid> grid;
    FormStandIn form{*this};
    std::unique_ptr<TZelvoBroadcaster> broadcaster;
    std::unique_ptr<TBTMethod> link;
    std::unique_ptr<TRXTX> rxtx;
    std::unique_ptr<Table> table;
    std::unique_ptr<TZelvoLog> log;

private:
    // What a wait started from, to see the opposite events that came during it.
    struct Marks {
        int stops, losts;
        qsizetype errors;
        size_t dialogs;
    };
    Marks Mark() const;
    // The opposite event that has come since `m`, or empty.
    QString Opposite(const Marks& m, int waitedId, bool dialogsCount, bool errorsCount) const;
    bool Pump(const QString& what, const std::function<bool()>& done, int waitedId,
              bool dialogsCount, bool errorsCount, int64_t realMs);
};

// The connection status texts, as the link writes them.
QString Attempt(int n);
QString Trying(const QString& address);
QString AutoSearchLine();
QString RememberedOkLine();
QString AutoOkLine();
QString FoundLine(const QString& name, const QString& address);
QString ConverterProbe(const QString& name, int version);
QString SilentProbe(const QString& name);

}  // namespace e2e
