// The form's create, show and close handlers: the object graph and its first state.

#include <exception>

#include "app/TabbedForm.h"
#include "app/Application.h"
#include "app/widgets/Opacity.h"
#include "link/RXTX.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/TabGrid.h"
#include "platform/Clock.h"
#include "platform/CommonTexts.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"

// The graph in its fixed order: the listeners subscribe as form, transport, logger, which
// message delivery relies on. (The storage-permission queries matter only on phones and
// are left out.)
void TTabbedForm::FormCreate() {
    ProgramApplication::SetExceptionHandler([this](std::exception_ptr e) { AppException(e); });
    FTpsMinPoint = 0;
    FTpsMaxPoint = 255;
    FKickDownPoint = 255;
    FTabGrid = new TTabGrid(StringGrid2);
    for (plat::Chart* c : {TableChart, ChartLog, DashChart}) {
        c->SetZoomButton(Qt::LeftButton);
        c->SetScrollButton(Qt::RightButton);
    }
    FBroadcaster = new TZelvoBroadcaster(nullptr);
    FBroadcaster->Subscribe(this);
    FBTMethod = new TBTMethod(nullptr, FBroadcaster, FAdapterFactory);
    TBtTestDeviceIDAndConnectionStruct probe;
    probe.DeviceId = 0;
    probe.BNTR = 1;
    FBTMethod->FProbe = probe;
    FRxTx = new TRXTX(nullptr, FBTMethod, FBroadcaster, &FBTMethod->FConnected);
    WatchExchangeEnds();
    FTable = new Table(nullptr);
    FTable->Setup(TableChart, true, true, IswInvert_chkbx, WOTInvert_chkbx, QStringLiteral("Tab1"),
                  0xFFFF0000, QStringLiteral("Tab2"), 0xFF0000FF, SmoothMaf_nb, SmoothTps_nb,
                  SmoothRpm_nb, MafTime_nb, Treshold_nb, EnrichmentFactor_nb,
                  EnleanmentFactor_nb, TpsThreshold_nb,
                  [this](const QString& t) { ShowToastHold(t); },
                  [this](const QString& t) { ShowToast(t); });
    FTable->SetupDashChart(DashChart);
    MTabControl->setCurrentWidget(TabItem1);
    formui::SetOpacity(ToastLayout, 0);
    MTabControl->setCurrentIndex(0);
    FLog = new TZelvoLog(nullptr, FTabGrid, FRxTx, FBroadcaster, FBTMethod);
    FLog->SetupCharts(ChartLog, ChartO2, FTable, Log_VScrlBox);
    // Empty, unless the machine's Bluetooth cannot be used at all (no system bus, no
    // Bluetooth service): the Bluetooth page says why from the start.
    TextConnection->setText(FBTMethod->EnableError());
    TrackBarMafNach->setValue(0);
    TrackBarMafKon->setValue(255);
    MafEnd_nbox->setValue(255);
    FLanguage = 0;
    try {
        if (LoadProgramState(QString::fromLatin1(texts::kStateFileName))) {
            Lang_txt->setText(FLanguage == 1 ? QStringLiteral("En") : QStringLiteral("Ru"));
            SetLanguage(FLanguage == 1 ? 1 : 0);
        } else {
            ApplyDefaults();
        }
    } catch (const plat::Exception& e) {
        plat::Dialogs::ShowMessage(QString::fromStdString(e.Message()));
    }
}

void TTabbedForm::FormShow() {
    Table_tabcontrol->setCurrentIndex(0);
    LogSetup_layt->hide();
    formui::SetOpacity(LogSetup_layt, 0);
    TabMore_layt->hide();
    formui::SetOpacity(TabMore_layt, 0);
    formui::SetOpacity(Corr_txt, 0);
    Lang_txt->setText(FLanguage == 1 ? QStringLiteral("En") : QStringLiteral("Ru"));
    SetLanguage(FLanguage == 1 ? 1 : 0);
    DashMiniGauges->setVisible(DashChart->isHidden());
    PlaceOverlays();
    // The link could not enable Bluetooth: told once, over the window rather than before
    // it (the show event comes before the window is on the screen).
    if (!FBTMethod->EnableError().isEmpty())
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !plat::Clock::ShuttingDown())
                plat::Dialogs::ShowMessage(FBTMethod->EnableError());
        });
}

// A running dashboard is stopped first and the connection tasks are cancelled (the
// watchdog timer too, or its next tick starts a new search). Then no worker may still be
// reading the link or handing work to the logger or the table when the graph goes: the
// shutdown gate closes (pending hand-overs are dropped, every wait wakes), every worker is
// asked to stop and waited for, bounded. The state is saved in every case.
void TTabbedForm::FormClose() {
    try {
        TimerBT->stop();
        if (DashboardRunning()) StartStop_rectClick();
        FBTMethod->CancelTasks();
    } catch (const std::exception& e) {
        // Any failure here (the framework's, or one such as bad_alloc) is reported, and
        // the close goes on: the state is saved in every case.
        plat::Dialogs::ShowMessage(QStringLiteral("MainForm_ErrorClosBT:") +
                                   QString::fromUtf8(e.what()));
    } catch (...) {
        plat::Dialogs::ShowMessage(QStringLiteral("MainForm_ErrorClosBT:"));
    }
    plat::Clock::BeginShutdown();
    plat::Registry::StopAll();
    // A close from the events a worker's hand-over runs (a transfer's progress toast)
    // cannot wait for that worker, which waits for the step this close runs in: it ends
    // once the step returns, and the graph's destructors and the program main wait for it.
    plat::WaitForWorkers(kShutdownWaitMs);
    SaveProgramState(QString::fromLatin1(texts::kStateFileName));
}

void TTabbedForm::AppException(std::exception_ptr e) { plat::Dialogs::ShowException(e); }
