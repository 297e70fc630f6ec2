// The dashboard's correction controls: the dial, the correction box and what it sends, the
// dial type, apply to table, the log marker, the MAF window and the trained points.
// Sends are checked against the simulator; "nothing sent" is shown by a later command
// that arrives on the same link while the one that must not be there has not.
#include <vector>

#include "app/widgets/Opacity.h"
#include "platform/chart/Chart.h"
#include "table/core/Editing.h"
#include "table/core/TabImage.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

// The fixture these tests share. It reaches the form's controls directly and, through Access,
// fields and the logger that the form does not expose. Tests that look at sends call Connect()
// first; the others run without a connection and check the form, the logger and the table object.
class Correction : public FormTest {
protected:
    Correction() : FormTest(2) {}

    TZelvoLog* Log() { return Access::Log(*form); }
    double Corr() { return form->Corr_numbox->value(); }
    // The count covers whatever has been recorded so far, so a test clears the records before the
    // step it watches; otherwise a command from the set-up would satisfy the wait at once.
    bool CommandArrives(const char* name, size_t n = 1) {
        return testutil::PumpUntil([&] { return converter.CommandCount(name) >= n; }, 60000);
    }
    // The begin has to go first: a change of the begin pulls the end onto the same value. From
    // another window, SetWindow(10, 200) gives 10..10 and then 10..200; the other way round the
    // begin would pull the end back to 10. It expects begin <= end, as a lower end would push the
    // begin down.
    void SetWindow(int begin, int end) {
        form->TrackBarMafNach->setValue(begin);
        form->TrackBarMafKon->setValue(end);
    }
    // Copies just the TTabSnapshot base of the table, by value, so later edits of the table do not
    // reach the copy and two states can be compared with ==.
    tab::TTabSnapshot Snapshot() { return *table; }
};

// ---- dial ----------------------------------------------------------------------------------

TEST_F(Correction, DialStepsAgainstItsTurnAndIgnoresTheJumpAcrossPlusMinus180) {
    // One move of the dial: the position it is set to and the change expected in the correction
    // box. The position it starts from is the one the row before left, so the change depends on
    // the order of the rows.
    struct Turn {
        int to;
        double change;
    };
    // The rows form one continuous walk and cannot be reordered. The two jumps follow 180 and
    // -180, where the sign flips without a real turn; counting them as steps would make the
    // correction leap when the dial is turned past its seam.
    const Turn turns[] = {
        {135, -1}, {180, -1},   // toward higher values lowers the correction
        {-135, 0},              // from 180 to below 0: the jump across
        {-180, +1},             // toward lower values raises it
        {45, 0},                // from -180 to 0 or above: the jump across
        {180, -1}, {135, +1},
        {135, 0},               // no move
        {100, +1},              // between detents: held at the nearer one (90)
    };
    for (const Turn& t : turns) {
        const double before = Corr();
        form->Corr_dial->setValue(t.to);
        EXPECT_EQ(Corr() - before, t.change) << "to " << t.to;
    }
    // The dial itself has snapped, not just the step: 100 lies 10 from 90 and 35 from 135.
    EXPECT_EQ(form->Corr_dial->value(), 90);
}

TEST_F(Correction, DialStepsByHalfInOffsetModeAndTheButtonsByOne) {
    form->RadioButton2->setChecked(true);
    // Turning from 0 up to 45 lowers the box, as in output mode, but by 0.5; turning back to 0
    // adds the same half again.
    form->Corr_dial->setValue(45);
    EXPECT_EQ(Corr(), -0.5);
    form->Corr_dial->setValue(0);
    EXPECT_EQ(Corr(), 0);
    // The switch back to output mode leaves the box at 0, so two taps up and one down end at 1.
    form->RadioButton1->setChecked(true);
    Tap(form->ButtonPlus);
    Tap(form->ButtonPlus);
    Tap(form->ButtonMinus);
    EXPECT_EQ(Corr(), 1);
}

// ---- correction box ------------------------------------------------------------------------

TEST_F(Correction, BoxChangeShowsPercentOrDegreesInTheColourOfWhatIsBehind) {
    form->Corr_numbox->setValue(10);
    EXPECT_EQ(form->Corr_txt->text(), QStringLiteral("3.91%"));  // 10 x 100 / 256
    EXPECT_EQ(formui::Opacity(form->Corr_txt), 0.5);
    EXPECT_TRUE(form->CorrTxt_ani->Running());
    // The chart is still showing here, so the text is black; once the chart is hidden below, the
    // same text turns to a light colour.
    EXPECT_TRUE(form->Corr_txt->styleSheet().contains(QStringLiteral("#000000")));
    EXPECT_EQ(Log()->FCorrection.load(), 10);

    form->DashChart->hide();
    form->Corr_numbox->setValue(-256);  // held at the range
    // The box stops at -255, and -255 x 100 / 256 = -99.609. An unheld -256 would read -100.00%.
    EXPECT_EQ(form->Corr_txt->text(), QStringLiteral("-99.61%"));
    EXPECT_TRUE(form->Corr_txt->styleSheet().contains(QStringLiteral("#fff8dc")));

    // Offset mode: degrees, the TPS offset follows and turns the throttle picture.
    form->RadioButton2->setChecked(true);
    // The box is hidden in offset mode but stays the value behind the dial, so setting it still
    // drives the text, the offset box and the picture.
    EXPECT_TRUE(form->Corr_numbox->isHidden());
    form->Corr_numbox->setValue(2.5);
    // The angle is half the box value (2.5 gives 1.25), while the picture turns by twice the box
    // value (5) to make the movement visible.
    EXPECT_EQ(form->Corr_txt->text(), QString::fromUtf8("1.25°"));
    EXPECT_EQ(form->SmoothTps_nb->value(), 2.5);
    EXPECT_EQ(form->Throttle_img->RotationAngle(), 5);
    EXPECT_EQ(form->TPSAngle_numbox->value(), 1.25);
    // Leaving output mode took the live correction back to 0; offsets are none.
    EXPECT_EQ(Log()->FCorrection.load(), 0);

    // The fade runs to its end.
    EXPECT_TRUE(testutil::PumpUntil([&] { return !form->CorrTxt_ani->Running(); }, 60000));
    EXPECT_EQ(formui::Opacity(form->Corr_txt), 0.0);
}

// The text over the chart writes its numbers as the gauges do, with the user's decimal
// separator.
TEST_F(Correction, BoxTextUsesTheLocalesDecimalSeparator) {
    // A default-constructed QLocale is a copy of the current default. The default is process-wide,
    // so it is put back at the end for the tests that follow. The checks in the loop are EXPECTs,
    // which do not return early and so cannot skip that.
    const QLocale saved;
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        const char *percent, *degrees;
    } cases[] = {{QLocale::German, QLocale::Germany, "3,91%", "1,25°"},
                 {QLocale::Russian, QLocale::Russia, "3,91%", "1,25°"},
                 {QLocale::English, QLocale::UnitedStates, "3.91%", "1.25°"}};
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(c.language, c.territory));
        SCOPED_TRACE(QLocale().name().toStdString());
        // Returning to output mode zeroes the box, so the 10 set next is a real change in each
        // round and the text is written anew in the new locale.
        form->RadioButton1->setChecked(true);
        form->Corr_numbox->setValue(10);
        EXPECT_EQ(form->Corr_txt->text(), QString::fromUtf8(c.percent));
        form->RadioButton2->setChecked(true);
        form->Corr_numbox->setValue(2.5);
        EXPECT_EQ(form->Corr_txt->text(), QString::fromUtf8(c.degrees));
    }
    QLocale::setDefault(saved);
}

TEST_F(Correction, DialTypeSwitchesTheBoxBetweenOutputAndOffset) {
    // Two different values show which one the switch takes over: the box must load the stored
    // offset -3.5 and drop the output correction 40.
    form->SmoothTps_nb->setValue(-3.5);
    form->Corr_numbox->setValue(40);
    form->RadioButton2->setChecked(true);
    EXPECT_EQ(form->Corr_numbox->maximum(), 12.5);
    EXPECT_EQ(Corr(), -3.5);
    for (QRadioButton* r : {form->RadioButton3, form->RadioButton4, form->RadioButton1}) {
        // A non-zero value before each switch, so that the 0 checked afterwards must come from the
        // switch. The first round starts in offset mode, so it also covers the return to the
        // whole-number range.
        form->Corr_numbox->setValue(2);
        r->setChecked(true);
        EXPECT_FALSE(form->Corr_numbox->isHidden()) << r->objectName().toStdString();
        EXPECT_EQ(form->Corr_numbox->maximum(), 255);
        EXPECT_EQ(form->Corr_numbox->decimals(), 0);
        EXPECT_EQ(Corr(), 0);
    }
}

// The box set to 0 by a mode switch is a correction of 0 for the converter and the logger
// too; a switch that finds no live correction sends none.
TEST_F(Correction, ASwitchThatZeroesTheBoxZeroesTheLiveCorrection) {
    ASSERT_TRUE(Connect());
    // The target button is a pointer to member, applied to the form of this test when the case
    // runs.
    struct Case {
        const char* name;
        QRadioButton* TTabbedForm::*to;
        bool autoCorr;
    };
    const Case cases[] = {
        {"Min", &TTabbedForm::RadioButton3, false},
        {"Max", &TTabbedForm::RadioButton4, false},
        {"offset", &TTabbedForm::RadioButton2, false},
        {"Min with autocorrection", &TTabbedForm::RadioButton3, true},
    };
    for (const Case& c : cases) {
        form->RadioButton1->setChecked(true);
        // Clicks only when the state differs from the one wanted: the image is hidden while
        // autocorrection is off, so hidden == true with autoCorr == true means it must be turned
        // on, and false with false that it must be turned off.
        if (form->DashAutoEnabled_img->isHidden() == c.autoCorr) form->DashAutoRectClick();
        form->Corr_numbox->setValue(20);
        // The converter must really hold 20 before the switch; otherwise the 0 checked later could
        // be its earlier value and prove nothing.
        ASSERT_TRUE(testutil::PumpUntil([&] { return converter.LiveCorrection() == 20; }, 60000))
            << c.name;
        ASSERT_EQ(Log()->FCorrection.load(), 20) << c.name;
        (form.get()->*c.to)->setChecked(true);
        EXPECT_EQ(Log()->FCorrection.load(), 0) << c.name;
        // Once the later command is in, a correction sent before it on the same link is in too, so
        // the converter's value can be read without a guess at the delay.
        ASSERT_TRUE(SentinelArrived()) << c.name;
        EXPECT_EQ(converter.LiveCorrection(), 0) << c.name;
    }

    form->RadioButton1->setChecked(true);
    form->Corr_numbox->setValue(0);
    // Waits for the 0 just set to get through before the records are cleared; arriving after the
    // clearing, it would be counted against the switches below.
    ASSERT_TRUE(SentinelArrived());
    converter.ClearRecords();
    for (QRadioButton* r : {form->RadioButton3, form->RadioButton4, form->RadioButton2,
                            form->RadioButton1})
        r->setChecked(true);
    ASSERT_TRUE(SentinelArrived());
    EXPECT_EQ(converter.CommandCount("fiuc"), 0u);
}

TEST_F(Correction, MinModeSendsTheLiveCorrectionOnlyWithAutocorrectionOn) {
    ASSERT_TRUE(Connect());
    form->RadioButton3->setChecked(true);
    ASSERT_TRUE(form->DashAutoEnabled_img->isHidden());
    converter.ClearRecords();
    form->Corr_numbox->setValue(7);
    // The text follows the box even when nothing is sent: 7 x 100 / 256 = 2.734. Only the live
    // correction, at the converter and in the logger, depends on autocorrection here.
    EXPECT_EQ(form->Corr_txt->text(), QStringLiteral("2.73%"));
    ASSERT_TRUE(SentinelArrived());
    EXPECT_EQ(converter.CommandCount("fiuc"), 0u);
    EXPECT_EQ(Log()->FCorrection.load(), 0);

    form->DashAutoRectClick();
    ASSERT_FALSE(form->DashAutoEnabled_img->isHidden());
    // A value other than 7, so that the box changes and its change handler runs with
    // autocorrection now on.
    form->Corr_numbox->setValue(9);
    ASSERT_TRUE(CommandArrives("fiuc"));
    EXPECT_EQ(converter.LiveCorrection(), 9);
    EXPECT_EQ(Log()->FCorrection.load(), 9);
}

TEST_F(Correction, OffsetModeSendsTheTpsOffsetInTwosComplement) {
    ASSERT_TRUE(Connect());
    form->RadioButton2->setChecked(true);
    // Cleared after the mode switch, so that the commands looked at below come from the box
    // change.
    converter.ClearRecords();
    form->Corr_numbox->setValue(-2.5);
    ASSERT_TRUE(CommandArrives("fiub"));
    const auto commands = converter.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().name, "fiub");
    // The box value goes out times 10 as one byte: -2.5 gives -25, and 256 - 25 = 231 = 0xE7.
    EXPECT_EQ(commands.back().data, std::vector<uint8_t>{0xE7});  // -25
    EXPECT_EQ(converter.CommandCount("fiuc"), 0u);
}

// ---- apply to table ------------------------------------------------------------------------

TEST_F(Correction, ApplyInOffsetModeDoesNothing) {
    ASSERT_TRUE(Connect());
    form->RadioButton2->setChecked(true);
    form->Corr_numbox->setValue(3);
    // Taken after the box was set, so the comparison covers the apply step alone.
    const tab::TTabSnapshot before = Snapshot();
    converter.ClearRecords();
    // Calls the handler for the end of the animation directly, which applies at once without
    // waiting for the animation to play.
    form->DashApplyToTable_aniFinish();
    EXPECT_EQ(Corr(), 3);
    EXPECT_TRUE(Snapshot() == before);
    ASSERT_TRUE(SentinelArrived());
    EXPECT_EQ(converter.CommandCount("fiut"), 0u);  // no RAM upload
    EXPECT_EQ(converter.CommandCount("fiuc"), 0u);
}

TEST_F(Correction, ApplyWithTabCorrectsTheWindowOnlyWhileTheDashboardIsStopped) {
    // type is the index in the autocorrection box; modes lists the ApplyCorrection modes expected,
    // in order. Mode 0 shifts the whole window and mode 1 its middle, for 10..20 the cell R(15) =
    // 15.
    struct Case {
        const char* name;
        bool stopped;
        int type;
        std::vector<int> modes;
    };
    const Case cases[] = {
        {"Tab stopped", true, 0, {0, 1}},
        {"Tab running", false, 0, {1}},
        {"MAF smoothing stopped", true, 3, {0, 1}},
        {"MAF smoothing running", false, 3, {1}},
    };
    for (const Case& c : cases) {
        SetWindow(10, 20);
        form->ComboBoxAutoCorrType->setCurrentIndex(c.type);
        Log()->FStopped = c.stopped;
        form->Corr_numbox->setValue(5);
        // The expected state is worked out on a copy by the same pure functions the table uses and
        // compared as a whole, so a stray change to a mark or a trained value fails as well.
        tab::TTabSnapshot expected = Snapshot();
        for (int mode : c.modes)
            tab::ApplyCorrection(expected, 5, 10, 20, mode, table->ExtrapolationOn());
        form->DashApplyToTable_aniFinish();
        EXPECT_TRUE(Snapshot() == expected) << c.name;
        EXPECT_EQ(Corr(), 0) << c.name;
        EXPECT_EQ(Log()->FCorrection.load(), 0) << c.name;
    }
    Log()->FStopped = true;
}

TEST_F(Correction, ApplyStepsTheTemperatureCurvesAndTheMinMaxPoints) {
    using Step = void (*)(tab::TTabSnapshot&, Table&, uint8_t, uint8_t);
    struct Case {
        const char* name;
        QRadioButton* TTabbedForm::*radio;
        int type;
        Step expect;
    };
    const Case cases[] = {
        {"ECT", &TTabbedForm::RadioButton1, 1,
         [](tab::TTabSnapshot& s, Table&, uint8_t, uint8_t) {
             // With live temperatures of 0 the cell is 328 + (0 >> 2) = 328, the first of the ECT
             // curve; the IAT case below likewise gives 264.
             tab::StepTempCorrection(s, tab::TempCorrectionCell(true, 0, 0), 4);
         }},
        {"IAT", &TTabbedForm::RadioButton1, 2,
         [](tab::TTabSnapshot& s, Table&, uint8_t, uint8_t) {
             tab::StepTempCorrection(s, tab::TempCorrectionCell(false, 0, 0), 4);
         }},
        {"Min", &TTabbedForm::RadioButton3, 0,
         [](tab::TTabSnapshot& s, Table& t, uint8_t min, uint8_t max) {
             // The trained value and the mark are cleared before the correction, because the
             // interpolation inside ApplyCorrection reads them.
             s.FTrained[min] = 0;
             s.FEditMarks[min] = 0;
             tab::ApplyCorrection(s, 4, min, min, 3, t.ExtrapolationOn());
             // The delta is 0 but the call still interpolates, now for the other end point, so it
             // belongs to the expected state. Max does the same with the points exchanged: the
             // point being corrected goes first.
             tab::ApplyCorrection(s, 0, max, max, 4, t.ExtrapolationOn());
         }},
        {"Max", &TTabbedForm::RadioButton4, 0,
         [](tab::TTabSnapshot& s, Table& t, uint8_t min, uint8_t max) {
             s.FTrained[max] = 0;
             s.FEditMarks[max] = 0;
             tab::ApplyCorrection(s, 4, max, max, 4, t.ExtrapolationOn());
             tab::ApplyCorrection(s, 0, min, min, 3, t.ExtrapolationOn());
         }},
    };
    Access::TpsMinPointField(*form) = 20;
    Access::TpsMaxPointField(*form) = 230;
    for (const Case& c : cases) {
        ((*form).*c.radio)->setChecked(true);
        form->ComboBoxAutoCorrType->setCurrentIndex(c.type);
        // Set after the mode button, since a mode switch zeroes the box.
        form->Corr_numbox->setValue(4);
        // Non-zero at both points before the snapshot: Min and Max must clear their own point,
        // while ECT and IAT must leave both trained values alone.
        table->FTrained[20] = table->FTrained[230] = 77;
        tab::TTabSnapshot expected = Snapshot();
        c.expect(expected, *table, 20, 230);
        form->DashApplyToTable_aniFinish();
        EXPECT_TRUE(Snapshot() == expected) << c.name;
        EXPECT_EQ(Corr(), 0) << c.name;
    }
}

TEST_F(Correction, TheButtonAndItsTwinApplyWhenTheAnimationEnds) {
    // Both buttons start the same animation, and the box falls to 0 when the correction is
    // applied, so waiting for 0 shows that the apply took place.
    for (TapRect* b : {form->DashApplyToTable_rect, form->RoundRect9}) {
        form->Corr_numbox->setValue(6);
        Tap(b);
        EXPECT_TRUE(form->DashApplyToTable_ani->Running());
        ASSERT_TRUE(testutil::PumpUntil([&] { return Corr() == 0; }, 60000))
            << b->objectName().toStdString();
        EXPECT_FALSE(form->DashApplyToTable_ani->Running());
    }
}

// ---- log marker ----------------------------------------------------------------------------

TEST_F(Correction, MarkerIsHeldWhileTheButtonOrItsTwinIsPressed) {
    for (TapRect* b : {form->Marker_rect, form->RoundRect12}) {
        // Press and release are sent separately, because the request must last exactly as long as
        // the button is held. Pressing the twin recolours Marker_rect as well.
        QTest::mousePress(b, Qt::LeftButton);
        EXPECT_TRUE(Log()->FMarkerRequest.load());
        EXPECT_EQ(form->Marker_rect->GradientFrom(), 0xFFFFFFFFu);
        EXPECT_EQ(form->Marker_rect->GradientTo(), 0xFFFF0000u);
        QTest::mouseRelease(b, Qt::LeftButton);
        EXPECT_FALSE(Log()->FMarkerRequest.load());
        EXPECT_EQ(form->Marker_rect->GradientFrom(), 0xFF282727u);
        EXPECT_EQ(form->Marker_rect->GradientTo(), 0xFF444343u);
    }
}

// ---- MAF window ----------------------------------------------------------------------------

TEST_F(Correction, BeginDragsTheEndAlongAndTheEndPushesTheBeginBack) {
    SetWindow(10, 200);
    EXPECT_EQ(form->TrackBarMafNach->value(), 10);
    EXPECT_EQ(form->Pulsations_lbl->text(), QStringLiteral("Pulsations=190"));
    // The end drops from 200 to 50 although it lay above the new begin: a move of the begin
    // collapses the window, and the end is then set anew.
    form->TrackBarMafNach->setValue(50);
    EXPECT_EQ(form->TrackBarMafNach->value(), 50);
    EXPECT_EQ(form->TrackBarMafKon->value(), 50);
    EXPECT_EQ(form->MafBeg_nbox->value(), 50);
    EXPECT_EQ(form->MafEnd_nbox->value(), 50);
    EXPECT_EQ(form->Pulsations_lbl->text(), QStringLiteral("Pulsations=0"));

    form->TrackBarMafKon->setValue(120);
    EXPECT_EQ(form->TrackBarMafNach->value(), 50);
    // An end below the begin takes the begin down with it, so the window becomes 30..30 and its
    // width never goes negative. The move to 120 before it left the begin alone.
    form->TrackBarMafKon->setValue(30);
    EXPECT_EQ(form->TrackBarMafNach->value(), 30);
    EXPECT_EQ(form->MafBeg_nbox->value(), 30);
    EXPECT_EQ(form->Pulsations_lbl->text(), QStringLiteral("Pulsations=0"));
}

TEST_F(Correction, MovingTheWindowSendsItAndTheBordersButtonShowsTheSliders) {
    ASSERT_TRUE(Connect());
    converter.ClearRecords();
    form->TrackBarMafKon->setValue(180);
    ASSERT_TRUE(CommandArrives("fiug"));
    // Checked after the window command has arrived: moving a border must not be sent as a live
    // correction.
    EXPECT_EQ(converter.CommandCount("fiuc"), 0u);

    ASSERT_TRUE(form->Borders_rect->isHidden());
    form->MTabControl->setCurrentIndex(3);
    form->ShowBordersSliders_rectClick();
    EXPECT_FALSE(form->Borders_rect->isHidden());
    EXPECT_EQ(form->ShowBordersSliders_rect->FillColor().rgba(), 0xFFF45151u);
    form->ShowBordersSliders_rectClick();
    EXPECT_TRUE(form->Borders_rect->isHidden());
    EXPECT_EQ(form->ShowBordersSliders_rect->FillColor().rgba(), 0xFFA7A7A7u);
}

// ---- trained points and the kick-down point ------------------------------------------------

TEST_F(Correction, ClearButtonsClearTheWindowOrEveryTrainedPoint) {
    SetWindow(100, 110);
    table->FTrained.fill(9);
    table->FEditMarks.fill(9);
    Tap(form->ClearTrainedInWindow_sbtn);
    // Both borders belong to the window: 100 and 110 are cleared, while their neighbours 99 and
    // 111 keep the 9.
    for (int i : {99, 111}) EXPECT_EQ(table->FTrained[i], 9) << i;
    for (int i : {100, 105, 110}) {
        EXPECT_EQ(table->FTrained[i], 0) << i;
        EXPECT_EQ(table->FEditMarks[i], 0) << i;
    }
    Tap(form->ClearTrainedAll_sbtn);
    for (int i : {0, 99, 255}) EXPECT_EQ(table->FTrained[i], 0) << i;
}

TEST_F(Correction, KickDownSwitchMarksThePointWithItsTableValueOrClearsIt) {
    // The point and its table value are set directly, so the switch has a known cell to copy from.
    Access::KickDownPointField(*form) = 240;
    table->FTabImage[240] = 123;
    form->KickDown_switch->click();
    ASSERT_TRUE(form->KickDown_switch->isChecked());
    EXPECT_EQ(table->FTrained[240], 123);
    // The mark receives the table value 123, not the usual 255; a mark above 0 is enough to make
    // the cell an anchor for interpolation.
    EXPECT_EQ(table->FEditMarks[240], 123);
    form->KickDown_switch->click();
    EXPECT_EQ(table->FTrained[240], 0);
    EXPECT_EQ(table->FEditMarks[240], 0);
}

}  // namespace
}  // namespace formtest
