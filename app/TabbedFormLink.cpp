// The link watchdog, the page bar and the converter commands: the one-second timer that
// notices a new connection, the bottom bar whose Bluetooth button starts the search, the
// table read and write buttons, start/stop of the dashboard, the converter reset and the
// TPS setup buttons.
//
// Everything runs on the UI thread. The reset and the calibration block it with waits on
// the program clock; their toasts run the pending events meanwhile. Both hold the
// converter (a transport lease) for their commands, and let go of it before they call
// anything that takes its own (the table read, the live start). While any exchange holds
// the converter, every handler here that would reach it is refused (the search tap leaves
// the link alone): a tap may arrive from inside an exchange's toast.
#include <QPushButton>
#include <algorithm>
#include <string_view>

#include "app/TabbedForm.h"
#include "link/Protocol.h"
#include "link/RXTX.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "platform/Clock.h"
#include "platform/CommonTexts.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {


constexpr int64_t kCommandPauseMs = 200;
constexpr int64_t kCalibrationMs = 2000;
constexpr int64_t kCaptureMs = 500;

void Tell(const char* text) { plat::Dialogs::ShowMessage(QString::fromUtf8(text)); }

}  // namespace

void TTabbedForm::ConnectLink() {
    connect(TimerBT, &QTimer::timeout, this, [this] { TimerBTTimer(); });
    for (FormAnimation* a :
         {BTTabSel_ani, TabTabSel_ani, LogTabSel_ani, DashTabSel_ani, MoreTabSel_ani})
        connect(a, &FormAnimation::Finished, this, [this, a] { BTTabSel_aniFinish(a); });

    for (TapRect* b : {ReadTab_rect, WriteTab_rect, DashReadTab_rect, RoundRect6,
                       DashWriteTab_rect, RoundRect7, DashEngineTemp_rect})
        connect(b, &TapRect::Clicked, this, [this, b] { ReadTab_rectClick(b); });
    for (FormAnimation* a : {ReadTab_ani, WriteTab_ani, DashReadTab_ani, DashWriteTab_ani})
        connect(a, &FormAnimation::Finished, this, [this, a] { ReadTab_aniFinish(a); });
    DashEngineTemp_ani->SetTag(4);

    for (TapRect* b : {StartStop_rect, GStartStop_rct, RoundRect11})
        connect(b, &TapRect::Clicked, this, [this] { StartStop_rectClick(); });
    for (TapRect* b : {DashAutoRect, RoundRect10})
        connect(b, &TapRect::Clicked, this, [this] { DashAutoRectClick(); });
    connect(TabReset_rect, &TapRect::Clicked, this, [this] { TabReset_rectClick(); });
    connect(TabReset_ani, &FormAnimation::Finished, this, [this] { TabReset_aniFinish(); });
    for (QPushButton* b : {Calibrate_btn, Max_btn, Min_btn, KickDown_btn})
        connect(b, &QPushButton::clicked, this, [this, b] { Calibrate_btnClick(b); });
}

// Called once the transport exists. A lease may end on a transfer thread: the look at the
// link is posted to the UI thread, after the exchange's own steps.
void TTabbedForm::WatchExchangeEnds() {
    connect(FRxTx, &TRXTX::ExclusiveEnded, FRxTx, [this](TExchange kind) {
        // The live stream's start and stop have their own ends (message 4).
        if (kind == TExchange::LiveStart || kind == TExchange::LiveStop) return;
        QMetaObject::invokeMethod(this, [this] { ExchangeEnded(); }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

// The window shows the link up (no search runs) while the device has closed it.
bool TTabbedForm::ClosedLinkShownConnected() const {
    return FRxTx->FConnected.load() != 0 && FBTMethod->LinkClosed();
}

// A read, write, firmware update, reset or calibration ended on a link the device closed:
// the watchdog's next tick notices it. The state the exchange left stays until then.
void TTabbedForm::ExchangeEnded() {
    // A closing window starts no search.
    if (plat::Clock::ShuttingDown()) return;
    if (TimerBT->isActive() || !ClosedLinkShownConnected()) return;
    FLinkCheckArmed = true;
    StartLinkWatchdog();
}

// The timer keeps the program's pace, so a sped-up clock runs the watchdog faster too.
void TTabbedForm::StartLinkWatchdog() {
    TimerBT->setInterval(std::max(1, static_cast<int>(1000.0 / plat::Clock::Speed())));
    TimerBT->start();
}

// The dashboard runs while the start picture is hidden and the stop picture shown.
bool TTabbedForm::DashboardRunning() const { return Start_img->isHidden() && !Stop_img->isHidden(); }

// ---- link watchdog -----------------------------------------------------------------------

void TTabbedForm::TimerBTTimer() {
    if (FLinkCheckArmed) {
        // A new search, as after a lost stream; a link that is fine again needs none.
        FLinkCheckArmed = false;
        TimerBT->stop();
        if (ClosedLinkShownConnected() && !plat::Clock::ShuttingDown()) {
            MTabControl->setCurrentIndex(0);
            BTTabSel_rectClick(BTTabSel_rect);
        }
        return;
    }
    if (FBTMethod->FConnected.load()) {
        TimerBT->stop();
        BtAniIndicator->hide();
        BtAniRect->hide();
        BadSoundArmed = true;
        FRxTx->FConnected = 1;
        FTable->SetRxTx(FRxTx);
        plat::Sound::Play(QStringLiteral("Sound/Good.mp3"));
        if (!DashboardRunning()) ReadTab_rectClick(ReadTab_rect);
        MTabControl->setCurrentIndex(3);
        return;
    }
    // A sound that could not be played leaves the signal armed: the next tick tries again.
    if (BadSoundArmed) {
        ShowToast(QString());
        if (plat::Sound::Play(QStringLiteral("Sound/Bad.mp3"))) {
            FRxTx->FConnected = 0;
            BadSoundArmed = false;
        }
    }
    BtAniRect->show();
    BtAniRect->raise();
    BtAniIndicator->show();
    BtAniIndicator->raise();
    FBtCountdown -= 1;
    if (FBtCountdown <= 0) {
        BtTime_lbl->setText(QStringLiteral("0"));
        FBtCountdown = 61;
    } else {
        BtTime_lbl->setText(QString::number(FBtCountdown));
    }
}

// ---- page bar ----------------------------------------------------------------------------

void TTabbedForm::BTTabSel_rectClick(TapRect* sender) {
    const int tag = sender->Tag();
    FormAnimation* const animations[] = {BTTabSel_ani, TabTabSel_ani, LogTabSel_ani,
                                         DashTabSel_ani, MoreTabSel_ani};
    if (tag < 0 || tag > 4) {
        ShowToast(QStringLiteral("Error:BTTabSel_rectClick something wrong!"));
        return;
    }
    if (tag != 0) {
        animations[tag]->Start();
        return;
    }
    // The Bluetooth button: a running dashboard keeps its link unless it asked for a new one.
    if (DashboardRunning() && !FBTMethod->FReconnectRequest.load()) return;
    if (MTabControl->currentIndex() != 0) {
        MTabControl->setCurrentIndex(0);
        return;
    }
    // Closing the socket under a transfer, a firmware update, a reset or a calibration
    // would break it off halfway.
    if (FRxTx->ExclusiveHeld()) return;
    FLinkCheckArmed = false;
    BTTabSel_ani->Start();
    FBtCountdown = 60;
    BtTime_lbl->setText(QStringLiteral("60"));
    StartLinkWatchdog();
    FRxTx->FConnected = 0;
    if (FBTMethod->FConnected.load() && FBTMethod->HasSocket()) {
        FBTMethod->CloseSocket();
        FBTMethod->FConnected = false;
    }
    if (!FBTMethod->FConnected.load()) FBTMethod->ConnectToBtThroughTask();
}

void TTabbedForm::BTTabSel_aniFinish(FormAnimation* sender) {
    sender->Stop();
    const int page = sender->Tag();
    MTabControl->setCurrentIndex(page);
    if (page == 3) FlashDashboardIcons();
}

// ---- table buttons -----------------------------------------------------------------------

void TTabbedForm::ReadTab_rectClick(TapRect* sender) {
    switch (sender->Tag()) {
        case 0: ReadTab_ani->Start(); break;
        case 1: WriteTab_ani->Start(); break;
        case 2: DashReadTab_ani->Start(); break;
        case 3: DashWriteTab_ani->Start(); break;
        case 4: SetEngineTempBlink(!DashEngineTemp_ani->Running()); break;
        default: break;
    }
}

void TTabbedForm::ReadTab_aniFinish(FormAnimation* sender) {
    sender->Stop();
    switch (sender->Tag()) {
        case 0:
        case 2: FTable->ReadFromConverter(); break;
        case 1:
        case 3: FTable->WriteToConverter(); break;
        default: break;
    }
}

// ---- start / stop ------------------------------------------------------------------------

void TTabbedForm::StartStop_rectClick() {
    if (DashboardRunning()) {
        // A stop is never refused: the logger leaves out its "fius" by itself while
        // another exchange holds the converter.
        FBTMethod->FStreamActive = false;
        Start_img->show();
        Stop_img->hide();
        GStart_img->show();
        GStop_img->hide();
        DashEngineTemp_ani->Stop();
        TLogControlMsg stop(msgLogStop);
        FBroadcaster->Broadcast(&stop);
        return;
    }
    if (FRxTx->FConnected.load() == 0 && !FBTMethod->FReconnectRequest.load()) {
        Tell(texts::kNotConnected);
        return;
    }
    // "fiusfiul" would land among the bytes of a transfer or of the form's own exchanges.
    if (FRxTx->ExclusiveHeld()) {
        Tell(texts::kWaitingForTransfer);
        return;
    }
    FBTMethod->FStreamActive = true;
    Start_img->hide();
    Stop_img->show();
    GStart_img->hide();
    GStop_img->show();
    FBTMethod->FReconnectRequest = false;
    FLog->FMafPulsations = MafPulsations_nbox->value();
    FLog->FVFall = VFall_rb->isChecked();
    FLog->FAutoCorrOn = !DashAutoEnabled_img->isHidden();
    FLog->FForcedIdleRpm = ForcedIdleRpm_nbox->value();
    FLog->FForcedIdleTps = ForcedIdleTps_nbox->value();
    FLog->FFast = Fast_nbox->value();
    FLog->FFine = Fine_nbox->value();
    TLogControlMsg start(msgLogStart);
    start.Param = ComboBoxO2->currentIndex();
    FBroadcaster->Broadcast(&start);
}

// ---- converter reset ---------------------------------------------------------------------

void TTabbedForm::TabReset_rectClick() { TabReset_ani->Start(); }

void TTabbedForm::TabReset_aniFinish() {
    TabReset_ani->Stop();
    if (FRxTx->FConnected.load() == 0) {
        Tell(texts::kNotConnected);
        return;
    }
    if (FRxTx->ExclusiveHeld()) {
        Tell(texts::kWaitingForTransfer);
        return;
    }
    if (DashboardRunning()) StartStop_rectClick();
    {
        TRXTX::TExclusive reset = FRxTx->TryExclusive(TExchange::Reset);
        if (!reset) {
            Tell(texts::kWaitingForTransfer);
            return;
        }
        plat::Clock::SleepMs(kCommandPauseMs);
        FRxTx->TransmitCommand(proto::kReset);
        plat::Clock::SleepMs(kCommandPauseMs);
    }
    FTable->ReadFromConverter();
    FTable->ClearTrained(TrackBarMafNach->minimum(), TrackBarMafKon->maximum());
}

// ---- TPS setup ---------------------------------------------------------------------------

float TTabbedForm::O2RefForVolts(const QString& item) {
    const float volts = item.toFloat();  // "." whatever the locale
    return volts / 5.0f * 256.0f;
}

void TTabbedForm::Calibrate_btnClick(QPushButton* sender) {
    if (FRxTx->FConnected.load() == 0) {
        Tell(texts::kNotConnected);
        return;
    }
    const QString name = sender->objectName();
    if (name == QLatin1String("Calibrate_btn")) {
        if (FRxTx->ExclusiveHeld()) {
            Tell(texts::kWaitingForTransfer);
            return;
        }
        if (DashboardRunning()) StartStop_rectClick();
        TPS_Setup_layout->hide();
        {
            TRXTX::TExclusive calibration = FRxTx->TryExclusive(TExchange::TpsCalibration);
            if (!calibration) {
                Tell(texts::kWaitingForTransfer);
                return;
            }
            plat::Clock::SleepMs(kCommandPauseMs);
            FRxTx->TransmitCommand(proto::kTpsCalibrate);
            ShowToastHold(Calibrate_btn->text() + QStringLiteral("..."));
            plat::Clock::SleepMs(kCalibrationMs);
        }
        // The window was closed under the calibration (its toast ran the close): the
        // dashboard is not started over the cancelled link, and nothing is shown once the
        // window has gone.
        if (plat::Clock::ShuttingDown()) return;
        StartStop_rectClick();
        ShowToast(QStringLiteral("OK"));
        return;
    }

    uint8_t* point = nullptr;
    if (name == QLatin1String("Max_btn"))
        point = &FTpsMaxPoint;
    else if (name == QLatin1String("Min_btn"))
        point = &FTpsMinPoint;
    else if (name == QLatin1String("KickDown_btn"))
        point = &FKickDownPoint;
    else
        return;
    if (FRxTx->ExclusiveHeld()) {
        Tell(texts::kWaitingForTransfer);
        return;
    }
    // The point comes from live data: without a stream (its start refused, or ended by
    // itself) FTpsN is an old value, and nothing may change.
    if (!DashboardRunning()) StartStop_rectClick();
    if (!DashboardRunning()) return;
    TPS_Setup_layout->hide();
    plat::Clock::SleepMs(kCommandPauseMs);
    const QString progress = sender->text() + QStringLiteral("...");
    ShowToastHold(progress);
    plat::Clock::SleepMs(kCaptureMs);
    if (plat::Clock::ShuttingDown()) return;  // the window closed under the toast
    if (!DashboardRunning()) {
        ShowToast(progress);  // fades: the capture is over
        return;
    }
    FTable->FTrained[*point] = 0;
    FTable->FEditMarks[*point] = 0;
    *point = FTpsN;
    if (point == &FKickDownPoint) {
        ShowToast(QString::number(*point) + QStringLiteral("N ") + QStringLiteral("OK"));
        return;
    }
    const bool max = point == &FTpsMaxPoint;
    if (max) FTable->FTrained[*point] = 0;
    Fast_nbox->setValue(1);
    Fine_nbox->setValue(5);
    O2Ref_numbox->setValue(O2RefForVolts((max ? Max_ComboBox : Min_ComboBox)->currentText()));
    FillO2RefGrid_btnClick();
    (max ? RadioButton4 : RadioButton3)->setChecked(true);
    if (!DashAutoDisabled_img->isHidden()) DashAutoRectClick();
    ShowToast(progress);  // the held progress text fades as the other toasts do
}

// ---- autocorrection on/off ---------------------------------------------------------------

void TTabbedForm::DashAutoRectClick() {
    const int type = ComboBoxAutoCorrType->currentIndex();
    if (type != 0 && type != 3) return;  // the temperature curves are corrected by hand
    const bool on = DashAutoEnabled_img->isHidden();
    DashAutoEnabled_img->setVisible(on);
    DashAutoDisabled_img->setVisible(!on);
    FLog->FAutoCorrOn = on;
    FLog->FAutoCorrType = type;
}
