// The idle-switch and WOT-switch threshold panels (cells 264..269) and the O2 sensor
// settings. Every switch setter of the table uploads the whole image, so one tap may
// upload it several times (a box set from the image runs its change handler too).
#include <cmath>

#include "app/TabbedForm.h"
#include "livedata/TabGrid.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

// The mask keeps the low byte, so 254 stays 254, and a value outside a cell's 0..255 would wrap,
// 256 to 0.
uint8_t Cell(const QSpinBox* box) { return static_cast<uint8_t>(box->value() & 0xFF); }

}  // namespace

// The lambdas drop the signals' arguments and the handlers read the widgets themselves.
// valueChanged, toggled and currentIndexChanged also fire when code changes a widget, and the
// handler then runs inside that call, before setValue returns. The buttons' clicked signals come
// from a press or from click().
void TTabbedForm::ConnectSwitches() {
    connect(DashISW_rect, &TapRect::Clicked, this, [this] { DashISW_rectClick(); });
    connect(DashWotSw_rect, &TapRect::Clicked, this, [this] { DashWotSw_rectClick(); });
    connect(HystMin_btn, &QPushButton::clicked, this, [this] { HystMin_btnClick(); });
    connect(HystMax_btn, &QPushButton::clicked, this, [this] { HystMax_btnClick(); });
    connect(HystWOTMin_btn, &QPushButton::clicked, this, [this] { HystWOTMin_btnClick(); });
    connect(HystWOTMax_btn, &QPushButton::clicked, this, [this] { HystWOTMax_btnClick(); });
    connect(IswMinDecrease_btn, &QPushButton::clicked, this, [this] { IswMinDecrease_btnClick(); });
    connect(IswMinIncrease_btn, &QPushButton::clicked, this, [this] { IswMinIncrease_btnClick(); });
    connect(IswMaxDecrease_btn, &QPushButton::clicked, this, [this] { IswMaxDecrease_btnClick(); });
    connect(IswMaxIncrease_btn, &QPushButton::clicked, this, [this] { IswMaxIncrease_btnClick(); });
    connect(WotMinDecrease_btn, &QPushButton::clicked, this, [this] { WotMinDecrease_btnClick(); });
    connect(WotMinIncrease_btn, &QPushButton::clicked, this, [this] { WotMinIncrease_btnClick(); });
    connect(WotMaxDecrease_btn, &QPushButton::clicked, this, [this] { WotMaxDecrease_btnClick(); });
    connect(WotMaxIncrease_btn, &QPushButton::clicked, this, [this] { WotMaxIncrease_btnClick(); });
    connect(IswMin_numbox, &QSpinBox::valueChanged, this, [this] { IswMin_numboxChange(); });
    connect(IswMax_numbox, &QSpinBox::valueChanged, this, [this] { IswMax_numboxChange(); });
    connect(WotMin_numbox, &QSpinBox::valueChanged, this, [this] { WotMin_numboxChange(); });
    connect(WotMax_numbox, &QSpinBox::valueChanged, this, [this] { WotMax_numboxChange(); });
    connect(IswInvert_chkbx, &QCheckBox::toggled, this, [this] { IswInvert_chkbxChange(); });
    connect(WOTInvert_chkbx, &QCheckBox::toggled, this, [this] { WOTInvert_chkbxChange(); });

    connect(ComboBoxO2, &QComboBox::currentIndexChanged, this, [this] { ComboBoxO2Change(); });
    connect(FillO2RefGrid_btn, &QPushButton::clicked, this, [this] { FillO2RefGrid_btnClick(); });
    connect(OffsetO2_dial, &QDial::valueChanged, this, [this] { OffsetO2_dialChange(); });
    connect(ComboBoxAutoCorrType, &QComboBox::currentIndexChanged, this,
            [this] { ComboBoxAutoCorrTypeChange(); });
}

// Copies the table's thresholds into the boxes. A box whose number changes runs its change handler
// at once, which writes the same number back to the table; a box that already shows it stays
// silent. The upper threshold is read only after the lower box's handler has finished.
void TTabbedForm::ShowIswThresholds() {
    IswMin_numbox->setValue(FTable->GetIswMin());
    IswMax_numbox->setValue(FTable->GetIswMax());
}

void TTabbedForm::ShowWotThresholds() {
    WotMin_numbox->setValue(FTable->GetWotMin());
    WotMax_numbox->setValue(FTable->GetWotMax());
}

void TTabbedForm::DashISW_rectClick() {
    // isHidden is the panel's own flag, so the toggle works the same when the page around it is
    // not on screen. Opening one panel closes the other, so the two don't cover each other, and
    // the boxes are refreshed on each opening because the table may have changed meanwhile.
    if (!ISW_layout->isHidden()) {
        ISW_layout->hide();
        return;
    }
    ISW_layout->show();
    ISW_layout->raise();
    WotSw_layout->hide();
    ShowIswThresholds();
}

void TTabbedForm::DashWotSw_rectClick() {
    if (!WotSw_layout->isHidden()) {
        WotSw_layout->hide();
        return;
    }
    WotSw_layout->show();
    WotSw_layout->raise();
    ISW_layout->hide();
    ShowWotThresholds();
}

void TTabbedForm::HystMin_btnClick() {
    // The threshold comes from FTpsN, not from the box. The box is then filled from the table, so
    // it shows what the table holds. The other three buttons of this group work the same way.
    FTable->SetIswMin(FTpsN);
    ShowIswThresholds();
}

void TTabbedForm::HystMax_btnClick() {
    FTable->SetIswMax(FTpsN);
    ShowIswThresholds();
}

void TTabbedForm::HystWOTMin_btnClick() {
    FTable->SetWotMin(FTpsN);
    ShowWotThresholds();
}

void TTabbedForm::HystWOTMax_btnClick() {
    FTable->SetWotMax(FTpsN);
    ShowWotThresholds();
}

// The box holds its range (0..255), so a step past an end changes nothing.
void TTabbedForm::StepBox(QAbstractSpinBox* box, int step) {
    // The cast is unchecked, so the caller must pass a QSpinBox; the threshold boxes qualify.
    auto* b = static_cast<QSpinBox*>(box);
    b->setValue(b->value() + step);
}

void TTabbedForm::IswMinDecrease_btnClick() {
    // The box is first set to the table's value, so the step counts from there and not from an old
    // number. With 10 in the table, the box goes to 10 and then 9, and its change handler stores 9
    // during the step. The explicit call after it stores the box's value once more, even when the
    // box stood at its end and no handler ran. The seven handlers below follow the same order.
    ShowIswThresholds();
    StepBox(IswMin_numbox, -1);
    FTable->SetIswMin(Cell(IswMin_numbox));
}
void TTabbedForm::IswMinIncrease_btnClick() {
    ShowIswThresholds();
    StepBox(IswMin_numbox, +1);
    FTable->SetIswMin(Cell(IswMin_numbox));
}
void TTabbedForm::IswMaxDecrease_btnClick() {
    ShowIswThresholds();
    StepBox(IswMax_numbox, -1);
    FTable->SetIswMax(Cell(IswMax_numbox));
}
void TTabbedForm::IswMaxIncrease_btnClick() {
    ShowIswThresholds();
    StepBox(IswMax_numbox, +1);
    FTable->SetIswMax(Cell(IswMax_numbox));
}
void TTabbedForm::WotMinDecrease_btnClick() {
    ShowWotThresholds();
    StepBox(WotMin_numbox, -1);
    FTable->SetWotMin(Cell(WotMin_numbox));
}
void TTabbedForm::WotMinIncrease_btnClick() {
    ShowWotThresholds();
    StepBox(WotMin_numbox, +1);
    FTable->SetWotMin(Cell(WotMin_numbox));
}
void TTabbedForm::WotMaxDecrease_btnClick() {
    ShowWotThresholds();
    StepBox(WotMax_numbox, -1);
    FTable->SetWotMax(Cell(WotMax_numbox));
}
void TTabbedForm::WotMaxIncrease_btnClick() {
    ShowWotThresholds();
    StepBox(WotMax_numbox, +1);
    FTable->SetWotMax(Cell(WotMax_numbox));
}

// These run for typed numbers as well as for those set by the refresh and step code above, so they
// must not refill the boxes themselves.
void TTabbedForm::IswMin_numboxChange() { FTable->SetIswMin(Cell(IswMin_numbox)); }
void TTabbedForm::IswMax_numboxChange() { FTable->SetIswMax(Cell(IswMax_numbox)); }
void TTabbedForm::WotMin_numboxChange() { FTable->SetWotMin(Cell(WotMin_numbox)); }
void TTabbedForm::WotMax_numboxChange() { FTable->SetWotMax(Cell(WotMax_numbox)); }
// The table was given both invert boxes at start-up and may change them itself, so this handler
// can run in the middle of a table call, as when the 1:1 table is built.
void TTabbedForm::IswInvert_chkbxChange() { FTable->SetIswInvert(IswInvert_chkbx->isChecked()); }
void TTabbedForm::WOTInvert_chkbxChange() { FTable->SetWotInvert(WOTInvert_chkbx->isChecked()); }

// The voltage sensors' reference is a raw code, the wide-band ones' an air-fuel ratio x 10.
void TTabbedForm::ComboBoxO2Change() {
    // Fill replaces the grid's reference values, 147 standing for a ratio of 14.7. Restoring the
    // box from the settings file can run this too, so a saved grid survives only if it is applied
    // after the box. An empty selection (-1) leaves the grid alone.
    switch (ComboBoxO2->currentIndex()) {
        case 0:
        case 2: FTabGrid->Fill(25); break;
        case 1:
        case 3: FTabGrid->Fill(147); break;
        default: break;
    }
}

void TTabbedForm::FillO2RefGrid_btnClick() {
    // The fraction is dropped, not rounded: 25.9 fills the grid with 25.
    FTabGrid->Fill(static_cast<int32_t>(std::trunc(O2Ref_numbox->value())));
}

// Turning toward lower values raises the offset; the jump across +-180 changes nothing.
void TTabbedForm::OffsetO2_dialChange() {
    const int v = OffsetO2_dial->value();
    const int p = FOffsetO2DialPos;
    if (v == p) return;
    // One change moves the offset by one, however far the dial turned: from 10 to 5 adds 1, from 5
    // to 10 subtracts 1. Going from 180 to -179 or from -180 to 179 is the jump across the end and
    // is not counted.
    if ((v >= 0 && p != -180) || (v < 0 && p != 180)) {
        if (v < p) O2Offset_numbox->setValue(O2Offset_numbox->value() + 1);
        if (v > p) O2Offset_numbox->setValue(O2Offset_numbox->value() - 1);
    }
    // Stored after an uncounted jump too, so the next turn is compared with the new side of the
    // dial.
    FOffsetO2DialPos = v;
}

void TTabbedForm::ComboBoxAutoCorrTypeChange() {
    // Runs on a restored choice as well, which keeps the label in step with the box at start-up.
    CorrType_lbl->setText(ComboBoxAutoCorrType->currentText());
}
