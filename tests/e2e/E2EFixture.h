// The real main form over the simulated Bluetooth backend, driven as a user drives it: the
// test finds the form's controls by their object names and taps and types them with QTest,
// and the form's own watchdog does the connecting. The paired list holds a device that is
// not a converter, first, so the automatic search has to pass over it, and a converter
// simulator.
//
// Each test starts in its own empty folder (a first start: no config.cfg, the folder is the
// data folder), with message boxes and sounds recorded and the clock at twice real time: the
// program's 1000 ms receive and echo time-outs are then 500 ms of real time, far more than a
// loaded machine pauses a thread. A test that needs long program stretches (minutes of
// driving, several search attempts) raises the speed once connected.
//
// Every wait is for the outcome it names, with a long real-time limit, and ends at once,
// false, when the opposite comes first: an "Error" toast, a new dialog, message 4 (stream
// stopped) or 11 (link lost), unless that is what it waits for. The journal says which, and
// is printed when a test fails.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/FileForm.h"
#include "app/TabbedForm.h"
#include "livedata/LogMessages.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "tests/app/FormFixture.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/bluetooth/SimBluetooth.h"

namespace e2e {

inline const std::string kConverterAddress = "00:1A:7D:DA:71:13";
inline const std::string kHeadsetAddress = "11:22:33:44:55:66";

// What happened, in order, with the program time: every message but the frequent live
// samples and status texts, and each toast as it is shown. Subscribed after the form, so
// a message's hook sees what the form made of it.
class Journal : public TListener {
public:
    Journal(QWidget* toast, QLabel* toastText);
    ~Journal() override;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    void Dispatch(TBroadcastMsg& msg) override;
    void Note(const QString& what);
    // Before the form goes: the toast is not looked at any more.
    void StopSampling();

    QStringList lines;
    // Each toast shown: a new text, or the same text shown again after the last one went.
    QStringList toasts;
    std::array<int, 16> counts{};  // messages seen, by id
    TLiveDataMsg lastLive;
    std::function<void(TBroadcastMsg&)> after;  // test hook

private:
    // A toast processes the pending events once it has its text: each processing wakes
    // the event dispatcher first, which samples the toast without keeping the loop busy.
    void SampleToast();

    QWidget* toast_;
    QLabel* toastText_;
    QMetaObject::Connection sampler_;
    bool wasShown_ = false;
};

class E2ETest : public ::testing::Test {
protected:
    explicit E2ETest(double speed = 2) : speed_(speed) {}
    void SetUp() override;
    void TearDown() override;

    // ---- the form's controls ------------------------------------------------------------
    // The control of this object name (a failure when there is none).
    template <class T = QWidget>
    T* Control(const char* name) const {
        T* c = form->findChild<T*>(QString::fromLatin1(name));
        if (!c) ADD_FAILURE() << "no control " << name;
        return c;
    }
    // A left-button tap on a control the user can see (false, a failure, when it is not).
    bool Tap(const char* name);
    bool Tap(QWidget* w);
    int Page() const;
    // The page bar's button of a page; waits for its animation to show the page. The log
    // page's button is hidden in this window, so that page is shown directly.
    bool ShowPage(int page);
    // The dashboard runs: the stop picture is shown.
    bool Running() const;
    // The Bluetooth page's status text.
    QString ConnectionText() const;

    // ---- the user's journeys, each waiting for its outcome ------------------------------
    // Taps the Bluetooth button (twice from another page: the first tap only shows the
    // Bluetooth page) and waits for the watchdog to see the link and show the dashboard;
    // with the dashboard stopped, also for the table read it starts and its "OK".
    bool Connect();
    // The start/stop button of the dashboard page.
    bool StartStop();
    // The file browser, opened by a page's open or save button: the name typed, then OK.
    bool ChooseFile(int page, const char* button, const QString& name);
    // The form destroyed as it is, whatever still runs (the close handler runs only when the
    // test closes the window first).
    void DestroyForm();

    // ---- waits ---------------------------------------------------------------------------
    bool WaitToast(const QString& text, int count = 1);
    bool WaitSamples(size_t n);
    // Dialogs do not end this wait (a failing stream shows its error with message 4).
    bool WaitMessage(int id, int count = 1);
    bool WaitReaderEnded();
    // Waits for `done`; the opposite events end it as above.
    bool Wait(const QString& what, const std::function<bool()>& done, int waitedId = -1,
              bool dialogsCount = true, bool errorsCount = true);

    // ---- what the program holds ------------------------------------------------------------
    TBTMethod* Link() const { return FormTestAccess::Link(*form); }
    TRXTX* RxTx() const { return FormTestAccess::RxTx(*form); }
    Table* TableObject() const { return FormTestAccess::TableOf(*form); }
    TZelvoLog* Log() const { return FormTestAccess::Log(*form); }
    // The table image as the converter would receive it.
    sim::Table Image() const;
    QStringList Dialogs() const { return dialogs.Texts(); }
    // The journal, the dialogs, the sounds and the status text, for a failure message.
    std::string Report() const;

    double speed_;
    QTemporaryDir folder;
    QString savedFolder_;
    plat::DialogRecorder dialogs;
    plat::SoundRecorder sounds;
    sim::ConverterSim converter;
    std::shared_ptr<bt::sim::SimWorld> world = std::make_shared<bt::sim::SimWorld>();
    std::shared_ptr<bt::sim::SimDevice> headset, converterDevice;
    std::unique_ptr<TTabbedForm> form;
    TFile_frm* fileForm = nullptr;  // the form's child
    std::unique_ptr<Journal> journal;

private:
    // What a wait started from, to see the opposite events that came during it.
    struct Marks {
        int stops, losts;
        qsizetype errors;
        size_t dialogs;
    };
    Marks Mark() const;
    QString Opposite(const Marks& m, int waitedId, bool dialogsCount, bool errorsCount) const;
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
