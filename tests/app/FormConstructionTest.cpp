// The main form after construction: its private state, the object graph, the first state
// of the pages, and every control found by its own name.
#include <QDir>

#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

// FormTestAccess reads the private fields once SetUp has built the form, linked the file browser
// and waited for the window to be exposed. The values are therefore those after show(), not just
// what the constructor left.
TEST_F(FormTest, PrivateStateAfterCreateIsTheFirstStartState) {
    TTabbedForm& f = *form;
    EXPECT_EQ(Access::Language(f), 0);
    EXPECT_EQ(Access::TpsN(f), 0);
    EXPECT_EQ(Access::BtCountdown(f), 0);
    // The three points start at the ends of 0..255, the widest span a byte can hold.
    // DefaultsOfAFirstStart expects the same 0 and 255 in the grid's own fields, so a change to
    // one pair has to be made in both places.
    EXPECT_EQ(Access::TpsMinPoint(f), 0);
    EXPECT_EQ(Access::TpsMaxPoint(f), 255);
    EXPECT_EQ(Access::KickDownPoint(f), 255);
    // No state file: the data folder is the current one.
    EXPECT_EQ(Access::DataDir(f), QDir::currentPath());
    // The pointers have different types, and a braced list in a range-for needs a single one,
    // hence the casts to void*. EXPECT rather than ASSERT lets the loop go through all six even
    // when one is null.
    for (void* p : {static_cast<void*>(Access::RxTx(f)), static_cast<void*>(Access::Grid(f)),
                    static_cast<void*>(Access::Link(f)), static_cast<void*>(Access::Broadcaster(f)),
                    static_cast<void*>(Access::TableOf(f)), static_cast<void*>(Access::Log(f))})
        EXPECT_NE(p, nullptr);
    // The fixture does not assign this global, so the program's own code has to point it at the
    // form it is creating.
    EXPECT_EQ(TabbedForm, &f);
    // The file browser comes after the form (made by the program main, here the fixture),
    // as a window of it.
    ASSERT_NE(File_frm, nullptr);
    // Being a child of the form also settles ownership: Qt deletes children with their parent, so
    // the form.reset() in TearDown frees the browser that SetUp made with a plain new.
    EXPECT_EQ(File_frm->parentWidget(), &f);
}

// SetUp has moved to an empty temporary folder and PrepareFolder is not overridden here, so there
// is no config.cfg to read and what shows are the built-in defaults.
TEST_F(FormTest, DefaultsOfAFirstStart) {
    TTabGrid* grid = Access::Grid(*form);
    EXPECT_EQ(grid->FTpsMin, 0);
    EXPECT_EQ(grid->FTpsMax, 255);
    const int rows = grid->FGrid->rowCount(), cols = grid->FGrid->columnCount();
    EXPECT_EQ(rows, 100);
    EXPECT_EQ(cols, 15);
    // Mismatches are counted and checked once after the loops. An EXPECT per cell could print over
    // a thousand failures for one wrong default.
    int notDefault = 0;
    // The last row and column 0 are left out: with 100 rows and 15 columns, r runs 0..98 and c
    // runs 1..14, which makes 99 * 14 = 1386 cells.
    for (int r = 0; r < rows - 1; ++r)
        for (int c = 1; c < cols; ++c)
            if (grid->CellText(r, c) != QStringLiteral("25")) ++notDefault;
    EXPECT_EQ(notDefault, 0) << "every O2 reference cell holds 25";
    EXPECT_EQ(form->Lang_txt->text(), QStringLiteral("Ru"));
    // SetUp starts the simulated converter and adds it to the simulated world but does not connect
    // to it; that is the separate step Connect(). The connection text is therefore still empty.
    EXPECT_EQ(form->TextConnection->text(), QString());
}

TEST_F(FormTest, WindowPagesAndFirstState) {
    EXPECT_EQ(form->size(), QSize(394, 689));
    EXPECT_EQ(form->MTabControl->count(), 5);
    // The tab bar itself is out of sight, so the user changes pages with the form's own buttons,
    // which PageBarSwitchesPages taps.
    EXPECT_TRUE(form->MTabControl->tabBar()->isHidden());
    EXPECT_EQ(form->MTabControl->currentWidget(), form->TabItem1);
    const QWidget* pages[] = {form->TabItem1, form->TabItem2, form->TabItem3, form->TabItem4,
                              form->TabItem5};
    // The order of the pages matters as well as their number, because other code picks a page by
    // index: the hot key tests call setCurrentIndex(0) and setCurrentIndex(2).
    for (int i = 0; i < 5; ++i) EXPECT_EQ(form->MTabControl->widget(i), pages[i]) << i;
    // The show handler's first state.
    EXPECT_TRUE(form->LogSetup_layt->isHidden());
    // isHidden() asks for the widget's own hidden state. isVisible() would also be false for a
    // shown widget that lies on a page not current, and so could not tell the two apart.
    EXPECT_TRUE(form->TabMore_layt->isHidden());
    EXPECT_TRUE(form->ToastLayout->isHidden());
    EXPECT_FALSE(form->TimerBT->isActive());
    EXPECT_FALSE(form->LogTabSel_rect->isHidden());
    EXPECT_EQ(form->TrackBarMafNach->value(), 0);
    EXPECT_EQ(form->TrackBarMafKon->value(), 255);
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_EQ(form->ComboBoxO2->currentIndex(), 0);
    // The shown text is compared, not the index, so these lines hold the values the user starts
    // with. The counts below notice an entry added or dropped.
    EXPECT_EQ(form->Min_ComboBox->currentText(), QStringLiteral("0.5"));
    EXPECT_EQ(form->Max_ComboBox->currentText(), QStringLiteral("4.8"));
    EXPECT_EQ(form->Min_ComboBox->count(), 9);
    EXPECT_EQ(form->Max_ComboBox->count(), 8);
    // The same 25 that DefaultsOfAFirstStart finds in the grid cells, so the box and the grid
    // agree from the start.
    EXPECT_EQ(form->O2Ref_numbox->value(), 25);
    // The arrows are not Latin-1 characters. Each takes three bytes in UTF-8, and fromUtf8 turns
    // them back into one character.
    EXPECT_EQ(form->ZoomMoveTable_sbtn->text(), QString::fromUtf8("←/→"));
}

// The form starts on TabItem1, so that page's button comes last in the list. Put first, its case
// would pass even if the tap did nothing; in this order each tap has to change the page.
TEST_F(FormTest, PageBarSwitchesPages) {
    struct Case {
        TapRect* button;
        QWidget* page;
    } cases[] = {{form->TabTabSel_rect, form->TabItem2},
                 {form->DashTabSel_rect, form->TabItem4},
                 {form->MoreTabSel_rect, form->TabItem5},
                 {form->BTTabSel_rect, form->TabItem1}};
    for (const Case& c : cases) {
        // The new page need not be current when the click returns. The wait below keeps events
        // running for up to 60 s, and a failure names the button.
        Tap(c.button);
        EXPECT_TRUE(testutil::PumpUntil(
            [&] { return form->MTabControl->currentWidget() == c.page; }, 60000))
            << c.button->objectName().toStdString();
    }
}

// Every control the main window's description names, by its own name.
TEST_F(FormTest, EveryNamedControlIsFoundByName) {
    // The list mixes widgets with objects that are not widgets, such as the timer TimerBT, so the
    // lookup below asks for QObject and not QWidget.
    const char* names[] = {
        "About_BitAni", "About_ImageButton", "AutocorrIntervals_lbl", "AutocorrSetup_lbl",
        "BTTabSel_ani", "BTTabSel_rect", "BitmapAnimation2", "Borders_rect", "BtAniIndicator",
        "BtAniRect", "BtTime_lbl", "Bt_txt", "BtnOkClosesView", "Button4", "Button6",
        "ButtonMinus", "ButtonPlus", "Calibrate_btn", "ChartLog", "ChartO2",
        "ClearTrainedAll_sbtn", "ClearTrainedInWindow_sbtn", "ComboBoxAutoCorrType",
        "ComboBoxO2", "ComboBoxO2Output", "ComboBoxTpsSetup", "ConvBase_rect", "ConvMeter_rect",
        "CorrSetup_ani", "CorrSetup_rect", "CorrTxt_ani", "CorrType_lbl", "Corr_Setup_ani",
        "Corr_Setup_layout", "Corr_btn", "Corr_dial", "Corr_lbl", "Corr_numbox", "Corr_txt",
        "DashApplyToTable_ani", "DashApplyToTable_rect", "DashAutoDisabled_img",
        "DashAutoEnabled_img", "DashAutoRect", "DashChart", "DashEctBase_rect",
        "DashEctCorr_lbl", "DashEctMeter_rect", "DashEct_lbl", "DashEngineTemp_ani",
        "DashEngineTemp_img", "DashEngineTemp_rect", "DashExtrap_btn", "DashISW_rect",
        "DashIatBase_rect", "DashIatCorr_lbl", "DashIatMeter_rect", "DashIat_lbl",
        "DashInterp_btn", "DashMafBase_rect", "DashMafMeter_rect", "DashMaf_lbl",
        "DashReadTab_ani", "DashReadTab_rect", "DashTabSel_ani", "DashTabSel_rect",
        "DashWotSw_rect", "DashWriteTab_ani", "DashWriteTab_rect", "Defaults_ani",
        "Defaults_rct", "ECT_txt", "EctBase_rect", "EctCorrEdit_spbtn", "EctMeter_rect",
        "EnleanmentFactor_nb", "EnrichmentFactor_nb", "Fast_lbl", "Fast_nbox",
        "FillO2RefGrid_btn", "Fine_lbl", "Fine_nbox", "ForcedIdleRpm_nbox",
        "ForcedIdleTps_nbox", "ForcedIdle_lbl", "FwUpd_rect", "GStartStop_rct", "GStart_img",
        "GStop_img", "Hotkeys_layout", "HystMax_btn", "HystMin_btn", "HystWOTMax_btn",
        "HystWOTMin_btn", "ISW_layout", "IatBase_rect", "IatCorrEdit_spbtn", "IatMeter_rect",
        "IswInvert_chkbx", "IswMaxDecrease_btn", "IswMaxIncrease_btn", "IswMax_numbox",
        "IswMinDecrease_btn", "IswMinIncrease_btn", "IswMin_numbox", "IswOff_img", "IswOn_img",
        "KickDown_btn", "KickDown_switch", "LabelEnleanmentFactor", "LabelEnrichment",
        "LabelEnrichmentFactor", "LabelMafTime", "LabelSmooth", "LabelThreshold",
        "LabelTpsThreshold", "LabelTpsThrhdValue", "LangAnimation", "Lang_txt", "Layout35",
        "LogExtrap_btn", "LogInterp_btn", "LogOpen_ani", "LogOpen_rct", "LogRedo_btn",
        "LogSave_ani", "LogSave_rct", "LogSetupLayout_ani", "LogSetupRect_ani",
        "LogSetup_ani", "LogSetup_layt", "LogSetup_rect", "LogTabSel_ani", "LogTabSel_rect",
        "LogTop_rect", "LogUndoBtn", "Log_VScrlBox", "MTabControl", "MafBase_rect",
        "MafBeg_nbox", "MafEnd_nbox", "MafMeter_rect", "MafPulsations_lbl",
        "MafPulsations_nbox", "MafTime_nb", "Marker_rect", "Max_ComboBox", "Max_btn", "Memo1",
        "MessageRect", "Min_ComboBox", "Min_btn", "MoreTabSel_ani", "MoreTabSel_rect",
        "MsgText", "O2Base_rect", "O2Meter_rect", "O2Offset_lbl", "O2Offset_numbox",
        "O2Ref_numbox", "O2Units_lbl", "OS_Setup_ani", "OffsetO2_dial", "OneToOne_ani",
        "OneToOne_rndrect", "OneToOne_txt", "OsRefValues_lbl", "OsSettings_lbl", "OsTest_btn",
        "OsType_lbl", "OutN_lbl", "OutV_lbl", "Out_lbl", "OxBase_rect", "OxMeter_rect",
        "OxValue_lbl", "Ox_ani", "Oxygen_Sensor_layout", "Pulsations_lbl", "RPMValue_lbl",
        "RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "ReadTab_ani",
        "ReadTab_rect", "Rectangle18", "Rectangle8", "Rectangle9", "RoundRect1", "RoundRect10",
        "RoundRect11", "RoundRect12", "RoundRect5", "RoundRect6", "RoundRect7", "RoundRect8",
        "RoundRect9", "RpmBase_layt", "RpmMeter_rect", "SaveAll_ani", "SaveAll_rect",
        "SelectChart", "SensorN_TpsCorTab_lbl", "SensorN_TpsWOT_lbl", "SensorN_lbl",
        "SensorV_lbl", "Sensor_lbl", "ShowBordersSliders_rect", "SmoothMaf_nb", "SmoothRpm_nb",
        "SmoothTps_nb", "SpeedButton3", "StartStop_rect", "Start_img", "Stop_img",
        "StringGrid2", "TPSAngle_numbox", "TPSBase_rect", "TPSMeter_rect", "TPS_Setup_ani",
        "TPS_Setup_layout", "TabChartCurve_lbl", "TabEdit_spbtn", "TabExtrap_btn",
        "TabInterp_btn", "TabItem1", "TabItem2", "TabItem3", "TabItem4", "TabItem5",
        "TabMoreImg_ani", "TabMoreLayout_ani", "TabMoreRect_ani", "TabMore_layt",
        "TabMore_rect", "TabOpen_ani", "TabOpen_rect", "TabRedo_btn", "TabReset_ani",
        "TabReset_rect", "TabSave_ani", "TabSave_rect", "TabTabSel_ani", "TabTabSel_rect",
        "TabTopRectangle", "TabUndo_btn", "TableChart", "Table_tabcontrol", "TextConnection",
        "ThrottleMeter_rect", "ThrottleValue_lbl", "Throttle_ani", "Throttle_img",
        "Throttle_rect", "TimerBT", "ToastAnimation", "ToastLayout", "TpsMax_lbl", "TpsMin_lbl",
        "TpsSetup_lbl", "TpsThreshold_nb", "TpsUnits_lbl", "TrackBarMafKon", "TrackBarMafNach",
        "TrainedEdit_spbtn", "Treshold_nb", "VFall_rb", "VRise_rb", "VafMode1_lbl",
        "VafMode2_lbl", "WOTInvert_chkbx", "WotMaxDecrease_btn", "WotMaxIncrease_btn",
        "WotMax_numbox", "WotMinDecrease_btn", "WotMinIncrease_btn", "WotMin_numbox",
        "WotOff_img", "WotOn_img", "WotSw_layout", "WriteTab_ani", "WriteTab_rect",
        "ZoomMoveDashChart_sbtn", "ZoomMoveLog_sbtn", "ZoomMoveTable_sbtn"};
    for (const char* name : names) {
        // findChildren searches the whole tree below the form. The file browser is a child of the
        // form, so an object in it with one of these names would be counted too.
        const QList<QObject*> found = form->findChildren<QObject*>(QString::fromLatin1(name));
        // Zero means a control is missing or renamed. Two or more means the name is ambiguous, and
        // the fixture's Find(), which returns a single match, could hand a test the wrong object.
        EXPECT_EQ(found.size(), 1) << name;
    }
}

// The form can go while the search runs: the tasks end, and nothing they hand over
// reaches a freed listener.
TEST_F(FormTest, FormGoesWhileTheSearchRuns) {
    converter.SetSilent(true);  // the probe fails and the search goes on
    Access::Link(*form)->ConnectToBtThroughTask();
    // A first "fius" at the converter proves that the search is really under way. Without this
    // wait the form could be gone before the tasks had started, and the test would show nothing.
    ASSERT_TRUE(testutil::PumpUntil([&] { return converter.CommandCount("fius") > 0; }, 60000));
    // The converter is still started here, merely silent, so the tasks have to end because the
    // form goes and not because the other side stopped. TearDown's own reset then finds an empty
    // pointer and does nothing.
    form.reset();
    EXPECT_TRUE(testutil::PumpUntil([] { return plat::Registry::LiveCount() == 0; }, 30000));
}

}  // namespace
}  // namespace formtest
