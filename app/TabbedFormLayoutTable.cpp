// The table page: its top bar, the table chart, the curve and edit bar, and the table
// settings panel.
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/FormBuild.h"
#include "app/TabbedForm.h"
#include "app/widgets/Opacity.h"
#include "platform/chart/Chart.h"

using namespace formui;

// Builds a column of the button bar, the chart and the curve switches, with the settings panel as
// a hidden child beside that column. The page is returned without a parent, for the caller to
// place. It must be built before ConnectLink runs, since that connects ReadTab_rect, WriteTab_rect
// and their animations.
QWidget* TTabbedForm::BuildTablePage() {
    auto* page = Panel(nullptr, "TabItem2");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    TabTopRectangle = Bar(page, "TabTopRectangle", 0xFF000000);
    auto* top = new QHBoxLayout(TabTopRectangle);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(4);
    TabOpen_rect = Button(TabTopRectangle, "TabOpen_rect", QString::fromUtf8("Откр."));
    TabOpen_rect->SetTag(0);
    TabSave_rect = Button(TabTopRectangle, "TabSave_rect", QString::fromUtf8("Сохр."));
    TabSave_rect->SetTag(1);
    ReadTab_rect = Button(TabTopRectangle, "ReadTab_rect", QString::fromUtf8("Чтение"));
    // ReadTab_rectClick chooses by this tag: 0 starts ReadTab_ani, 1 starts WriteTab_ani.
    // TabOpen_rect and TabSave_rect also carry 0 and 1, so they must not be connected to that
    // handler.
    ReadTab_rect->SetTag(0);
    WriteTab_rect = Button(TabTopRectangle, "WriteTab_rect", QString::fromUtf8("Запись"));
    WriteTab_rect->SetTag(1);
    TabUndo_btn = Tool(TabTopRectangle, "TabUndo_btn", QString::fromUtf8("↶"));
    TabRedo_btn = Tool(TabTopRectangle, "TabRedo_btn", QString::fromUtf8("↷"));
    TabMore_rect = Button(TabTopRectangle, "TabMore_rect", QString::fromUtf8("☰"));
    for (QWidget* w : std::initializer_list<QWidget*>{TabOpen_rect, TabSave_rect, ReadTab_rect,
                                                      WriteTab_rect, TabUndo_btn, TabRedo_btn,
                                                      TabMore_rect})
        top->addWidget(w);
    TabOpen_ani = new FormAnimation(this, QStringLiteral("TabOpen_ani"), 300);
    TabOpen_ani->SetTag(0);
    TabSave_ani = new FormAnimation(this, QStringLiteral("TabSave_ani"), 300);
    TabSave_ani->SetTag(1);
    ReadTab_ani = new FormAnimation(this, QStringLiteral("ReadTab_ani"), 300);
    // The transfer is chosen by the animation's tag, not the button's: when it finishes,
    // ReadTab_aniFinish reads the table for 0 and writes it for 1. If the two tags were swapped, a
    // tap on the read button would overwrite the converter's table.
    ReadTab_ani->SetTag(0);
    WriteTab_ani = new FormAnimation(this, QStringLiteral("WriteTab_ani"), 300);
    WriteTab_ani->SetTag(1);
    TabMoreImg_ani = new FormAnimation(this, QStringLiteral("TabMoreImg_ani"), 300);
    TabMoreRect_ani = new FormAnimation(this, QStringLiteral("TabMoreRect_ani"), 1000);
    TabMoreRect_ani->SetTarget(TabMore_rect, "fillColor", QColor(Qt::white),
                               QColor::fromRgba(0xFFFA2E2E));
    TabMoreRect_ani->SetEasing(QEasingCurve::InOutQuad);
    TabMoreRect_ani->SetLoop(true, true);  // white-red-white: 0.5 s each way
    v->addWidget(TabTopRectangle);

    Table_tabcontrol = new QTabWidget(page);
    Table_tabcontrol->setObjectName(QStringLiteral("Table_tabcontrol"));
    Table_tabcontrol->setDocumentMode(true);
    auto* chartPage = new QWidget;
    auto* cv = new QVBoxLayout(chartPage);
    cv->setContentsMargins(0, 0, 0, 0);
    TableChart = new plat::Chart(chartPage);
    TableChart->setObjectName(QStringLiteral("TableChart"));
    cv->addWidget(TableChart);
    ZoomMoveTable_sbtn = Tool(TableChart, "ZoomMoveTable_sbtn", QString::fromUtf8("←/→"));
    ZoomMoveTable_sbtn->setFixedSize(56, kTouch);
    TableChart->AnchorTopRight(ZoomMoveTable_sbtn);
    // The title is a child of the chart and in no layout, which is why it is moved and sized by
    // hand. After a new text it needs adjustSize again, or it keeps the width of the old one.
    TabChartCurve_lbl = Label(TableChart, "TabChartCurve_lbl", QStringLiteral("Tab"));
    TabChartCurve_lbl->setStyleSheet(
        QStringLiteral("color: #041C51; font-size: 18px; font-weight: bold;"));
    // One line, as wide as its text (sized to each title it gets).
    TabChartCurve_lbl->setWordWrap(false);
    TabChartCurve_lbl->move(60, 6);
    TabChartCurve_lbl->adjustSize();
    // Mouse events pass through the title to the chart, so a drag can begin on top of the text.
    TabChartCurve_lbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    Table_tabcontrol->addTab(chartPage, QStringLiteral("Tab"));
    // The control holds a single tab, so its bar would only take height from the chart.
    Table_tabcontrol->tabBar()->hide();
    v->addWidget(Table_tabcontrol, 1);

    Rectangle8 = Bar(page, "Rectangle8", 0xFF000000);
    auto* bottom = new QGridLayout(Rectangle8);
    bottom->setContentsMargins(4, 4, 4, 4);
    bottom->setSpacing(4);
    TabEdit_spbtn = Tool(Rectangle8, "TabEdit_spbtn", QStringLiteral("Tab"), true);
    IatCorrEdit_spbtn = Tool(Rectangle8, "IatCorrEdit_spbtn", QStringLiteral("IAT"), true);
    EctCorrEdit_spbtn = Tool(Rectangle8, "EctCorrEdit_spbtn", QStringLiteral("ECT"), true);
    TrainedEdit_spbtn = Tool(Rectangle8, "TrainedEdit_spbtn", QString::fromUtf8("Обуч."), true);
    SelectChart = new QButtonGroup(this);
    SelectChart->setObjectName(QStringLiteral("SelectChart"));
    // At most one of the four curve buttons is down at a time, and a tap on the checked one
    // doesn't release it.
    SelectChart->setExclusive(true);
    int col = 0;
    for (QToolButton* b : {TabEdit_spbtn, IatCorrEdit_spbtn, EctCorrEdit_spbtn, TrainedEdit_spbtn}) {
        // No id is given, so Qt hands out negative ones from -2 down: -2 for TabEdit_spbtn, then
        // -3, -4 and -5. They are not the column numbers 0 to 3, so compare checkedButton() with
        // the members rather than count on checkedId().
        SelectChart->addButton(b);
        bottom->addWidget(b, 0, col++);
    }
    // An exclusive group doesn't check a button by itself; without this line no curve would be
    // selected at the start.
    TabEdit_spbtn->setChecked(true);
    TabExtrap_btn = Tool(Rectangle8, "TabExtrap_btn", QString::fromUtf8("Экстраполяция"), true);
    TabInterp_btn = Tool(Rectangle8, "TabInterp_btn", QString::fromUtf8("Интерполяция"), true);
    // Each button spans two of the four columns above, 0-1 and 2-3, so the pair shares the width
    // of the bar. They are outside SelectChart and switch independently of the chosen curve.
    bottom->addWidget(TabExtrap_btn, 1, 0, 1, 2);
    bottom->addWidget(TabInterp_btn, 1, 2, 1, 2);
    v->addWidget(Rectangle8);

    // The table settings panel.
    TabMore_layt = Panel(page, "TabMore_layt");
    // The panel is not added to the page's column, so it needs a geometry from the code that shows
    // it.
    auto* g = new QGridLayout(TabMore_layt);
    g->setContentsMargins(12, 12, 12, 12);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(8);
    int row = 0;
    // Places a caption and its field in the current row and moves on to the next. It captures row
    // by reference, so the headings, which advance row themselves, and these pairs share one
    // count: the smoothing heading takes row 0, MAF 1, RPM 2, the enrichment heading 3, and so on
    // to the last factor in row 9.
    auto add = [&](QLabel* label, QWidget* box) {
        g->addWidget(label, row, 0);
        g->addWidget(box, row, 1);
        ++row;
    };
    LabelSmooth = Label(TabMore_layt, "LabelSmooth", QString::fromUtf8("Сглаживание"));
    LabelSmooth->setStyleSheet(QStringLiteral("font-weight: bold;"));
    g->addWidget(LabelSmooth, row++, 0, 1, 2);
    SmoothMaf_nb = Spin(TabMore_layt, "SmoothMaf_nb", 0, 255, 0);
    add(Label(TabMore_layt, "", QStringLiteral("MAF")), SmoothMaf_nb);
    SmoothRpm_nb = Spin(TabMore_layt, "SmoothRpm_nb", 0, 255, 0);
    add(Label(TabMore_layt, "", QStringLiteral("RPM")), SmoothRpm_nb);
    // Held by the table and the dial's offset mode; not typed in here.
    SmoothTps_nb = Decimal(TabMore_layt, "SmoothTps_nb", -12.5, 12.5, 0, 1);
    // The field is hidden and never enters the grid, so it uses up no row, yet it still holds a
    // value between -12.5 and 12.5.
    SmoothTps_nb->hide();
    LabelEnrichment = Label(TabMore_layt, "LabelEnrichment", QString::fromUtf8("Обогащение УН"));
    LabelEnrichment->setStyleSheet(QStringLiteral("font-weight: bold;"));
    g->addWidget(LabelEnrichment, row++, 0, 1, 2);
    LabelTpsThreshold =
        Label(TabMore_layt, "LabelTpsThreshold", QString::fromUtf8("Переход на таб.№2"));
    g->addWidget(LabelTpsThreshold, row++, 0, 1, 2);
    LabelTpsThrhdValue =
        Label(TabMore_layt, "LabelTpsThrhdValue", QString::fromUtf8("при значении TPS>"));
    // The last argument is the starting value, here the top of the range. The caption reads
    // "TPS>", and nothing from 0 to 255 is above 255, so by that wording the second table comes
    // into play only after the value is lowered.
    TpsThreshold_nb = Spin(TabMore_layt, "TpsThreshold_nb", 0, 255, 255);
    add(LabelTpsThrhdValue, TpsThreshold_nb);
    LabelMafTime = Label(TabMore_layt, "LabelMafTime", QString::fromUtf8("Выборка MAF 1/100сек *"));
    MafTime_nb = Spin(TabMore_layt, "MafTime_nb", 0, 255, 0);
    add(LabelMafTime, MafTime_nb);
    LabelThreshold = Label(TabMore_layt, "LabelThreshold", QString::fromUtf8("Порог срабатывания"));
    Treshold_nb = Spin(TabMore_layt, "Treshold_nb", 0, 255, 0);
    add(LabelThreshold, Treshold_nb);
    LabelEnrichmentFactor =
        Label(TabMore_layt, "LabelEnrichmentFactor", QString::fromUtf8("Обогащение +%"));
    // The two factors accept negative values, down to -255, unlike the other whole-number fields
    // of the panel. Their range therefore doesn't fit an unsigned byte.
    EnrichmentFactor_nb = Spin(TabMore_layt, "EnrichmentFactor_nb", -255, 255, 0);
    add(LabelEnrichmentFactor, EnrichmentFactor_nb);
    LabelEnleanmentFactor =
        Label(TabMore_layt, "LabelEnleanmentFactor", QString::fromUtf8("Спад обогащения -%"));
    EnleanmentFactor_nb = Spin(TabMore_layt, "EnleanmentFactor_nb", -255, 255, 0);
    add(LabelEnleanmentFactor, EnleanmentFactor_nb);
    // Row 10 stays empty and takes all the spare height, which keeps the fields together at the
    // top and the buttons at the bottom. The increment matters: without it the buttons would land
    // in the stretched row instead of row 11.
    g->setRowStretch(row++, 1);

    auto* buttons = new QHBoxLayout;
    OneToOne_rndrect = Button(TabMore_layt, "OneToOne_rndrect");
    OneToOne_rndrect->setMinimumHeight(52);
    OneToOne_txt = OneToOne_rndrect->Text(QStringLiteral("OneToOne_txt"));
    OneToOne_txt->setText(QStringLiteral("1:1"));
    OneToOne_txt->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    OneToOne_ani = new FormAnimation(this, QStringLiteral("OneToOne_ani"), 300);
    // The button flashes from its normal gradient colour kButtonTo to white. With the first loop
    // flag false it does so once per start, unlike the repeating blink of TabMore_rect.
    OneToOne_ani->SetTarget(OneToOne_rndrect, "fillColor", QColor::fromRgba(kButtonTo),
                            QColor(Qt::white));
    OneToOne_ani->SetLoop(false, true);
    Defaults_rct = Button(TabMore_layt, "Defaults_rct", DefaultsText);
    Defaults_rct->setMinimumHeight(52);
    Defaults_ani = new FormAnimation(this, QStringLiteral("Defaults_ani"), 300, 100);
    RoundRect8 = Button(TabMore_layt, "RoundRect8", QString::fromUtf8("☰"));
    RoundRect8->hide();
    // The spare width is shared 1 to 2: of 300 pixels, the 1:1 button gets about 100 and the
    // defaults button about 200.
    buttons->addWidget(OneToOne_rndrect, 1);
    buttons->addWidget(Defaults_rct, 2);
    g->addLayout(buttons, row++, 0, 1, 2);
    TabMoreLayout_ani = new FormAnimation(this, QStringLiteral("TabMoreLayout_ani"), 300);
    // The fade ends at 0.95, not 1.0 as on the log page, so a trace of what lies behind the panel
    // stays visible.
    TabMoreLayout_ani->SetTarget(OpacityEffect(TabMore_layt), "opacity", 0.0, 0.95);
    // Opacity doesn't hide a widget from taps, so the panel also has to be hidden until it is
    // wanted.
    TabMore_layt->hide();
    return page;
}
