// The window: the page control, the page bar, the toast, the search indicator, the look.
#include <QButtonGroup>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/FormBuild.h"
#include "app/TabbedForm.h"
#include "app/widgets/Opacity.h"
#include "app/widgets/SteadyHints.h"
#include "platform/chart/Chart.h"

using namespace formui;

namespace {

// The window's own background. Only this rule is set on the form itself: what is set on
// a widget reaches every window parented to it too (the file browser, the message boxes).
const char* const kFormStyle = "QWidget#TabbedForm { background: #101216; }";

// The look of the form's controls: dark, with large type for a driver's glance. Set on
// each control of the form (not on the form), so that it reaches the form's own controls
// and no other window.
const char* const kStyle = R"(
QTabWidget > QWidget, QWidget#TabItem1, QWidget#TabItem2, QWidget#TabItem3,
QWidget#TabItem4, QWidget#TabItem5 { background: #101216; }
QWidget { color: #e8e8e8; font-family: "Roboto", "DejaVu Sans"; font-size: 14px; }
QTabWidget::pane { border: 0; }
QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport, QScrollArea > QWidget > QWidget {
  background: #101216; border: 0; }
QLabel { background: transparent; }
QToolButton, QPushButton {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #041C51, stop:1 #484F6E);
  border: 1px solid #5a6488; border-radius: 6px; padding: 2px 6px; font-size: 15px; }
QToolButton:checked, QPushButton:checked {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #0b5e20, stop:1 #2f9e4a); }
QToolButton:pressed, QPushButton:pressed { background: #2a3350; }
QToolButton:disabled, QPushButton:disabled { color: #777; }
QSpinBox, QDoubleSpinBox, QComboBox {
  background: #1d2129; border: 1px solid #4a5168; border-radius: 4px; padding: 2px 4px;
  font-size: 16px; }
QSpinBox::up-button, QDoubleSpinBox::up-button, QSpinBox::down-button,
QDoubleSpinBox::down-button { width: 22px; }
QComboBox QAbstractItemView { background: #1d2129; selection-background-color: #484F6E; }
QPlainTextEdit, QTableWidget { background: #16191f; border: 1px solid #333; }
QHeaderView::section { background: #22262e; }
QTableWidget#StringGrid2 { background: #f2f2f2; color: black; gridline-color: #9a9a9a; }
QScrollArea#Log_VScrlBox QAbstractButton { font-size: 11px; padding: 0; }
QRadioButton, QCheckBox { font-size: 15px; spacing: 8px; }
QRadioButton::indicator, QCheckBox::indicator { width: 22px; height: 22px; }
QSlider::groove:horizontal { height: 8px; background: #333a4a; border-radius: 4px; }
QSlider::handle:horizontal { width: 30px; margin: -12px 0; border-radius: 6px;
  background: #a7a7a7; }
QWidget#TabMore_layt, QWidget#LogSetup_layt, QWidget#Corr_Setup_layout,
QWidget#Oxygen_Sensor_layout, QWidget#TPS_Setup_layout, QWidget#ISW_layout,
QWidget#WotSw_layout, QWidget#Hotkeys_layout {
  background: #1a1e27; border: 2px solid #484F6E; border-radius: 8px; }
QWidget#TabMore_layt QLabel, QWidget#Corr_Setup_layout QLabel,
QWidget#Oxygen_Sensor_layout QLabel, QWidget#TPS_Setup_layout QLabel,
QWidget#ISW_layout QLabel, QWidget#WotSw_layout QLabel { border: 0; }
)";

}  // namespace

void TTabbedForm::BuildControls() {
    setStyleSheet(QString::fromLatin1(kFormStyle));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    MTabControl = new QTabWidget(this);
    MTabControl->setObjectName(QStringLiteral("MTabControl"));
    MTabControl->setDocumentMode(true);
    TabItem1 = BuildBluetoothPage();
    TabItem2 = BuildTablePage();
    TabItem3 = BuildLogPage();
    TabItem4 = BuildDashboardPage();
    TabItem5 = BuildMorePage();
    const char* titles[] = {"Bluetooth", "Table", "Log", "Dashboard", "More"};
    QWidget* pages[] = {TabItem1, TabItem2, TabItem3, TabItem4, TabItem5};
    for (int i = 0; i < 5; ++i) {
        pages[i]->installEventFilter(this);
        MTabControl->addTab(pages[i], QString::fromLatin1(titles[i]));
    }
    MTabControl->tabBar()->hide();
    new SteadyHints(MTabControl);  // a page's new readings repaint what changed, not the window
    root->addWidget(MTabControl, 1);

    BuildPageBar();
    root->addWidget(Rectangle18);
    BuildToast();

    // The search indicator, over the middle of the window while the converter is sought.
    // The search goes on while the user works on any page: taps go through it to the page
    // below (the charts in the middle of the table, log and dashboard pages).
    BtAniRect = new TapRect(this, QStringLiteral("BtAniRect"));
    BtAniRect->setAttribute(Qt::WA_TransparentForMouseEvents);
    BtAniRect->SetFill(0xFF000000);
    BtAniRect->SetTappable(false);
    SetOpacity(BtAniRect, 0.5);
    BtAniRect->hide();
    BtAniIndicator = new TapRect(this, QStringLiteral("BtAniIndicator"));
    BtAniIndicator->SetFill(0xFF1F2A44);
    BtAniIndicator->SetBorder(0xFF3A7BFF, 3);
    BtAniIndicator->SetRadius(40);
    BtAniIndicator->SetTappable(false);
    BtAniIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    BtTime_lbl = BtAniIndicator->Text(QStringLiteral("BtTime_lbl"));
    BtTime_lbl->setText(QStringLiteral("60"));
    BtTime_lbl->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: bold;"));
    BtAniIndicator->hide();

    TimerBT = new QTimer(this);
    TimerBT->setObjectName(QStringLiteral("TimerBT"));
    TimerBT->setInterval(1000);

    ConnectPanels();
    ConnectTable();
    ConnectSwitches();
    ConnectViews();
    ConnectFiles();
    ConnectLanguage();
    ConnectLink();
    ConnectCorrection();
    ConnectHotKeys();
    // After every control is made: the direct children that are not windows of their own
    // (a sheet of their own, with selectors, comes after the form's rules).
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow()) w->setStyleSheet(QString::fromLatin1(kStyle) + w->styleSheet());
    FBuilt = true;
}

void TTabbedForm::BuildPageBar() {
    Rectangle18 = Bar(this, "Rectangle18", 0xFF000000);
    Rectangle18->setFixedHeight(56);
    auto* bar = new QHBoxLayout(Rectangle18);
    bar->setContentsMargins(4, 4, 4, 4);
    bar->setSpacing(4);
    struct Entry {
        TapRect** button;
        FormAnimation** ani;
        const char* name;
        const char* aniName;
        const char* text;
    } entries[] = {
        {&BTTabSel_rect, &BTTabSel_ani, "BTTabSel_rect", "BTTabSel_ani", "Bluetooth"},
        {&TabTabSel_rect, &TabTabSel_ani, "TabTabSel_rect", "TabTabSel_ani", "Таблица"},
        {&LogTabSel_rect, &LogTabSel_ani, "LogTabSel_rect", "LogTabSel_ani", "Лог"},
        {&DashTabSel_rect, &DashTabSel_ani, "DashTabSel_rect", "DashTabSel_ani", "Панель"},
        {&MoreTabSel_rect, &MoreTabSel_ani, "MoreTabSel_rect", "MoreTabSel_ani", "Ещё"},
    };
    int tag = 0;
    for (Entry& e : entries) {
        TapRect* b = Button(Rectangle18, e.name, QString::fromUtf8(e.text));
        b->SetTag(tag);
        b->Text()->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold;"));
        *e.button = b;
        auto* ani = new FormAnimation(this, QString::fromLatin1(e.aniName), 300);
        ani->SetTag(tag);
        *e.ani = ani;
        bar->addWidget(b);
        connect(b, &TapRect::Clicked, this, [this, b] { BTTabSel_rectClick(b); });
        ++tag;
    }
}

void TTabbedForm::BuildToast() {
    ToastLayout = new QWidget(this);
    ToastLayout->setObjectName(QStringLiteral("ToastLayout"));
    ToastLayout->setAttribute(Qt::WA_TransparentForMouseEvents);
    ToastLayout->resize(433, 87);
    auto* layout = new QVBoxLayout(ToastLayout);
    layout->setContentsMargins(20, 0, 20, 0);
    MessageRect = new TapRect(ToastLayout, QStringLiteral("MessageRect"));
    MessageRect->SetTappable(false);
    MessageRect->SetRadialGradient(0xFF0D0D0D, 0xFF393939);
    MessageRect->SetBorder(0xFF00C000, 3);
    MessageRect->SetRadius(12);
    MsgText = MessageRect->Text(QStringLiteral("MsgText"));
    // Roboto where it is installed, else the system's fallback for it; the size in points,
    // as the chart and grid texts have theirs.
    MsgText->setStyleSheet(
        QStringLiteral("color: #ff0000; font-family: Roboto; font-size: 14pt;"));
    layout->addWidget(MessageRect);
    ToastLayout->hide();
    ToastAnimation = new FormAnimation(this, QStringLiteral("ToastAnimation"), 300, 500);
    ToastAnimation->SetTarget(OpacityEffect(ToastLayout), "opacity", 1.0, 0.0);
}

// Sets by hand the geometry of everything that lies over other widgets. It has to run again
// whenever the window or a page changes size, and does nothing until BuildControls has created the
// widgets it dereferences.
void TTabbedForm::PlaceOverlays() {
    if (!FBuilt) return;
    const QRect client = rect();
    // Subtracting half the side centres the square: in a 400 by 800 window it starts at 130, 330
    // and the indicator at 160, 360.
    BtAniRect->setGeometry(client.width() / 2 - 70, client.height() / 2 - 70, 140, 140);
    BtAniIndicator->setGeometry(client.width() / 2 - 40, client.height() / 2 - 40, 80, 80);
    // The toast sits in the middle of the window, as wide as it.
    const int toastHeight = ToastLayout->height();
    // Integer division drops the half pixel: a window 800 high and a toast 87 high give a top of
    // 356.
    ToastLayout->setGeometry(0, (client.height() - toastHeight) / 2, client.width(), toastHeight);

    // The slide panels lie over their page, below its top bar.
    auto over = [](QWidget* panel, QWidget* page, int top, int bottomMargin) {
        // The coordinates are relative to the page, so the panel must be its child. With a page of
        // 400 by 700, a top of 70 and a margin of 8, the panel gets 6, 70, 388, 622.
        panel->setGeometry(6, top, page->width() - 12, page->height() - top - bottomMargin);
    };
    // The top is a fixed 70 here, while the next two panels follow the current height of their
    // page's top bar.
    over(Hotkeys_layout, TabItem1, 70, 8);
    over(TabMore_layt, TabItem2, TabTopRectangle->height() + 4, 8);
    over(LogSetup_layt, TabItem3, LogTop_rect->height() + 4, 8);
    for (QWidget* p : {Corr_Setup_layout, Oxygen_Sensor_layout, TPS_Setup_layout})
        over(p, TabItem4, 4, 4);
    // The switch panels cover the chart area.
    const QRect chart(DashChartFrame->mapTo(TabItem4, QPoint(0, 0)), DashChartFrame->size());
    // The chart can shrink to 60, too low for a panel's contents. The larger height wins: a chart
    // of 60 and a size hint of 210 give 210, and the panel runs on below the chart.
    for (QWidget* p : {ISW_layout, WotSw_layout})
        p->setGeometry(6, chart.top(), TabItem4->width() - 12,
                       std::max(chart.height(), p->sizeHint().height()));
    // Corr_txt is a child of DashChartFrame, so its origin is 0, 0 and not the chart's place on
    // the page.
    Corr_txt->setGeometry(0, 0, DashChartFrame->width(), DashChartFrame->height());
}
