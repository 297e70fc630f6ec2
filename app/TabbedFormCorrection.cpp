// The correction controls of the dashboard: the correction box with its dial and plus/minus
// buttons, the dial type, apply to table, the log marker, the MAF window sliders, clearing
// trained points and the kick-down switch. The autocorrection drives the same controls
// through message 7, so a controller step and a tap take the same path.
//
// UI thread only.
#include <QColor>
#include <QSignalBlocker>
#include <cmath>

#include "app/TabbedForm.h"
#include "app/widgets/Opacity.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "platform/NumberText.h"
#include "platform/Rounding.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

constexpr QRgb kCorrTextOverChart = 0xFF000000;
constexpr QRgb kCorrTextOverGauges = 0xFFFFF8DC;
constexpr int kDialDetent = 45;

int32_t Truncated(double v) { return static_cast<int32_t>(plat::Trunc(v)); }

}  // namespace

void TTabbedForm::ConnectCorrection() {
    for (TapRect* b : {DashApplyToTable_rect, RoundRect9})
        connect(b, &TapRect::Clicked, this, [this] { DashApplyToTable_rectClick(); });
    connect(DashApplyToTable_ani, &FormAnimation::Finished, this,
            [this] { DashApplyToTable_aniFinish(); });
    for (TapRect* b : {Marker_rect, RoundRect12}) {
        connect(b, &TapRect::Pressed, this, [this] { Marker_rectMouseDown(); });
        connect(b, &TapRect::Released, this, [this] { Marker_rectMouseUp(); });
    }
    // The dial rests on 45° detents: a turn between two of them goes to the nearer one
    // (a degree-wise drag would step the correction once per degree).
    Corr_dial->setSingleStep(kDialDetent);
    Corr_dial->setPageStep(kDialDetent);
    connect(Corr_dial, &QDial::valueChanged, this, [this](int v) {
        const int detent = static_cast<int>(std::lround(v / double(kDialDetent))) * kDialDetent;
        if (detent != v) {
            Corr_dial->setValue(detent);
            return;
        }
        Corr_dialChange();
    });
    connect(Corr_numbox, &QDoubleSpinBox::valueChanged, this, [this] { Corr_numboxChange(); });
    connect(ButtonPlus, &QPushButton::clicked, this, [this] { ButtonPlusClick(); });
    connect(ButtonMinus, &QPushButton::clicked, this, [this] { ButtonMinusClick(); });
    for (QRadioButton* r : {RadioButton1, RadioButton3, RadioButton4})
        connect(r, &QRadioButton::toggled, this, [this] { RadioButton1Change(); });
    connect(SmoothTps_nb, &QDoubleSpinBox::valueChanged, this, [this] { SmoothTps_nbChange(); });
    for (QSlider* s : {TrackBarMafNach, TrackBarMafKon})
        connect(s, &QSlider::valueChanged, this, [this, s] { TrackBarMafNachChange(s); });
    connect(ShowBordersSliders_rect, &TapRect::Clicked, this,
            [this] { ShowBordersSliders_rectClick(); });
    connect(ClearTrainedInWindow_sbtn, &QToolButton::clicked, this,
            [this] { ClearTrainedInWindow_sbtnClick(); });
    connect(ClearTrainedAll_sbtn, &QToolButton::clicked, this,
            [this] { ClearTrainedAll_sbtnClick(); });
    connect(KickDown_switch, &QPushButton::clicked, this, [this] { KickDown_switchClick(); });
}

// ---- apply to table ----------------------------------------------------------------------

void TTabbedForm::DashApplyToTable_rectClick() { DashApplyToTable_ani->Start(); }

void TTabbedForm::DashApplyToTable_aniFinish() {
    DashApplyToTable_ani->Stop();
    if (RadioButton2->isChecked()) return;  // the offset goes to the converter as it changes
    const int32_t c = Truncated(Corr_numbox->value());
    const int32_t b = TrackBarMafNach->value();
    const int32_t e = TrackBarMafKon->value();
    if (RadioButton1->isChecked()) {
        switch (ComboBoxAutoCorrType->currentIndex()) {
            case 0:
            case 3:
                // A stopped dashboard has no live point: the whole window takes the step.
                if (FLog->FStopped) FTable->ApplyCorrection(c, b, e, 0);
                FTable->ApplyCorrection(c, b, e, 1);
                break;
            case 1: FTable->StepTempCorrection(c, true); break;
            case 2: FTable->StepTempCorrection(c, false); break;
            default: break;
        }
    } else if (RadioButton3->isChecked()) {
        FTable->FTrained[FTpsMinPoint] = 0;
        FTable->FEditMarks[FTpsMinPoint] = 0;
        FTable->ApplyCorrection(c, FTpsMinPoint, FTpsMinPoint, 3);
        FTable->ApplyCorrection(0, FTpsMaxPoint, FTpsMaxPoint, 4);
    } else if (RadioButton4->isChecked()) {
        FTable->FTrained[FTpsMaxPoint] = 0;
        FTable->FEditMarks[FTpsMaxPoint] = 0;
        FTable->ApplyCorrection(c, FTpsMaxPoint, FTpsMaxPoint, 4);
        FTable->ApplyCorrection(0, FTpsMinPoint, FTpsMinPoint, 3);
    }
    Corr_numbox->setValue(0);
    FLog->FCorrection = 0;
    FTable->SendToRam();
}

// ---- log marker --------------------------------------------------------------------------

void TTabbedForm::Marker_rectMouseDown() {
    Marker_rect->SetGradient(0xFFFFFFFF, 0xFFFF0000);
    FLog->FMarkerRequest = true;
}

void TTabbedForm::Marker_rectMouseUp() {
    Marker_rect->SetGradient(0xFF282727, 0xFF444343);
    FLog->FMarkerRequest = false;
}

// ---- correction box and dial -------------------------------------------------------------

void TTabbedForm::Corr_dialChange() {
    const double v = Corr_dial->value();
    const double p = FCorrDialPos;
    if (v == p) return;
    const double step = RadioButton2->isChecked() ? 0.5 : 1;
    // Lower values raise the correction; the jump across ±180 changes nothing.
    if ((v >= 0 && p != -180) || (v < 0 && p != 180))
        Corr_numbox->setValue(Corr_numbox->value() + (v < p ? step : -step));
    FCorrDialPos = v;
}

void TTabbedForm::ButtonPlusClick() { Corr_numbox->setValue(Corr_numbox->value() + 1); }
void TTabbedForm::ButtonMinusClick() { Corr_numbox->setValue(Corr_numbox->value() - 1); }

void TTabbedForm::Corr_numboxChange() {
    CorrTxt_ani->Stop();
    formui::SetOpacity(Corr_txt, 0.5);
    const double v = Corr_numbox->value();
    const bool offset = RadioButton2->isChecked();
    if (offset) {
        Corr_txt->setText(plat::NumText(v / 2, 2) + QString::fromUtf8("°"));
        SmoothTps_nb->setValue(v);
    } else {
        Corr_txt->setText(plat::NumText(v * 100 / 256, 2) + QStringLiteral("%"));
    }
    const QColor colour =
        QColor::fromRgba(DashChart->isHidden() ? kCorrTextOverGauges : kCorrTextOverChart);
    // A style sheet set again is applied again: only a new colour is.
    const QString sheet =
        QStringLiteral("font-size: 64px; font-weight: bold; color: %1;").arg(colour.name());
    if (Corr_txt->styleSheet() != sheet) Corr_txt->setStyleSheet(sheet);
    CorrTxt_ani->Start();

    const bool autoOn = !DashAutoEnabled_img->isHidden();
    if (RadioButton1->isChecked() ||
        ((RadioButton3->isChecked() || RadioButton4->isChecked()) && autoOn)) {
        if (!SendLiveCorrection(Truncated(v))) return;  // the next change tries again
    }
    if (offset)
        FTable->SendTpsSmoothing(
            static_cast<uint8_t>(Truncated(SmoothTps_nb->value() * 10) & 0xFF));
}

// ---- dial type and the TPS offset picture ------------------------------------------------

void TTabbedForm::RadioButton1Change() {
    const bool offset = RadioButton2->isChecked();
    Corr_numbox->setVisible(!offset);
    {
        // The old value held at the new range (or rounded to its decimals) is no change of
        // the correction: it would overwrite the TPS offset, or go out as a live correction.
        const QSignalBlocker quiet(Corr_numbox);
        Corr_numbox->setDecimals(offset ? 1 : 0);
        if (offset)
            Corr_numbox->setRange(-12.5, 12.5);
        else
            Corr_numbox->setRange(-255, 255);
    }
    Corr_numbox->setValue(offset ? SmoothTps_nb->value() : 0);
    // The box shows no live correction any more (0 in Min and Max, the TPS offset in offset
    // mode), and there the box itself sends none: the converter and the logger drop the one
    // they hold, as a box change to 0 would.
    if (FLog->FCorrection != 0) SendLiveCorrection(0);
}

// The logger and the converter take the live correction; false when the link failed under
// the send.
bool TTabbedForm::SendLiveCorrection(int32_t value) {
    try {
        FLog->FCorrection = value;
        FTable->SendCorrection(value, TrackBarMafNach->value(), TrackBarMafKon->value(), 1);
    } catch (...) {
        return false;
    }
    return true;
}

void TTabbedForm::SmoothTps_nbChange() {
    const double v = SmoothTps_nb->value();
    Throttle_img->SetRotationAngle(2 * v);
    TPSAngle_numbox->setValue(v / 2);
}

// ---- MAF window ---------------------------------------------------------------------------

void TTabbedForm::TrackBarMafNachChange(QObject* sender) {
    if (sender->objectName() == QLatin1String("TrackBarMafNach")) {
        TrackBarMafKon->setValue(TrackBarMafNach->value());
        MafBeg_nbox->setValue(TrackBarMafNach->value());
    } else {
        if (TrackBarMafNach->value() > TrackBarMafKon->value())
            TrackBarMafNach->setValue(TrackBarMafKon->value());
        MafEnd_nbox->setValue(TrackBarMafKon->value());
    }
    const int begin = TrackBarMafNach->value();
    const int end = TrackBarMafKon->value();
    Pulsations_lbl->setText(QStringLiteral("Pulsations=") + QString::number(end - begin));
    FTable->SendCorrection(Truncated(Corr_numbox->value()), begin, end, 2);
}

void TTabbedForm::ShowBordersSliders_rectClick() {
    if (!Borders_rect->isHidden()) {
        Borders_rect->hide();
        ShowBordersSliders_rect->SetFill(0xFFA7A7A7);
    } else {
        ShowBordersSliders_rect->SetFill(0xFFF45151);
        Borders_rect->show();
    }
}

// ---- trained points and the kick-down point ----------------------------------------------

void TTabbedForm::ClearTrainedInWindow_sbtnClick() {
    FTable->ClearTrained(TrackBarMafNach->value(), TrackBarMafKon->value());
}

void TTabbedForm::ClearTrainedAll_sbtnClick() {
    FTable->ClearTrained(TrackBarMafNach->minimum(), TrackBarMafKon->maximum());
}

void TTabbedForm::KickDown_switchClick() {
    const uint8_t k = FKickDownPoint;
    const int32_t v = KickDown_switch->isChecked() ? FTable->FTabImage[k] : 0;
    FTable->FTrained[k] = v;
    FTable->FEditMarks[k] = v;
}
