// The dashboard page: its buttons, gauges, chart, correction controls and MAF window.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/FormBuild.h"
#include "app/TabbedForm.h"
#include "app/widgets/Opacity.h"
#include "platform/chart/Chart.h"

using namespace formui;

namespace {

// A picture drawn as a large glyph.
template <class L = QLabel>
L* Glyph(QWidget* parent, const char* name, const char* glyph, const char* colour) {
    // The template argument chooses the label class, so one helper serves plain pictures and the
    // fading temperature icon. The glyph is decoded as UTF-8 because the symbols passed in are
    // outside Latin-1.
    L* l = Label<L>(parent, name, QString::fromUtf8(glyph));
    l->setAlignment(Qt::AlignCenter);
    // The mouse ignores the picture, so a tap on the glyph lands on the widget beneath it. Without
    // this the label would cover its button and could take the press itself.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: %1;")
                         .arg(QString::fromLatin1(colour)));
    return l;
}

// A button holding two pictures of which one is shown.
TapRect* TwoPictureButton(QWidget* parent, const char* name, QLabel** first, const char* firstName,
                          const char* firstGlyph, const char* firstColour, QLabel** second,
                          const char* secondName, const char* secondGlyph,
                          const char* secondColour) {
    // The two labels are handed back through the pointers, so the caller's fields are filled
    // before this returns. The first picture is the starting state; to change state, hide one
    // label and show the other, and the layout gives the visible one the whole button.
    TapRect* b = Button(parent, name);
    auto* l = new QHBoxLayout(b);
    // Zero margins let the visible glyph use the full 50 pixels of a button in the top row.
    l->setContentsMargins(0, 0, 0, 0);
    *first = Glyph(b, firstName, firstGlyph, firstColour);
    *second = Glyph(b, secondName, secondGlyph, secondColour);
    l->addWidget(*first);
    l->addWidget(*second);
    (*second)->hide();
    return b;
}

// Makes a one-line bold readout. Word wrap is off so that a value that grows longer does not break
// into a second line inside a gauge of fixed height.
QLabel* Reading(QWidget* parent, const char* name, const QString& text = {}) {
    QLabel* l = Label(parent, name, text);
    l->setWordWrap(false);
    l->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: #fff8dc;"));
    return l;
}

}  // namespace

// Builds the page from top to bottom in one vertical layout and fills the form's widget fields as
// it goes, so code that uses those fields has to run after it. The page is made without a parent,
// and the caller has to put it into the window.
QWidget* TTabbedForm::BuildDashboardPage() {
    auto* page = Panel(nullptr, "TabItem4");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(3);
    // Start_img is the first picture and Stop_img the hidden second one, so the button comes up
    // offering a start.
    StartStop_rect = TwoPictureButton(page, "StartStop_rect", &Start_img, "Start_img", "▶",
                                      "#6cff6c", &Stop_img, "Stop_img", "■", "#ff5050");
    DashReadTab_rect = Button(page, "DashReadTab_rect", QString::fromUtf8("Чт."));
    // Tag 2 marks the read button, its animation and its hidden twin RoundRect6, while tag 3 does
    // the same for write and RoundRect7. Change a tag in all three places together.
    DashReadTab_rect->SetTag(2);
    DashWriteTab_rect = Button(page, "DashWriteTab_rect", QString::fromUtf8("Зап."));
    DashWriteTab_rect->SetTag(3);
    // Several of the animations made here get no target in this method, unlike DashEngineTemp_ani
    // and CorrTxt_ani, which are tied to a widget at once.
    DashReadTab_ani = new FormAnimation(this, QStringLiteral("DashReadTab_ani"), 300);
    DashReadTab_ani->SetTag(2);
    DashWriteTab_ani = new FormAnimation(this, QStringLiteral("DashWriteTab_ani"), 300);
    DashWriteTab_ani->SetTag(3);
    DashAutoRect = TwoPictureButton(page, "DashAutoRect", &DashAutoDisabled_img,
                                    "DashAutoDisabled_img", "A", "#8a8a8a", &DashAutoEnabled_img,
                                    "DashAutoEnabled_img", "A", "#6cff6c");
    DashApplyToTable_rect = Button(page, "DashApplyToTable_rect", QString::fromUtf8("⏎"));
    DashApplyToTable_rect->Text()->setStyleSheet(QStringLiteral("font-size: 22px;"));
    DashApplyToTable_ani = new FormAnimation(this, QStringLiteral("DashApplyToTable_ani"), 400);
    Marker_rect = Button(page, "Marker_rect", QStringLiteral("M"));
    Marker_rect->SetGradient(0xFF282727, 0xFF444343);
    Marker_rect->Text()->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    SaveAll_rect = Button(page, "SaveAll_rect", QString::fromUtf8("Сохр."));
    // The button still joins the row below, but a hidden widget takes no room in a layout. Showing
    // it later makes the other buttons narrower to fit it in.
    SaveAll_rect->hide();
    SaveAll_ani = new FormAnimation(this, QStringLiteral("SaveAll_ani"), 300);
    BitmapAnimation2 = new FormAnimation(this, QStringLiteral("BitmapAnimation2"), 300);
    DashEngineTemp_rect = Button(page, "DashEngineTemp_rect");
    DashEngineTemp_rect->SetTag(4);
    // The temperature button stacks the icon over the reading, with no margins or spacing, because
    // both must fit into a height of 50 pixels.
    auto* ect = new QVBoxLayout(DashEngineTemp_rect);
    ect->setContentsMargins(0, 0, 0, 0);
    ect->setSpacing(0);
    // It blinks while the engine is hot: it fades by itself.
    DashEngineTemp_img = Glyph<FadeLabel>(DashEngineTemp_rect, "DashEngineTemp_img", "♨", "#ffb347");
    // A new style sheet replaces the whole one that Glyph set, so the colour has to be repeated
    // here. The icon shrinks from 22 to 18 pixels and loses its bold weight, to leave height for
    // the reading under it.
    DashEngineTemp_img->setStyleSheet(QStringLiteral("font-size: 18px; color: #ffb347;"));
    ECT_txt = Label(DashEngineTemp_rect, "ECT_txt", QStringLiteral("0V"));
    ECT_txt->setAlignment(Qt::AlignCenter);
    // The reading covers part of the button, so it too lets the mouse through; otherwise taps on
    // the lower half might not reach DashEngineTemp_rect.
    ECT_txt->setAttribute(Qt::WA_TransparentForMouseEvents);
    ECT_txt->setStyleSheet(QStringLiteral("font-size: 12px;"));
    ect->addWidget(DashEngineTemp_img);
    ect->addWidget(ECT_txt);
    DashEngineTemp_ani = new FormAnimation(this, QStringLiteral("DashEngineTemp_ani"), 300);
    // The fade runs between full and 0.2 opacity, so the icon stays faintly visible at its
    // dimmest. The target is the icon alone, which keeps the reading beside it steady while the
    // icon blinks.
    DashEngineTemp_ani->SetTarget(FadeTarget(DashEngineTemp_img), "opacity", 1.0, 0.2);
    DashEngineTemp_ani->SetLoop(true, true);
    // The order of this list is the order of the buttons from left to right. Their height is fixed
    // and their width is left to the layout, which divides the row among the visible ones.
    for (QWidget* w : std::initializer_list<QWidget*>{StartStop_rect, DashReadTab_rect,
                                                      DashWriteTab_rect, DashAutoRect,
                                                      DashApplyToTable_rect, Marker_rect,
                                                      SaveAll_rect, DashEngineTemp_rect}) {
        w->setFixedHeight(50);
        buttons->addWidget(w);
    }
    v->addLayout(buttons);

    // The hidden twins of the buttons and the second start/stop button.
    Layout35 = Panel(page, "Layout35");
    // Layout35 is a child of the page but is not added to its vertical layout, so it takes no
    // space there. Hiding it at the end hides its buttons with it, without changing their own
    // visibility flags.
    auto* twins = new QHBoxLayout(Layout35);
    RoundRect5 = Button(Layout35, "RoundRect5");
    RoundRect6 = Button(Layout35, "RoundRect6");
    RoundRect6->SetTag(2);
    RoundRect7 = Button(Layout35, "RoundRect7");
    RoundRect7->SetTag(3);
    RoundRect9 = Button(Layout35, "RoundRect9");
    RoundRect10 = Button(Layout35, "RoundRect10");
    RoundRect11 = Button(Layout35, "RoundRect11");
    RoundRect12 = Button(Layout35, "RoundRect12");
    // This pair has its own two pictures, so swapping Start_img and Stop_img does not affect it.
    // Code that shows the running state has to switch both pairs to keep them alike.
    GStartStop_rct = TwoPictureButton(Layout35, "GStartStop_rct", &GStart_img, "GStart_img", "▶",
                                      "#6cff6c", &GStop_img, "GStop_img", "■", "#ff5050");
    for (QWidget* w : std::initializer_list<QWidget*>{RoundRect5, RoundRect6, RoundRect7,
                                                      RoundRect9, RoundRect10, RoundRect11,
                                                      RoundRect12, GStartStop_rct})
        twins->addWidget(w);
    Layout35->hide();

    // Gauges: throttle, engine speed, then the O2 gauge, the sensor and output readings and
    // the two switch indicators.
    auto* gauges = new QHBoxLayout;
    gauges->setSpacing(4);
    Throttle_rect = Bar(page, "Throttle_rect", 0xFF1B1F27);
    Throttle_rect->SetTappable(true);
    Throttle_rect->SetRadius(6);
    // The size is fixed because the children are placed by absolute coordinates and not by a
    // layout. The numbers 92 and 128 come back in the geometry of the meter, so change them
    // together.
    Throttle_rect->setFixedSize(92, 128);
    // The meter is created before the picture, the value and the number box. Qt stacks later
    // siblings above earlier ones, so the coloured bar rises behind them and does not cover them.
    ThrottleMeter_rect = Bar(Throttle_rect, "ThrottleMeter_rect", 0xFF2F6EDB);
    ThrottleMeter_rect->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An empty meter sits at the bottom edge with no height. To grow upwards it needs a smaller
    // top and a larger height at once: at half scale the top is 64 and the height 64, which still
    // ends at 128.
    ThrottleMeter_rect->setGeometry(0, 128, 92, 0);
    Throttle_img = new ThrottlePicture(Throttle_rect, QStringLiteral("Throttle_img"));
    Throttle_img->setGeometry(16, 6, 60, 60);
    ThrottleValue_lbl = Reading(Throttle_rect, "ThrottleValue_lbl", QString::fromUtf8("0°"));
    ThrottleValue_lbl->setAlignment(Qt::AlignCenter);
    ThrottleValue_lbl->setGeometry(0, 66, 92, 24);
    ThrottleValue_lbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    TPSAngle_numbox = Decimal(Throttle_rect, "TPSAngle_numbox", -90, 90, 0, 2);
    // Read-only stops the user from typing, while setValue from code still works, so the box
    // serves as a display. Its arrows are removed for the same reason.
    TPSAngle_numbox->setReadOnly(true);
    TPSAngle_numbox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    TPSAngle_numbox->setGeometry(6, 92, 80, 32);
    TPSAngle_numbox->setMinimumHeight(32);
    // The form's eventFilter sees the events sent to this box before the box itself does.
    TPSAngle_numbox->installEventFilter(this);
    Throttle_ani = new FormAnimation(this, QStringLiteral("Throttle_ani"), 300);
    gauges->addWidget(Throttle_rect);

    RpmBase_layt = Bar(page, "RpmBase_layt", 0xFF1B1F27);
    RpmBase_layt->SetRadius(6);
    // As wide as the text of five digits, the most the engine speed has ("65535RPM").
    constexpr int kRpmWidth = 80;
    // The same constant gives the width of the base, the meter and the label, so the three stay in
    // line when it is changed.
    RpmBase_layt->setFixedSize(kRpmWidth, 128);
    RpmMeter_rect = Bar(RpmBase_layt, "RpmMeter_rect", 0xFFD9822B);
    // It starts empty at the bottom edge like the throttle meter, and has to be moved up by as
    // much as it grows.
    RpmMeter_rect->setGeometry(0, 128, kRpmWidth, 0);
    RPMValue_lbl = Reading(RpmBase_layt, "RPMValue_lbl", QStringLiteral("0RPM"));
    RPMValue_lbl->setAlignment(Qt::AlignCenter);
    // This replaces the 16 pixel style from Reading with a 12 pixel one, so that five digits and
    // the unit fit into kRpmWidth.
    RPMValue_lbl->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: bold;"));
    RPMValue_lbl->setGeometry(0, 4, kRpmWidth, 24);
    gauges->addWidget(RpmBase_layt);

    auto* readings = new QVBoxLayout;
    readings->setSpacing(2);
    OxBase_rect = Bar(page, "OxBase_rect", 0xFF22262E);
    OxBase_rect->SetTappable(true);
    OxBase_rect->SetRadius(4);
    OxBase_rect->setFixedHeight(36);
    OxMeter_rect = Bar(OxBase_rect, "OxMeter_rect", 0xFF2F9E4A);
    OxMeter_rect->setAttribute(Qt::WA_TransparentForMouseEvents);
    // This meter lies on its side: it starts with no width at the left edge and grows to the
    // right. Its height of 36 matches the fixed height of OxBase_rect, whose width comes from the
    // layout and has to be read when the meter is scaled.
    OxMeter_rect->setGeometry(0, 0, 0, 36);
    OxValue_lbl = Reading(OxBase_rect, "OxValue_lbl", QStringLiteral("O2"));
    // Label and meter both lie over the tappable base, and both let the mouse through so that a
    // tap anywhere on the gauge reaches OxBase_rect.
    OxValue_lbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    OxValue_lbl->setGeometry(8, 4, 180, 28);
    Ox_ani = new FormAnimation(this, QStringLiteral("Ox_ani"), 300);
    readings->addWidget(OxBase_rect);
    auto* sensor = new QHBoxLayout;
    Sensor_lbl = Label(page, "Sensor_lbl", QString::fromUtf8("Датчик:"));
    SensorN_lbl = Reading(page, "SensorN_lbl", QStringLiteral("0N "));
    SensorV_lbl = Reading(page, "SensorV_lbl", QStringLiteral("0% "));
    sensor->addWidget(Sensor_lbl);
    sensor->addWidget(SensorN_lbl);
    sensor->addWidget(SensorV_lbl);
    readings->addLayout(sensor);
    auto* out = new QHBoxLayout;
    Out_lbl = Label(page, "Out_lbl", QString::fromUtf8("Выход:"));
    OutN_lbl = Reading(page, "OutN_lbl", QStringLiteral("0N "));
    OutV_lbl = Reading(page, "OutV_lbl", QStringLiteral("0% "));
    out->addWidget(Out_lbl);
    out->addWidget(OutN_lbl);
    out->addWidget(OutV_lbl);
    readings->addLayout(out);
    auto* switches = new QHBoxLayout;
    // The two states differ by an empty or a filled circle after the same caption. Both indicators
    // start with the empty one.
    DashISW_rect = TwoPictureButton(page, "DashISW_rect", &IswOff_img, "IswOff_img", "ХХ ○",
                                    "#ffffff", &IswOn_img, "IswOn_img", "ХХ ●", "#ffffff");
    DashISW_rect->SetFill(0xADF84444);
    DashWotSw_rect = TwoPictureButton(page, "DashWotSw_rect", &WotOff_img, "WotOff_img",
                                      "WOT ○", "#ffffff", &WotOn_img, "WotOn_img", "WOT ●",
                                      "#ffffff");
    DashWotSw_rect->SetFill(0xADF84444);
    // The captions here are words and not single symbols, so they get a smaller font than Glyph
    // gives. The call replaces the earlier style sheet as a whole, including its colour.
    for (QLabel* l : {IswOff_img, IswOn_img, WotOff_img, WotOn_img})
        l->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    switches->addWidget(DashISW_rect);
    switches->addWidget(DashWotSw_rect);
    readings->addLayout(switches);
    // The stretch gives the readings the width left over by the throttle and RPM gauges, which are
    // fixed at 92 and 80 pixels.
    gauges->addLayout(readings, 1);
    v->addLayout(gauges);

    // The dashboard chart, and the mini gauges in its place while it is hidden.
    DashChartFrame = Panel(page, "DashChartFrame");
    DashChartFrame->setMinimumHeight(60);  // the window's MAF sliders take room from the chart
    // The chart and the mini gauges are both in this layout with a stretch of 1. While one is
    // hidden the other fills the frame; with both visible they would share the height, so hide one
    // when showing the other.
    auto* cf = new QVBoxLayout(DashChartFrame);
    cf->setContentsMargins(0, 0, 0, 0);
    cf->setSpacing(2);
    DashChart = new plat::Chart(DashChartFrame);
    DashChart->setObjectName(QStringLiteral("DashChart"));
    DashChart->installEventFilter(this);
    DashChart->setMinimumHeight(60);
    // The button is a child of the chart and is kept in its corner by the chart itself. It is in
    // no layout, so it lies over the plot and takes no height from it.
    ZoomMoveDashChart_sbtn = Tool(DashChart, "ZoomMoveDashChart_sbtn", QString::fromUtf8("←/→"));
    ZoomMoveDashChart_sbtn->setFixedSize(56, kTouch);
    DashChart->AnchorTopRight(ZoomMoveDashChart_sbtn);
    cf->addWidget(DashChart, 1);
    DashMiniGauges = Panel(DashChartFrame, "DashMiniGauges");
    auto* mg = new QGridLayout(DashMiniGauges);
    mg->setContentsMargins(4, 4, 4, 4);
    // The bars get the spare width, and column 1 stays as narrow as the correction labels and the
    // button allow.
    mg->setColumnStretch(0, 1);
    // Builds one bar with its meter and label and stores all three through the pointers. It uses
    // DashMiniGauges and mg, so both must exist before the first call. The label is made after the
    // meter, which keeps the text above the coloured bar.
    auto mini = [&](int row, const char* base, const char* meter, const char* label,
                    const char* caption, TapRect** baseOut, TapRect** meterOut, QLabel** labelOut) {
        *baseOut = Bar(DashMiniGauges, base, 0xFF22262E);
        (*baseOut)->setMinimumHeight(34);
        *meterOut = Bar(*baseOut, meter, 0xFF2F9E4A);
        (*meterOut)->setGeometry(0, 0, 0, 34);
        *labelOut = Reading(*baseOut, label, QString::fromLatin1(caption));
        (*labelOut)->setGeometry(8, 4, 200, 26);
        mg->addWidget(*baseOut, row, 0);
    };
    mini(0, "DashMafBase_rect", "DashMafMeter_rect", "DashMaf_lbl", "MAF=0", &DashMafBase_rect,
         &DashMafMeter_rect, &DashMaf_lbl);
    mini(1, "DashIatBase_rect", "DashIatMeter_rect", "DashIat_lbl", "IAT=0", &DashIatBase_rect,
         &DashIatMeter_rect, &DashIat_lbl);
    mini(2, "DashEctBase_rect", "DashEctMeter_rect", "DashEct_lbl", "ECT=0", &DashEctBase_rect,
         &DashEctMeter_rect, &DashEct_lbl);
    // The corrections stand in rows 1 and 2, beside the IAT and ECT bars they share a name with.
    // Row 0 has no such label, which leaves its second column to SpeedButton3.
    DashIatCorr_lbl = Reading(DashMiniGauges, "DashIatCorr_lbl", QStringLiteral("0"));
    DashEctCorr_lbl = Reading(DashMiniGauges, "DashEctCorr_lbl", QStringLiteral("0"));
    mg->addWidget(DashIatCorr_lbl, 1, 1);
    mg->addWidget(DashEctCorr_lbl, 2, 1);
    SpeedButton3 = Tool(DashMiniGauges, "SpeedButton3", QString::fromUtf8("График"));
    mg->addWidget(SpeedButton3, 0, 1);
    DashMiniGauges->hide();
    cf->addWidget(DashMiniGauges, 1);
    // It fades over the chart after each change of the correction: by itself, so that its
    // fade costs no more than painting the chart under it.
    Corr_txt = FadingLabel(DashChartFrame, "Corr_txt", QStringLiteral("0%"));
    // The label is not added to the frame's layout, and it is created after the chart and the mini
    // gauges, so it floats above them. Letting the mouse through keeps the chart usable under the
    // large text.
    Corr_txt->setAlignment(Qt::AlignCenter);
    Corr_txt->setAttribute(Qt::WA_TransparentForMouseEvents);
    Corr_txt->setStyleSheet(QStringLiteral("font-size: 64px; font-weight: bold; color: black;"));
    SetOpacity(Corr_txt, 0.6);
    CorrTxt_ani = new FormAnimation(this, QStringLiteral("CorrTxt_ani"), 1000, 1000);
    // The fade ends at zero, so after it has run the text is invisible though the label is not
    // hidden. The next run starts again from 0.5.
    CorrTxt_ani->SetTarget(FadeTarget(Corr_txt), "opacity", 0.5, 0.0);
    // This is the one row of the page with a stretch, so it takes the height the others leave.
    // When the MAF window opens, the chart gives up the space, down to its minimum of 60.
    v->addWidget(DashChartFrame, 1);

    // Correction: the dial, the box with its buttons, the dial types.
    auto* corr = new QHBoxLayout;
    corr->setSpacing(6);
    Corr_dial = Dial(page, "Corr_dial");
    Corr_dial->setFixedSize(88, 88);
    corr->addWidget(Corr_dial);
    // Three columns hold minus, value and plus. The title above and the dial types below span all
    // three, so they stay centred over the same width.
    auto* mid = new QGridLayout;
    mid->setSpacing(4);
    Corr_lbl = Label(page, "Corr_lbl", QString::fromUtf8("Коррекция"));
    Corr_lbl->setAlignment(Qt::AlignCenter);
    ButtonMinus = Push(page, "ButtonMinus", QStringLiteral("−"));
    Corr_numbox = Decimal(page, "Corr_numbox", -255, 255, 0, 0);
    // Typing is blocked here, but code can still set the value.
    Corr_numbox->setReadOnly(true);
    Corr_numbox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    Corr_numbox->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    ButtonPlus = Push(page, "ButtonPlus", QStringLiteral("+"));
    for (QPushButton* b : {ButtonMinus, ButtonPlus}) {
        b->setFixedWidth(48);
        b->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
    }
    mid->addWidget(Corr_lbl, 0, 0, 1, 3);
    mid->addWidget(ButtonMinus, 1, 0);
    mid->addWidget(Corr_numbox, 1, 1);
    mid->addWidget(ButtonPlus, 1, 2);
    auto* radios = new QGridLayout;
    radios->setSpacing(0);
    // The four radio buttons share the page as their parent, and Qt makes such siblings exclusive
    // by default. A further radio button made directly on the page would join the same choice
    // unless it had its own button group, as VRise_rb and VFall_rb have.
    RadioButton1 = Radio(page, "RadioButton1", QString::fromUtf8("Выход"));
    RadioButton2 = Radio(page, "RadioButton2", QString::fromUtf8("Смещение°"));
    RadioButton3 = Radio(page, "RadioButton3", QStringLiteral("Min"));
    RadioButton4 = Radio(page, "RadioButton4", QStringLiteral("Max"));
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        r->setMinimumHeight(32);
        r->setStyleSheet(QStringLiteral("font-size: 13px; spacing: 4px;"));
    }
    // One type is checked from the start, so code that looks for the chosen one finds it before
    // the first tap.
    RadioButton1->setChecked(true);
    radios->addWidget(RadioButton1, 0, 0);
    radios->addWidget(RadioButton2, 0, 1);
    radios->addWidget(RadioButton3, 1, 0);
    radios->addWidget(RadioButton4, 1, 1);
    mid->addLayout(radios, 2, 0, 1, 3);
    corr->addLayout(mid, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    Corr_btn = Push(page, "Corr_btn", QString::fromUtf8("Коррекция"));
    Corr_btn->setStyleSheet(QStringLiteral("font-size: 13px; padding: 2px;"));
    CorrSetup_rect = Button(page, "CorrSetup_rect", QString::fromUtf8("⚙"));
    // It keeps its place in the column but takes no room until it is shown.
    CorrSetup_rect->hide();
    CorrSetup_ani = new FormAnimation(this, QStringLiteral("CorrSetup_ani"), 300);
    ShowBordersSliders_rect = new TapRect(page, QStringLiteral("ShowBordersSliders_rect"),
                                          QString::fromUtf8("Окно MAF"));
    ShowBordersSliders_rect->SetFill(0xFFA7A7A7);
    ShowBordersSliders_rect->Text()->setStyleSheet(QStringLiteral("color: black;"));
    ShowBordersSliders_rect->setMinimumHeight(kTouch);
    right->addWidget(Corr_btn);
    right->addWidget(ShowBordersSliders_rect);
    right->addWidget(CorrSetup_rect);
    // The list type is spelled out because a push button and a TapRect are different classes, and
    // a bare braced list could not settle on one pointer type.
    for (QWidget* w : std::initializer_list<QWidget*>{Corr_btn, ShowBordersSliders_rect})
        w->setFixedWidth(88);
    corr->addLayout(right);
    v->addLayout(corr);

    // The MAF window of the autocorrection.
    Borders_rect = Bar(page, "Borders_rect", 0xFF1B1F27);
    Borders_rect->SetRadius(6);
    auto* bg = new QGridLayout(Borders_rect);
    bg->setContentsMargins(6, 6, 6, 6);
    bg->setSpacing(4);
    // The sliders are made without a helper, so their object names have to be set by hand.
    TrackBarMafNach = new QSlider(Qt::Horizontal, Borders_rect);
    TrackBarMafNach->setObjectName(QStringLiteral("TrackBarMafNach"));
    TrackBarMafKon = new QSlider(Qt::Horizontal, Borders_rect);
    TrackBarMafKon->setObjectName(QStringLiteral("TrackBarMafKon"));
    for (QSlider* s : {TrackBarMafNach, TrackBarMafKon}) {
        // The sliders and their number boxes share the range 0 to 255, so a slider position fits
        // its box without being clamped. Widen both together.
        s->setRange(0, 255);
        s->setMinimumHeight(34);
        s->setFocusPolicy(Qt::NoFocus);  // the keyboard is the hot keys'
    }
    MafBeg_nbox = Spin(Borders_rect, "MafBeg_nbox", 0, 255, 0);
    MafEnd_nbox = Spin(Borders_rect, "MafEnd_nbox", 0, 255, 0);
    for (QSpinBox* b : {MafBeg_nbox, MafEnd_nbox}) {
        b->setMinimumHeight(34);
        b->setReadOnly(true);
        b->setButtonSymbols(QAbstractSpinBox::NoButtons);
        b->setFixedWidth(64);
    }
    Pulsations_lbl = Label(Borders_rect, "Pulsations_lbl", QStringLiteral("Pulsations="));
    ClearTrainedInWindow_sbtn =
        Tool(Borders_rect, "ClearTrainedInWindow_sbtn", QString::fromUtf8("Сброс в окне"));
    ClearTrainedAll_sbtn = Tool(Borders_rect, "ClearTrainedAll_sbtn", QString::fromUtf8("Сброс всех"));
    // Being checkable, the button stays down after a press and works as an on/off switch.
    KickDown_switch = Push(Borders_rect, "KickDown_switch", QStringLiteral("Kickdown"));
    KickDown_switch->setCheckable(true);
    bg->addWidget(TrackBarMafNach, 0, 0, 1, 2);
    bg->addWidget(MafBeg_nbox, 0, 2);
    bg->addWidget(TrackBarMafKon, 1, 0, 1, 2);
    bg->addWidget(MafEnd_nbox, 1, 2);
    bg->addWidget(Pulsations_lbl, 2, 0, 1, 3);
    bg->addWidget(ClearTrainedInWindow_sbtn, 3, 0);
    bg->addWidget(ClearTrainedAll_sbtn, 3, 1);
    bg->addWidget(KickDown_switch, 3, 2);
    // A wrapped line would make the window taller as the reading changes, and the chart above
    // would shrink and grow with it.
    Pulsations_lbl->setWordWrap(false);
    // While hidden the window takes no height in the page.
    Borders_rect->hide();
    v->addWidget(Borders_rect);

    auto* edit = new QHBoxLayout;
    DashExtrap_btn = Tool(page, "DashExtrap_btn", QString::fromUtf8("Экстраполяция"), true);
    DashInterp_btn = Tool(page, "DashInterp_btn", QString::fromUtf8("Интерполяция"), true);
    edit->addWidget(DashExtrap_btn);
    edit->addWidget(DashInterp_btn);
    v->addLayout(edit);

    // The panels come last so that they are stacked above the widgets made here and cover them
    // when shown.
    BuildDashboardPanels(page);
    return page;
}
