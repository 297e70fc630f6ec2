// The table page's buttons: 1:1 table, defaults, the extrapolation and interpolation
// trios, undo and redo, the curve buttons.
#include "table/core/TabImage.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

// Pumps events until the animation reports that it has stopped. The result is false when the limit
// of 60000 runs out first, so callers assert it before they look at what the animation leaves
// behind.
bool AnimationDone(FormAnimation* a) {
    return testutil::PumpUntil([a] { return !a->Running(); }, 60000);
}

TEST_F(FormTest, OneToOneMakesTheIdentityTableAndUndoBringsTheOldOneBack) {
    tab::TabImage& img = table->FTabImage;
    // No cell from 0 to 255 starts with its own index, so the identity check below can't pass on a
    // cell that was left alone. Cell 0 gets 3, cell 1 gets 10 and cell 37 gets 262 % 256 = 6.
    // Index and value would match only if 6 * i + 3 were a multiple of 256, and that sum is odd.
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<int32_t>((i * 7 + 3) % 256);
    img[256] = 99;  // MAF sampling time, not the default
    table->ShowSettings(1);
    // The checkbox writes through to the image, so 1:1 has to clear both sides: cell 266 goes back
    // to 0 and the box is unchecked.
    form->IswInvert_chkbx->setChecked(true);  // cell 266 := 128
    // The edited state goes into the history before the button is tapped, as this is the state
    // that the undo at the end must bring back. The copy taken next holds the same cells, with 99
    // in cell 256 and 128 in cell 266.
    table->PushHistory();
    const tab::TabImage before = img;

    form->MTabControl->setCurrentIndex(1);
    form->TabMore_rectClick();
    Tap(form->OneToOne_rndrect);
    // The cells are read only after the button's animation has ended.
    ASSERT_TRUE(AnimationDone(form->OneToOne_ani));

    // ASSERT stops at the first wrong cell, so a table that was not reset gives one message and
    // not 256.
    for (int i = 0; i <= 255; ++i) ASSERT_EQ(img[static_cast<size_t>(i)], i) << "cell " << i;
    // Cells 256 to 263. The leading 4 replaces the 99 written above, and the time box must show
    // the same 4.
    const int32_t settings[8] = {4, 5, 128, 64, 128, 0, 128, 255};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(img[static_cast<size_t>(256 + k)], settings[k]);
    // Cells 264 to 269. The third value, 0, is cell 266, which the checkbox had set to 128.
    const int32_t switches[6] = {254, 255, 0, 254, 255, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(img[static_cast<size_t>(264 + k)], switches[k]) << 264 + k;
    // The fill at the start reached these cells too, for example 101 in cell 270, so the zeros
    // must come from the button.
    for (size_t i = 270; i <= 391; ++i) ASSERT_EQ(img[i], 0) << "cell " << i;
    EXPECT_FALSE(form->IswInvert_chkbx->isChecked());
    EXPECT_EQ(form->MafTime_nb->value(), 4);

    Tap(form->TabUndo_btn);
    EXPECT_EQ(img, before);
}

TEST_F(FormTest, DefaultsRestoreTheSettingsWithTheirTwoToastsAndUndo) {
    tab::TabImage& img = table->FTabImage;
    // Both cells get values other than their defaults, 4 and 255, so that the checks after the tap
    // prove a change.
    img[256] = 99;
    img[263] = 17;
    table->ShowSettings(1);
    table->PushHistory();
    const tab::TabImage before = img;

    Tap(form->Defaults_rct);
    EXPECT_FALSE(form->ToastLayout->isHidden());
    EXPECT_EQ(form->MsgText->text(), DefaultsText);
    // The label is compared with the DefaultsText variable, and the variable with its literal, so
    // a wrong language and a wrong label fail on different lines.
    EXPECT_EQ(DefaultsText, QString::fromUtf8("Значения по умолчанию"));
    EXPECT_FALSE(form->ToastAnimation->Running()) << "the first toast stays";
    ASSERT_TRUE(AnimationDone(form->Defaults_ani));
    // Both outcomes are accepted, since the second toast's fade may already be over when the wait
    // returns. Only a visible toast with no fade running fails.
    EXPECT_TRUE(form->ToastAnimation->Running() || form->ToastLayout->isHidden())
        << "the second toast fades";
    EXPECT_EQ(form->MsgText->text(), DefaultsText);

    EXPECT_EQ(img[256], 4);
    EXPECT_EQ(img[263], 255);
    EXPECT_EQ(form->MafTime_nb->value(), 4);
    // Undo is called through its handler here, while the 1:1 test goes through a tap on the
    // button.
    form->TabUndo_btnClick();
    EXPECT_EQ(img, before);
}

// ---- undo and redo after Defaults or 1:1 --------------------------------------------------

struct ResetCase {
    const char* name;
    TapRect* TTabbedForm::*button;
    FormAnimation* TTabbedForm::*animation;
};
void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class UndoOfAReset : public FormTest, public ::testing::WithParamInterface<ResetCase> {
protected:
    // The uploads the converter has had once everything sent so far is in.
    size_t Uploads() {
        EXPECT_TRUE(SentinelArrived());
        return converter.CommandCount("fiut");
    }
    // The settings boxes, the invert switches and the threshold boxes show the image:
    // collecting the boxes changes nothing.
    void ExpectControlsShowTheImage(const char* step) {
        const tab::TabImage img = table->FTabImage;
        table->CollectSettings(1);
        EXPECT_EQ(table->FTabImage, img) << step;
        EXPECT_EQ(form->MafTime_nb->value(), img[256]) << step;
        EXPECT_EQ(form->IswInvert_chkbx->isChecked(), img[266] != 0) << step;
        EXPECT_EQ(form->WOTInvert_chkbx->isChecked(), img[269] != 0) << step;
        EXPECT_EQ(form->IswMin_numbox->value(), img[264]) << step;
        EXPECT_EQ(form->IswMax_numbox->value(), img[265]) << step;
        EXPECT_EQ(form->WotMin_numbox->value(), img[267]) << step;
        EXPECT_EQ(form->WotMax_numbox->value(), img[268]) << step;
    }
};

TEST_P(UndoOfAReset, BringsTheOldSettingsBackIntoTheBoxesWithoutAnUpload) {
    const ResetCase& c = GetParam();
    ASSERT_TRUE(Connect());
    tab::TabImage& img = table->FTabImage;
    // Settings that are not the defaults, as the user set them in the boxes.
    form->MafTime_nb->setValue(99);
    form->Treshold_nb->setValue(17);
    form->EnrichmentFactor_nb->setValue(-20);
    form->SmoothMaf_nb->setValue(30);
    form->SmoothTps_nb->setValue(-2.5);
    form->TpsThreshold_nb->setValue(200);
    table->CollectSettings(1);
    img[264] = 30;
    img[265] = 40;
    img[267] = 200;
    img[268] = 220;
    form->ShowIswThresholds();
    form->ShowWotThresholds();
    form->IswInvert_chkbx->setChecked(true);
    form->WOTInvert_chkbx->setChecked(true);
    table->PushHistory();
    const tab::TabImage before = img;

    form->MTabControl->setCurrentIndex(1);
    form->TabMore_rectClick();
    Tap(form.get()->*c.button);
    ASSERT_TRUE(AnimationDone(form.get()->*c.animation));
    ASSERT_EQ(img[256], 4);
    const size_t uploads = Uploads();

    // Back to the old table, on to the first one, and forward to the old one again.
    Tap(form->TabUndo_btn);
    EXPECT_EQ(img, before);
    ExpectControlsShowTheImage("undo");
    Tap(form->TabUndo_btn);
    EXPECT_NE(img[256], 99);
    ExpectControlsShowTheImage("second undo");
    Tap(form->TabRedo_btn);
    EXPECT_EQ(img, before);
    ExpectControlsShowTheImage("redo");
    EXPECT_EQ(form->MafTime_nb->value(), 99);
    EXPECT_EQ(Uploads(), uploads) << "undo and redo upload nothing";

    // The next upload takes the old settings.
    table->SendToRam();
    ASSERT_TRUE(testutil::PumpUntil([&] { return converter.CommandCount("fiut") > uploads; },
                                    60000));
    const sim::Table ram = converter.WorkingTable();
    for (size_t i = 256; i <= 269; ++i) EXPECT_EQ(ram[i], before[i]) << "cell " << i;
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Form, UndoOfAReset,
    ::testing::Values(ResetCase{"Defaults", &TTabbedForm::Defaults_rct, &TTabbedForm::Defaults_ani},
                      ResetCase{"OneToOne", &TTabbedForm::OneToOne_rndrect,
                                &TTabbedForm::OneToOne_ani}),
    [](const auto& info) { return std::string(info.param.name); });

// The button is kept as a pointer to member because the parameter list is built before a test has
// a form. Each test applies it to its own form.
struct TrioCase {
    const char* name;
    QToolButton* TTabbedForm::*tapped;
    bool interpolation;
};
// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const TrioCase& c, std::ostream* os) { *os << c.name; }


class Trios : public FormTest, public ::testing::WithParamInterface<TrioCase> {};

TEST_P(Trios, OneButtonPressesAllThreeAndSetsTheTable) {
    const TrioCase& c = GetParam();
    QToolButton* tapped = form.get()->*c.tapped;
    const std::vector<QToolButton*> trio =
        c.interpolation
            ? std::vector<QToolButton*>{form->TabInterp_btn, form->LogInterp_btn, form->DashInterp_btn}
            : std::vector<QToolButton*>{form->TabExtrap_btn, form->LogExtrap_btn, form->DashExtrap_btn};
    // The first click must switch on and the second off, so the test relies on the trio starting
    // unpressed.
    for (bool on : {true, false}) {
        tapped->click();
        for (QToolButton* b : trio) EXPECT_EQ(b->isChecked(), on) << b->objectName().toStdString();
        // The two getters are compared differently: interpolation with a bool, extrapolation with
        // the number 1 or 0.
        if (c.interpolation)
            EXPECT_EQ(table->InterpolationOn(), on);
        else
            EXPECT_EQ(table->ExtrapolationOn(), on ? 1 : 0);
    }
}

// The lambda makes the case name the last part of the test name, as in
// Form/Trios.OneButtonPressesAllThreeAndSetsTheTable/TabExtrap. Such names must be unique and free
// of blanks.
INSTANTIATE_TEST_SUITE_P(
    Form, Trios,
    ::testing::Values(TrioCase{"TabExtrap", &TTabbedForm::TabExtrap_btn, false},
                      TrioCase{"LogExtrap", &TTabbedForm::LogExtrap_btn, false},
                      TrioCase{"DashExtrap", &TTabbedForm::DashExtrap_btn, false},
                      TrioCase{"TabInterp", &TTabbedForm::TabInterp_btn, true},
                      TrioCase{"LogInterp", &TTabbedForm::LogInterp_btn, true},
                      TrioCase{"DashInterp", &TTabbedForm::DashInterp_btn, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, UndoAndRedoFromEitherPage) {
    tab::TabImage& img = table->FTabImage;
    img[10] = 1;
    // Each state is pushed after its change, so the newest entry is the current state, and the
    // first undo goes back to the 1 and not to the 2.
    table->PushHistory();
    img[10] = 2;
    table->PushHistory();
    // The steps alternate between the log page's and the table page's buttons. Each redo follows
    // an undo made on the other page, which works only if both pages share one history.
    struct Step {
        QToolButton* button;
        int32_t cell10;
    } steps[] = {{form->LogUndoBtn, 1}, {form->TabRedo_btn, 2}, {form->TabUndo_btn, 1},
                 {form->LogRedo_btn, 2}};
    for (const Step& s : steps) {
        s.button->click();
        EXPECT_EQ(img[10], s.cell10) << s.button->objectName().toStdString();
    }
}

// The cases run on one form, so each click has to switch away from the curve before it. Curve 0
// comes last and is therefore reached from curve 3.
TEST_F(FormTest, CurveButtonsChooseTheTablesCurve) {
    struct Case {
        QToolButton* button;
        size_t curve;
        QString label;
    } cases[] = {{form->IatCorrEdit_spbtn, 1, QStringLiteral("IAT")},
                 {form->EctCorrEdit_spbtn, 2, QStringLiteral("ECT")},
                 {form->TrainedEdit_spbtn, 3, QString::fromUtf8("Обученные/Trained")},
                 {form->TabEdit_spbtn, 0, QStringLiteral("Tab")}};
    for (const Case& c : cases) {
        c.button->click();
        // Checks the four buttons and not just the clicked one, so a button that stays pressed
        // from the case before fails as well.
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(table->FCurveButtons[k]->isChecked(), k == c.curve)
                << c.button->objectName().toStdString() << " curve " << k;
        EXPECT_EQ(form->TabChartCurve_lbl->text(), c.label);
    }
}

}  // namespace
}  // namespace formtest
