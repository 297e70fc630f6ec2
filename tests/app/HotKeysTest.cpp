// The main window's hot keys, sent as key events to controls of the form (any page), of the
// file browser, of a message box and of the O2 reference grid; the keyboard's way to the
// focused control; typing into the boxes.
#include <QAbstractSlider>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTabBar>
#include <algorithm>

#include "livedata/TabGrid.h"
#include "table/core/Editing.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

// Tests compare this with the whole list of recorded texts, so one check covers both the wording
// and that the refusal came up exactly once.
const QString kNotConnected = QStringLiteral("Converter is not connected");

// Counts the key presses a control itself is handed.
struct KeyCounter : QObject {
    int presses = 0;
    // An event filter sees an event before the object it is installed on. Returning false passes
    // the event on, so counting does not change what the control does. A key consumed on its way
    // to the control leaves the count at 0.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

class HotKeys : public FormTest {
protected:
    HotKeys() : FormTest(2) {}

    TZelvoLog* Log() { return Access::Log(*form); }
    TRXTX* RxTx() { return Access::RxTx(*form); }
    double Corr() { return form->Corr_numbox->value(); }
    QWidget* Page() { return form->MTabControl->currentWidget(); }
    // The count runs from the last ClearRecords(), not from the last call. A test that waits for a
    // second command of the same name therefore asks for n = 2.
    bool Arrived(const char* name, size_t n) {
        return testutil::PumpUntil([&] { return converter.CommandCount(name) >= n; }, 60000);
    }
    // Waits until nothing holds the transport exclusively, as a table transfer does. It returns
    // true at once when nothing holds it.
    bool TransferDone() {
        return testutil::PumpUntil([this] { return !RxTx()->ExclusiveHeld(); }, 60000);
    }
    // Used where a test needs the auto-repeat flag, which QTest::keyClick cannot set. sendEvent
    // delivers straight to the given widget, whatever has the focus, and returns after the event
    // is handled, so the event can live on the stack.
    static void SendKey(QWidget* to, QEvent::Type type, int key, const QString& text,
                        bool autoRepeat) {
        QKeyEvent e(type, key, Qt::NoModifier, text, autoRepeat);
        QApplication::sendEvent(to, &e);
    }
};

TEST_F(HotKeys, RAndLowerCaseRResetTheConverterAtOnceOnAnyPage) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(TransferDone());
    // Connecting causes traffic of its own. Clearing after that transfer has ended makes the
    // "fiuk" counts below start from zero: 1 after the first key, 2 after the second.
    converter.ClearRecords();
    form->MTabControl->setCurrentIndex(0);
    QTest::keyClick(Page(), 'R');
    EXPECT_FALSE(form->TabReset_ani->Running());  // without the button's animation
    EXPECT_TRUE(Arrived("fiuk", 1));
    ASSERT_TRUE(TransferDone());  // the reset's table read
    form->MTabControl->setCurrentIndex(2);
    QTest::keyClick(Page(), 'r');
    EXPECT_TRUE(Arrived("fiuk", 2));
    ASSERT_TRUE(TransferDone());
    // A refusal or an error would have been recorded as a message box. SetUp has already cleared
    // the one about the missing file.
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

TEST_F(HotKeys, IAndOStepTheTemperatureCorrectionAndZeroTheBox) {
    struct Case {
        char key;
        bool ect;
        int ups;
    };
    // One upper-case and one lower-case key, with different step counts, so a mix-up of the two
    // corrections or of their amounts would show.
    for (const Case c : {Case{'I', false, 5}, Case{'o', true, 3}}) {
        for (int i = 0; i < c.ups; ++i) QTest::keyClick(Page(), Qt::Key_Up);
        ASSERT_EQ(Corr(), c.ups);
        // Copies only the snapshot part of the table, taken just before the key. The table is not
        // reset between the two cases, so the second copy includes what the first key changed.
        tab::TTabSnapshot expected = *table;
        tab::StepTempCorrection(expected, tab::TempCorrectionCell(c.ect, 0, 0), c.ups);
        QTest::keyClick(Page(), c.key);
        // The copy was stepped by the same function with the same amount, so equality shows two
        // things: the right cell moved by c.ups, and no other value in the snapshot changed.
        EXPECT_TRUE(static_cast<tab::TTabSnapshot&>(*table) == expected) << c.key;
        // The box has to return to zero, or a second press would apply the same step again. The
        // next case relies on it too: its three Up keys must give 3, not 8.
        EXPECT_EQ(Corr(), 0) << c.key;
        EXPECT_EQ(Log()->FCorrection.load(), 0) << c.key;
    }
}

TEST_F(HotKeys, QZeroesTheCorrectionAndDownLowersIt) {
    form->Corr_numbox->setValue(7);
    QTest::keyClick(Page(), 'q');
    EXPECT_EQ(Corr(), 0);
    QTest::keyClick(Page(), Qt::Key_Down);
    QTest::keyClick(Page(), Qt::Key_Down);
    // Two steps down from 0 give -2, so the correction goes below zero, and the upper-case Q that
    // follows has to clear a negative value as well.
    EXPECT_EQ(Corr(), -2);
    QTest::keyClick(Page(), 'Q');
    EXPECT_EQ(Corr(), 0);
}

TEST_F(HotKeys, SpaceHeldSetsTheMarkerThroughItsRepeatsAndReleasingClearsIt) {
    SendKey(Page(), QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), false);
    EXPECT_TRUE(Log()->FMarkerRequest.load());
    EXPECT_EQ(form->Marker_rect->GradientFrom(), 0xFFFFFFFFu);
    EXPECT_EQ(form->Marker_rect->GradientTo(), 0xFFFF0000u);
    // A held key repeats as release and press pairs.
    SendKey(Page(), QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), true);
    // The release carries the auto-repeat flag, so the key is still held down. If it cleared the
    // request, a long press would break into many short markers.
    EXPECT_TRUE(Log()->FMarkerRequest.load());
    SendKey(Page(), QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), true);
    EXPECT_TRUE(Log()->FMarkerRequest.load());
    // Without the flag this is the real release, which ends the marker and puts the rectangle's
    // other gradient back.
    SendKey(Page(), QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), false);
    EXPECT_FALSE(Log()->FMarkerRequest.load());
    EXPECT_EQ(form->Marker_rect->GradientFrom(), 0xFF041C51u);
    EXPECT_EQ(form->Marker_rect->GradientTo(), 0xFF484F6Eu);
    // Another key's release leaves a held marker alone.
    Log()->FMarkerRequest = true;
    // The request was set directly, with no key press, so this release is the one event that could
    // clear it.
    SendKey(Page(), QEvent::KeyRelease, Qt::Key_S, QStringLiteral("s"), false);
    EXPECT_TRUE(Log()->FMarkerRequest.load());
}

TEST_F(HotKeys, EnterUpAndDownAreConsumedOtherKeysReachTheControlOnce) {
    // The correction box is read-only: it edits nothing, so the form takes its keys.
    QDoubleSpinBox* box = form->Corr_numbox;
    KeyCounter counter;
    box->installEventFilter(&counter);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Down);
    // Up, Up, Down: 0 + 1 + 1 - 1 = 1. Each key acted once, although it was sent to a box that
    // could step its own value.
    EXPECT_EQ(Corr(), 1);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(form->DashApplyToTable_ani->Running());
    // None of the four keys so far, three arrows and Enter, reached the box. If the box had been
    // given the arrows as well, a step could count twice.
    EXPECT_EQ(counter.presses, 0);
    // A character key runs its hot key, then the control gets it too.
    QTest::keyClick(box, 'q');
    EXPECT_EQ(Corr(), 0);
    // Still just one press: the letter ran its hot key and then reached the box a single time.
    EXPECT_EQ(counter.presses, 1);
    box->removeEventFilter(&counter);
}

TEST_F(HotKeys, AKeyTheControlIgnoresRunsItsHotKeyOnceOnItsWayUp) {
    // A label takes no keys: the press travels up through the page to the form.
    ASSERT_TRUE(form->DashAutoEnabled_img->isHidden());
    // The hot key is a toggle, so running it once for each parent would flip the state several
    // times, and an even number of flips would leave the image hidden again. One press has to show
    // it and the next has to hide it.
    QTest::keyClick(form->Corr_lbl, 'a');
    EXPECT_FALSE(form->DashAutoEnabled_img->isHidden());
    QTest::keyClick(form->Corr_lbl, 'A');
    EXPECT_TRUE(form->DashAutoEnabled_img->isHidden());
    // S while not connected: one refusal, not one per parent.
    QTest::keyClick(form->Corr_lbl, 's');
    EXPECT_EQ(dialogs.Texts(), QStringList{kNotConnected});
}

TEST_F(HotKeys, KeysForTheFileBrowserAMessageBoxOrTheO2GridAreNoHotKeys) {
    File_frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(File_frm, 60000));
    // The box has the form as parent but is a window of its own, like the file browser. show() is
    // used because exec() would block the test until the box was closed.
    QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("t"),
                    QMessageBox::Ok, form.get());
    box.show();
    // The grid is listed twice because a scroll area's viewport is a separate widget with its own
    // events. Keys sent to either must be left alone.
    QWidget* receivers[] = {File_frm, &box, form->StringGrid2, form->StringGrid2->viewport()};
    for (QWidget* w : receivers) {
        // If these ran as hot keys, 'r' and 'S' would each record a refusal while not connected,
        // and the Up key below would raise the correction to 1. The two checks look for those
        // traces.
        for (char key : {'r', 'S', 'q'}) QTest::keyClick(w, key);
        QTest::keyClick(w, Qt::Key_Up);
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << w->metaObject()->className();
        EXPECT_EQ(Corr(), 0) << w->metaObject()->className();
    }
    box.hide();
    File_frm->hide();
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(Corr(), 0);
    // The same keys on the form: the reset refuses while not connected.
    QTest::keyClick(Page(), 'r');
    // The counterpart of the checks above: on the form the same key does give the refusal, so the
    // empty list before it was not due to keys that never arrive.
    EXPECT_EQ(dialogs.Texts(), QStringList{kNotConnected});
}

TEST_F(HotKeys, WAndEClearTheTrainedPointsInTheWindowAndEverywhere) {
    form->TrackBarMafNach->setValue(40);
    form->TrackBarMafKon->setValue(60);
    // Every point starts at 5 with the window set to 40..60. 'w' must clear index 50 and leave 39
    // and 61, which lie just outside; 'E' then clears those outside too.
    table->FTrained.fill(5);
    QTest::keyClick(Page(), 'w');
    EXPECT_EQ(table->FTrained[39], 5);
    EXPECT_EQ(table->FTrained[50], 0);
    EXPECT_EQ(table->FTrained[61], 5);
    QTest::keyClick(Page(), 'E');
    EXPECT_EQ(table->FTrained[39], 0);
    EXPECT_EQ(table->FTrained[255], 0);
}

// ---- the keyboard's way: the window hands a key to the control that has the focus --------

// What a case looks at before and after its key.
struct Seen {
    double corr = 0;
    bool kickDown = false;
    int autoCorrType = 0;
    QString smoothMafText;
    int iswMin = 0;
    // The running animation stands for the Enter hot key: it starts when the correction is applied
    // to the table.
    bool applying = false;
    qsizetype dialogs = 0;
};

struct FocusCase {
    // Also the last part of the test's name, so it has to be unique in the list and made of
    // letters and digits only.
    const char* name;
    // Shows the control's page or panel and taps the control, as a user would.
    void (*tap)(TTabbedForm& f);
    Qt::Key key;
    // Plain function pointers suffice, since the lambdas in the list capture nothing. All they
    // need comes in as arguments.
    void (*expect)(const Seen& before, const Seen& after);
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name; without
// it a failure would show the struct as raw bytes.
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FocusedControl : public FormTest, public ::testing::WithParamInterface<FocusCase> {
protected:
    // Copies the values out of the controls, so the state before the key is still there to compare
    // after the controls have changed.
    Seen Look() {
        Seen s;
        s.corr = form->Corr_numbox->value();
        s.kickDown = form->KickDown_switch->isChecked();
        s.autoCorrType = form->ComboBoxAutoCorrType->currentIndex();
        s.smoothMafText = form->SmoothMaf_nb->text();
        s.iswMin = form->IswMin_numbox->value();
        s.applying = form->DashApplyToTable_ani->Running();
        s.dialogs = dialogs.Texts().size();
        return s;
    }
};

void TapOnDashboard(TTabbedForm& f, QWidget* w) {
    f.MTabControl->setCurrentWidget(f.TabItem4);
    QTest::mouseClick(w, Qt::LeftButton);
}
void TapSettingsBox(TTabbedForm& f) {
    f.MTabControl->setCurrentWidget(f.TabItem2);
    f.TabMore_layt->show();
    QTest::mouseClick(f.SmoothMaf_nb, Qt::LeftButton);
    // With the whole text selected, a typed key replaces it: '7' gives "7", and Backspace leaves
    // the box empty.
    f.SmoothMaf_nb->selectAll();
}
// The TPS setup buttons refuse while not connected; a second refusal would show that the
// key ran the button again.
void TapTpsButton(TTabbedForm& f, QPushButton* b) {
    f.TPS_Setup_layout->show();
    TapOnDashboard(f, b);
}

// The key goes to the window and not to a widget, so Qt itself picks the receiver by focus, as
// with a real keyboard. Sending it to the control would skip the very thing under test.
TEST_P(FocusedControl, KeyActsAsTheKeyboardRulesSay) {
    const FocusCase& c = GetParam();
    c.tap(*form);
    // Taken after the tap, because the tap has effects of its own: ButtonPlus changes the
    // correction and a refused button adds a dialog. Only what the key does may count as a
    // difference.
    const Seen before = Look();
    QTest::keyClick(form->windowHandle(), c.key);
    c.expect(before, Look());
}

INSTANTIATE_TEST_SUITE_P(
    Form, FocusedControl,
    ::testing::Values(
        // Buttons, switches, selectors and the dial keep no keyboard: the key is a hot key
        // and nothing more.
        FocusCase{"PlusThenSpace", [](TTabbedForm& f) { TapOnDashboard(f, f.ButtonPlus); },
                  Qt::Key_Space,
                  [](const Seen& b, const Seen& a) { EXPECT_EQ(a.corr, b.corr); }},
        FocusCase{"MinusThenSpace", [](TTabbedForm& f) { TapOnDashboard(f, f.ButtonMinus); },
                  Qt::Key_Space,
                  [](const Seen& b, const Seen& a) { EXPECT_EQ(a.corr, b.corr); }},
        FocusCase{"KickDownThenSpace",
                  [](TTabbedForm& f) {
                      f.Borders_rect->show();
                      TapOnDashboard(f, f.KickDown_switch);
                  },
                  Qt::Key_Space,
                  [](const Seen& b, const Seen& a) {
                      // Proves that the tap reached the switch and turned it on. Otherwise the
                      // comparison below would pass with a switch that was never touched.
                      EXPECT_TRUE(b.kickDown);
                      EXPECT_EQ(a.kickDown, b.kickDown);
                  }},
        FocusCase{"AutoCorrTypeThenI",
                  [](TTabbedForm& f) {
                      f.Corr_Setup_layout->show();
                      TapOnDashboard(f, f.ComboBoxAutoCorrType);
                      // The tap opens the list, and an open popup takes the keys for itself. It is
                      // closed so that the key meets the selector alone.
                      f.ComboBoxAutoCorrType->hidePopup();
                  },
                  Qt::Key_I,
                  [](const Seen& b, const Seen& a) { EXPECT_EQ(a.autoCorrType, b.autoCorrType); }},
        FocusCase{"DialThenPageUp", [](TTabbedForm& f) { TapOnDashboard(f, f.Corr_dial); },
                  Qt::Key_PageUp,
                  [](const Seen& b, const Seen& a) { EXPECT_EQ(a.corr, b.corr); }},
        FocusCase{"CalibrateThenSpace",
                  [](TTabbedForm& f) { TapTpsButton(f, f.Calibrate_btn); }, Qt::Key_Space,
                  [](const Seen& b, const Seen& a) {
                      // The tap gave one refusal, so the button did run. A second one after Space
                      // would mean it had kept the focus and been pressed again.
                      EXPECT_EQ(b.dialogs, 1);
                      EXPECT_EQ(a.dialogs, b.dialogs);
                  }},
        FocusCase{"MaxThenSpace", [](TTabbedForm& f) { TapTpsButton(f, f.Max_btn); },
                  Qt::Key_Space,
                  [](const Seen& b, const Seen& a) { EXPECT_EQ(a.dialogs, b.dialogs); }},
        FocusCase{"MinThenSpace", [](TTabbedForm& f) { TapTpsButton(f, f.Min_btn); },
                  Qt::Key_Space,
                  [](const Seen& b, const Seen& a) { EXPECT_EQ(a.dialogs, b.dialogs); }},
        FocusCase{"KickDownButtonThenSpace",
                  [](TTabbedForm& f) { TapTpsButton(f, f.KickDown_btn); }, Qt::Key_Space,
                  [](const Seen& b, const Seen& a) { EXPECT_EQ(a.dialogs, b.dialogs); }},
        // Nothing focused, or a box that edits nothing: the hot keys.
        FocusCase{"PageThenUp", [](TTabbedForm& f) { TapOnDashboard(f, f.Corr_lbl); },
                  Qt::Key_Up,
                  [](const Seen& b, const Seen& a) { EXPECT_EQ(a.corr, b.corr + 1); }},
        FocusCase{"ReadOnlyCorrectionBoxThenUp",
                  [](TTabbedForm& f) { TapOnDashboard(f, f.Corr_numbox); }, Qt::Key_Up,
                  [](const Seen& b, const Seen& a) { EXPECT_EQ(a.corr, b.corr + 1); }},
        FocusCase{"PageThenEnter", [](TTabbedForm& f) { TapOnDashboard(f, f.Corr_lbl); },
                  Qt::Key_Return, [](const Seen&, const Seen& a) { EXPECT_TRUE(a.applying); }},
        // An editable box keeps the keys it edits with.
        FocusCase{"SettingsBoxThenUp", TapSettingsBox, Qt::Key_Up,
                  [](const Seen& b, const Seen& a) {
                      // The arrow steps the box that has the focus, and the check below makes sure
                      // the same press did not step the correction as well.
                      EXPECT_EQ(a.smoothMafText.toInt(), b.smoothMafText.toInt() + 1);
                      EXPECT_EQ(a.corr, b.corr);
                  }},
        FocusCase{"SettingsBoxThenDown",
                  [](TTabbedForm& f) {
                      // Starting at 9 leaves room for a step down, whatever the box's default is.
                      f.SmoothMaf_nb->setValue(9);
                      TapSettingsBox(f);
                  },
                  Qt::Key_Down,
                  [](const Seen& b, const Seen& a) {
                      EXPECT_EQ(a.smoothMafText, QStringLiteral("8"));
                      EXPECT_EQ(a.corr, b.corr);
                  }},
        FocusCase{"SettingsBoxThenEnter", TapSettingsBox, Qt::Key_Return,
                  [](const Seen&, const Seen& a) { EXPECT_FALSE(a.applying); }},
        FocusCase{"SettingsBoxThenDigit", TapSettingsBox, Qt::Key_7,
                  [](const Seen& b, const Seen& a) {
                      EXPECT_EQ(a.smoothMafText, QStringLiteral("7"));
                      EXPECT_EQ(a.corr, b.corr);
                  }},
        FocusCase{"SettingsBoxThenBackspace", TapSettingsBox, Qt::Key_Backspace,
                  [](const Seen&, const Seen& a) { EXPECT_EQ(a.smoothMafText, QString()); }},
        FocusCase{"SettingsBoxThenQ",
                  [](TTabbedForm& f) {
                      // A correction other than 0 makes the effect visible. A letter is nothing a
                      // number box can edit with, so 'q' still works as a hot key from inside it.
                      f.Corr_numbox->setValue(3);
                      TapSettingsBox(f);
                  },
                  Qt::Key_Q, [](const Seen&, const Seen& a) { EXPECT_EQ(a.corr, 0); }},
        FocusCase{"ThresholdBoxThenUp",
                  [](TTabbedForm& f) {
                      f.MTabControl->setCurrentWidget(f.TabItem4);
                      QTest::mouseClick(f.DashISW_rect, Qt::LeftButton);
                      QTest::mouseClick(f.IswMin_numbox, Qt::LeftButton);
                  },
                  Qt::Key_Up,
                  [](const Seen& b, const Seen& a) {
                      EXPECT_EQ(a.iswMin, b.iswMin + 1);
                      EXPECT_EQ(a.corr, b.corr);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotKeys, ButtonsSwitchesSelectorsAndDialsTakeNoKeyboardFocus) {
    // The table's curve buttons stay hidden (the form presses them by code), and a tab bar's
    // scroll arrows are the tab bar's own.
    const std::vector<QToolButton*>& curves = table->FCurveButtons;
    // Counts the controls that get past the filters. If a change made the loop skip them all, it
    // would pass without testing anything, which the final check on the count prevents.
    int checked = 0;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // Leaves out unnamed widgets, parts that Qt makes inside its own controls (names starting
        // with "qt_"), and widgets of other windows such as the file browser.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->window() != form.get())
            continue;
        if (std::find(curves.begin(), curves.end(), w) != curves.end()) continue;
        if (qobject_cast<QTabBar*>(w->parentWidget())) continue;
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w) &&
            !qobject_cast<QAbstractSlider*>(w))
            continue;
        ++checked;
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << name.toStdString();
    }
    EXPECT_GT(checked, 40);
}

TEST_F(HotKeys, SpaceAfterTheCalibrationIsTheMarkerAndCalibratesNoMore) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(TransferDone());
    converter.ClearRecords();
    form->MTabControl->setCurrentWidget(form->TabItem4);
    form->TPS_Setup_layout->show();
    QTest::mouseClick(form->Calibrate_btn, Qt::LeftButton);
    ASSERT_TRUE(form->TPS_Setup_layout->isHidden());
    ASSERT_TRUE(Arrived("fiuz", 1));
    ASSERT_TRUE(form->DashboardRunning());
    // Press and release are sent apart so that the marker can be seen while the key is down. A
    // button with the focus would take Space as a click, and the calibration would be sent again.
    QTest::keyPress(form->windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(Log()->FMarkerRequest.load());
    QTest::keyRelease(form->windowHandle(), Qt::Key_Space);
    EXPECT_FALSE(Log()->FMarkerRequest.load());
    // A command sent now arrives after anything the key could have sent.
    ASSERT_TRUE(SentinelArrived());
    // SentinelArrived() has waited for a command sent after the key, so a second "fiuz" would
    // already be counted here. That makes the check firm without waiting a fixed time.
    EXPECT_EQ(converter.CommandCount("fiuz"), 1u);
    EXPECT_TRUE(form->DashboardRunning());
    form->StartStop_rectClick();
}

// ---- typing into a box ----------------------------------------------------------------------

TEST_F(HotKeys, EveryBoxActsOncePerFinishedValue) {
    int boxes = 0;
    for (QAbstractSpinBox* b : form->findChildren<QAbstractSpinBox*>()) {
        ++boxes;
        // With keyboard tracking on, a spin box reports each intermediate value: typing 200 would
        // report 2, 20 and 200. With it off, the typed value is reported once, on Enter or when
        // the focus is lost.
        EXPECT_FALSE(b->keyboardTracking()) << b->objectName().toStdString();
    }
    EXPECT_GT(boxes, 20);
}

struct TypedBox {
    const char* name;
    // Pointers to members, because the list of cases is built before any form exists. Each test
    // applies them to its own form.
    TapRect* TTabbedForm::*panel;
    QSpinBox* TTabbedForm::*box;
    // Index of the box's value both in the converter's working table and in the table's FTabImage.
    size_t cell;
    QSpinBox* TTabbedForm::*other;  // the panel's other box
};
void PrintTo(const TypedBox& c, std::ostream* os) { *os << c.name; }

class TypingIntoABox : public HotKeys, public ::testing::WithParamInterface<TypedBox> {
protected:
    // The uploads the converter has had once everything sent so far is in.
    size_t Uploads() {
        // The sentinel comes first, so an upload still on its way is counted. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(SentinelArrived());
        return converter.CommandCount("fiut");
    }
    void Type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(form->windowHandle(), *c);
    }
};

TEST_P(TypingIntoABox, UploadsOnceTheValueIsFinished) {
    const TypedBox& c = GetParam();
    ASSERT_TRUE(Connect());
    form->MTabControl->setCurrentWidget(form->TabItem4);
    Tap(form.get()->*c.panel);
    QSpinBox* box = form.get()->*c.box;
    Tap(box);
    // Type() sends its keys to the window, so they land in the box only if it has the focus.
    // Without it the digits would go elsewhere and the counts below would mislead.
    ASSERT_EQ(form->focusWidget(), box);
    box->selectAll();
    // Counts are compared with this baseline, since connecting and opening the panel may already
    // have caused uploads.
    const size_t start = Uploads();

    Type("200");
    EXPECT_EQ(Uploads(), start) << "no upload while typing";
    QTest::keyClick(form->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(Uploads(), start + 1);
    EXPECT_EQ(converter.WorkingTable()[c.cell], 200);
    // Enter is also the hot key that applies the correction. In an editable box it may finish the
    // value and nothing more.
    EXPECT_FALSE(form->DashApplyToTable_ani->Running());

    // Leaving the box for the other one finishes the value too.
    box->selectAll();
    Type("17");
    EXPECT_EQ(Uploads(), start + 1);
    Tap(form.get()->*c.other);
    ASSERT_EQ(form->focusWidget(), form.get()->*c.other);
    // One upload for Enter and one for leaving the box. The move to the other box must not upload
    // that box's unchanged value as well.
    EXPECT_EQ(Uploads(), start + 2);
    EXPECT_EQ(converter.WorkingTable()[c.cell], 17);
    EXPECT_EQ(table->FTabImage[c.cell], 17);
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

// Both boxes of each panel are covered, and each serves as the other's way out: 264 with 265, and
// 267 with 268.
INSTANTIATE_TEST_SUITE_P(
    Form, TypingIntoABox,
    ::testing::Values(
        TypedBox{"IswMin", &TTabbedForm::DashISW_rect, &TTabbedForm::IswMin_numbox, 264,
                 &TTabbedForm::IswMax_numbox},
        TypedBox{"IswMax", &TTabbedForm::DashISW_rect, &TTabbedForm::IswMax_numbox, 265,
                 &TTabbedForm::IswMin_numbox},
        TypedBox{"WotMin", &TTabbedForm::DashWotSw_rect, &TTabbedForm::WotMin_numbox, 267,
                 &TTabbedForm::WotMax_numbox},
        TypedBox{"WotMax", &TTabbedForm::DashWotSw_rect, &TTabbedForm::WotMax_numbox, 268,
                 &TTabbedForm::WotMin_numbox}),
    [](const auto& info) { return std::string(info.param.name); });

// A tap elsewhere leaves the box: its typed value is finished before the tapped control
// acts, and the keys are the hot keys' again.
TEST_F(HotKeys, ATapElsewhereFinishesTheTypedValueAndLeavesTheBox) {
    form->MTabControl->setCurrentWidget(form->TabItem4);
    Tap(form->OxBase_rect);
    ASSERT_TRUE(testutil::PumpUntil([&] { return !form->Oxygen_Sensor_layout->isHidden(); },
                                    60000));
    Tap(form->O2Ref_numbox);
    ASSERT_EQ(form->focusWidget(), form->O2Ref_numbox);
    form->O2Ref_numbox->selectAll();
    QTest::keyClick(form->windowHandle(), '3');
    QTest::keyClick(form->windowHandle(), '0');
    // The button takes no focus, so tapping it would not by itself make the box lose the focus and
    // finish its value. The form has to see to that before the button acts.
    Tap(form->FillO2RefGrid_btn);
    EXPECT_EQ(form->O2Ref_numbox->value(), 30);
    // The grid starts with 25 in its cells, so 30 shows that the typed value was finished before
    // the fill read the box.
    EXPECT_EQ(Access::Grid(*form)->CellText(0, 1), QStringLiteral("30"));
    EXPECT_EQ(form->focusWidget(), nullptr);
    QTest::keyClick(form->windowHandle(), Qt::Key_Up);
    // With no widget focused, Up is a hot key again: the correction goes from 0 to 1, and the box
    // keeps 30 instead of stepping to 31.
    EXPECT_EQ(Corr(), 1);
    EXPECT_EQ(form->O2Ref_numbox->value(), 30);
}

TEST_P(TypingIntoABox, ClosingThePanelFinishesTheValueOnce) {
    const TypedBox& c = GetParam();
    ASSERT_TRUE(Connect());
    form->MTabControl->setCurrentWidget(form->TabItem4);
    Tap(form.get()->*c.panel);
    QSpinBox* box = form.get()->*c.box;
    Tap(box);
    box->selectAll();
    const size_t start = Uploads();
    Type("150");
    // A second tap on the same rectangle closes the panel while the typed value is still
    // unfinished.
    Tap(form.get()->*c.panel);
    ASSERT_TRUE(box->isHidden() || !box->isVisible());
    // The tap and the hiding of the box can each finish the value, but the converter must get a
    // single upload.
    EXPECT_EQ(Uploads(), start + 1);
    EXPECT_EQ(converter.WorkingTable()[c.cell], 150);
    QTest::keyClick(form->windowHandle(), Qt::Key_Up);
    EXPECT_EQ(Corr(), 1);
    // A hidden box that had kept the focus would have taken the Up key and gone to 151.
    EXPECT_EQ(box->value(), 150);
}

TEST_F(HotKeys, AValueLeftUnfinishedGoesWithTheWindow) {
    form->MTabControl->setCurrentWidget(form->TabItem4);
    Tap(form->DashISW_rect);
    Tap(form->IswMin_numbox);
    form->IswMin_numbox->selectAll();
    QTest::keyClick(form->windowHandle(), '5');
    // The box still has the focus and an unfinished 5, so losing the focus can finish the value
    // while the form is being destroyed. Handlers that run then must not touch members already
    // gone.
    form.reset();  // the box loses the focus as the window goes
    // There is no value left to compare: the test passes by getting here without a crash, and
    // TearDown then checks that the threads have ended.
    SUCCEED();
}

}  // namespace
}  // namespace formtest
