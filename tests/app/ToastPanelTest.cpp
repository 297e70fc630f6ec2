// Toasts and slide panels, driven by their events with the clock running fast: each wait
// is for the outcome (a toast hidden, a panel open), never for a time.
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>

#include "app/widgets/Opacity.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using formui::Opacity;

// Waits for the toast to be hidden. The limit is reached only when the fade doesn't end, and the
// result is then false.
bool ToastGone(TTabbedForm& f) {
    return testutil::PumpUntil([&] { return f.ToastLayout->isHidden(); }, 60000);
}

// A toast that stays has no animation running, so nothing hides it later. Its text, opacity and
// place must be right as soon as the call returns.
TEST_F(FormTest, ToastThatStaysStaysAtFullOpacity) {
    form->ShowToastHold(QStringLiteral("12%"));
    EXPECT_FALSE(form->ToastLayout->isHidden());
    EXPECT_EQ(Opacity(form->ToastLayout), 1.0);
    EXPECT_EQ(form->MsgText->text(), QStringLiteral("12%"));
    EXPECT_FALSE(form->ToastAnimation->Running());
    // As wide as the window, in its middle.
    EXPECT_EQ(form->ToastLayout->width(), form->width());
    EXPECT_EQ(form->ToastLayout->geometry().center().y(), form->rect().center().y());
}

TEST_F(FormTest, ToastThatFadesIsHiddenWhenItsFadeEnds) {
    form->ShowToast(QStringLiteral("OK"));
    EXPECT_FALSE(form->ToastLayout->isHidden());
    EXPECT_EQ(form->MsgText->text(), QStringLiteral("OK"));
    // This has to be checked before events are pumped for long, as the fade ends by itself.
    EXPECT_TRUE(form->ToastAnimation->Running());
    // In the middle of the window also when no toast that stays has placed it.
    EXPECT_EQ(form->ToastLayout->width(), form->width());
    EXPECT_EQ(form->ToastLayout->geometry().center().y(), form->rect().center().y());
    // The settings are read from the animation and not measured, so the speed of the test clock
    // doesn't matter.
    EXPECT_EQ(form->ToastAnimation->DelayMs(), 500);
    EXPECT_EQ(form->ToastAnimation->DurationMs(), 300);
    ASSERT_TRUE(ToastGone(*form));
    // The faded toast is left at opacity 0, so the next toast must raise the opacity again besides
    // showing the layout.
    EXPECT_EQ(Opacity(form->ToastLayout), 0.0);
}

TEST_F(FormTest, ToastThatStaysShownDuringAFadeStopsTheFade) {
    form->ShowToast(QStringLiteral("first"));
    // Without a fade really running at this point, the check that the next call stops it would
    // prove nothing.
    ASSERT_TRUE(form->ToastAnimation->Running());
    form->ShowToastHold(QStringLiteral("50%"));
    EXPECT_FALSE(form->ToastAnimation->Running());
    EXPECT_FALSE(form->ToastLayout->isHidden());
    // The interrupted fade must leave no trace: the staying toast is fully opaque, whatever
    // opacity the fade had reached.
    EXPECT_EQ(Opacity(form->ToastLayout), 1.0);
    EXPECT_EQ(form->MsgText->text(), QStringLiteral("50%"));
    // A fading toast after it fades again.
    form->ShowToast(QStringLiteral("OK"));
    EXPECT_TRUE(form->ToastAnimation->Running());
    ASSERT_TRUE(ToastGone(*form));
}

TEST_F(FormTest, FadingToastDuringAFadeTakesTheNewTextAndFadesOnce) {
    form->ShowToast(QStringLiteral("first"));
    // The test pumps no events between the two calls, so the second toast arrives while the first
    // is still shown.
    form->ShowToast(QStringLiteral("second"));
    EXPECT_EQ(form->MsgText->text(), QStringLiteral("second"));
    ASSERT_TRUE(ToastGone(*form));
}

TEST_F(FormTest, FadingToastAfterAFadedOneIsShownAndFadesAgain) {
    form->ShowToast(QStringLiteral("first"));
    // Waiting for the first toast to go puts the layout in its faded state, hidden and at opacity
    // 0. The second toast must undo both.
    ASSERT_TRUE(ToastGone(*form));
    form->ShowToast(QStringLiteral("again"));
    EXPECT_FALSE(form->ToastLayout->isHidden());
    EXPECT_EQ(Opacity(form->ToastLayout), 1.0);
    EXPECT_TRUE(form->ToastAnimation->Running());
    ASSERT_TRUE(ToastGone(*form));
}

// The toast's look: a red "Roboto" text of 14 points on a box that is darkest in its
// middle and lighter towards its rim.
TEST_F(FormTest, ToastIsRedRobotoOnARadialGradient) {
    form->ShowToastHold(QStringLiteral("OK"));
    EXPECT_EQ(form->MsgText->font().family(), QStringLiteral("Roboto"));
    EXPECT_EQ(form->MsgText->font().pointSize(), 14);
    EXPECT_FALSE(form->MsgText->font().bold());
    const QImage box = form->MessageRect->grab().toImage();
    auto lightness = [&](int x) { return QColor(box.pixel(x, box.height() / 2)).lightness(); };
    // Along the middle row, beside the short text: near the middle the darkest colour, by
    // the rim a lighter one.
    const int centre = box.width() / 2;
    for (int x : {centre - 30, centre + 30}) {
        EXPECT_NEAR(lightness(x), 0x0D, 16) << x;
        EXPECT_GT(lightness(12), lightness(x) + 12) << x;
        EXPECT_GT(lightness(box.width() - 12), lightness(x) + 12) << x;
    }
    bool red = false;
    for (int y = 0; y < box.height() && !red; ++y)
        for (int x = 0; x < box.width() && !red; ++x) {
            const QColor c(box.pixel(x, y));
            red = c.red() >= 250 && c.green() <= 8 && c.blue() <= 8;
        }
    EXPECT_TRUE(red) << "the text is drawn in red";
}

// A settings button blinks white-red-white once a second: half a second each way, each
// way eased in and out on its own.
TEST_F(FormTest, SettingsButtonsBlinkOnceASecond) {
    const QColor white(Qt::white), red = QColor::fromRgba(0xFFFA2E2E);
    auto between = [](const QColor& a, const QColor& b, double f) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * f,
                                a.greenF() + (b.greenF() - a.greenF()) * f,
                                a.blueF() + (b.blueF() - a.blueF()) * f);
    };
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    };
    // In-out easing: a quarter of a way's time covers an eighth of its change.
    const struct {
        int ms;
        QColor colour;
    } points[] = {{0, white},
                  {125, between(white, red, 0.125)},
                  {250, between(white, red, 0.5)},
                  {500, red},
                  {625, between(red, white, 0.125)},
                  {750, between(red, white, 0.5)},
                  {1000, white},
                  {1500, red},
                  {2000, white}};
    for (FormAnimation* blink : {form->TabMoreRect_ani, form->LogSetupRect_ani}) {
        SCOPED_TRACE(blink->objectName().toStdString());
        for (const auto& p : points) {
            const QColor c = blink->ValueAt(p.ms).value<QColor>();
            EXPECT_TRUE(near(c, p.colour)) << p.ms << " ms: " << c.name().toStdString()
                                           << " instead of " << p.colour.name().toStdString();
        }
    }
}

// The table and log settings panels: open, close, and the button's gradient afterwards.
struct SlideCase {
    // Also the last part of the test's name, so it holds only letters.
    const char* name;
    QWidget* TTabbedForm::*panel;
    TapRect* TTabbedForm::*button;
    // The animation that runs on the button for as long as its panel is open.
    FormAnimation* TTabbedForm::*blink;
    // Opacity of the panel when fully open: 0.95 for the table settings, 1.0 for the log settings.
    double open;
    // The button's gradient at rest, written as 0xAARRGGBB.
    QRgb from, to;
    int page;
};
// Makes GoogleTest print the case's name in place of the struct's bytes.
void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.name; }


class SlidePanels : public FormTest, public ::testing::WithParamInterface<SlideCase> {};

// One button both opens and closes its panel. The blinking works on the button's look, so the
// gradient is checked after closing: it must be back at its two colours wherever in a blink the
// second tap fell.
TEST_P(SlidePanels, OpenAndCloseLeaveTheButtonsGradient) {
    const SlideCase& c = GetParam();
    QWidget* panel = form.get()->*c.panel;
    TapRect* button = form.get()->*c.button;
    FormAnimation* blink = form.get()->*c.blink;
    form->MTabControl->setCurrentIndex(c.page);

    Tap(button);
    // The panel becomes visible before it is fully open, so the wait is for both conditions. The
    // opacity is compared exactly, which means the opening has to end on the value itself and not
    // just near it.
    ASSERT_TRUE(testutil::PumpUntil(
        [&] { return !panel->isHidden() && Opacity(panel) == c.open; }, 60000));
    EXPECT_TRUE(blink->Running()) << "the button blinks while its panel is open";

    Tap(button);
    ASSERT_TRUE(testutil::PumpUntil([&] { return panel->isHidden(); }, 60000));
    // There is no further wait, so the blinking must have stopped by the time the panel is seen
    // hidden.
    EXPECT_FALSE(blink->Running());
    EXPECT_TRUE(button->HasGradient());
    EXPECT_EQ(button->GradientFrom(), c.from);
    EXPECT_EQ(button->GradientTo(), c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Form, SlidePanels,
    ::testing::Values(SlideCase{"TableSettings", &TTabbedForm::TabMore_layt,
                                &TTabbedForm::TabMore_rect, &TTabbedForm::TabMoreRect_ani, 0.95,
                                0xFF041C51, 0xFF484F6E, 1},
                      SlideCase{"LogSettings", &TTabbedForm::LogSetup_layt,
                                &TTabbedForm::LogSetup_rect, &TTabbedForm::LogSetupRect_ani, 1.0,
                                0xFF2E2F30, 0xFF5E5F63, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, DashboardPageFlashesTheIconsWithoutOpeningAPanel) {
    // The end of the page bar's animation shows the page.
    form->BTTabSel_aniFinish(form->DashTabSel_ani);
    ASSERT_EQ(form->MTabControl->currentWidget(), form->TabItem4);
    // These checks come right after the page is shown, while the three icon animations are still
    // in their starting state.
    for (FormAnimation* a : {form->CorrSetup_ani, form->Ox_ani, form->Throttle_ani}) {
        EXPECT_TRUE(a->Running()) << a->objectName().toStdString();
        EXPECT_EQ(a->Tag(), 0);
        EXPECT_EQ(a->DelayMs(), 300);
    }
    // The panels are looked at only after the three animations have ended, so a panel opened by
    // the end of an animation would be noticed.
    ASSERT_TRUE(testutil::PumpUntil(
        [&] {
            return !form->CorrSetup_ani->Running() && !form->Ox_ani->Running() &&
                   !form->Throttle_ani->Running();
        },
        60000));
    EXPECT_TRUE(form->Corr_Setup_layout->isHidden());
    EXPECT_TRUE(form->Oxygen_Sensor_layout->isHidden());
    EXPECT_TRUE(form->TPS_Setup_layout->isHidden());
}

TEST_F(FormTest, DashboardPanelsOpenOnTheirTapAndCloseWithOk) {
    // The TPS panel appears twice: the last case opens it again after Button4 closed it, and
    // closes it with OsTest_btn.
    struct Case {
        QWidget* opener;
        QWidget* panel;
        QPushButton* ok;
    } cases[] = {{form->Throttle_rect, form->TPS_Setup_layout, form->Button4},
                 {form->OxBase_rect, form->Oxygen_Sensor_layout, form->BtnOkClosesView},
                 {form->Corr_btn, form->Corr_Setup_layout, form->Button6},
                 {form->Throttle_rect, form->TPS_Setup_layout, form->OsTest_btn}};
    form->MTabControl->setCurrentIndex(3);
    for (const Case& c : cases) {
        Tap(c.opener);
        ASSERT_TRUE(testutil::PumpUntil(
            [&] { return !c.panel->isHidden() && Opacity(c.panel) == 0.95; }, 60000))
            << c.panel->objectName().toStdString();
        Tap(c.ok);
        // Closing has no wait, unlike the slide panels above: the panel must be hidden and at
        // opacity 0 once the tap returns. The last case depends on this, since it opens the TPS
        // panel again.
        EXPECT_TRUE(c.panel->isHidden());
        EXPECT_EQ(Opacity(c.panel), 0.0);
    }
}

// The O2 reference grid at the window's width: every column whole, and the RPM labels of
// its last row in sight whatever row the grid is scrolled to.
TEST_F(FormTest, O2ReferenceGridShowsEveryColumnAndTheRpmLabels) {
    form->resize(394, 689);
    form->MTabControl->setCurrentIndex(3);
    Tap(form->OxBase_rect);
    ASSERT_TRUE(testutil::PumpUntil(
        [&] { return !form->Oxygen_Sensor_layout->isHidden() &&
                     Opacity(form->Oxygen_Sensor_layout) == 0.95; }, 60000));
    QTableWidget* grid = form->StringGrid2;
    const QRect port = grid->viewport()->geometry();
    const int cols = grid->columnCount(), last = grid->rowCount() - 1;
    // The grid lies inside its panel, its last column ends inside the visible cells.
    EXPECT_TRUE(form->Oxygen_Sensor_layout->rect().contains(
        QRect(grid->mapTo(form->Oxygen_Sensor_layout, QPoint(0, 0)), grid->size())));
    const QRect lastColumn = grid->visualRect(grid->model()->index(0, cols - 1));
    EXPECT_GE(lastColumn.left(), 0);
    EXPECT_LE(lastColumn.right(), port.width() - 1);
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);

    auto* rpm = grid->findChild<QTableView*>(QStringLiteral("StringGrid2_rpm"));
    ASSERT_NE(rpm, nullptr);
    for (int scroll : {0, grid->verticalScrollBar()->maximum() / 2}) {
        grid->verticalScrollBar()->setValue(scroll);
        SCOPED_TRACE(scroll);
        EXPECT_TRUE(rpm->isVisible());
        EXPECT_EQ(rpm->geometry().bottom(), port.bottom());
        EXPECT_GE(rpm->geometry().top(), port.top());
        for (int c = 1; c < cols; ++c) {
            const QModelIndex label = grid->model()->index(last, c);
            EXPECT_FALSE(grid->item(last, c)->text().isEmpty());
            EXPECT_TRUE(rpm->viewport()->rect().contains(rpm->visualRect(label))) << c;
            EXPECT_EQ(rpm->visualRect(label).left(),
                      grid->visualRect(grid->model()->index(0, c)).left()) << "under column " << c;
        }
    }
}

TEST_F(FormTest, TpsAngleBoxOpensTheTpsSetup) {
    form->MTabControl->setCurrentIndex(3);
    // The press goes to the line edit inside the box, the child a user's press would land on. No
    // release is sent, so the press alone must open the panel.
    QTest::mousePress(form->TPSAngle_numbox->findChild<QLineEdit*>(), Qt::LeftButton);
    ASSERT_TRUE(testutil::PumpUntil([&] { return !form->TPS_Setup_layout->isHidden(); }, 60000));
}

TEST_F(FormTest, AboutButtonTogglesTheHotKeyHelp) {
    // Three taps on one form show, hide and show the help again, which leaves it open at the end.
    for (bool shown : {true, false, true}) {
        Tap(form->About_ImageButton);
        // With shown true this waits for isHidden() to be false, and with shown false for it to be
        // true.
        ASSERT_TRUE(testutil::PumpUntil(
            [&] { return form->Hotkeys_layout->isHidden() == !shown; }, 60000));
    }
    // The document has one block for each line of the help, and the empty lines count too.
    EXPECT_EQ(form->Memo1->document()->blockCount(), 18);
}

}  // namespace
}  // namespace formtest
