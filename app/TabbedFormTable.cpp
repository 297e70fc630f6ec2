// The table page's buttons: 1:1 table, defaults, extrapolation and interpolation, undo and
// redo, and the choice of the curve being edited.
#include <QSignalBlocker>

#include "app/FormBuild.h"
#include "app/TabbedForm.h"
#include "app/core/FormTexts.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "table/Table_IAT_ECT_CORR.h"

// The two animated buttons act in two stages: the tap starts an animation, and its Finished signal
// does the work. The extrapolation and interpolation buttons exist once per page, so each passes
// itself on as the one whose state counts.
void TTabbedForm::ConnectTable() {
    connect(OneToOne_rndrect, &TapRect::Clicked, this, [this] { OneToOne_txtClick(); });
    connect(OneToOne_ani, &FormAnimation::Finished, this, [this] { OneToOne_aniFinish(); });
    connect(Defaults_rct, &TapRect::Clicked, this, [this] { Defaults_rctClick(); });
    connect(Defaults_ani, &FormAnimation::Finished, this, [this] { Defaults_aniFinish(); });
    for (QToolButton* b : {TabExtrap_btn, LogExtrap_btn, DashExtrap_btn})
        connect(b, &QToolButton::clicked, this, [this, b] { TabExtrap_btnClick(b); });
    for (QToolButton* b : {TabInterp_btn, LogInterp_btn, DashInterp_btn})
        connect(b, &QToolButton::clicked, this, [this, b] { TabInterp_btnClick(b); });
    for (QToolButton* b : {TabUndo_btn, LogUndoBtn})
        connect(b, &QToolButton::clicked, this, [this] { TabUndo_btnClick(); });
    for (QToolButton* b : {TabRedo_btn, LogRedo_btn})
        connect(b, &QToolButton::clicked, this, [this] { TabRedo_btnClick(); });
    connect(TabEdit_spbtn, &QToolButton::clicked, this, [this] { TabEdit_spbtnClick(); });
    connect(IatCorrEdit_spbtn, &QToolButton::clicked, this, [this] { IatCorrEdit_spbtnClick(); });
    connect(EctCorrEdit_spbtn, &QToolButton::clicked, this, [this] { EctCorrEdit_spbtnClick(); });
    connect(TrainedEdit_spbtn, &QToolButton::clicked, this, [this] { TrainedEdit_spbtnClick(); });
}

void TTabbedForm::OneToOne_txtClick() { OneToOne_ani->Start(); }

void TTabbedForm::OneToOne_aniFinish() {
    OneToOne_ani->Stop();
    OneToOne_rndrect->SetGradient(formui::kButtonFrom, formui::kButtonTo);
    FTable->PushHistory();  // undo brings the old table back
    // Cell i gets the value i, so 128 maps to 128. The next loop clears cells 264 to 391, which
    // include the switch thresholds; cells 256 to 263 are touched by neither loop.
    for (int i = 0; i <= 255; ++i) FTable->FTabImage[static_cast<size_t>(i)] = i;
    for (size_t i = 264; i <= 391; ++i) FTable->FTabImage[i] = 0;
    FTable->SetDefaultSettings(1);
    // A set invert box cleared here uploads the image as it is at this moment.
    FTable->ShowSettings(1);
    // These threshold cells must be written after the clearing loop, which would set them back to
    // 0.
    FTable->FTabImage[264] = 254;
    FTable->FTabImage[265] = 255;
    FTable->FTabImage[267] = 254;
    FTable->FTabImage[268] = 255;
    FTable->DrawTableChart();
}

void TTabbedForm::Defaults_rctClick() {
    Defaults_ani->Start();
    // This toast stays up while the animation runs; the one shown at its end replaces it with a
    // fading one. Pending events are handled inside the call, so other handlers may run before it
    // returns.
    ShowToastHold(DefaultsText);
}

// The button restores the table's default settings (undo brings the old ones back).
void TTabbedForm::Defaults_aniFinish() {
    Defaults_ani->Stop();
    // The snapshot must come before the defaults overwrite the settings, or undo would have
    // nothing older to return to.
    FTable->PushHistory();
    FTable->SetDefaultSettings(1);
    FTable->ShowSettings(1);
    ShowToast(DefaultsText);
}

void TTabbedForm::TabExtrap_btnClick(QAbstractButton* sender) {
    // A checkable button has already flipped when clicked arrives, so this is the new state.
    // Copying it to the other pages' buttons cannot loop back here, because setChecked does not
    // emit clicked.
    const bool on = sender->isChecked();
    for (QToolButton* b : {TabExtrap_btn, LogExtrap_btn, DashExtrap_btn}) b->setChecked(on);
    FTable->SetExtrapolation(on ? 1 : 0);
}

void TTabbedForm::TabInterp_btnClick(QAbstractButton* sender) {
    const bool on = sender->isChecked();
    for (QToolButton* b : {TabInterp_btn, LogInterp_btn, DashInterp_btn}) b->setChecked(on);
    // The three buttons agree before the table is called, and the table gets the button that was
    // pressed.
    FTable->InterpolateClick(sender);
}

void TTabbedForm::TabUndo_btnClick() {
    FTable->UndoRedo(false);
    ShowRestoredSettings();
    FTable->DrawTableChart();
    FLog->Redraw();
}

void TTabbedForm::TabRedo_btnClick() {
    FTable->UndoRedo(true);
    ShowRestoredSettings();
    FTable->DrawTableChart();
    FLog->Redraw();
}

// Undo and redo bring cells 256..269 back, but every upload, write and .tab save collects
// the settings boxes over the image: the boxes, the invert switches and the threshold boxes
// follow the restored image at once. Their change handlers stay quiet meanwhile: each would
// write its cell and upload a half-shown image; the restored image is whole already.
void TTabbedForm::ShowRestoredSettings() {
    const QSignalBlocker isw(IswInvert_chkbx), wot(WOTInvert_chkbx), iswMin(IswMin_numbox),
        iswMax(IswMax_numbox), wotMin(WotMin_numbox), wotMax(WotMax_numbox);
    FTable->ShowSettings(1);
    ShowIswThresholds();
    ShowWotThresholds();
}

namespace {

void PressCurve(Table* table, size_t index, QLabel* label, const QString& text) {
    if (index < table->FCurveButtons.size()) table->FCurveButtons[index]->click();
    label->setText(text);
    label->adjustSize();  // one line as wide as the title
}

}  // namespace

void TTabbedForm::TabEdit_spbtnClick() {
    PressCurve(FTable, 0, TabChartCurve_lbl, QStringLiteral("Tab"));
}
void TTabbedForm::IatCorrEdit_spbtnClick() {
    PressCurve(FTable, 1, TabChartCurve_lbl, QStringLiteral("IAT"));
}
void TTabbedForm::EctCorrEdit_spbtnClick() {
    PressCurve(FTable, 2, TabChartCurve_lbl, QStringLiteral("ECT"));
}
void TTabbedForm::TrainedEdit_spbtnClick() {
    const std::string_view title = appcore::TrainedCurveTitleFor(FLanguage);
    PressCurve(FTable, 3, TabChartCurve_lbl,
               QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}
