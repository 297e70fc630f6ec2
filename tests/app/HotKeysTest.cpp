// The main window's hot keys, sent as key events to controls of the form (any page), of the
// file browser, of a message box and of the O2 reference grid.
#include <QKeyEvent>
#include <QMessageBox>

#include "table/core/Editing.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

// Sends key events to the form's pages, to single controls and to other windows, and checks what
// they change: the correction box, the marker, the trained points, the commands the simulator
// receives and the recorded messages. Tests that need a link call Connect first; the others rely
// on being unlinked, where a refused command leaves a message as its trace. Arrived and
// TransferDone poll for results that come from other threads, while the remaining effects are read
// right after the key.
const QString kNotConnected = QStringLiteral("Converter is not connected");

// Counts the key presses a control itself is handed.
struct KeyCounter : QObject {
    int presses = 0;
    // Returning false passes the event on, so counting does not change what the control does with
    // it.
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
    bool Arrived(const char* name, size_t n) {
        return testutil::PumpUntil([&] { return converter.CommandCount(name) >= n; }, 60000);
    }
    bool TransferDone() {
        return testutil::PumpUntil([this] { return !RxTx()->ExclusiveHeld(); }, 60000);
    }
    // QTest::keyClick cannot mark an event as an auto-repeat, which a held key needs. sendEvent
    // delivers before it returns, so the event may live on the stack and its effect can be checked
    // on the next line.
    static void SendKey(QWidget* to, QEvent::Type type, int key, const QString& text,
                        bool autoRepeat) {
        QKeyEvent e(type, key, Qt::NoModifier, text, autoRepeat);
        QApplication::sendEvent(to, &e);
    }
};

TEST_F(HotKeys, RAndLowerCaseRResetTheConverterAtOnceOnAnyPage) {
    ASSERT_TRUE(Connect());
    // A command is refused while another exchange holds the converter, so the lease must be free
    // before the key is sent.
    ASSERT_TRUE(TransferDone());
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
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

TEST_F(HotKeys, IAndOStepTheTemperatureCorrectionAndZeroTheBox) {
    struct Case {
        char key;
        bool ect;
        int ups;
    };
    for (const Case c : {Case{'I', false, 5}, Case{'o', true, 3}}) {
        for (int i = 0; i < c.ups; ++i) QTest::keyClick(Page(), Qt::Key_Up);
        ASSERT_EQ(Corr(), c.ups);
        // The copy takes just the snapshot part of the table. The core's own step function is then
        // applied to it, so the test compares the key's result with that function and not with
        // fixed numbers. For 'o' the box counts from 0 again, because 'I' has zeroed it: three ups
        // give 3, not 8.
        tab::TTabSnapshot expected = *table;
        tab::StepTempCorrection(expected, tab::TempCorrectionCell(c.ect, 0, 0), c.ups);
        QTest::keyClick(Page(), c.key);
        EXPECT_TRUE(static_cast<tab::TTabSnapshot&>(*table) == expected) << c.key;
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
    EXPECT_TRUE(Log()->FMarkerRequest.load());
    SendKey(Page(), QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), true);
    EXPECT_TRUE(Log()->FMarkerRequest.load());
    // The one release here without the auto-repeat flag, so the one that means the key was let go.
    SendKey(Page(), QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), false);
    EXPECT_FALSE(Log()->FMarkerRequest.load());
    EXPECT_EQ(form->Marker_rect->GradientFrom(), 0xFF041C51u);
    EXPECT_EQ(form->Marker_rect->GradientTo(), 0xFF484F6Eu);
    // Another key's release leaves a held marker alone.
    Log()->FMarkerRequest = true;
    SendKey(Page(), QEvent::KeyRelease, Qt::Key_S, QStringLiteral("s"), false);
    EXPECT_TRUE(Log()->FMarkerRequest.load());
}

TEST_F(HotKeys, EnterUpAndDownAreConsumedOtherKeysReachTheControlOnce) {
    form->MTabControl->setCurrentIndex(1);
    QSpinBox* box = form->SmoothMaf_nb;
    const int value = box->value();
    KeyCounter counter;
    box->installEventFilter(&counter);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->value(), value);
    // Two ups and one down from 0 leave 1 in the correction box, while the spin box that was sent
    // the keys keeps its value.
    EXPECT_EQ(Corr(), 1);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(form->DashApplyToTable_ani->Running());
    // Four presses were sent to the box by now and its filter saw none of them: they were consumed
    // before delivery.
    EXPECT_EQ(counter.presses, 0);
    // A character key runs its hot key, then the control gets it too.
    QTest::keyClick(box, 'q');
    EXPECT_EQ(Corr(), 0);
    EXPECT_EQ(counter.presses, 1);
    box->removeEventFilter(&counter);
}

TEST_F(HotKeys, AKeyTheControlIgnoresRunsItsHotKeyOnceOnItsWayUp) {
    // A label takes no keys: the press travels up through the page to the form.
    ASSERT_TRUE(form->DashAutoEnabled_img->isHidden());
    QTest::keyClick(form->Corr_lbl, 'a');
    // The key is a toggle, so a second run on the way up would hide the picture again and fail
    // here.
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
    // The box is a child of the form but a window of its own; show() instead of exec() lets the
    // test go on while it is open.
    QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("t"),
                    QMessageBox::Ok, form.get());
    box.show();
    QWidget* receivers[] = {File_frm, &box, form->StringGrid2, form->StringGrid2->viewport()};
    for (QWidget* w : receivers) {
        // A leaked key would leave a trace: 'r' and 'S' a refusal message, Up a 1 in the
        // correction box. Up comes after 'q', which would otherwise zero that trace.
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
    // Shows that the silence above came from the receivers and not from hot keys that had stopped
    // working.
    EXPECT_EQ(dialogs.Texts(), QStringList{kNotConnected});
}

TEST_F(HotKeys, WAndEClearTheTrainedPointsInTheWindowAndEverywhere) {
    form->TrackBarMafNach->setValue(40);
    form->TrackBarMafKon->setValue(60);
    // Equal non-zero values make a cleared point visible. With the window at 40 to 60, 'w' must
    // clear 50 and leave 39 and 61; 'E' then clears 39 as well.
    table->FTrained.fill(5);
    QTest::keyClick(Page(), 'w');
    EXPECT_EQ(table->FTrained[39], 5);
    EXPECT_EQ(table->FTrained[50], 0);
    EXPECT_EQ(table->FTrained[61], 5);
    QTest::keyClick(Page(), 'E');
    EXPECT_EQ(table->FTrained[39], 0);
    EXPECT_EQ(table->FTrained[255], 0);
}

}  // namespace
}  // namespace formtest
