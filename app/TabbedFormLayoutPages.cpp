// The Bluetooth page, the log page and the more page.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/FormBuild.h"
#include "app/TabbedForm.h"
#include "app/core/FormTexts.h"
#include "app/widgets/Opacity.h"
#include "platform/chart/Chart.h"

using namespace formui;

namespace {

// A horizontal bar inside its base, with the base's caption.
TapRect* Meter(QWidget* parent, QGridLayout* grid, int row, const char* caption,
               const char* baseName, const char* meterName, TapRect** meter) {
    // The caption goes in column 0 with an empty object name, unlike the base and the bar, which
    // get the names passed in. The bar comes back through the meter argument and the base as the
    // return value, so one call fills two members of the form.
    QLabel* label = Label(parent, "", QString::fromLatin1(caption));
    label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    grid->addWidget(label, row, 0);
    TapRect* base = Bar(parent, baseName, 0xFF22262E);
    // This matches the fixed height of the bar below. No layout manages the bar, so a base lower
    // than kTouch would cut it off.
    base->setMinimumHeight(kTouch);
    *meter = Bar(base, meterName, 0xFF2F9E4A);
    (*meter)->setGeometry(0, 0, 0, kTouch);
    // Only the base enters the grid. The bar is its plain child with a hand-set geometry that
    // starts at width 0, so a reading is shown by setting the bar's width, and no layout
    // overwrites it.
    grid->addWidget(base, row, 1);
    return base;
}

}  // namespace

// Builds a column of the title row, the scrolling connection text and, outside the column, the
// hidden hot key panel. The page has no parent yet: the caller must put it into a widget that
// takes ownership. The animations are children of the form instead, so they don't depend on the
// page for their lifetime.
QWidget* TTabbedForm::BuildBluetoothPage() {
    auto* page = Panel(nullptr, "TabItem1");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(8);

    auto* top = new QHBoxLayout;
    RoundRect1 = Button(page, "RoundRect1");
    RoundRect1->setFixedSize(64, 52);
    // The button is made without a caption and its text item is kept in a member, so the language
    // mark can be changed later. "Ru" must agree with the kRussian lines loaded into Memo1 below.
    Lang_txt = RoundRect1->Text(QStringLiteral("Lang_txt"));
    Lang_txt->setText(QStringLiteral("Ru"));
    Lang_txt->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: bold;"));
    LangAnimation = new FormAnimation(this, QStringLiteral("LangAnimation"), 300);
    Bt_txt = Label(page, "Bt_txt", QString::fromUtf8("Bluetooth устройства"));
    Bt_txt->setAlignment(Qt::AlignCenter);
    Bt_txt->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    About_ImageButton = Tool(page, "About_ImageButton", QStringLiteral("?"));
    About_ImageButton->setFixedSize(52, 52);
    About_ImageButton->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold;"));
    About_BitAni = new FormAnimation(this, QStringLiteral("About_BitAni"), 250);
    top->addWidget(RoundRect1);
    // The stretch of 1 gives the title all the width that the two fixed-size buttons leave, 64 +
    // 52 pixels plus margins and spacing.
    top->addWidget(Bt_txt, 1);
    top->addWidget(About_ImageButton);
    v->addLayout(top);

    TextConnection = Label(page, "TextConnection");
    TextConnection->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    TextConnection->setStyleSheet(QStringLiteral("font-size: 16px; color: #d8e4ff;"));
    TextConnection->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* scroll = new QScrollArea(page);
    // The label follows the width of the viewport and scrolls once its text is taller. Without
    // this the scroll area would leave the label at its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes over ownership of the label here, although the label was created as a
    // child of the page.
    scroll->setWidget(TextConnection);
    v->addWidget(scroll, 1);

    // The panel is a child of the page but is never added to the column, so it takes no room
    // there. Code that shows it must also give it a geometry.
    Hotkeys_layout = Panel(page, "Hotkeys_layout");
    auto* hv = new QVBoxLayout(Hotkeys_layout);
    Memo1 = new QPlainTextEdit(Hotkeys_layout);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setStyleSheet(QStringLiteral("font-size: 15px;"));
    // The lines are string views, which need not end in a zero byte, so the length is passed along
    // with the pointer. Each append starts a new paragraph.
    for (std::string_view line : appcore::HotKeyLinesFor(appcore::kRussian))
        Memo1->appendPlainText(
            QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    hv->addWidget(Memo1);
    Hotkeys_layout->hide();
    return page;
}

// Stacks the button bar, the two charts and the curve switches in one column; the settings panel
// stays outside it as a hidden child of the page. As on the other pages, the caller gets a widget
// without a parent and must place it.
QWidget* TTabbedForm::BuildLogPage() {
    auto* page = Panel(nullptr, "TabItem3");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    LogTop_rect = Bar(page, "LogTop_rect", 0xFF000000);
    auto* top = new QHBoxLayout(LogTop_rect);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(4);
    LogOpen_rct = Button(LogTop_rect, "LogOpen_rct", QString::fromUtf8("Откр."));
    // A button and its animation carry the same tag: 2 for open, 3 for save. The table page gives
    // 0 and 1 to its own open and save pairs, so the four file buttons have different numbers.
    // Change a button's tag only together with its animation's.
    LogOpen_rct->SetTag(2);
    LogSave_rct = Button(LogTop_rect, "LogSave_rct", QString::fromUtf8("Сохр."));
    LogSave_rct->SetTag(3);
    LogUndoBtn = Tool(LogTop_rect, "LogUndoBtn", QString::fromUtf8("↶"));
    LogRedo_btn = Tool(LogTop_rect, "LogRedo_btn", QString::fromUtf8("↷"));
    LogSetup_rect = Button(LogTop_rect, "LogSetup_rect", QString::fromUtf8("☰"));
    LogSetup_rect->SetGradient(0xFF2E2F30, 0xFF5E5F63);
    // The element type is spelled out because the list mixes TapRect and tool button pointers,
    // from which no common type could be deduced. The order of the list is the order on screen,
    // left to right.
    for (QWidget* w : std::initializer_list<QWidget*>{LogOpen_rct, LogSave_rct, LogUndoBtn,
                                                      LogRedo_btn, LogSetup_rect})
        top->addWidget(w);
    LogOpen_ani = new FormAnimation(this, QStringLiteral("LogOpen_ani"), 300);
    LogOpen_ani->SetTag(2);
    LogSave_ani = new FormAnimation(this, QStringLiteral("LogSave_ani"), 300);
    LogSave_ani->SetTag(3);
    LogSetup_ani = new FormAnimation(this, QStringLiteral("LogSetup_ani"), 300);
    // This only prepares the colour blink of the settings button; nothing here starts it.
    LogSetupRect_ani = new FormAnimation(this, QStringLiteral("LogSetupRect_ani"), 1000);
    LogSetupRect_ani->SetTarget(LogSetup_rect, "fillColor", QColor(Qt::white),
                                QColor::fromRgba(0xFFFA2E2E));
    LogSetupRect_ani->SetEasing(QEasingCurve::InOutQuad);
    LogSetupRect_ani->SetLoop(true, true);  // white-red-white: 0.5 s each way
    v->addWidget(LogTop_rect);

    ChartLog = new plat::Chart(page);
    ChartLog->setObjectName(QStringLiteral("ChartLog"));
    ChartO2 = new plat::Chart(page);
    ChartO2->setObjectName(QStringLiteral("ChartO2"));
    // The button is a child of the chart and lies over its drawing area. It stays out of the
    // layouts, hence the fixed size and the anchor to the corner.
    ZoomMoveLog_sbtn = Tool(ChartLog, "ZoomMoveLog_sbtn", QString::fromUtf8("←/→"));
    ZoomMoveLog_sbtn->setFixedSize(56, kTouch);
    ChartLog->AnchorTopRight(ZoomMoveLog_sbtn);
    // Equal heights: a shorter O2 chart has no room for its value labels once a recording
    // narrows its range (they are drawn as "...").
    v->addWidget(ChartLog, 1);
    v->addWidget(ChartO2, 1);

    Rectangle9 = Bar(page, "Rectangle9", 0xFF000000);
    auto* bottom = new QHBoxLayout(Rectangle9);
    bottom->setContentsMargins(4, 4, 4, 4);
    // The last argument makes the buttons checkable. No button group joins them, so either, both
    // or neither can be on.
    LogExtrap_btn = Tool(Rectangle9, "LogExtrap_btn", QString::fromUtf8("Экстраполяция"), true);
    LogInterp_btn = Tool(Rectangle9, "LogInterp_btn", QString::fromUtf8("Интерполяция"), true);
    bottom->addWidget(LogExtrap_btn);
    bottom->addWidget(LogInterp_btn);
    v->addWidget(Rectangle9);

    LogSetup_layt = Panel(page, "LogSetup_layt");
    auto* lv = new QVBoxLayout(LogSetup_layt);
    Log_VScrlBox = new QScrollArea(LogSetup_layt);
    Log_VScrlBox->setObjectName(QStringLiteral("Log_VScrlBox"));
    Log_VScrlBox->setWidgetResizable(true);
    // The scroll area owns this empty widget. The settings rows have to go into it, through
    // Log_VScrlBox->widget(), and not into the scroll area itself.
    Log_VScrlBox->setWidget(new QWidget);
    lv->addWidget(Log_VScrlBox);
    LogSetupLayout_ani = new FormAnimation(this, QStringLiteral("LogSetupLayout_ani"), 300);
    // The fade works on the panel's opacity effect and not on its visibility, so the panel must be
    // shown before it can fade in. Hiding it matters too: a widget at opacity 0 that is still
    // visible goes on taking taps.
    LogSetupLayout_ani->SetTarget(OpacityEffect(LogSetup_layt), "opacity", 0.0, 1.0);
    LogSetup_layt->hide();
    return page;
}

// Puts six meters at the top and two large buttons at the bottom. It must have run before
// ConnectLink, which connects TabReset_rect and TabReset_ani.
QWidget* TTabbedForm::BuildMorePage() {
    auto* page = Panel(nullptr, "TabItem5");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(10, 10, 10, 10);
    v->setSpacing(10);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    // The bars take all the spare width, while the caption column stays as wide as its longest
    // text.
    grid->setColumnStretch(1, 1);
    // Each call needs a row of its own, 0 to 5 here; two meters given the same row would lie on
    // top of each other.
    O2Base_rect = Meter(page, grid, 0, "O2", "O2Base_rect", "O2Meter_rect", &O2Meter_rect);
    ConvBase_rect = Meter(page, grid, 1, "CONV", "ConvBase_rect", "ConvMeter_rect", &ConvMeter_rect);
    TPSBase_rect = Meter(page, grid, 2, "TPS", "TPSBase_rect", "TPSMeter_rect", &TPSMeter_rect);
    MafBase_rect = Meter(page, grid, 3, "MAF", "MafBase_rect", "MafMeter_rect", &MafMeter_rect);
    IatBase_rect = Meter(page, grid, 4, "IAT", "IatBase_rect", "IatMeter_rect", &IatMeter_rect);
    EctBase_rect = Meter(page, grid, 5, "ECT", "EctBase_rect", "EctMeter_rect", &EctMeter_rect);
    v->addLayout(grid);
    v->addStretch(1);

    FwUpd_rect = Button(page, "FwUpd_rect", QString::fromUtf8("Обновить прошивку / Firmware"));
    FwUpd_rect->setMinimumHeight(56);
    TabReset_rect = Button(page, "TabReset_rect", QString::fromUtf8("Сброс конвертера / Reset"));
    TabReset_rect->setMinimumHeight(56);
    // The reset hangs on this animation: a tap on TabReset_rect only starts it, and its Finished
    // signal leads to TabReset_aniFinish, which sends the command.
    TabReset_ani = new FormAnimation(this, QStringLiteral("TabReset_ani"), 300, 100);
    v->addWidget(FwUpd_rect);
    v->addWidget(TabReset_rect);
    return page;
}
