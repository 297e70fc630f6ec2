// The link watchdog, the page bar and the converter commands, over the simulated
// Bluetooth backend and the converter simulator. The watchdog's ticks are driven by hand
// where their count matters; waits are for events, with long real-time limits.
#include <algorithm>
#include <cmath>
#include <vector>

#include "link/Protocol.h"
#include "platform/Sound.h"
#include "table/core/TabImage.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

// Compared whole with the text of a box, so spaces, line breaks and punctuation count. The two
// spaces after "Waiting" in the next text belong to it.
const QString kNotConnected = QStringLiteral("Converter is not connected");
const QString kWaiting = QString::fromUtf8(
    "Waiting  for a dataloger's stop.\nPlease try again.\n\n"
    "Ждем остановки даталогера\n Пожалуйста попробуйте еще раз");

// Messages 3 and 4 as the logger sees them, with the program time of their delivery.
struct ControlRecorder : TListener {
    struct Entry {
        int32_t id;
        int32_t param;
        int64_t atMs;
    };
    std::vector<Entry> entries;
    // The cast to TLogControlMsg is made only after the id is known to be one of the two control
    // messages. Other messages pass by unrecorded.
    void Dispatch(TBroadcastMsg& msg) override {
        if (msg.MsgID == msgLogStart || msg.MsgID == msgLogStop)
            entries.push_back({msg.MsgID, static_cast<TLogControlMsg&>(msg).Param,
                               plat::Clock::NowMs()});
    }
    int Count(int32_t id) const {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                              [id](const Entry& e) { return e.id == id; }));
    }
};

// A slow clock: the transfers' receive time-outs stay far above a busy machine's stalls.
class LinkCommands : public FormTest {
protected:
    LinkCommands() : FormTest(2) {}

    // The recorder joins once the base set-up is done. No test empties its entries, so every count
    // of messages runs from the start of the test.
    void SetUp() override {
        FormTest::SetUp();
        Access::Broadcaster(*form)->Subscribe(&control);
    }

    TBTMethod* Link() { return Access::Link(*form); }
    TRXTX* RxTx() { return Access::RxTx(*form); }
    // Read from the pictures alone, not from the link or the stream. Both pictures must agree, so
    // a half-switched pair counts as stopped.
    bool Running() { return form->Start_img->isHidden() && !form->Stop_img->isHidden(); }
    // The pictures of a running dashboard, without a stream behind them.
    void ShowRunning() {
        // Both pairs are switched, the main one and the gauges' one. Tests that call this rely on
        // the form taking the pictures as its running state, and no msgLogStart is sent.
        form->Start_img->hide();
        form->Stop_img->show();
        form->GStart_img->hide();
        form->GStop_img->show();
    }
    // A plain list, so that one comparison checks the texts, their number and their order.
    std::vector<QString> Messages() {
        std::vector<QString> texts;
        for (const auto& e : dialogs.Entries()) texts.push_back(e.text);
        return texts;
    }
    bool StreamFlowing() {
        return testutil::PumpUntil([this] { return Access::Log(*form)->SampleCount() > 5; },
                                   60000);
    }
    // The table thread has ended: its lease is let go.
    bool TransferDone() {
        // A lease that was not taken yet also counts as done. Call this only after a sign that the
        // transfer began, such as a command at the converter or a changed table cell.
        return testutil::PumpUntil([this] { return !RxTx()->ExclusiveHeld(); }, 60000);
    }

    // Files() keeps the order of the sounds and repeats them, and it lists attempts that failed
    // through SetResult(false) as well. The tests count on all three.
    plat::SoundRecorder sounds;
    ControlRecorder control;
};

// ---- page bar ----------------------------------------------------------------------------

TEST_F(LinkCommands, PageButtonsShowTheirPageWhenTheirAnimationEnds) {
    // The order 1, 2, 4, 3 makes each click lead to a page that is not the current one. With a
    // repeated page the check that the page waits would prove nothing.
    struct Case {
        TapRect* button;
        FormAnimation* animation;
        int page;
    } cases[] = {{form->TabTabSel_rect, form->TabTabSel_ani, 1},
                 {form->LogTabSel_rect, form->LogTabSel_ani, 2},
                 {form->MoreTabSel_rect, form->MoreTabSel_ani, 4},
                 {form->DashTabSel_rect, form->DashTabSel_ani, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        const int before = form->MTabControl->currentIndex();
        form->BTTabSel_rectClick(c.button);
        EXPECT_TRUE(c.animation->Running());
        EXPECT_EQ(form->MTabControl->currentIndex(), before) << "the page waits for the animation";
        ASSERT_TRUE(testutil::PumpUntil([&] { return !c.animation->Running(); }, 60000));
        // Read as soon as the animation reports its end, so the page has to be switched by then
        // and not in some later event.
        EXPECT_EQ(form->MTabControl->currentIndex(), c.page);
    }
    // None of these four buttons may start the link search. That belongs to the Bluetooth button
    // alone.
    EXPECT_FALSE(form->TimerBT->isActive());
}

TEST_F(LinkCommands, APageTagOutsideTheBarGivesTheErrorToast) {
    // The tag chooses the page, and 5 is one past 4, the highest page the bar's buttons lead to.
    // The click must leave the form on page 0.
    form->TabTabSel_rect->SetTag(5);
    form->BTTabSel_rectClick(form->TabTabSel_rect);
    EXPECT_EQ(form->MsgText->text(), QStringLiteral("Error:BTTabSel_rectClick something wrong!"));
    EXPECT_EQ(form->MTabControl->currentIndex(), 0);
}

// ---- Bluetooth button and watchdog -------------------------------------------------------

TEST_F(LinkCommands, BluetoothButtonSwitchesFirstThenSearchesAndTheWatchdogSeesTheLink) {
    // The 77 in cell 100 is a mark. When it turns up in FTabImage, the table has really come from
    // the converter.
    sim::Table t = sim::DefaultTable();
    t[100] = 77;
    converter.SetWorkingTable(t);
    form->MTabControl->setCurrentIndex(2);

    // The form is on page 2, so this tap only leads to page 0. The same tap made on page 0 starts
    // the search.
    Tap(form->BTTabSel_rect);
    EXPECT_EQ(form->MTabControl->currentIndex(), 0);
    EXPECT_FALSE(form->TimerBT->isActive()) << "a tap on another page only switches";
    EXPECT_FALSE(form->BTTabSel_ani->Running());

    // Set by hand so that the search can be seen clearing it: it must read 0 after the tap and 1
    // again once the watchdog has noticed the link.
    RxTx()->FConnected = 1;
    Tap(form->BTTabSel_rect);
    EXPECT_TRUE(form->TimerBT->isActive());
    EXPECT_TRUE(form->BTTabSel_ani->Running());
    EXPECT_EQ(Access::BtCountdown(*form), 60);
    EXPECT_EQ(form->BtTime_lbl->text(), QStringLiteral("60"));
    EXPECT_EQ(RxTx()->FConnected.load(), 0);

    // The form's own timer sees the link come up.
    ASSERT_TRUE(testutil::PumpUntil([&] { return !form->TimerBT->isActive(); }, 60000));
    EXPECT_TRUE(Link()->FConnected.load());
    EXPECT_EQ(RxTx()->FConnected.load(), 1);
    EXPECT_TRUE(form->BtAniIndicator->isHidden());
    EXPECT_TRUE(form->BtAniRect->isHidden());
    EXPECT_EQ(form->MTabControl->currentIndex(), 3);
    EXPECT_TRUE(sounds.Files().contains(QStringLiteral("Sound/Good.mp3")));
    // The dashboard was stopped, so the table is read.
    ASSERT_TRUE(testutil::PumpUntil([&] { return table->FTabImage[100] == 77; }, 60000));
    // The mark in cell 100 has arrived by now, so the lease was taken and the wait is for its
    // release.
    EXPECT_TRUE(TransferDone());
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(LinkCommands, LinkUpWhileTheDashboardRunsShowsTheDashboardWithoutARead) {
    ShowRunning();
    Link()->FReconnectRequest = true;  // the live reader asked for a new link
    Tap(form->BTTabSel_rect);
    ASSERT_TRUE(form->TimerBT->isActive()) << "a pending reconnect lets the button search";
    // With the form's timer stopped, pumping brings the link up but no tick notices it. The one
    // call of TimerBTTimer() below is then the tick under test.
    form->TimerBT->stop();
    ASSERT_TRUE(testutil::PumpUntil([&] { return Link()->FConnected.load(); }, 60000));
    form->TimerBTTimer();
    EXPECT_EQ(form->MTabControl->currentIndex(), 3);
    EXPECT_EQ(RxTx()->FConnected.load(), 1);
    EXPECT_FALSE(form->ReadTab_ani->Running()) << "no read while the dashboard runs";
}

TEST_F(LinkCommands, BluetoothButtonDoesNothingWhileTheDashboardRuns) {
    ShowRunning();
    RxTx()->FConnected = 1;
    // On page 3 a tap would otherwise switch to page 0, and on page 0 it would otherwise search.
    // FConnected staying 1 shows that no search began, as a search clears it.
    for (int page : {3, 0}) {
        form->MTabControl->setCurrentIndex(page);
        Tap(form->BTTabSel_rect);
        EXPECT_EQ(form->MTabControl->currentIndex(), page);
        EXPECT_FALSE(form->TimerBT->isActive());
        EXPECT_FALSE(form->BTTabSel_ani->Running());
        EXPECT_EQ(RxTx()->FConnected.load(), 1);
    }
}

TEST_F(LinkCommands, CountdownRunsFrom60To0AndStartsAgainAfter61Ticks) {
    world->ClearDevices();  // nothing to connect to
    Tap(form->BTTabSel_rect);
    // The form's own ticks would mix with the 61 made by hand and shift the labels.
    form->TimerBT->stop();
    QStringList labels;
    for (int i = 0; i < 61; ++i) {
        form->TimerBTTimer();
        labels << form->BtTime_lbl->text();
    }
    // The label starts at 60, so tick 1 shows 59, tick 60 shows 0 and tick 61 shows 60 again. The
    // zero is shown for a whole tick before the count starts over.
    QStringList expected;
    for (int n = 59; n >= 0; --n) expected << QString::number(n);
    expected << QStringLiteral("60");
    EXPECT_EQ(labels, expected);
    EXPECT_FALSE(form->BtAniIndicator->isHidden());
    EXPECT_FALSE(form->BtAniRect->isHidden());
    EXPECT_EQ(sounds.Files(), QStringList{QStringLiteral("Sound/Bad.mp3")})
        << "the no-connection signal comes once";
}

TEST_F(LinkCommands, NoConnectionSignalOnceBetweenConnectionsAndAgainAfterAMissingSound) {
    world->ClearDevices();
    Tap(form->BTTabSel_rect);
    form->TimerBT->stop();
    RxTx()->FConnected = 1;  // seen cleared only by a signal that was given

    const QString bad = QStringLiteral("Sound/Bad.mp3");
    sounds.SetResult(false);  // the sound file is missing
    form->TimerBTTimer();
    EXPECT_EQ(sounds.Files(), QStringList{bad});
    EXPECT_FALSE(form->ToastLayout->isHidden());
    EXPECT_EQ(form->MsgText->text(), QString()) << "the signal's toast is empty";
    EXPECT_EQ(RxTx()->FConnected.load(), 1) << "the steps after the failed sound are skipped";
    sounds.SetResult(true);
    form->TimerBTTimer();
    // The failed attempt of the first tick is listed too, hence two entries after two ticks. Only
    // the second one clears FConnected, and that is why the third tick adds nothing.
    EXPECT_EQ(sounds.Files(), (QStringList{bad, bad})) << "the next tick tries again";
    EXPECT_EQ(RxTx()->FConnected.load(), 0);
    form->TimerBTTimer();
    EXPECT_EQ(sounds.Files().size(), 2);

    // A second search without a connection in between is silent.
    Tap(form->BTTabSel_rect);
    form->TimerBT->stop();
    form->TimerBTTimer();
    EXPECT_EQ(sounds.Files().size(), 2);

    // A connection arms it again (the dashboard runs, so no read starts).
    ShowRunning();
    // The link flag is raised by hand, so this tick sees a connection although the world has no
    // devices.
    Link()->FConnected = true;
    form->TimerBTTimer();
    EXPECT_EQ(sounds.Files().last(), QStringLiteral("Sound/Good.mp3"));
    Link()->FConnected = false;  // the link went down again
    // Three things let this tap search again. The request is pending although the pictures show a
    // running dashboard, the link flag is down, and the form is back on page 0, where a tap does
    // more than switch.
    Link()->FReconnectRequest = true;
    form->MTabControl->setCurrentIndex(0);
    Tap(form->BTTabSel_rect);
    form->TimerBT->stop();
    form->TimerBTTimer();
    // One signal for each loss of the link: the first Bad is the failed attempt, the second its
    // repeat, and the last one comes only because Good lies in between.
    EXPECT_EQ(sounds.Files(), (QStringList{bad, bad, QStringLiteral("Sound/Good.mp3"), bad}));
}

// ---- start / stop ------------------------------------------------------------------------

TEST_F(LinkCommands, StartCopiesTheLoggerSettingsAndStopStopsWithMessage4) {
    ASSERT_TRUE(Connect());
    TZelvoLog* log = Access::Log(*form);
    // The numbers set here all differ from each other (17, 1800, 5, 3, 7 and the sensor index 2),
    // so a value copied into the wrong logger field shows up.
    form->MafPulsations_nbox->setValue(17);
    form->VFall_rb->setChecked(true);
    form->ForcedIdleRpm_nbox->setValue(1800);
    form->ForcedIdleTps_nbox->setValue(5);
    form->Fast_nbox->setValue(3);
    form->Fine_nbox->setValue(7);
    form->ComboBoxO2->setCurrentIndex(2);
    form->DashAutoRectClick();  // autocorrection on
    log->FAutoCorrOn = false;   // so that the start is seen copying it
    // Raised so that the start can be seen clearing it.
    Link()->FReconnectRequest = true;

    Tap(form->StartStop_rect);
    EXPECT_TRUE(Running());
    EXPECT_TRUE(form->GStart_img->isHidden());
    EXPECT_FALSE(form->GStop_img->isHidden());
    EXPECT_TRUE(Link()->FStreamActive.load());
    EXPECT_FALSE(Link()->FReconnectRequest.load());
    EXPECT_EQ(log->FMafPulsations, 17);
    EXPECT_TRUE(log->FVFall);
    EXPECT_TRUE(log->FAutoCorrOn);
    EXPECT_EQ(log->FForcedIdleRpm, 1800);
    EXPECT_EQ(log->FForcedIdleTps, 5);
    EXPECT_EQ(log->FFast, 3);
    EXPECT_EQ(log->FFine, 7);
    ASSERT_EQ(control.entries.size(), 1u);
    EXPECT_EQ(control.entries[0].id, msgLogStart);
    EXPECT_EQ(control.entries[0].param, 2) << "the O2 sensor type";
    ASSERT_TRUE(StreamFlowing());

    // The click handler goes by its sender: with the engine-temperature button it starts that
    // blink and no table read. The stop below has to end the blink.
    form->ReadTab_rectClick(form->DashEngineTemp_rect);  // the engine-temperature blink
    ASSERT_TRUE(form->DashEngineTemp_ani->Running());
    // The stop comes from the gauges' button while the start came from the main one. Both work on
    // the same state, and both pairs of pictures follow.
    Tap(form->GStartStop_rct);
    EXPECT_FALSE(Running());
    EXPECT_FALSE(form->GStart_img->isHidden());
    EXPECT_TRUE(form->GStop_img->isHidden());
    EXPECT_FALSE(Link()->FStreamActive.load());
    EXPECT_FALSE(form->DashEngineTemp_ani->Running());
    ASSERT_EQ(control.entries.size(), 2u);
    EXPECT_EQ(control.entries[1].id, msgLogStop);
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(LinkCommands, StartIsAllowedWhileAReconnectIsPending) {
    ASSERT_TRUE(Connect());
    Link()->FReconnectRequest = true;
    // The connected copy is cleared, so the pending reconnect alone has to let the start through.
    RxTx()->FConnected = 0;
    form->StartStop_rectClick();
    EXPECT_TRUE(Running());
    EXPECT_EQ(control.Count(msgLogStart), 1);
    form->StartStop_rectClick();
}

TEST_F(LinkCommands, StopIsNeverRefusedWhileTheDashboardRuns) {
    ShowRunning();  // the link is gone: no connected copy, no reconnect pending
    form->StartStop_rectClick();
    EXPECT_FALSE(Running());
    EXPECT_EQ(control.Count(msgLogStop), 1);
    // The logger may report the broken link its "fius" met, but the stop itself is not
    // refused.
    for (const QString& text : Messages()) {
        // The loop also passes with no message at all. It rules out the two refusals and leaves
        // room for other reports.
        EXPECT_NE(text, kNotConnected);
        EXPECT_NE(text, kWaiting);
    }
}

// A table write or one of the form's own exchanges holds the converter: its commands are
// refused with the table transfer's waiting text and nothing else happens.
TEST_F(LinkCommands, CommandsDuringAnotherExchangeAreRefusedWithTheWaitingText) {
    ASSERT_TRUE(Connect());
    // Connecting may have sent commands of its own. They are dropped here, so that the list at the
    // end holds only what came after.
    converter.ClearRecords();
    for (TExchange holder : {TExchange::TableWrite, TExchange::FirmwareUpdate}) {
        SCOPED_TRACE(static_cast<int>(holder));
        dialogs.Clear();
        // The lease lives for one round of the loop and is let go at its end. Otherwise the next
        // holder could not take the converter.
        TRXTX::TExclusive lease = RxTx()->TryExclusive(holder);
        ASSERT_TRUE(lease);
        form->StartStop_rectClick();
        form->TabReset_aniFinish();
        form->Calibrate_btnClick(form->Calibrate_btn);
        EXPECT_EQ(Messages(), (std::vector<QString>{kWaiting, kWaiting, kWaiting}));
        EXPECT_FALSE(Running());
        EXPECT_FALSE(Link()->FStreamActive.load());
        EXPECT_TRUE(control.entries.empty());
    }
    // A marker sent after them arrives after anything they might have sent.
    RxTx()->Transmit(proto::Bytes(proto::kStopVersion), 8);
    ASSERT_TRUE(converter.WaitForCommand("fiuv", 1, 60000));
    // The marker is eight bytes, two commands of four letters: "fius" and then "fiuv". Both names
    // come from it, so the refused start, reset and calibration sent nothing.
    EXPECT_EQ(converter.CommandNames(), (std::vector<std::string>{"fius", "fiuv"}));
}

struct NotConnectedCase {
    const char* name;
    std::function<void(TTabbedForm&)> tap;
};
// GoogleTest prints a parameter through this function. Without it a failure would show the bytes
// of the struct and not the name of the case.
void PrintTo(const NotConnectedCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds GetParam() to the existing fixture, so the cases share the set-up and
// helpers of LinkCommands. No Connect() is made in this suite's test, and that is the state it
// checks.
class NotConnected : public LinkCommands, public ::testing::WithParamInterface<NotConnectedCase> {};

TEST_P(NotConnected, ShowsTheBoxAndDoesNothingElse) {
    // Opened first, because the check that the panel is still open after the refusal would mean
    // nothing with a panel that never was.
    form->TPS_Setup_layout->show();
    GetParam().tap(*form);
    EXPECT_EQ(Messages(), std::vector<QString>{kNotConnected});
    EXPECT_FALSE(Running());
    EXPECT_FALSE(Link()->FStreamActive.load());
    EXPECT_TRUE(control.entries.empty());
    EXPECT_FALSE(form->TPS_Setup_layout->isHidden());
    EXPECT_TRUE(form->ToastLayout->isHidden());
    EXPECT_FALSE(RxTx()->ExclusiveHeld());
}

INSTANTIATE_TEST_SUITE_P(
    Form, NotConnected,
    ::testing::Values(
        NotConnectedCase{"Start", [](TTabbedForm& f) { f.StartStop_rectClick(); }},
        NotConnectedCase{"Reset", [](TTabbedForm& f) { f.TabReset_aniFinish(); }},
        NotConnectedCase{"Calibrate", [](TTabbedForm& f) { f.Calibrate_btnClick(f.Calibrate_btn); }},
        NotConnectedCase{"Min", [](TTabbedForm& f) { f.Calibrate_btnClick(f.Min_btn); }},
        NotConnectedCase{"Max", [](TTabbedForm& f) { f.Calibrate_btnClick(f.Max_btn); }},
        NotConnectedCase{"KickDown", [](TTabbedForm& f) { f.Calibrate_btnClick(f.KickDown_btn); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- converter reset ---------------------------------------------------------------------

TEST_F(LinkCommands, ResetStopsSendsFiukBetweenItsWaitsThenReadsAndClearsTheTrainedPoints) {
    ASSERT_TRUE(Connect());
    sim::Table working = sim::DefaultTable();
    // Cell 50 has a different value in each place: 3 in the working table, 9 in the form's old
    // image and 50 in the stored table. Only a read made after the reset can bring the 50.
    working[50] = 3;
    converter.SetWorkingTable(working);  // the reset brings back the stored table
    form->StartStop_rectClick();
    ASSERT_TRUE(StreamFlowing());
    // The first, a middle and the last of the 256 points, so that a clearing loop that stops short
    // at either end is noticed.
    table->FTrained[0] = 40;
    table->FTrained[128] = 41;
    table->FTrained[255] = 42;
    table->FTabImage[50] = 9;
    // Emptied once the stream flows, so that the first "fius" found below is the one of the reset
    // and not one sent while starting.
    converter.ClearRecords();

    Tap(form->TabReset_rect);
    ASSERT_TRUE(testutil::PumpUntil([&] { return control.Count(msgLogStop) == 1; }, 60000))
        << "the reset runs when its animation ends";
    EXPECT_FALSE(Running());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table->FTrained[static_cast<size_t>(i)], 0) << i;
    ASSERT_TRUE(testutil::PumpUntil([&] { return table->FTabImage[50] == 50; }, 60000))
        << "the table read after the reset";
    ASSERT_TRUE(TransferDone());
    EXPECT_TRUE(dialogs.Entries().empty());

    const std::vector<sim::Command> cmds = converter.Commands();
    // Finds the first command of that name, or the end of the list. The results are positions in
    // one vector, so comparing them with < compares the order of arrival.
    auto at = [&](const char* name) {
        return std::find_if(cmds.begin(), cmds.end(),
                            [name](const sim::Command& c) { return c.name == name; });
    };
    const auto stop = at("fius"), reset = at("fiuk"), read = at("fiur");
    ASSERT_NE(stop, cmds.end());
    ASSERT_NE(reset, cmds.end());
    ASSERT_NE(read, cmds.end());
    EXPECT_LT(stop, reset);
    EXPECT_LT(reset, read);
    // Both waits lie between the stop message and the read: sleeps only last longer.
    const int64_t stoppedAt = control.entries.back().atMs;
    // Each wait is 200 ms. With a stop at 1000, "fiuk" may come from 1200 on and the read from
    // 1400 on. There is no upper limit, as a busy machine may take longer.
    EXPECT_GE(reset->atMs, stoppedAt + 200);
    EXPECT_GE(read->atMs, stoppedAt + 400);
    EXPECT_EQ(converter.CommandCount("fiuk"), 1u);
}

// ---- TPS setup ---------------------------------------------------------------------------

TEST_F(LinkCommands, CalibrateWithTheDashboardStoppedSendsFiuzAndLeavesItRunning) {
    ASSERT_TRUE(Connect());
    converter.ClearRecords();
    form->TPS_Setup_layout->show();
    form->Calibrate_btnClick(form->Calibrate_btn);
    EXPECT_TRUE(form->TPS_Setup_layout->isHidden());
    EXPECT_TRUE(Running());
    ASSERT_EQ(control.entries.size(), 1u);
    EXPECT_EQ(control.entries[0].id, msgLogStart);
    EXPECT_EQ(form->MsgText->text(), QStringLiteral("OK"));
    EXPECT_TRUE(testutil::PumpUntil([&] { return converter.CommandCount("fiuz") > 0; }, 60000));
    // The lease may have passed to another exchange by now, so only one still held for the
    // calibration is an error.
    EXPECT_FALSE(RxTx()->ExclusiveHeld() &&
                 RxTx()->ExclusiveHolder() == TExchange::TpsCalibration);
    ASSERT_TRUE(StreamFlowing());
    const std::vector<std::string> names = converter.CommandNames();
    // The search for "fiul" begins at "fiuz", so a stream command sent earlier does not count.
    // With no "fiuz" it begins at the end of the list and the check fails too.
    const auto z = std::find(names.begin(), names.end(), "fiuz");
    EXPECT_NE(std::find(z, names.end(), "fiul"), names.end()) << "the stream starts after";
    EXPECT_TRUE(dialogs.Entries().empty());
    form->StartStop_rectClick();
}

TEST(O2Reference, VoltsItemsGiveTheSinglePrecisionReference) {
    // Compared exactly, so the form has to divide and multiply in float and in this order. 4.8 V
    // gives 245.76 and 0.5 V gives 25.6, which the number box shows as 246 and 26 in the captures
    // below.
    EXPECT_EQ(TTabbedForm::O2RefForVolts(QStringLiteral("4.8")), 4.8f / 5.0f * 256.0f);
    EXPECT_NEAR(TTabbedForm::O2RefForVolts(QStringLiteral("4.8")), 245.76, 0.005);
    EXPECT_NEAR(TTabbedForm::O2RefForVolts(QStringLiteral("0.5")), 25.6, 0.005);
}

// Pointers to members let the table of cases name buttons before any form exists. Each test
// applies them to its own form.
struct CaptureCase {
    const char* name;
    QPushButton* TTabbedForm::*button;
    uint8_t (*point)(TTabbedForm&);
    uint8_t oldPoint;  // the first point after start-up
    bool clearsNew;
    int o2Ref;  // the number box's value, 0: untouched
    QRadioButton* TTabbedForm::*radio;
};
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

class Capture : public LinkCommands, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(Capture, TakesTheCurrentTpsPointAndClearsTheTrainedValues) {
    const CaptureCase& c = GetParam();
    ASSERT_TRUE(Connect());
    // The converter's TPS code and the form's current point agree.
    converter.SetFrameSource([](uint64_t) { return sim::FrameData{10, 0, 0, 80, 57, 3, 0, 25, 0}; });
    Access::TpsN(*form) = 57;
    // The old point and the new one both get a trained value and an edit mark. The checks can then
    // tell which of the four are cleared and which are kept.
    table->FTrained[c.oldPoint] = 9;
    table->FEditMarks[c.oldPoint] = 255;
    table->FTrained[57] = 9;
    table->FEditMarks[57] = 255;
    form->TPS_Setup_layout->show();

    form->Calibrate_btnClick(form.get()->*c.button);
    EXPECT_TRUE(form->TPS_Setup_layout->isHidden());
    EXPECT_TRUE(Running()) << "live data brings the point";
    EXPECT_EQ(c.point(*form), 57);
    EXPECT_EQ(table->FTrained[c.oldPoint], 0);
    EXPECT_EQ(table->FEditMarks[c.oldPoint], 0);
    // Only the Max case clears the trained value at the new point. Min and KickDown leave the 9
    // there.
    EXPECT_EQ(table->FTrained[57], c.clearsNew ? 0 : 9);
    EXPECT_EQ(table->FEditMarks[57], 255);
    // A reference of 0 marks the KickDown case, which only reports its point. Max and Min also set
    // the correction speeds, the O2 reference and its grid cell, and switch autocorrection on.
    if (c.o2Ref == 0) {
        EXPECT_EQ(form->MsgText->text(), QStringLiteral("57N OK"));
        EXPECT_TRUE(form->DashAutoEnabled_img->isHidden());
    } else {
        EXPECT_EQ(form->Fast_nbox->value(), 1);
        EXPECT_EQ(form->Fine_nbox->value(), 5);
        EXPECT_EQ(form->O2Ref_numbox->value(), c.o2Ref);
        EXPECT_EQ(Access::Grid(*form)->CellText(0, 1), QString::number(c.o2Ref));
        EXPECT_TRUE((form.get()->*c.radio)->isChecked());
        EXPECT_FALSE(form->DashAutoEnabled_img->isHidden()) << "autocorrection switched on";
        EXPECT_TRUE(Access::Log(*form)->FAutoCorrOn);
    }
    EXPECT_TRUE(dialogs.Entries().empty());
    // The progress toast fades once the capture is over, as every result does.
    ASSERT_TRUE(form->ToastAnimation->Running());
    EXPECT_TRUE(testutil::PumpUntil([&] { return form->ToastLayout->isHidden(); }, 60000));
    form->StartStop_rectClick();
}

// Without live data the point would be an old one: a capture whose start is refused (the
// converter held by another exchange) or fails (a converter that never falls silent)
// changes nothing, and the refusal is what the user sees.
TEST_P(Capture, WithoutLiveDataChangesNothing) {
    const CaptureCase& c = GetParam();
    ASSERT_TRUE(Connect());
    Access::TpsN(*form) = 57;  // an old reading
    const QString busy = QString::fromUtf8(
        "The converter does not stop sending; the live data was not started.");
    struct Way {
        const char* name;
        TExchange holder;  // None: the converter never falls silent
        QString refusal;
    } ways[] = {{"table read", TExchange::TableRead, kWaiting},
                {"table write", TExchange::TableWrite, kWaiting},
                {"firmware update", TExchange::FirmwareUpdate, kWaiting},
                {"never silent", TExchange::None, busy}};
    // The order matters: the converter that never falls silent stays so until after the loop, so
    // it must be the last way. Earlier in the list it would spoil the rounds after it.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        dialogs.Clear();
        table->FTrained[c.oldPoint] = 9;
        table->FEditMarks[c.oldPoint] = 255;
        table->FTrained[57] = 9;
        // Taken anew in each round just before the attempt, so the checks compare with the state
        // at that moment and not with fixed start-up values.
        const uint8_t point = c.point(*form);
        const double o2Ref = form->O2Ref_numbox->value();
        const double fast = form->Fast_nbox->value(), fine = form->Fine_nbox->value();
        const QString gridCell = Access::Grid(*form)->CellText(0, 1);
        form->TPS_Setup_layout->show();
        {
            // Empty unless a holder is named. The block ends right after the click, so the lease
            // is gone before the checks and free for the next round.
            TRXTX::TExclusive lease;
            if (way.holder != TExchange::None)
                lease = RxTx()->TryExclusive(way.holder);
            else
                converter.SetNeverStops(true);
            form->Calibrate_btnClick(form.get()->*c.button);
        }
        ASSERT_FALSE(dialogs.Texts().isEmpty());
        // Only the beginning of the first box is compared, as more text may follow the refusal.
        EXPECT_TRUE(dialogs.Texts()[0].startsWith(way.refusal)) << dialogs.Texts()[0].toStdString();
        EXPECT_FALSE(Running());
        EXPECT_EQ(c.point(*form), point);
        EXPECT_EQ(table->FTrained[c.oldPoint], 9);
        EXPECT_EQ(table->FEditMarks[c.oldPoint], 255);
        EXPECT_EQ(table->FTrained[57], 9);
        EXPECT_EQ(form->Fast_nbox->value(), fast);
        EXPECT_EQ(form->Fine_nbox->value(), fine);
        EXPECT_EQ(form->O2Ref_numbox->value(), o2Ref);
        EXPECT_EQ(Access::Grid(*form)->CellText(0, 1), gridCell);
        // The choice from start-up is still in place. A capture that went through would have
        // checked RadioButton4 for Max or RadioButton3 for Min.
        EXPECT_TRUE(form->RadioButton1->isChecked());
        EXPECT_TRUE(form->DashAutoEnabled_img->isHidden()) << "autocorrection stays off";
        EXPECT_FALSE(form->TPS_Setup_layout->isHidden()) << "the panel stays for another try";
        EXPECT_TRUE(form->ToastLayout->isHidden() || form->ToastAnimation->Running())
            << "no progress toast held";
    }
    converter.SetNeverStops(false);
}

// Max and KickDown both start from point 255, Min from 0. KickDown has no radio button, and its
// null pointer is never used because its reference of 0 takes the other branch.
INSTANTIATE_TEST_SUITE_P(
    Form, Capture,
    ::testing::Values(
        CaptureCase{"Max", &TTabbedForm::Max_btn, Access::TpsMaxPoint, 255, true, 246,
                    &TTabbedForm::RadioButton4},
        CaptureCase{"Min", &TTabbedForm::Min_btn, Access::TpsMinPoint, 0, false, 26,
                    &TTabbedForm::RadioButton3},
        CaptureCase{"KickDown", &TTabbedForm::KickDown_btn, Access::KickDownPoint, 255, false, 0,
                    nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- autocorrection on/off ---------------------------------------------------------------

TEST_F(LinkCommands, AutocorrectionButtonActsForTabAndMafSmoothingOnly) {
    TZelvoLog* log = Access::Log(*form);
    struct Case {
        int type;
        bool acts;
    } cases[] = {{1, false}, {2, false}, {0, true}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        form->ComboBoxAutoCorrType->setCurrentIndex(c.type);
        // A type that no selector entry has. If it is still there after a tap, the button did not
        // touch the logger.
        log->FAutoCorrType = -1;
        // Two taps for each type. For the types that act, the second one brings autocorrection
        // back to off, so the next type starts from the same state.
        for (bool on : {true, false}) {
            Tap(form->DashAutoRect);
            const bool shown = c.acts && on;
            EXPECT_EQ(form->DashAutoEnabled_img->isHidden(), !shown);
            EXPECT_EQ(form->DashAutoDisabled_img->isHidden(), shown);
            EXPECT_EQ(log->FAutoCorrOn, shown);
            EXPECT_EQ(log->FAutoCorrType, c.acts ? c.type : -1);
        }
    }
}

// ---- table buttons -----------------------------------------------------------------------

struct TableButtonCase {
    // Two buttons may share one animation: the twins on the dashboard differ from their partners
    // only in the button tapped.
    const char* name;
    TapRect* TTabbedForm::*button;
    FormAnimation* TTabbedForm::*animation;
    const char* command;
};
void PrintTo(const TableButtonCase& c, std::ostream* os) { *os << c.name; }

class TableButtons : public LinkCommands, public ::testing::WithParamInterface<TableButtonCase> {};

TEST_P(TableButtons, RunTheTransferWhenTheirAnimationEnds) {
    const TableButtonCase& c = GetParam();
    ASSERT_TRUE(Connect());
    converter.ClearRecords();
    Tap(form.get()->*c.button);
    FormAnimation* a = form.get()->*c.animation;
    EXPECT_TRUE(a->Running());
    ASSERT_TRUE(testutil::PumpUntil([&] { return !a->Running(); }, 60000));
    // Waiting for the command first makes the next line meaningful, since before the transfer
    // starts there is no lease and TransferDone() would return at once.
    EXPECT_TRUE(testutil::PumpUntil([&] { return converter.CommandCount(c.command) > 0; }, 60000));
    ASSERT_TRUE(TransferDone());
}

INSTANTIATE_TEST_SUITE_P(
    Form, TableButtons,
    ::testing::Values(
        TableButtonCase{"Read", &TTabbedForm::ReadTab_rect, &TTabbedForm::ReadTab_ani, "fiur"},
        TableButtonCase{"Write", &TTabbedForm::WriteTab_rect, &TTabbedForm::WriteTab_ani, "fiuw"},
        TableButtonCase{"DashRead", &TTabbedForm::DashReadTab_rect, &TTabbedForm::DashReadTab_ani,
                        "fiur"},
        TableButtonCase{"DashReadTwin", &TTabbedForm::RoundRect6, &TTabbedForm::DashReadTab_ani,
                        "fiur"},
        TableButtonCase{"DashWrite", &TTabbedForm::DashWriteTab_rect,
                        &TTabbedForm::DashWriteTab_ani, "fiuw"},
        TableButtonCase{"DashWriteTwin", &TTabbedForm::RoundRect7, &TTabbedForm::DashWriteTab_ani,
                        "fiuw"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkCommands, EngineTemperatureButtonSwitchesItsBlink) {
    Tap(form->DashEngineTemp_rect);
    EXPECT_TRUE(form->DashEngineTemp_ani->Running());
    Tap(form->DashEngineTemp_rect);
    EXPECT_FALSE(form->DashEngineTemp_ani->Running());
}

}  // namespace
}  // namespace formtest
