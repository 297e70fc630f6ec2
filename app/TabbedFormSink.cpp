// The form's message sink: the table buttons around a dashboard run, the gauges of each
// live sample, the autocorrection status, a new MAF smoothing factor, a lost link and the
// connection status text. Message 10 (the file browser's answer) is in TabbedFormFiles.cpp.
//
// UI thread only: every sender hands its broadcast to the UI thread. The sink runs before
// the transport and the logger see the same record.
#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "app/TabbedForm.h"
#include "app/widgets/Opacity.h"
#include "livedata/LogMessages.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "platform/Sound.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

constexpr int kDashboardPage = 3;
constexpr QRgb kSwitchOnFill = 0xAD9FFA45;
constexpr QRgb kSwitchOffFill = 0xADF84444;
// The autocorrection's "run ended" status.
constexpr uint32_t kGreyStatus = 0xFF808080;

int Clamped(int32_t v) { return std::clamp<int32_t>(v, 0, 255); }

// A horizontal bar: base width / 255 x value (clamped) wide, as tall as its base.
void SetHorizontal(TapRect* meter, const QWidget* base, int32_t value) {
    const double w = base->width() / 255.0 * Clamped(value);
    meter->setGeometry(0, 0, static_cast<int>(std::lround(w)), base->height());
}

// A vertical bar standing on the bottom of its base; `full` fills the base, a larger
// value draws it taller than the base.
void SetVertical(TapRect* meter, const QWidget* base, int32_t value, double full) {
    const int h = static_cast<int>(std::lround(base->height() / full * value));
    meter->setGeometry(0, base->height() - h, base->width(), h);
}

}  // namespace

void TTabbedForm::SinkDispatch(TBroadcastMsg& msg) {
    switch (msg.MsgID) {
        case msgLogStart: SetTableButtonsEnabled(false); break;
        case msgLogStop: ShowStreamEnded(); break;
        case msgLiveData: ShowLiveSample(static_cast<const TLiveDataMsg&>(msg)); break;
        case msgAutoCorrStatus: ShowAutoCorrStatus(static_cast<const TAutoCorrMsg&>(msg)); break;
        case msgMafSmoothing: ShowMafSmoothing(static_cast<const TMafSmoothingMsg&>(msg)); break;
        case msgConnectionLost:
            // On the Bluetooth page the page bar's tap starts a new search.
            MTabControl->setCurrentIndex(0);
            BTTabSel_rectClick(BTTabSel_rect);
            break;
        case msgConnectionText:
            TextConnection->setText(static_cast<const TConnectionTextMsg&>(msg).Text);
            break;
        default: break;
    }
}

// A stream also ends by itself: a start refused or failed on the link, a converter that
// sends nothing, a reader's error after a dropped link. The window then follows as after
// the user's stop, and the link no longer counts a stream that a reconnection would
// restart. (A lost link with a reconnection pending is message 11: the stream goes on.)
void TTabbedForm::ShowStreamEnded() {
    SetTableButtonsEnabled(true);
    Start_img->show();
    Stop_img->hide();
    GStart_img->show();
    GStop_img->hide();
    FBTMethod->FStreamActive = false;
    SetEngineTempBlink(false);
}

void TTabbedForm::SetTableButtonsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{DashWriteTab_rect, DashReadTab_rect,
                                                      WriteTab_rect, ReadTab_rect, ComboBoxO2})
        w->setEnabled(on);
}

// ---- message 6: the gauges --------------------------------------------------------------

void TTabbedForm::ShowLiveSample(const TLiveDataMsg& m) {
    if (MTabControl->currentIndex() == kDashboardPage) {
        SetHorizontal(OxMeter_rect, OxBase_rect, m.O2Gauge);
        OxMeter_rect->SetFill(m.O2Colour);
        OxValue_lbl->setText(m.O2Text);

        // The throttle reading is the 8-bit TPS code in 10-bit steps, so FTpsN is the very
        // code the calibration and the switch thresholds capture and write into the table.
        const int32_t t = m.TpsRaw * 4;
        SetVertical(ThrottleMeter_rect, Throttle_rect, t, 900.0);
        FTpsN = static_cast<uint8_t>(t >> 2);
        const QString n = plat::IntText(t >> 2) + QStringLiteral("N ");
        SensorN_lbl->setText(n);
        SensorN_TpsCorTab_lbl->setText(n);
        SensorN_TpsWOT_lbl->setText(n);
        SensorV_lbl->setText(plat::NumText(t / 1024.0 * 100, 2) + QStringLiteral("% "));
        ThrottleValue_lbl->setText(plat::NumText(t / 20.0, 1) + QString::fromUtf8("°"));

        OutN_lbl->setText(plat::IntText(m.Converter) + QStringLiteral("N "));
        OutV_lbl->setText(plat::NumText(m.Converter / 256.0 * 100, 2) + QStringLiteral("% "));

        SetVertical(RpmMeter_rect, RpmBase_layt, m.Rpm, 7000.0);
        RPMValue_lbl->setText(plat::IntText(m.Rpm) + QStringLiteral("RPM"));

        ShowEngineTemp(m.Ect);
        ShowSwitches(m.Iat);

        if (DashChart->isHidden()) {
            SetHorizontal(DashMafMeter_rect, DashMafBase_rect, m.Maf);
            DashMaf_lbl->setText(QStringLiteral("MAF=") + plat::IntText(Clamped(m.Maf)));
            SetHorizontal(DashIatMeter_rect, DashIatBase_rect, m.Iat);
            DashIat_lbl->setText(QStringLiteral("IAT=") + plat::IntText(Clamped(m.Iat)));
            DashIatCorr_lbl->setText(plat::IntText(m.IatCorr));
            SetHorizontal(DashEctMeter_rect, DashEctBase_rect, m.Ect);
            DashEct_lbl->setText(QStringLiteral("ECT=") + plat::IntText(Clamped(m.Ect)));
            DashEctCorr_lbl->setText(plat::IntText(m.EctCorr));
        }
        return;
    }
    SetHorizontal(O2Meter_rect, O2Base_rect, m.O2Gauge);
    O2Meter_rect->SetFill(m.O2Colour);
    SetHorizontal(ConvMeter_rect, ConvBase_rect, m.Converter);
    SetHorizontal(TPSMeter_rect, TPSBase_rect, m.TpsRaw);
    SetHorizontal(MafMeter_rect, MafBase_rect, m.Maf);
    SetHorizontal(IatMeter_rect, IatBase_rect, m.Iat);
    ShowSwitches(m.Iat);
    ShowEngineTemp(m.Ect);
    SetHorizontal(EctMeter_rect, EctBase_rect, m.Ect);
}

void TTabbedForm::ShowEngineTemp(int32_t ect) {
    const double volts = Clamped(ect) / 255.0 * 5;
    ECT_txt->setText(plat::NumText(volts, 1) + QStringLiteral("V"));
    // An enabled blink goes on as it is; only a change starts or stops it.
    const bool blink = volts > 0.5;
    if (blink != DashEngineTemp_ani->Running()) SetEngineTempBlink(blink);
}

void TTabbedForm::SetEngineTempBlink(bool on) {
    if (on) {
        DashEngineTemp_ani->Start();
        return;
    }
    DashEngineTemp_ani->Stop();  // where it is, perhaps half faded
    formui::SetOpacity(DashEngineTemp_img, 1.0);
}

// The switch states ride in the intake-air code's low bits: bit 0 idle, bit 1 WOT.
void TTabbedForm::ShowSwitches(int32_t bits) {
    const bool isw = (bits & 1) != 0;
    IswOn_img->setVisible(isw);
    IswOff_img->setVisible(!isw);
    DashISW_rect->SetFill(isw ? kSwitchOnFill : kSwitchOffFill);
    const bool wot = (bits & 2) != 0;
    WotOn_img->setVisible(wot);
    WotOff_img->setVisible(!wot);
    DashWotSw_rect->SetFill(wot ? kSwitchOnFill : kSwitchOffFill);
}

// ---- message 7: the autocorrection status -----------------------------------------------

void TTabbedForm::ShowAutoCorrStatus(const TAutoCorrMsg& m) {
    TrackBarMafNach->setValue(m.MafMin);
    TrackBarMafKon->setValue(m.MafMax);
    if (m.Reconnected) {
        // The converter came back with its own RAM: it gets the table again, uncorrected.
        Corr_numbox->setValue(0);
        FTable->SendToRam();
        return;
    }
    if (m.Apply) {
        Corr_numbox->setValue(Corr_numbox->value() + m.Step);
        emit DashApplyToTable_rect->Clicked();  // exactly as a tap on the apply button
    } else if (m.Reset) {
        Corr_numbox->setValue(0);
    } else {
        Corr_numbox->setValue(Corr_numbox->value() + m.Step);
    }
    if (!DashChart->isHidden())
        FTable->SetDashGradientColor(m.Colour);
    else
        DashMafMeter_rect->SetFill(m.Colour);
    if (m.Colour == kGreyStatus) {
        if (DashAutoDisabled_img->isHidden()) DashAutoRectClick();
        ShowToast(QStringLiteral("OK"));
    }
}

// ---- message 8: a new MAF smoothing factor ----------------------------------------------

void TTabbedForm::ShowMafSmoothing(const TMafSmoothingMsg& m) {
    if (m.Value == 255) {
        plat::Dialogs::ShowMessage(QString::fromUtf8(
            "Maf Smooth Factor=1, but the pulsations of it's signal is still high!\n"
            " Please check MAF installation.\n\n"
            " Сглаживание MAF=1, но пульсации его сигнала\n"
            " все равно превышают допустимый предел.\n"
            " Возможно MAF неправильно установлен"));
        return;
    }
    SmoothMaf_nb->setValue(m.Value);
    Corr_numbox->setValue(0);
    FTable->SendToRam();
    // The prompt says the factor the box now holds; a missing file is skipped.
    const int held = SmoothMaf_nb->value();
    if (held <= 20) plat::Sound::Play(FSoundDir + plat::IntText(held) + QStringLiteral(".mp3"));
}
