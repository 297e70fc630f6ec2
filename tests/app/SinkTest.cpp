// The main form's message sink: the gauges of a live sample, the autocorrection status,
// a new MAF smoothing factor, the table buttons around a dashboard run, a lost link and
// the status text. Records go straight to the form's Dispatch (the logger and the
// transport are not asked to act on them); uploads are seen on the converter simulator.
// The stream's end runs the real logger over the simulator: the user's stop and the ends
// that come by themselves.
#include <QLocale>
#include <QPaintEvent>
#include <QRegion>
#include <QSignalSpy>
#include <functional>

#include "app/widgets/Opacity.h"
#include "link/Protocol.h"
#include "livedata/LogMessages.h"
#include "platform/Sound.h"
#include "platform/chart/Chart.h"
#include "tests/app/FormFixture.h"

namespace formtest {
namespace {

using Access = FormTestAccess;

// Both fills are half-transparent (alpha 0xAD), so a check has to compare rgba(); rgb() would
// report alpha 0xFF and never match.
constexpr QRgb kOnFill = 0xAD9FFA45;
constexpr QRgb kOffFill = 0xADF84444;
constexpr uint32_t kGrey = 0xFF808080;

// Turns an expected text written with a point into what the current locale shows: under a comma
// locale Dec("0.5V") gives "0,5V". Without it the gauge checks would depend on the machine's
// settings.
QString Dec(const char* text) {
    return QString::fromUtf8(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// Shared by all tests below: the real form on page 3 with laid-out bars, direct delivery of
// records, and recorders for sounds and converter commands.
class Sink : public FormTest {
protected:
    // The order 4, 3 matters: page 3 is left showing, and tests that select no page of their own,
    // such as the mini gauge one, rely on that.
    void SetUp() override {
        FormTest::SetUp();
        // Bars take their size from their bases: lay the pages out once.
        for (int page : {4, 3}) {
            // A page gets its layout only once it is shown and its events are processed. Skipping
            // this would leave bases with no real size, and a check such as "meter width equals
            // base width" could pass as 0 == 0.
            form->MTabControl->setCurrentIndex(page);
            QCoreApplication::processEvents();
        }
    }

    // Calls the form's handler directly, so it has finished when this returns and widgets can be
    // checked without pumping events. Dispatch takes a non-const reference, hence the named
    // records in the tests.
    void Send(TBroadcastMsg& msg) { form->Dispatch(msg); }

    // After a marker command sent now has arrived, the converter has everything sent before.
    std::vector<std::string> CommandsSoFar() {
        // The marker makes it possible to prove that something was not sent: once "fiuv" has
        // arrived, a missing "fiut" is really missing and not merely late. Tests clear the records
        // after connecting, so the list covers only what their own message caused.
        Access::RxTx(*form)->Transmit(proto::Bytes(proto::kStopVersion), 8);
        EXPECT_TRUE(converter.WaitForCommand("fiuv", 1, 60000));
        std::vector<std::string> names = converter.CommandNames();
        // The marker was sent last, so it is the last name; removing it leaves the commands under
        // test.
        names.pop_back();
        return names;
    }

    // Returns the colour with its alpha byte, so it compares directly with a message's 0xAARRGGBB
    // colour.
    static uint32_t Fill(const TapRect* r) { return r->FillColor().rgba(); }

    plat::SoundRecorder sounds;
};

// ---- message 6 -----------------------------------------------------------------------------

struct SampleCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // Page shown while the sample arrives: 3 for the dashboard gauges, 4 for the test bars.
    int page;
    // Changes only the fields the case is about; the rest of the record keeps its defaults.
    std::function<void(TLiveDataMsg&)> set;
    std::function<void(TTabbedForm&)> check;
};

class Samples : public Sink, public ::testing::WithParamInterface<SampleCase> {};

// The page is chosen before the record is sent because the handler draws some gauges only while
// their page is showing.
TEST_P(Samples, DrawTheGauges) {
    const SampleCase& c = GetParam();
    form->MTabControl->setCurrentIndex(c.page);
    TLiveDataMsg m;
    c.set(m);
    Send(m);
    c.check(*form);
}

const SampleCase kSamples[] = {
    {"O2Over255FillsTheBar", 3, [](TLiveDataMsg& m) { m.O2Gauge = 300; m.O2Colour = 0xFF112233; },
     [](TTabbedForm& f) {
         EXPECT_GT(f.OxBase_rect->width(), 0);
         EXPECT_EQ(f.OxMeter_rect->width(), f.OxBase_rect->width());
         EXPECT_EQ(f.OxMeter_rect->FillColor().rgba(), 0xFF112233u);
     }},
    {"NegativeO2EmptiesTheBar", 3, [](TLiveDataMsg& m) { m.O2Gauge = -5; },
     [](TTabbedForm& f) { EXPECT_EQ(f.OxMeter_rect->width(), 0); }},
    {"TestBarsClampOnTheMorePage", 4,
     [](TLiveDataMsg& m) {
         m.O2Gauge = 300;
         m.Converter = -5;
         m.TpsRaw = 255;
         m.Maf = 1000;
         m.Iat = -1;
         m.Ect = 256;
     },
     [](TTabbedForm& f) {
         EXPECT_GT(f.O2Base_rect->width(), 0);
         EXPECT_EQ(f.O2Meter_rect->width(), f.O2Base_rect->width());
         EXPECT_EQ(f.ConvMeter_rect->width(), 0);
         EXPECT_EQ(f.TPSMeter_rect->width(), f.TPSBase_rect->width());
         EXPECT_EQ(f.MafMeter_rect->width(), f.MafBase_rect->width());
         EXPECT_EQ(f.IatMeter_rect->width(), 0);
         EXPECT_EQ(f.EctMeter_rect->width(), f.EctBase_rect->width());
     }},
    // Five digits, the most the 16-bit engine speed has, fit the gauge's text.
    {"Rpm10000FitsItsText", 3, [](TLiveDataMsg& m) { m.Rpm = 10000; },
     [](TTabbedForm& f) {
         EXPECT_EQ(f.RPMValue_lbl->text(), QStringLiteral("10000RPM"));
         EXPECT_LE(f.RPMValue_lbl->sizeHint().width(), f.RPMValue_lbl->width());
         EXPECT_LE(f.RPMValue_lbl->geometry().right(), f.RpmBase_layt->rect().right());
     }},
    {"Rpm65535FitsItsText", 3, [](TLiveDataMsg& m) { m.Rpm = 65535; },
     [](TTabbedForm& f) {
         EXPECT_EQ(f.RPMValue_lbl->text(), QStringLiteral("65535RPM"));
         EXPECT_LE(f.RPMValue_lbl->sizeHint().width(), f.RPMValue_lbl->width());
         EXPECT_LE(f.RPMValue_lbl->geometry().right(), f.RpmBase_layt->rect().right());
     }},
    {"Rpm8000StandsTallerThanItsBase", 3, [](TLiveDataMsg& m) { m.Rpm = 8000; },
     [](TTabbedForm& f) {
         const int base = f.RpmBase_layt->height();
         EXPECT_EQ(f.RpmMeter_rect->height(), qRound(base / 7000.0 * 8000));
         EXPECT_GT(f.RpmMeter_rect->height(), base);
         EXPECT_EQ(f.RpmMeter_rect->y() + f.RpmMeter_rect->height(), base) << "stands on the bottom";
         EXPECT_EQ(f.RPMValue_lbl->text(), QStringLiteral("8000RPM"));
     }},
    {"Ect26BlinksAbovePointFiveVolts", 3, [](TLiveDataMsg& m) { m.Ect = 26; },
     [](TTabbedForm& f) {
         EXPECT_EQ(f.ECT_txt->text(), Dec("0.5V"));
         EXPECT_TRUE(f.DashEngineTemp_ani->Running());
     }},
    {"Ect25DoesNotBlink", 3, [](TLiveDataMsg& m) { m.Ect = 25; },
     [](TTabbedForm& f) {
         EXPECT_EQ(f.ECT_txt->text(), Dec("0.5V"));
         EXPECT_FALSE(f.DashEngineTemp_ani->Running());
     }},
    {"WotBitAloneShowsIdleOffWotOn", 3, [](TLiveDataMsg& m) { m.Iat = 2; },
     [](TTabbedForm& f) {
         EXPECT_TRUE(f.IswOn_img->isHidden());
         EXPECT_FALSE(f.IswOff_img->isHidden());
         EXPECT_EQ(f.DashISW_rect->FillColor().rgba(), kOffFill);
         EXPECT_FALSE(f.WotOn_img->isHidden());
         EXPECT_TRUE(f.WotOff_img->isHidden());
         EXPECT_EQ(f.DashWotSw_rect->FillColor().rgba(), kOnFill);
     }},
    {"IdleBitAloneShowsIdleOnWotOff", 3, [](TLiveDataMsg& m) { m.Iat = 1; },
     [](TTabbedForm& f) {
         EXPECT_FALSE(f.IswOn_img->isHidden());
         EXPECT_TRUE(f.IswOff_img->isHidden());
         EXPECT_EQ(f.DashISW_rect->FillColor().rgba(), kOnFill);
         EXPECT_TRUE(f.WotOn_img->isHidden());
         EXPECT_EQ(f.DashWotSw_rect->FillColor().rgba(), kOffFill);
     }},
    // The throttle follows the TPS code, not the engine speed: what the captures write
    // into the table is the code the converter reports.
    {"ThrottleFollowsTheTpsCode", 3,
     [](TLiveDataMsg& m) {
         m.TpsRaw = 200;
         m.Rpm = 3000;
         m.Converter = 128;
     },
     [](TTabbedForm& f) {
         EXPECT_EQ(Access::TpsN(f), 200);
         for (QLabel* l : {f.SensorN_lbl, f.SensorN_TpsCorTab_lbl, f.SensorN_TpsWOT_lbl})
             EXPECT_EQ(l->text(), QStringLiteral("200N ")) << l->objectName().toStdString();
         EXPECT_EQ(f.SensorV_lbl->text(), Dec("78.12% ")) << "800/1024 = 78.125, half to even";
         EXPECT_EQ(f.ThrottleValue_lbl->text(), QString::fromUtf8("40°"));
         const int base = f.Throttle_rect->height();
         EXPECT_EQ(f.ThrottleMeter_rect->height(), qRound(base / 900.0 * 800));
         EXPECT_EQ(f.ThrottleMeter_rect->y() + f.ThrottleMeter_rect->height(), base);
         EXPECT_EQ(f.OutN_lbl->text(), QStringLiteral("128N "));
         EXPECT_EQ(f.OutV_lbl->text(), QStringLiteral("50% "));
     }},
};

INSTANTIATE_TEST_SUITE_P(Sink, Samples, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

// On the table page the dashboard's own gauges and the captured throttle code stay; the
// switches, the temperature and the test bars follow the sample.
TEST_F(Sink, SampleOnTheTablePageUpdatesOnlyTheSharedGauges) {
    // This record arrives on page 3, where SetUp left the form, and gives the dashboard gauges
    // known values. The second record differs in each field it shares with this one, so a gauge
    // that wrongly follows it shows up.
    TLiveDataMsg first;
    first.O2Gauge = 100;
    first.TpsRaw = 50;
    first.Rpm = 1000;
    first.O2Text = QStringLiteral("first");
    Send(first);
    // Taken after the first sample and before the page changes, so any later difference comes from
    // the second record.
    const QRect ox = form->OxMeter_rect->geometry(), thr = form->ThrottleMeter_rect->geometry(),
                rpm = form->RpmMeter_rect->geometry();

    form->MTabControl->setCurrentIndex(1);
    TLiveDataMsg m;
    m.O2Gauge = 255;
    m.TpsRaw = 250;
    m.Rpm = 6000;
    m.O2Text = QStringLiteral("second");
    // Both switch bits are set, so both "on" images must appear even though the dashboard page is
    // not showing.
    m.Iat = 3;
    m.Ect = 255;
    m.Maf = 255;
    Send(m);
    EXPECT_EQ(form->OxMeter_rect->geometry(), ox);
    EXPECT_EQ(form->ThrottleMeter_rect->geometry(), thr);
    EXPECT_EQ(form->RpmMeter_rect->geometry(), rpm);
    EXPECT_EQ(form->OxValue_lbl->text(), QStringLiteral("first"));
    EXPECT_EQ(form->RPMValue_lbl->text(), QStringLiteral("1000RPM"));
    // The code 250 from the second record must not get in here.
    EXPECT_EQ(Access::TpsN(*form), 50);
    EXPECT_FALSE(form->IswOn_img->isHidden());
    EXPECT_FALSE(form->WotOn_img->isHidden());
    EXPECT_EQ(form->ECT_txt->text(), QStringLiteral("5V"));
    EXPECT_TRUE(form->DashEngineTemp_ani->Running());
    // The test bars are on page 4, yet they are redrawn while page 1 shows. Their bases were sized
    // in SetUp, which makes the comparison meaningful.
    EXPECT_EQ(form->MafMeter_rect->width(), form->MafBase_rect->width());
    EXPECT_EQ(form->O2Meter_rect->width(), form->O2Base_rect->width());
}

// The mini gauges stand in for a hidden dashboard chart; while it is shown they stay.
TEST_F(Sink, MiniGaugesOnlyWhileTheChartIsHidden) {
    // One record is sent twice and only the chart's visibility changes in between, so the
    // different outcome can come from nothing else.
    TLiveDataMsg m;
    m.Maf = 300;
    m.Iat = 7;
    m.Ect = -3;
    m.IatCorr = -12;
    m.EctCorr = 5;
    form->DashChart->show();
    Send(m);
    // Still the text from before any sample; a handler that ignored the chart would have written
    // 255.
    EXPECT_EQ(form->DashMaf_lbl->text(), QStringLiteral("MAF=0"));
    form->DashChart->hide();
    // Lets the layout settle after the chart has gone, so that the mini gauges' bases have their
    // size when the second send scales the bars.
    QCoreApplication::processEvents();
    Send(m);
    // The labels show the clamped value, as the bars do: 300 becomes 255 and the Ect of -3 becomes
    // 0. The two corrections are signed and are shown unclamped, so -12 stays -12.
    EXPECT_EQ(form->DashMaf_lbl->text(), QStringLiteral("MAF=255"));
    EXPECT_EQ(form->DashMafMeter_rect->width(), form->DashMafBase_rect->width());
    EXPECT_EQ(form->DashIat_lbl->text(), QStringLiteral("IAT=7"));
    EXPECT_EQ(form->DashEct_lbl->text(), QStringLiteral("ECT=0"));
    EXPECT_EQ(form->DashEctMeter_rect->width(), 0);
    EXPECT_EQ(form->DashIatCorr_lbl->text(), QStringLiteral("-12"));
    EXPECT_EQ(form->DashEctCorr_lbl->text(), QStringLiteral("5"));
}

// ---- message 7 -----------------------------------------------------------------------------

struct StatusCase {
    const char* name;
    // More than one flag may be set: the first that holds, in the order reconnected, apply, reset,
    // decides, and the step alone counts when none does.
    bool reconnected, apply, reset;
    int step;
    double correctionBefore;
    double correctionAfter;
    // True when the table is expected to go to the converter, seen there as "fiut".
    bool uploads;
    // True when the form itself must click the apply-to-table control, once.
    bool applies;
    bool colours;  // steps 3 and 4 run
};

class Statuses : public Sink, public ::testing::WithParamInterface<StatusCase> {};

// Each row sets flags that compete, so its result shows which one won. The MAF limits are taken
// over in every row, even in the reconnected one that skips the colouring.
TEST_P(Statuses, DecideInOrder) {
    const StatusCase& c = GetParam();
    ASSERT_TRUE(Connect());
    // Drops what connecting sent, so an upload made then cannot be mistaken for one caused by the
    // status.
    converter.ClearRecords();
    // The mini gauges are in use only while the chart is hidden, and the colour check below reads
    // one of them.
    form->DashChart->hide();
    form->Corr_numbox->setValue(c.correctionBefore);
    // The reconnected row must leave the colour alone, so the old one is kept for comparison
    // instead of assuming a default.
    const uint32_t fillBefore = Fill(form->DashMafMeter_rect);
    QSignalSpy taps(form->DashApplyToTable_rect, &TapRect::Clicked);
    TAutoCorrMsg m;
    m.MafMin = 40;
    m.MafMax = 90;
    m.Step = c.step;
    m.Apply = c.apply;
    m.Reconnected = c.reconnected;
    m.Reset = c.reset;
    // Any colour but grey will do here, since grey would also end the run.
    m.Colour = 0xFF00FF00;
    Send(m);
    EXPECT_EQ(form->TrackBarMafNach->value(), 40);
    EXPECT_EQ(form->TrackBarMafKon->value(), 90);
    EXPECT_DOUBLE_EQ(form->Corr_numbox->value(), c.correctionAfter);
    EXPECT_EQ(taps.count(), c.applies ? 1 : 0);
    EXPECT_EQ(Fill(form->DashMafMeter_rect), c.colours ? 0xFF00FF00u : fillBefore);
    // Asked for last, after everything the message could trigger. Only the presence of "fiut" is
    // checked, not how often it was sent.
    const std::vector<std::string> sent = CommandsSoFar();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "fiut") > 0, c.uploads);
}

// Traced from a correction of 7: a reconnection zeroes it and uploads, ignoring apply; apply adds
// the step, giving 8, and clicks once although reset is set too; reset alone gives 0 despite the
// step of 1; a bare step of -1 gives 6.
const StatusCase kStatuses[] = {
    {"ReconnectedBeforeApply", true, true, false, 1, 7, 0, true, false, false},
    {"ApplyBeforeReset", false, true, true, 1, 7, 8, false, true, true},
    {"ResetZeroes", false, false, true, 1, 7, 0, false, false, true},
    {"StepMoves", false, false, false, -1, 7, 6, false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Sink, Statuses, ::testing::ValuesIn(kStatuses),
                         [](const auto& info) { return std::string(info.param.name); });

// Grey ends the run: autocorrection that is on goes off, and "OK" is shown either way.
TEST_F(Sink, GreyStatusSwitchesAutocorrectionOffAndSaysOk) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        // The "disabled" image is hidden exactly while autocorrection is on. The click toggles, so
        // it is made only when the state differs from the one wanted.
        if (on != form->DashAutoDisabled_img->isHidden()) form->DashAutoRectClick();
        ASSERT_EQ(form->DashAutoDisabled_img->isHidden(), on);
        // Otherwise the "OK" of the first pass would satisfy the check in the second.
        form->MsgText->clear();
        TAutoCorrMsg m;
        m.Colour = kGrey;
        Send(m);
        EXPECT_FALSE(form->DashAutoDisabled_img->isHidden()) << "off after a grey status";
        // The form's image and the logger's flag are separate states, and both have to go off.
        EXPECT_FALSE(Access::Log(*form)->FAutoCorrOn);
        EXPECT_EQ(form->MsgText->text(), QStringLiteral("OK"));
    }
    EXPECT_TRUE(sounds.Files().isEmpty());
}

// ---- message 8 -----------------------------------------------------------------------------

struct SmoothingCase {
    // 255 is no factor but a report that smoothing cannot help: it raises the dialog and changes
    // nothing else.
    int32_t value;
    int boxAfter;
    bool uploads;
    // File name only; the form's sound folder is put in front of it for the comparison.
    const char* prompt;  // nullptr: none
};

class Smoothing : public Sink, public ::testing::WithParamInterface<SmoothingCase> {};

// A real factor goes into the box, zeroes the correction and uploads the table, while 255 must
// leave all three alone.
TEST_P(Smoothing, SetsUploadsAndPrompts) {
    const SmoothingCase& c = GetParam();
    ASSERT_TRUE(Connect());
    converter.ClearRecords();
    // The starting 3 and 5 differ from what the uploading rows expect, so both a change and the
    // lack of one can be seen.
    form->SmoothMaf_nb->setValue(3);
    form->Corr_numbox->setValue(5);
    TMafSmoothingMsg m;
    m.Value = c.value;
    Send(m);
    EXPECT_EQ(form->SmoothMaf_nb->value(), c.boxAfter);
    EXPECT_DOUBLE_EQ(form->Corr_numbox->value(), c.uploads ? 0 : 5);
    const std::vector<std::string> sent = CommandsSoFar();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "fiut") > 0, c.uploads);
    if (c.prompt)
        EXPECT_EQ(sounds.Files(), QStringList{Access::SoundDir(*form) + QString::fromLatin1(c.prompt)});
    else
        EXPECT_TRUE(sounds.Files().isEmpty());
    if (c.value == 255)
        EXPECT_EQ(dialogs.Texts(),
                  QStringList{QString::fromUtf8(
                      "Maf Smooth Factor=1, but the pulsations of it's signal is still high!\n"
                      " Please check MAF installation.\n\n"
                      " Сглаживание MAF=1, но пульсации его сигнала\n"
                      " все равно превышают допустимый предел.\n"
                      " Возможно MAF неправильно установлен")});
    else
        EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
}

// 21 and 20 sit on either side of the limit for spoken prompts: both are uploaded, but only 20 is
// announced. 1 is the lowest factor tried and is announced as well.
INSTANTIATE_TEST_SUITE_P(Sink, Smoothing,
                         ::testing::Values(SmoothingCase{255, 3, false, nullptr},
                                           SmoothingCase{21, 21, true, nullptr},
                                           SmoothingCase{20, 20, true, "20.mp3"},
                                           SmoothingCase{1, 1, true, "1.mp3"}));

// A prompt whose file is missing is skipped: the rest of the message still happens.
TEST_F(Sink, MissingPromptIsSkipped) {
    // Makes every playback report failure. The one recorded file below shows that the prompt was
    // tried once, not repeated, and that no dialog came of it.
    sounds.SetResult(false);
    TMafSmoothingMsg m;
    m.Value = 4;
    Send(m);
    EXPECT_EQ(form->SmoothMaf_nb->value(), 4);
    EXPECT_EQ(sounds.Files().size(), 1);
    EXPECT_TRUE(dialogs.Texts().isEmpty());
}

// ---- messages 3, 4, 11, 12 and the ignored ids --------------------------------------------

// Mean and highest lightness (0..255) of a control as painted, inside its rounded corners
// (outside them is what lies behind it).
struct Look {
    double mean = 0;
    int brightest = 0;
};
Look LookOf(QWidget* w) {
    const QImage image = w->grab().toImage();
    constexpr int kCorner = 8;
    Look look;
    long long sum = 0;
    int count = 0;
    for (int y = kCorner; y < image.height() - kCorner; ++y)
        for (int x = kCorner; x < image.width() - kCorner; ++x) {
            ++count;
            const int l = QColor(image.pixel(x, y)).lightness();
            sum += l;
            look.brightest = std::max(look.brightest, l);
        }
    look.mean = double(sum) / std::max(1, count);
    return look;
}

// A button the run disables looks disabled: its fill and its caption are dimmed.
TEST_F(Sink, TableButtonsDisabledByTheRunArePaintedDimmed) {
    form->MTabControl->setCurrentIndex(3);
    const QList<QWidget*> buttons{form->DashWriteTab_rect, form->DashReadTab_rect};
    QList<Look> enabled;
    for (QWidget* w : buttons) enabled << LookOf(w);
    TLogControlMsg start(msgLogStart);
    Send(start);
    for (int i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(buttons[i]->objectName().toStdString());
        const Look disabled = LookOf(buttons[i]);
        EXPECT_LT(disabled.mean, enabled[i].mean * 0.7);
        EXPECT_LT(disabled.brightest, enabled[i].brightest * 0.7) << "the caption too";
    }
    TLogControlMsg stop(msgLogStop);
    Send(stop);
    for (int i = 0; i < buttons.size(); ++i) {
        const Look again = LookOf(buttons[i]);
        EXPECT_EQ(again.mean, enabled[i].mean) << buttons[i]->objectName().toStdString();
        EXPECT_EQ(again.brightest, enabled[i].brightest);
    }
}

TEST_F(Sink, DashboardRunDisablesTheTableButtons) {
    const QList<QWidget*> buttons{form->DashWriteTab_rect, form->DashReadTab_rect,
                                  form->WriteTab_rect, form->ReadTab_rect, form->ComboBoxO2};
    // The record is sent without a press of the start button, so the images are put into their
    // running state by hand; otherwise the stop message would have nothing to turn back.
    form->Start_img->hide();
    form->Stop_img->show();
    TLogControlMsg start(msgLogStart);
    Send(start);
    for (QWidget* w : buttons) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    TLogControlMsg stop(msgLogStop);
    Send(stop);
    for (QWidget* w : buttons) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(form->Start_img->isHidden());
    EXPECT_TRUE(form->Stop_img->isHidden());
}

TEST_F(Sink, LostLinkStartsANewSearchOnTheBluetoothPage) {
    // Starts away from page 0, so that the jump to it is visible.
    form->MTabControl->setCurrentIndex(3);
    TBroadcastMsg lost;
    lost.MsgID = msgConnectionLost;
    Send(lost);
    EXPECT_EQ(form->MTabControl->currentIndex(), 0);
    EXPECT_TRUE(form->TimerBT->isActive()) << "the search's watchdog runs";
    // Read before any event is pumped, so the timer has not ticked and the full count is still
    // there.
    EXPECT_EQ(Access::BtCountdown(*form), 60);
}

// The text is set first to give the ignored ids something they could overwrite.
TEST_F(Sink, StatusTextAndIgnoredIds) {
    TConnectionTextMsg text;
    text.Text = QStringLiteral("line 1\nline 2");
    Send(text);
    EXPECT_EQ(form->TextConnection->text(), text.Text);

    form->MTabControl->setCurrentIndex(3);
    form->SmoothMaf_nb->setValue(3);
    // Remembered rather than assumed, because the start-up may have left the timer in either
    // state.
    const bool searching = form->TimerBT->isActive();
    for (int32_t id : {2, 5, 9, 13}) {
        SCOPED_TRACE(id);
        // Even a record that looks like a sample or a status changes nothing under another id.
        TLiveDataMsg m;
        // The object stays a TLiveDataMsg while its id says otherwise, which shows that the form
        // goes by MsgID and not by the record's type.
        m.MsgID = id;
        m.O2Gauge = 255;
        m.Rpm = 5000;
        Send(m);
        EXPECT_EQ(form->MTabControl->currentIndex(), 3);
        // No real sample is sent in this test, so the gauges must still show their initial zero.
        EXPECT_EQ(form->RPMValue_lbl->text(), QStringLiteral("0RPM"));
        EXPECT_EQ(form->OxMeter_rect->width(), 0);
        EXPECT_EQ(form->TextConnection->text(), text.Text);
        EXPECT_TRUE(form->ReadTab_rect->isEnabled());
        EXPECT_EQ(form->SmoothMaf_nb->value(), 3);
        EXPECT_EQ(form->TimerBT->isActive(), searching);
    }
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    EXPECT_TRUE(sounds.Files().isEmpty());
}


// A tap on the temperature icon switches its blink; switched off, the icon is whole again.
TEST_F(Sink, IconTapSwitchesTheBlinkAndOffShowsTheIconWhole) {
    Tap(form->DashEngineTemp_rect);
    ASSERT_TRUE(form->DashEngineTemp_ani->Running());
    ASSERT_TRUE(testutil::PumpUntil(
        [&] { return formui::Opacity(form->DashEngineTemp_img) < 0.9; }, 60000));
    Tap(form->DashEngineTemp_rect);
    EXPECT_FALSE(form->DashEngineTemp_ani->Running());
    EXPECT_EQ(formui::Opacity(form->DashEngineTemp_img), 1.0);
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            region += static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }
    int paints = 0;
    QRegion region;  // what the paints covered
};

// Every posted event and every event they post in turn delivered.
void Settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A tick draws the live values into the dashboard chart, then the autocorrection status
// brings the chart's colour, mostly the one it has: the chart is painted once a tick.
TEST_F(Sink, ATickPaintsTheDashboardChartOnce) {
    form->MTabControl->setCurrentIndex(3);
    PaintCounter chart(form->DashChart->viewport());
    TAutoCorrMsg status;
    status.MafMin = 40;
    status.MafMax = 90;
    status.Colour = 0xFF00FF00;
    auto tick = [&](int i) {
        table->UpdateDashValues(100 + 10 * i, 120 + 10 * i, 0, 60, 0, 0, 0);
        TLiveDataMsg sample;
        sample.Maf = 100 + 10 * i;
        sample.Converter = 120 + 10 * i;
        Send(sample);
        Send(status);
        Settle();
    };
    tick(0);  // the status's colour is new to the chart
    for (int i = 1; i <= 3; ++i) {
        chart.paints = 0;
        tick(i);
        EXPECT_EQ(chart.paints, 1) << "tick " << i;
    }
}

// The temperature icon's fade is painted: half faded it shows its glyph dimmer, fully
// faded not at all, and whole as it was.
TEST_F(Sink, TheTemperatureIconIsPaintedAtItsOpacity) {
    form->MTabControl->setCurrentIndex(3);
    Settle();
    QWidget* icon = form->DashEngineTemp_img;
    auto glyphInk = [&](double opacity) {
        formui::SetOpacity(icon, opacity);
        // The icon over its button, as the window shows it.
        const QImage image = form->DashEngineTemp_rect->grab(icon->geometry()).toImage();
        const QImage button = [&] {
            formui::SetOpacity(icon, 0.0);
            return form->DashEngineTemp_rect->grab(icon->geometry()).toImage();
        }();
        formui::SetOpacity(icon, opacity);
        int64_t ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += std::abs(qRed(image.pixel(x, y)) - qRed(button.pixel(x, y)));
        return ink;
    };
    const int64_t whole = glyphInk(1.0), half = glyphInk(0.5), none = glyphInk(0.0);
    EXPECT_GT(whole, 0) << "the glyph is drawn";
    EXPECT_EQ(none, 0);
    EXPECT_GT(half, whole / 4);
    EXPECT_LT(half, whole * 3 / 4);
    EXPECT_EQ(formui::Opacity(icon), 0.0);
}

// A step of the correction text's fade repaints the chart under the text, not the whole
// chart the text's label lies over.
TEST_F(Sink, AFadeStepOfTheCorrectionTextRepaintsTheChartOnlyUnderTheText) {
    form->MTabControl->setCurrentIndex(3);
    form->Corr_numbox->setValue(10);  // the text shows, half faded, before its fade starts
    Settle();
    ASSERT_EQ(formui::Opacity(form->Corr_txt), 0.5);
    QWidget* viewport = form->DashChart->viewport();
    PaintCounter chart(viewport);
    formui::SetOpacity(form->Corr_txt, 0.3);
    Settle();
    ASSERT_GE(chart.paints, 1);
    const QRect painted = chart.region.boundingRect();
    const QRect text = form->Corr_txt->fontMetrics().boundingRect(form->Corr_txt->text());
    EXPECT_LT(painted.width(), viewport->width() * 3 / 4) << "the text is about 200 pixels wide";
    EXPECT_LT(painted.height(), viewport->height() / 2);
    EXPECT_GE(painted.width(), text.width()) << "all of the text";
    const QPoint centre = form->Corr_txt->mapTo(viewport->window(), form->Corr_txt->rect().center());
    EXPECT_TRUE(painted.contains(viewport->mapFrom(viewport->window(), centre)));
}

// New readings and a new correction (each status of a running autocorrection brings one)
// repaint what changed: the page is laid out again, but the window around it is not, and
// the controls that did not change are not painted again.
TEST_F(Sink, NewReadingsRepaintTheReadingsAndNotTheWholeWindow) {
    form->MTabControl->setCurrentIndex(3);
    Settle();
    PaintCounter rpm(form->RPMValue_lbl), minus(form->ButtonMinus), autoButton(form->DashAutoRect);
    for (int i = 1; i <= 3; ++i) {
        TLiveDataMsg sample;
        sample.Rpm = 800 * i + 7;  // a longer text each time
        sample.Maf = 40 * i;
        sample.O2Gauge = 50 * i;
        Send(sample);
        form->Corr_numbox->setValue(10 * i);
        Settle();
    }
    EXPECT_GE(rpm.paints, 3);
    EXPECT_EQ(minus.paints, 0);
    EXPECT_EQ(autoButton.paints, 0);
}

// A page that needs more room than it had still lays the window out.
TEST_F(Sink, APageThatNeedsMoreRoomLaysTheWindowOutAgain) {
    form->MTabControl->setCurrentIndex(3);
    Settle();
    const int before = form->minimumHeight();
    form->Corr_dial->setMinimumHeight(form->height() + 200);
    Settle();
    EXPECT_GT(form->minimumHeight(), before + 150);
    form->Corr_dial->setMinimumHeight(0);
}

// ---- the stream's end, whoever ends it -----------------------------------------------------

// The engine is hot (ECT code 200, about 3.9 V): the temperature icon blinks while samples
// come. Every frame carries the ECT code (selector 1).
sim::FrameData HotEngine(uint64_t i) {
    return {static_cast<uint8_t>(i), 1, 128, 80, 40, 0x03, 0x20, 60, 200};
}

class StreamEnd;
struct StreamEndCase {
    const char* name;
    // Brings the dashboard to a run (or to a start) and ends it as the case says.
    std::function<void(StreamEnd&)> run;
    // The messages shown on the way (the reader's error, the refusal).
    int dialogs;
};
void PrintTo(const StreamEndCase& c, std::ostream* os) { *os << c.name; }

class StreamEnd : public FormTest, public ::testing::WithParamInterface<StreamEndCase> {
public:
    using FormTest::converter;
    using FormTest::form;

    void SetUp() override {
        FormTest::SetUp();
        converter.SetFrameSource(HotEngine);
        ASSERT_TRUE(Connect());
        form->MTabControl->setCurrentIndex(3);
    }

    // The start/stop button's tap.
    void TapStartStop() { Tap(form->StartStop_rect); }

    // The dashboard runs on the hot engine and the icon has dimmed in its blink.
    void RunHot() {
        TapStartStop();
        ASSERT_FALSE(form->Stop_img->isHidden());
        ASSERT_TRUE(testutil::PumpUntil(
            [&] {
                return form->DashEngineTemp_ani->Running() &&
                       formui::Opacity(form->DashEngineTemp_img) < 0.9;
            },
            60000));
    }

    // The user's tap on the temperature icon switches its blink on.
    void BlinkByHand() {
        Tap(form->DashEngineTemp_rect);
        ASSERT_TRUE(form->DashEngineTemp_ani->Running());
        ASSERT_TRUE(testutil::PumpUntil(
            [&] { return formui::Opacity(form->DashEngineTemp_img) < 0.9; }, 60000));
    }

    bool WaitStopped() {
        return testutil::PumpUntil([&] { return !form->Start_img->isHidden(); }, 60000);
    }
};

TEST_P(StreamEnd, TheWindowShowsTheDashboardStoppedAndTheIconWhole) {
    const StreamEndCase& c = GetParam();
    c.run(*this);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitStopped());
    EXPECT_TRUE(form->Stop_img->isHidden());
    EXPECT_FALSE(form->GStart_img->isHidden()) << "the second start/stop button follows";
    EXPECT_TRUE(form->GStop_img->isHidden());
    EXPECT_FALSE(Access::Link(*form)->FStreamActive.load())
        << "a later reconnection would restart a stream nobody reads";
    EXPECT_FALSE(form->DashEngineTemp_ani->Running()) << "no data, no warning";
    EXPECT_EQ(formui::Opacity(form->DashEngineTemp_img), 1.0) << "the icon is shown whole";
    for (QWidget* w : std::initializer_list<QWidget*>{form->DashWriteTab_rect, form->DashReadTab_rect,
                                                      form->WriteTab_rect, form->ReadTab_rect,
                                                      form->ComboBoxO2})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(dialogs.Texts().size(), c.dialogs) << dialogs.Texts().join('|').toStdString();

    // The blink stays off without new samples, and the next start runs as the first.
    testutil::Pump(100);
    EXPECT_FALSE(form->DashEngineTemp_ani->Running());
}

INSTANTIATE_TEST_SUITE_P(
    Form, StreamEnd,
    ::testing::Values(
        StreamEndCase{"UserStop",
                      [](StreamEnd& t) {
                          t.RunHot();
                          t.TapStartStop();
                      },
                      0},
        // The converter closes the connection: the reader's receive fails, its error is
        // shown and it ends the stream.
        StreamEndCase{"DroppedLink",
                      [](StreamEnd& t) {
                          t.RunHot();
                          t.converter.DropConnection();
                      },
                      1},
        // A converter that sends nothing at the start: the liveness check ends the stream.
        StreamEndCase{"SilentConverter",
                      [](StreamEnd& t) {
                          t.BlinkByHand();
                          t.converter.SetSilent(true);
                          t.TapStartStop();
                      },
                      0},
        // A table read holds the converter: the logger refuses the start.
        StreamEndCase{"RefusedStart",
                      [](StreamEnd& t) {
                          TRXTX::TExclusive read =
                              Access::RxTx(*t.form)->TryExclusive(TExchange::TableRead);
                          ASSERT_TRUE(read);
                          t.TapStartStop();
                      },
                      1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace formtest
