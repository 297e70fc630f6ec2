/*
 * Checks the table object without a converter link: its defaults, the chart and buttons it sets
 * up, settings passing through the boxes, editing, undo and the corrections. The tests write image
 * cells directly or call the table's methods, then compare cells, edit marks, history counts and
 * drawn points. The image has 392 cells: the curve in 0..255, settings in 256..263, then 64 IAT
 * and 64 ECT correction cells starting at 264 and 328. A new table already holds one history
 * entry, so the expected counts are one more than the number of stored changes.
 */
#include <QLocale>
#include <QTest>
#include <cstdlib>
#include <QToolButton>

#include "tests/table/TableFixture.h"

namespace {

using TableObject = TableFixture;

TEST_F(TableObject, ANewTableHasDefaultsAndOneHistoryEntry) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table->FTabImage[i], 0);
    for (int i = 264; i < 392; ++i) ASSERT_EQ(table->FTabImage[i], 0);
    // These are raw cells, while the boxes below show converted values: 128 in cell 258 reads as 0
    // there, but 128 in cell 260 reads as 100.
    EXPECT_EQ((std::vector<int>(table->FTabImage.begin() + 256, table->FTabImage.begin() + 264)),
              (std::vector<int>{4, 5, 128, 64, 128, 0, 128, 255}));
    EXPECT_EQ(BoxTexts(), (QStringList{"4", "5", "0", "50", "100", "0", "100", "255"}));
    EXPECT_EQ(table->HistoryCount(), 1);
    EXPECT_EQ(table->UndoPos(), 1);
    EXPECT_FALSE(table->InterpolationOn());
    EXPECT_EQ(table->ExtrapolationOn(), 0);
}

TEST_F(TableObject, SetupCreatesTheSeriesAndHiddenButtons) {
    // An assertion, not an expectation: the loop below indexes four series and must not run with
    // fewer.
    ASSERT_EQ(tableChart->SeriesCount(), 4);
    const char* titles[] = {"Tab1", "IATCorr", "ECTCorr", "Trained"};
    const QRgb colours[] = {0xFFFF0000, 0xFF0000FF, 0xFFBF00BF, 0xFF008000};
    const bool active[] = {true, false, false, true};
    for (int k = 0; k < 4; ++k) {
        plat::ChartSeries* s = tableChart->Series(k);
        EXPECT_EQ(s->Title(), titles[k]);
        EXPECT_EQ(s->Color().rgba(), colours[k]);
        EXPECT_EQ(s->PenWidth(), 2);
        EXPECT_TRUE(s->PointsVisible());
        EXPECT_EQ(s->Active(), active[k]);
    }
    // A flat line at 0 over 0..100 percent; the corrections every 4 codes.
    ASSERT_EQ(tableChart->Series(0)->Count(), 256);
    EXPECT_DOUBLE_EQ(tableChart->Series(0)->Points().back().x(), 100);
    EXPECT_DOUBLE_EQ(tableChart->Series(0)->Points().back().y(), 0);
    EXPECT_EQ(tableChart->Series(1)->Count(), 64);
    // Point 1 stands for code 4 of 255, so its x is 4 * 100 / 255, about 1.57 percent.
    EXPECT_DOUBLE_EQ(tableChart->Series(1)->Points()[1].x(), 400.0 / 255);
    EXPECT_EQ(tableChart->Series(3)->Count(), 256);

    ASSERT_EQ(table->FCurveButtons.size(), 5u);
    for (QToolButton* b : table->FCurveButtons) {
        EXPECT_FALSE(b->isVisible());
        EXPECT_EQ(b->size(), QSize(70, 25));
        // A button 70 wide placed at width - 78 leaves 8 pixels to the right edge, the same margin
        // as above the first button.
        EXPECT_EQ(b->x(), tableChart->width() - 78);
    }
    EXPECT_TRUE(table->FCurveButtons[0]->isChecked());
    EXPECT_EQ(table->FCurveButtons[3]->y(), 8 + 33 * 3);
    EXPECT_EQ(table->FCurveButtons[4]->text(), "Interpolate");
    // The slot after the fourth curve button: 8 + 33 * 4 = 140.
    EXPECT_EQ(table->FCurveButtons[4]->y(), 140);
    EXPECT_FALSE(table->FCurveButtons[4]->isChecked());

    EXPECT_FALSE(tableChart->LegendVisible());
    EXPECT_FALSE(tableChart->LeftAxis().Automatic());
    EXPECT_EQ(tableChart->LeftAxis().Maximum(), 110);
    EXPECT_EQ(tableChart->LeftAxis().Title(), QString::fromUtf8("Выход конв."));
    EXPECT_EQ(tableChart->BottomAxis().Title(), QString::fromUtf8("Датчик/Sensor"));
    EXPECT_EQ(tableChart->BackGradientMiddle().rgba(), 0xFF204472u);
}

TEST_F(TableObject, WithoutTrainedValuesTheInterpolateButtonMovesUp) {
    Build(false);
    EXPECT_FALSE(table->FShowTrained);
    EXPECT_FALSE(tableChart->Series(3)->Active());
    EXPECT_EQ(tableChart->Series(3)->Count(), 0);
    // The Interpolate button takes the place of the fourth curve button: 8 + 33 * 3 = 107.
    EXPECT_EQ(table->FCurveButtons[4]->y(), 107);
    table->SetupDashChart(dashChart.get());
    EXPECT_EQ(dashChart->Series(3)->Count(), 0);
}

TEST_F(TableObject, SettingsPassThroughTheBoxes) {
    // The raw values are chosen to show the rounding: 162 is 34 above the neutral 128, and 34 /
    // 1.28 = 26.6 shows as 27.
    table->FTabImage[258] = 162;
    table->FTabImage[259] = 255;
    table->FTabImage[261] = 243;
    // A nonzero cell ticks the box, although SetIswInvert stores 128 for true.
    table->FTabImage[266] = 1;
    table->ShowSettings(1);
    EXPECT_EQ(enrichment->text(), "27");
    EXPECT_EQ(enleanment->text(), "199");
    EXPECT_EQ(smoothTps->text(), "-1.3");
    EXPECT_TRUE(iswInvert->isChecked());
    EXPECT_FALSE(wotInvert->isChecked());
    // Overwritten after the box was filled with the default 255, so the 255 expected below can
    // only have come from the box.
    table->FTabImage[263] = 0;
    table->CollectSettings(1);
    // Not the 162 it started from: the box holds the rounded 27, and 128 + 27 * 1.28 = 162.56
    // gives 163. A pass through the boxes can shift this cell by one.
    EXPECT_EQ(table->FTabImage[258], 163);
    EXPECT_EQ(table->FTabImage[259], 255);
    EXPECT_EQ(table->FTabImage[261], 243);
    EXPECT_EQ(table->FTabImage[263], 255);
}

// Every TPS smoothing cell shows its tenths in the shortest form with the locale's
// separator, and reads back as the same cell.
TEST_F(TableObject, TpsSmoothingBoxShowsEveryTenthInShortestForm) {
    // Puts the default locale back in the destructor, so this also happens when an ASSERT leaves
    // the test early.
    struct Restore {
        QLocale saved;
        ~Restore() { QLocale::setDefault(saved); }
    } restore;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        Build(true);  // the box takes the locale it is created with
        const QString sep = locale.decimalPoint();
        for (int cell = 0; cell < 256; ++cell) {
            // Cells from 128 up are negative: cell 243 is 243 - 256 = -13 tenths, shown as -1.3,
            // or -1,3 in German.
            const int tenths = cell < 128 ? cell : cell - 256;
            // Split without the sign, since cell 255 is -1 tenth and its whole part 0 could not
            // carry the minus of -0.1.
            const int whole = std::abs(tenths) / 10, rest = std::abs(tenths) % 10;
            QString expected = (tenths < 0 ? QStringLiteral("-") : QString()) +
                               QString::number(whole);
            // Whole numbers get no separator: cell 246 is -10 tenths and shows as -1.
            if (rest != 0) expected += sep + QString::number(rest);
            table->FTabImage[261] = cell;
            table->ShowSettings(1);
            ASSERT_EQ(smoothTps->text(), expected) << "cell " << cell;
            // A value no box can give, so a collect that skipped this cell would be noticed.
            table->FTabImage[261] = -1;
            table->CollectSettings(1);
            ASSERT_EQ(table->FTabImage[261], cell) << "text " << expected.toStdString();
        }
    }
}

TEST_F(TableObject, ATpsTextThatIsNoNumberRaisesTheConversionError) {
    // The error message below quotes this text, so collecting must convert what the box shows and
    // not fall back on its last valid number.
    SpoilSmoothTps();
    try {
        table->CollectSettings(1);
        FAIL() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.ClassName(), "EConvertError");
        EXPECT_EQ(e.Message(), "'abc' is not a valid floating point value");
    }
}

TEST_F(TableObject, SwitchGettersReadTheLowByte) {
    // The cast keeps the low byte: 300 - 256 = 44.
    table->SetIswMin(static_cast<uint8_t>(300));
    // Cells are wider than a byte, so the getter has to cut 0x1FF down to 255.
    table->FTabImage[265] = 0x1FF;
    table->SetWotMax(9);
    EXPECT_EQ(table->FTabImage[264], 44);
    EXPECT_EQ(table->GetIswMin(), 44);
    EXPECT_EQ(table->GetIswMax(), 255);
    EXPECT_EQ(table->GetWotMax(), 9);
    table->SetIswInvert(true);
    EXPECT_EQ(table->FTabImage[266], 128);
    table->SetWotInvert(false);
    EXPECT_EQ(table->FTabImage[269], 0);
    // The switch cells share the image with the first IAT correction cells: 264 is both the value
    // set by SetIswMin and IAT cell 0.
    EXPECT_EQ(table->GetCell(264, 77), 44);
    // The last cell is 391; an index past it reads as 0.
    EXPECT_EQ(table->GetCell(392, 0), 0);
}

// The viewport pixel of a chart value.
QPoint PixelOf(plat::Chart& c, double x, double y) {
    // Needs a chart that has been laid out. Rounding to whole pixels shifts the value slightly, so
    // edits made through it are compared with a tolerance.
    return QPoint(qRound(c.BottomAxis().ValueToPixel(x)), qRound(c.LeftAxis().ValueToPixel(y)));
}

TEST_F(TableObject, ADoubleClickEditsThePointUnderTheMouseDown) {
    // Cell 100 lies at 39.2 %; 60 % of full scale is 153.
    QPoint p = PixelOf(*tableChart, 100 * 100.0 / 255, 60);
    QTest::mouseClick(tableChart->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(tableChart->viewport(), Qt::LeftButton, {}, p);
    // 60 * 255 / 100 = 153, give or take one for the pixel rounding.
    EXPECT_NEAR(table->FTabImage[100], 153, 1);
    EXPECT_EQ(table->FEditMarks[100], 255);
    EXPECT_EQ(table->HistoryCount(), 2);
    // The mouse-down is used once: a second double click without one changes nothing.
    table->EditPointAtCursor();
    EXPECT_EQ(table->HistoryCount(), 2);
}

TEST_F(TableObject, TheChosenCurveTakesTheEdit) {
    // Selects the curve that takes the edit; the mouse position alone does not decide it.
    table->FCurveButtons[1]->setChecked(true);  // IAT
    table->TableChartMouseDown(tableChart.get(), Qt::LeftButton, {},
                               float(PixelOf(*tableChart, 40 * 100.0 / 255, 50).x()),
                               float(PixelOf(*tableChart, 40 * 100.0 / 255, 50).y()));
    table->EditPointAtCursor();
    // Code 40 is IAT point 40 / 4 = 10. The pointer at 50 percent asks for about 127, far above
    // the limit.
    EXPECT_EQ(table->FTabImage[264 + 10], 29);  // clamped to the correction range
    EXPECT_EQ(table->FTabImage[40], 0);
}

TEST_F(TableObject, APointerOutsideThePlotChangesNothing) {
    // Pixel (1, 1) lies in the margin, outside the area spanned by the axes.
    table->TableChartMouseDown(tableChart.get(), Qt::LeftButton, {}, 1, 1);
    table->EditPointAtCursor();
    EXPECT_EQ(table->HistoryCount(), 1);
}

TEST_F(TableObject, AChartWithoutAPlotAreaIgnoresDoubleClicks) {
    tableChart->hide();
    tableChart->resize(0, 0);
    // Lets the new size take effect before the mouse-down is evaluated.
    testutil::Pump(20);
    table->TableChartMouseDown(tableChart.get(), Qt::LeftButton, {}, 0, 0);
    table->EditPointAtCursor();
    EXPECT_EQ(table->HistoryCount(), 1);
    // The marks are checked too, as a changed mark without a history entry would escape the count
    // above.
    for (int i = 0; i < 392; ++i) ASSERT_EQ(table->FEditMarks[i], 0);
}

TEST_F(TableObject, UndoAndRedoStepThroughEdits) {
    table->SetCell(10, 50, 0, false);
    table->SetCell(11, 60, 0, false);
    table->SetCell(12, 70, 0, false);
    // The initial entry plus one for each of the three edits.
    EXPECT_EQ(table->HistoryCount(), 4);
    // Each row: redo?, cells 10..12 afterwards.
    struct {
        bool redo;
        int c10, c11, c12;
    } steps[] = {{false, 50, 60, 0}, {false, 50, 0, 0}, {false, 0, 0, 0}, {false, 0, 0, 0},
                 {true, 50, 0, 0},   {true, 50, 60, 0}};
    // The position goes 4, 3, 2, 1 and stays at 1 on the fourth undo, since the oldest entry is
    // the floor. Two redos bring it to 3, leaving one entry to redo.
    for (auto s : steps) {
        table->UndoRedo(s.redo);
        EXPECT_EQ(table->FTabImage[10], s.c10);
        EXPECT_EQ(table->FTabImage[11], s.c11);
        EXPECT_EQ(table->FTabImage[12], s.c12);
    }
    table->SetCell(20, 1, 0, false);  // drops the one redo entry
    // The fourth entry is dropped and the new edit takes its place, so the count stays at 4.
    EXPECT_EQ(table->HistoryCount(), 4);
    EXPECT_EQ(table->UndoPos(), 4);
}

TEST_F(TableObject, UndoAfterTheInterpolationSwitchBringsTheMarksBack) {
    table->SetCell(30, 90, 0, true);
    ASSERT_EQ(table->FEditMarks[30], 255);
    QToolButton* interp = table->FCurveButtons[4];
    interp->setChecked(true);
    // setChecked emits no clicked signal, so the handler is called by hand once the button has its
    // new state.
    table->InterpolateClick(interp);
    EXPECT_TRUE(table->InterpolationOn());
    // Switching interpolation on clears the marks. The history must therefore store marks along
    // with cells, or the undo below could not restore them.
    EXPECT_EQ(table->FEditMarks[30], 0);
    table->UndoRedo(false);
    EXPECT_EQ(table->FEditMarks[30], 255);
    // The undo takes back the switch only; the edit made before it stays.
    EXPECT_EQ(table->FTabImage[30], 90);
}

TEST_F(TableObject, SetCellWithMarkInterpolatesEvenWhenSwitchedOff) {
    // The first marked point, one end of the line drawn by the next marked edit.
    table->SetCell(0, 0, 0, true);
    int before = table->HistoryCount();
    table->SetCell(10, 200, 0, true);
    // Halfway between the marks at cells 0 and 10: 200 * 5 / 10 = 100.
    EXPECT_EQ(table->FTabImage[5], 100);
    // The edit and the cells it fills in form one undo step.
    EXPECT_EQ(table->HistoryCount(), before + 1);
    EXPECT_DOUBLE_EQ(tableChart->Series(0)->Points()[5].y(), 100 * 100.0 / 255);
}

TEST_F(TableObject, CorrectionCellsAreDrawnSigned) {
    table->FTabImage[264 + 5] = 226;
    table->FTabImage[328 + 6] = 30;
    table->DrawTableChart();
    // 226 stands for 226 - 256 = -30, and -30 * 100 / 255 = -11.76.
    EXPECT_NEAR(tableChart->Series(1)->Points()[5].y(), -11.76, 0.01);
    EXPECT_NEAR(tableChart->Series(2)->Points()[6].y(), 11.76, 0.01);
}

TEST_F(TableObject, TemperatureStepUsesTheLiveSample) {
    table->SetupDashChart(dashChart.get());
    // Before any live sample the first IAT cell is stepped.
    table->StepTempCorrection(5, false);
    EXPECT_EQ(table->FTabImage[264], 5);
    // The live codes select the cells: 13 / 4 = 3 gives IAT cell 264 + 3 = 267, and 255 / 4 = 63
    // gives ECT cell 328 + 63 = 391.
    table->UpdateDashValues(0, 0, 0, 13, 255, 0, 0);
    table->StepTempCorrection(-1, false);
    // -1 is stored as its byte value 255.
    EXPECT_EQ(table->FTabImage[267], 255);
    table->StepTempCorrection(40, true);
    // The step of 40 is limited to 30.
    EXPECT_EQ(table->FTabImage[391], 30);
    EXPECT_EQ(table->HistoryCount(), 4);
}

TEST_F(TableObject, ApplyCorrectionAndClearTrainedStoreHistory) {
    table->SetupDashChart(dashChart.get());
    table->ApplyCorrection(20, 100, 110, 0);
    // Cell 105 lies inside the window 100..110 passed above.
    EXPECT_EQ(table->FTrained[105], 20);
    EXPECT_EQ(table->HistoryCount(), 2);
    table->ApplyCorrection(20, 100, 110, 7);  // no such mode
    // An unknown mode stores no history entry, so undo gains no empty step.
    EXPECT_EQ(table->HistoryCount(), 2);
    table->ClearTrained(0, 255);
    EXPECT_EQ(table->FTrained[105], 0);
    EXPECT_EQ(table->HistoryCount(), 3);
    // Clearing also redraws the trained curve on the dashboard chart.
    EXPECT_DOUBLE_EQ(dashChart->Series(3)->Points()[105].y(), 0);
}

}  // namespace
