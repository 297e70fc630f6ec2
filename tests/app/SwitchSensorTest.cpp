// The idle-switch and WOT-switch panels over the table's cells 264..269, and the O2
// sensor settings.
#include "livedata/TabGrid.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

// The steps run on one form, each starting from the state the last one left: a tap opens its own
// panel and closes the other, and a second tap on the same control closes its panel, leaving none
// open.
TEST_F(FormTest, SwitchPanelsCloseEachOther) {
    form->MTabControl->setCurrentIndex(3);
    struct Step {
        TapRect* tap;
        bool isw, wot;
    } steps[] = {{form->DashISW_rect, true, false},
                 {form->DashWotSw_rect, false, true},
                 {form->DashISW_rect, true, false},
                 {form->DashISW_rect, false, false},
                 {form->DashWotSw_rect, false, true},
                 {form->DashWotSw_rect, false, false}};
    for (const Step& s : steps) {
        Tap(s.tap);
        EXPECT_EQ(!form->ISW_layout->isHidden(), s.isw) << s.tap->objectName().toStdString();
        EXPECT_EQ(!form->WotSw_layout->isHidden(), s.wot) << s.tap->objectName().toStdString();
    }
}

TEST_F(FormTest, OpeningAPanelShowsItsThresholdsFromTheImage) {
    // Each cell gets its own value, 10 to 15 for cells 264 to 269, so a box that reads the wrong
    // cell shows the wrong number. The image is written directly, and the boxes pick the values up
    // when the panel opens.
    for (int k = 0; k < 6; ++k) table->FTabImage[static_cast<size_t>(264 + k)] = 10 + k;
    form->MTabControl->setCurrentIndex(3);
    Tap(form->DashISW_rect);
    EXPECT_EQ(form->IswMin_numbox->value(), 10);
    EXPECT_EQ(form->IswMax_numbox->value(), 11);
    Tap(form->DashWotSw_rect);
    // 13 is cell 267: the WOT thresholds begin after cell 266, which holds the idle switch's
    // invert flag and not a threshold.
    EXPECT_EQ(form->WotMin_numbox->value(), 13);
    EXPECT_EQ(form->WotMax_numbox->value(), 14);
}

struct StepCase {
    const char* name;
    // A pointer to member lets the static table name a control before any form exists; the test
    // applies it to its own form.
    QPushButton* TTabbedForm::*button;
    QSpinBox* TTabbedForm::*box;
    size_t cell;
    // The cell's value before the click, and the value that both box and cell must have after it.
    int32_t start, expected;
};
// Found by GoogleTest through the argument's namespace; without it a failure would print the
// struct's raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }


class ThresholdSteps : public FormTest, public ::testing::WithParamInterface<StepCase> {};

// The box holds 0..255, so a step past an end writes the end again.
TEST_P(ThresholdSteps, StepWritesTheBoxIntoTheCell) {
    const StepCase& c = GetParam();
    // Only the cell is prepared, not the box, so the step has to start from the image: a cell of
    // 10 gives 9 or 11 whatever the box showed.
    table->FTabImage[c.cell] = c.start;
    (form.get()->*c.button)->click();
    EXPECT_EQ((form.get()->*c.box)->value(), c.expected);
    EXPECT_EQ(table->FTabImage[c.cell], c.expected);
}

// The rows at 0 and 255 press against an end and must change nothing; the others move by exactly
// one.
INSTANTIATE_TEST_SUITE_P(
    Form, ThresholdSteps,
    ::testing::Values(
        StepCase{"IswMinDecreaseAt0", &TTabbedForm::IswMinDecrease_btn, &TTabbedForm::IswMin_numbox, 264, 0, 0},
        StepCase{"IswMinDecrease", &TTabbedForm::IswMinDecrease_btn, &TTabbedForm::IswMin_numbox, 264, 10, 9},
        StepCase{"IswMinIncrease", &TTabbedForm::IswMinIncrease_btn, &TTabbedForm::IswMin_numbox, 264, 10, 11},
        StepCase{"IswMaxIncreaseAt255", &TTabbedForm::IswMaxIncrease_btn, &TTabbedForm::IswMax_numbox, 265, 255, 255},
        StepCase{"IswMaxDecrease", &TTabbedForm::IswMaxDecrease_btn, &TTabbedForm::IswMax_numbox, 265, 200, 199},
        StepCase{"WotMinDecreaseAt0", &TTabbedForm::WotMinDecrease_btn, &TTabbedForm::WotMin_numbox, 267, 0, 0},
        StepCase{"WotMinIncrease", &TTabbedForm::WotMinIncrease_btn, &TTabbedForm::WotMin_numbox, 267, 40, 41},
        StepCase{"WotMaxDecrease", &TTabbedForm::WotMaxDecrease_btn, &TTabbedForm::WotMax_numbox, 268, 1, 0},
        StepCase{"WotMaxIncreaseAt255", &TTabbedForm::WotMaxIncrease_btn, &TTabbedForm::WotMax_numbox, 268, 255, 255}),
    [](const auto& info) { return std::string(info.param.name); });

// A set flag is stored as 128 and a cleared one as 0. The last check shows that clearing the idle
// flag leaves the WOT flag alone.
TEST_F(FormTest, InvertBoxesSetTheFlagCells) {
    form->IswInvert_chkbx->setChecked(true);
    form->WOTInvert_chkbx->setChecked(true);
    EXPECT_EQ(table->FTabImage[266], 128);
    EXPECT_EQ(table->FTabImage[269], 128);
    form->IswInvert_chkbx->setChecked(false);
    EXPECT_EQ(table->FTabImage[266], 0);
    EXPECT_EQ(table->FTabImage[269], 128);
}

struct CaptureCase {
    const char* name;
    // The control that opens the panel holding the capture button; it is tapped first, as a user
    // would do.
    TapRect* TTabbedForm::*opener;
    QPushButton* TTabbedForm::*capture;
    size_t cell;
};
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }


class Captures : public FormTest, public ::testing::WithParamInterface<CaptureCase> {};

// With the throttle shown at 40 counts, the capture writes 40 and uploads the image.
TEST_P(Captures, CaptureWritesTheThrottleAndUploadsTheImage) {
    const CaptureCase& c = GetParam();
    ASSERT_TRUE(Connect());
    // TpsN returns a reference, so the throttle code can be set without sending a sample.
    Access::TpsN(*form) = 40;
    form->MTabControl->setCurrentIndex(3);
    Tap(form.get()->*c.opener);
    // Counted after connecting and just before the tap, so only a new "fiut" satisfies the wait.
    const size_t uploads = converter.CommandCount("fiut");
    Tap(form.get()->*c.capture);
    EXPECT_EQ(table->FTabImage[c.cell], 40);
    EXPECT_TRUE(testutil::PumpUntil(
        [&] {
            // The command's arrival alone is not enough: the cell must also have reached the
            // converter's working table. Both happen in the background, hence the pumping, while
            // the local image is checked at once.
            return converter.CommandCount("fiut") > uploads && converter.WorkingTable()[c.cell] == 40;
        },
        60000))
        << "the converter's RAM holds the captured threshold";
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Form, Captures,
    ::testing::Values(CaptureCase{"IdleMin", &TTabbedForm::DashISW_rect, &TTabbedForm::HystMin_btn, 264},
                      CaptureCase{"IdleMax", &TTabbedForm::DashISW_rect, &TTabbedForm::HystMax_btn, 265},
                      CaptureCase{"WotMin", &TTabbedForm::DashWotSw_rect, &TTabbedForm::HystWOTMin_btn, 267},
                      CaptureCase{"WotMax", &TTabbedForm::DashWotSw_rect, &TTabbedForm::HystWOTMax_btn, 268}),
    [](const auto& info) { return std::string(info.param.name); });

// Each accepted change moves the offset by one, whatever its size, and against the dial: 45 to 180
// gives -1 to -2. A change of more than 180 is taken as wrapping past the end and ignored, as in
// 180 to -135 (315) and -180 to 45 (225). Setting 0 twice emits no signal, so the offset stays at
// 0.
TEST_F(FormTest, OffsetDialStepsAndIgnoresTheJumpAcrossHalfATurn) {
    struct Turn {
        int to;
        int offset;  // O2Offset_numbox afterwards
    } turns[] = {{135, -1}, {180, -2},  {-135, -2}, {-180, -1}, {45, -1},
                 {180, -2}, {135, -1},  {0, 0},     {0, 0},     {-45, 1}};
    for (const Turn& t : turns) {
        form->OffsetO2_dial->setValue(t.to);
        EXPECT_EQ(form->O2Offset_numbox->value(), t.offset) << "to " << t.to;
    }
}

// Neighbouring cases expect different numbers, so each choice has to rewrite the grid. Index 0
// comes last because selecting the current index again emits no change.
TEST_F(FormTest, SensorTypeFillsTheReferenceGrid) {
    TTabGrid* grid = Access::Grid(*form);
    struct Case {
        int index;
        const char* cell;
    } cases[] = {{1, "147"}, {2, "25"}, {3, "147"}, {0, "25"}};
    for (const Case& c : cases) {
        form->ComboBoxO2->setCurrentIndex(c.index);
        EXPECT_EQ(grid->CellText(0, 1), QString::fromLatin1(c.cell)) << c.index;
        // Together with cell (0, 1) this checks opposite corners of the values; column 0 is left
        // out.
        EXPECT_EQ(grid->CellText(98, 14), QString::fromLatin1(c.cell)) << c.index;
    }
    // A value that no sensor type produces, so the middle cell can only have got it from the fill
    // button.
    form->O2Ref_numbox->setValue(99);
    form->FillO2RefGrid_btn->click();
    EXPECT_EQ(grid->CellText(50, 7), QStringLiteral("99"));
}

TEST_F(FormTest, CorrectionTypeLabelFollowsTheChoice) {
    form->ComboBoxAutoCorrType->setCurrentIndex(3);
    EXPECT_EQ(form->CorrType_lbl->text(), QString::fromUtf8("Сглаживание/Smoothing MAF"));
    form->ComboBoxAutoCorrType->setCurrentIndex(1);
    EXPECT_EQ(form->CorrType_lbl->text(), QStringLiteral("ECT"));
}

}  // namespace
}  // namespace formtest
