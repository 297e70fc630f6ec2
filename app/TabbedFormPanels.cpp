// The slide panels: the table and log settings fade in over their page and out again on a
// second tap, their button blinking while open; the dashboard's three panels open after
// their icon flashes and close at once with "OK". The about button shows the hot keys.
#include "app/TabbedForm.h"
#include "app/widgets/Opacity.h"

namespace {

// A second tap on the button while open fades the panel out; otherwise the button starts
// blinking and the panel fades in to `open`.
void ToggleSlidePanel(QWidget* panel, FormAnimation* blink, FormAnimation* fade, double open) {
    // The panel's own hidden flag is the open or closed state, and it stays unhidden until
    // SlidePanelFaded runs. A tap during the fade-out therefore sets up another fade-out instead
    // of opening the panel again.
    if (!panel->isHidden()) {
        fade->SetStartValue(open);
        fade->SetStopValue(0.0);
        fade->Start();
        return;
    }
    blink->Start();
    // Made transparent before it is shown, or the panel could appear for a moment at its earlier
    // opacity.
    formui::SetOpacity(panel, 0.0);
    panel->show();
    panel->raise();
    fade->SetStartValue(0.0);
    // The stop value also tells SlidePanelFaded the direction, so it has to be set before each
    // start.
    fade->SetStopValue(open);
    fade->Start();
}

// Runs at the end of both fades and tells them apart by the stop value. With 0.95 or 1.0 the panel
// has just opened, so it stays and the button goes on blinking; with 0.0 it is hidden and the
// button returns to rest.
void SlidePanelFaded(QWidget* panel, FormAnimation* blink, FormAnimation* fade, TapRect* button,
                     QRgb from, QRgb to) {
    fade->Stop();
    if (fade->StopValue().toDouble() != 0.0) return;
    panel->hide();
    blink->Stop();
    // Comes after the blink has stopped, so that no further blink step can paint over the restored
    // gradient.
    button->SetGradient(from, to);
}

}  // namespace

// Most taps here work in two steps: the click starts a short animation and its Finished signal
// does the work. The widgets and animations must exist before this call.
void TTabbedForm::ConnectPanels() {
    connect(ToastAnimation, &FormAnimation::Finished, this, [this] { ToastAnimationFinish(); });

    connect(TabMore_rect, &TapRect::Clicked, this, [this] { TabMore_rectClick(); });
    connect(RoundRect8, &TapRect::Clicked, this, [this] { TabMore_rectClick(); });
    connect(TabMoreImg_ani, &FormAnimation::Finished, this, [this] { TabMoreImg_aniFinish(); });
    connect(TabMoreLayout_ani, &FormAnimation::Finished, this, [this] { TabMoreLayout_aniFinish(); });
    connect(LogSetup_rect, &TapRect::Clicked, this, [this] { LogSetup_rectClick(); });
    connect(LogSetup_ani, &FormAnimation::Finished, this, [this] { LogSetup_aniFinish(); });
    connect(LogSetupLayout_ani, &FormAnimation::Finished, this,
            [this] { LogSetupLayout_aniFinish(); });

    connect(Corr_btn, &QPushButton::clicked, this, [this] { CorrSetup_rectClick(); });
    connect(CorrSetup_rect, &TapRect::Clicked, this, [this] { CorrSetup_rectClick(); });
    connect(CorrSetup_ani, &FormAnimation::Finished, this, [this] { CorrSetup_aniFinish(); });
    connect(Corr_Setup_ani, &FormAnimation::Finished, this, [this] { Corr_Setup_aniFinish(); });
    connect(OxBase_rect, &TapRect::Clicked, this, [this] { OxBase_rectClick(); });
    connect(Ox_ani, &FormAnimation::Finished, this, [this] { Ox_aniFinish(); });
    connect(OS_Setup_ani, &FormAnimation::Finished, this, [this] { OS_Setup_aniFinish(); });
    connect(Throttle_rect, &TapRect::Clicked, this, [this] { Throttle_rectClick(); });
    connect(Throttle_ani, &FormAnimation::Finished, this, [this] { Throttle_aniFinish(); });
    connect(TPS_Setup_ani, &FormAnimation::Finished, this, [this] { TPS_Setup_aniFinish(); });
    // The four buttons share one handler, which closes all three dashboard panels whichever button
    // was pressed.
    for (QPushButton* ok : {Button6, BtnOkClosesView, Button4, OsTest_btn})
        connect(ok, &QPushButton::clicked, this, [this] { BtnOkClosesViewClick(); });
    // The angle box opens the TPS setup as the gauge does.
    TPSAngle_numbox->installEventFilter(this);
    // A filter sees only events sent to the object it is installed on, and a tap on an inner
    // widget goes to that widget first. The box's direct child widgets therefore need the filter
    // as well.
    for (QObject* child : TPSAngle_numbox->children())
        if (child->isWidgetType()) child->installEventFilter(this);

    connect(About_ImageButton, &QToolButton::clicked, this, [this] { About_ImageButtonClick(); });
    connect(About_BitAni, &FormAnimation::Finished, this, [this] { About_BitAniFinish(); });
}

void TTabbedForm::TabMore_rectClick() { TabMoreImg_ani->Start(); }

void TTabbedForm::TabMoreImg_aniFinish() {
    TabMoreImg_ani->Stop();
    ToggleSlidePanel(TabMore_layt, TabMoreRect_ani, TabMoreLayout_ani, 0.95);
}

void TTabbedForm::TabMoreLayout_aniFinish() {
    SlidePanelFaded(TabMore_layt, TabMoreRect_ani, TabMoreLayout_ani, TabMore_rect, 0xFF041C51,
                    0xFF484F6E);
}

void TTabbedForm::LogSetup_rectClick() { LogSetup_ani->Start(); }

void TTabbedForm::LogSetup_aniFinish() {
    LogSetup_ani->Stop();
    ToggleSlidePanel(LogSetup_layt, LogSetupRect_ani, LogSetupLayout_ani, 1.0);
}

void TTabbedForm::LogSetupLayout_aniFinish() {
    SlidePanelFaded(LogSetup_layt, LogSetupRect_ani, LogSetupLayout_ani, LogSetup_rect,
                    0xFF2E2F30, 0xFF5E5F63);
}

// Sets no end values, so the fade runs with those it already has. It does not toggle either:
// calling it for an open panel starts the fade-in again from zero.
void TTabbedForm::OpenDashPanel(QWidget* panel, FormAnimation* fade) {
    formui::SetOpacity(panel, 0.0);
    panel->show();
    panel->raise();
    fade->Start();
}

// A tap opens the panel (tag 1); the page's own flash (tag 0) only shows the icon.
void TTabbedForm::CorrSetup_rectClick() {
    CorrSetup_ani->SetTag(1);
    // FlashDashboardIcons leaves a delay of 300 on this same animation; clearing it makes a tap
    // respond at once.
    CorrSetup_ani->SetDelayMs(0);
    CorrSetup_ani->Start();
}

void TTabbedForm::CorrSetup_aniFinish() {
    CorrSetup_ani->Stop();
    // The tag is read at the end, so whoever set it last decides whether the panel opens.
    if (CorrSetup_ani->Tag() == 1) OpenDashPanel(Corr_Setup_layout, Corr_Setup_ani);
}

void TTabbedForm::Corr_Setup_aniFinish() { Corr_Setup_ani->Stop(); }

void TTabbedForm::OxBase_rectClick() {
    Ox_ani->SetTag(1);
    Ox_ani->SetDelayMs(0);
    Ox_ani->Start();
}

void TTabbedForm::Ox_aniFinish() {
    Ox_ani->Stop();
    if (Ox_ani->Tag() != 1) return;
    OpenDashPanel(Oxygen_Sensor_layout, OS_Setup_ani);
    // Focus is set after the panel is shown, because a hidden widget cannot take the keyboard
    // right away.
    StringGrid2->setFocus();
}

void TTabbedForm::OS_Setup_aniFinish() { OS_Setup_ani->Stop(); }

void TTabbedForm::Throttle_rectClick() {
    Throttle_ani->SetTag(1);
    Throttle_ani->SetDelayMs(0);
    Throttle_ani->Start();
}

void TTabbedForm::Throttle_aniFinish() {
    Throttle_ani->Stop();
    if (Throttle_ani->Tag() == 1) OpenDashPanel(TPS_Setup_layout, TPS_Setup_ani);
}

void TTabbedForm::TPS_Setup_aniFinish() { TPS_Setup_ani->Stop(); }

// Goes through all three panels without asking which is open; hiding one that is already hidden
// changes nothing.
void TTabbedForm::BtnOkClosesViewClick() {
    for (QWidget* p : {Corr_Setup_layout, Oxygen_Sensor_layout, TPS_Setup_layout}) {
        formui::SetOpacity(p, 0.0);
        p->hide();
    }
}

// BTTabSel_aniFinish calls this on arriving at page 3. Tag 0 makes the finish handlers stop after
// the flash without opening a panel.
void TTabbedForm::FlashDashboardIcons() {
    for (FormAnimation* a : {CorrSetup_ani, Ox_ani, Throttle_ani}) {
        a->SetDelayMs(300);
        a->SetTag(0);
        a->Start();
    }
}

void TTabbedForm::About_ImageButtonClick() { About_BitAni->Start(); }

void TTabbedForm::About_BitAniFinish() {
    About_BitAni->Stop();
    // Passing the hidden flag as the new visibility flips the state: a hidden panel is shown, a
    // shown one hidden.
    Hotkeys_layout->setVisible(Hotkeys_layout->isHidden());
    if (!Hotkeys_layout->isHidden()) Hotkeys_layout->raise();
}
