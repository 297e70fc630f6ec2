// The dashboard's panels: the two switch-threshold panels, the autocorrection settings,
// the O2 sensor settings with the reference grid, and the TPS setup.
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "app/FormBuild.h"
#include "app/TabbedForm.h"
#include "app/widgets/Opacity.h"
#include "livedata/TabGrid.h"

using namespace formui;

namespace {

// Lists the values from one bound to the other in steps of 0.1, with one decimal. Each is computed
// from the counter, so rounding errors do not add up, and the 1e-9 keeps the last value when
// rounding lifts it just above the bound. Steps(0.2, 1.0) gives nine items, 0.2 to 1.0; a start
// above the end gives an empty list.
QStringList Steps(double from, double to) {
    QStringList items;
    for (int k = 0; from + 0.1 * k <= to + 1e-9; ++k)
        items << QString::number(from + 0.1 * k, 'f', 1);
    return items;
}

// The O2 reference grid at the panel's width: its columns share the width, so the last
// one is whole, and its last row, the RPM labels, stays in sight: a one-row view of the
// same cells over the grid's bottom edge, drawn by the grid's cell painter. At the end of
// the grid's scroll it lies exactly over that row.
class PinnedLastRow : public QTableView {
public:
    // The grid becomes the parent and so deletes this view. It must already have its name and its
    // rows, because the constructor reads both, and at least one row, because the last one is
    // looked up by number.
    explicit PinnedLastRow(QTableWidget* grid) : QTableView(grid), grid_(grid) {
        setObjectName(grid->objectName() + QStringLiteral("_rpm"));
        // Both views read one model, so a change to a cell of the last row shows in the grid and
        // in the strip without copying.
        setModel(grid->model());
        horizontalHeader()->hide();
        verticalHeader()->hide();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setWordWrap(false);
        // setItemDelegate does not take ownership, so the painter gets this view as its parent and
        // is deleted with it.
        setItemDelegate(new Painter(this));
        const int last = grid->rowCount() - 1;
        // With 100 rows this hides 0 to 98 and leaves 99. It is done once, so rows added to the
        // grid later would not be hidden here.
        for (int r = 0; r < last; ++r) setRowHidden(r, true);
        // The columns are fitted to the viewport, so there is nothing to scroll sideways, and a
        // bar there would take height from the bottom edge.
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Narrow columns are allowed: the cell painter shrinks a text that is wider.
        for (QTableView* v : {static_cast<QTableView*>(grid), static_cast<QTableView*>(this)})
            v->horizontalHeader()->setMinimumSectionSize(1);
        // The viewport is watched and not the grid, because its width also changes when the
        // vertical scroll bar comes or goes.
        grid->viewport()->installEventFilter(this);
        // Whoever sizes the grid's rows or columns (the grid object does once), the fit holds.
        connect(grid->verticalHeader(), &QHeaderView::sectionResized, this, [this] { Place(); });
        // Place itself resizes columns and so triggers this signal again. The nested calls come to
        // an end because Place leaves a column alone once its width is right.
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { Place(); });
        // A first fit for the present size; the Show and Resize events correct it once the panel
        // has its real one.
        Place();
    }

protected:
    // A widget already has its new geometry when its Resize event arrives, so Place can read it
    // here. The event is then passed on, so the viewport still handles it.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) Place();
        return QTableView::eventFilter(o, e);
    }

private:
    class Painter : public QStyledItemDelegate {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        void paint(QPainter* p, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const override {
            // The same drawing function as in the grid keeps the strip looking like the row it
            // covers.
            TTabGrid::DrawCell(p, option, index);
        }
    };

    // Fits the columns of both views to the viewport and lays the strip on its bottom edge. The
    // viewport's geometry is in the grid's coordinates, and so is that of this view as a child of
    // the grid, so the numbers need no conversion.
    void Place() {
        const QRect port = grid_->viewport()->geometry();
        const int cols = grid_->columnCount();
        for (int c = 0; c < cols; ++c) {
            // The pixels left over from the division go to the first columns, one each, so the sum
            // is exact. With a width of 500 and 15 columns, 500 / 15 is 33 with 5 left: five
            // columns of 34 and ten of 33 make 500.
            const int w = port.width() / cols + (c < port.width() % cols ? 1 : 0);
            // The comparison is what ends the recursion through sectionResized. It also spares the
            // grid needless layout work when nothing has changed.
            if (grid_->columnWidth(c) != w) grid_->setColumnWidth(c, w);
            setColumnWidth(c, w);
        }
        const int last = grid_->rowCount() - 1;
        const int h = grid_->rowHeight(last);
        // QRect::bottom() is the last pixel inside the rectangle, hence the + 1. For a viewport
        // from 0 with a height of 200 and a row of 28, bottom is 199, the top becomes 172 and the
        // strip covers 172 to 199.
        setGeometry(port.left(), port.bottom() + 1 - h, port.width(), h);
        // The row in the strip takes its height from the grid, so a resized row stays aligned with
        // the one underneath.
        setRowHeight(last, h);
        // Keeps the strip above the grid's viewport, which is its sibling and would otherwise be
        // able to cover it.
        raise();
    }

    // Not owned; the ownership runs the other way, from the grid to this view.
    QTableWidget* grid_;
};

QLabel* Title(QWidget* parent, const char* name, const QString& text) {
    QLabel* l = Label(parent, name, text);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    return l;
}

}  // namespace

// Fills the form's fields for five panels. They are children of the page but are put into none of
// its layouts here, and each is hidden once built; a new panel needs the same hide(), or it would
// appear together with the page.
void TTabbedForm::BuildDashboardPanels(QWidget* page) {
    // The switch panels: lower and upper threshold with their steps and captures, the
    // invert flag, and the throttle position the captures take.
    struct SwitchPanel {
        // The pointers lead to the form's own fields, which the loop below fills, so the table can
        // go away when the method returns. Its rows are matched to the members by position: two
        // neighbours of the same type, such as minDec and minInc, can be swapped without a compile
        // error, and the buttons would then trade places.
        QWidget** layout;
        const char* name;
        const char* titleName;
        const char* title;
        QSpinBox **min, **max;
        const char *minName, *maxName;
        QPushButton **minDec, **minInc, **maxDec, **maxInc, **capMin, **capMax;
        const char *minDecName, *minIncName, *maxDecName, *maxIncName, *capMinName, *capMaxName;
        QCheckBox** invert;
        const char* invertName;
        QLabel** sensor;
        const char* sensorName;
    } panels[] = {
        {&ISW_layout, "ISW_layout", "IswTitle_lbl", "Концевик ХХ / Idle switch", &IswMin_numbox, &IswMax_numbox,
         "IswMin_numbox", "IswMax_numbox", &IswMinDecrease_btn, &IswMinIncrease_btn,
         &IswMaxDecrease_btn, &IswMaxIncrease_btn, &HystMin_btn, &HystMax_btn,
         "IswMinDecrease_btn", "IswMinIncrease_btn", "IswMaxDecrease_btn", "IswMaxIncrease_btn",
         "HystMin_btn", "HystMax_btn", &IswInvert_chkbx, "IswInvert_chkbx",
         &SensorN_TpsCorTab_lbl, "SensorN_TpsCorTab_lbl"},
        {&WotSw_layout, "WotSw_layout", "WotTitle_lbl", "Концевик WOT / WOT switch", &WotMin_numbox,
         &WotMax_numbox, "WotMin_numbox", "WotMax_numbox", &WotMinDecrease_btn,
         &WotMinIncrease_btn, &WotMaxDecrease_btn, &WotMaxIncrease_btn, &HystWOTMin_btn,
         &HystWOTMax_btn, "WotMinDecrease_btn", "WotMinIncrease_btn", "WotMaxDecrease_btn",
         "WotMaxIncrease_btn", "HystWOTMin_btn", "HystWOTMax_btn", &WOTInvert_chkbx,
         "WOTInvert_chkbx", &SensorN_TpsWOT_lbl, "SensorN_TpsWOT_lbl"},
    };
    for (SwitchPanel& p : panels) {
        QWidget* w = Panel(page, p.name);
        *p.layout = w;
        // Both panels use the same four columns: capture, minus, value, plus. Title, sensor
        // reading and invert flag span the full width.
        auto* g = new QGridLayout(w);
        g->setContentsMargins(10, 10, 10, 10);
        g->setSpacing(6);
        g->addWidget(Title(w, p.titleName, QString::fromUtf8(p.title)), 0, 0, 1, 4);
        *p.sensor = Label(w, p.sensorName, QStringLiteral("0N "));
        (*p.sensor)->setAlignment(Qt::AlignCenter);
        (*p.sensor)->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: #fff8dc;"));
        g->addWidget(*p.sensor, 1, 0, 1, 4);
        *p.min = Spin(w, p.minName, 0, 255, 0);
        *p.max = Spin(w, p.maxName, 0, 255, 0);
        *p.minDec = Push(w, p.minDecName, QStringLiteral("−"));
        *p.minInc = Push(w, p.minIncName, QStringLiteral("+"));
        *p.maxDec = Push(w, p.maxDecName, QStringLiteral("−"));
        *p.maxInc = Push(w, p.maxIncName, QStringLiteral("+"));
        *p.capMin = Push(w, p.capMinName, QStringLiteral("MIN"));
        *p.capMax = Push(w, p.capMaxName, QStringLiteral("MAX"));
        // The arrows of the boxes are dropped because each box has its own larger minus and plus
        // buttons on either side.
        for (QSpinBox* b : {*p.min, *p.max}) b->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Row 2 is the lower threshold and row 3 the upper one, with matching controls under each
        // other.
        g->addWidget(*p.capMin, 2, 0);
        g->addWidget(*p.minDec, 2, 1);
        g->addWidget(*p.min, 2, 2);
        g->addWidget(*p.minInc, 2, 3);
        g->addWidget(*p.capMax, 3, 0);
        g->addWidget(*p.maxDec, 3, 1);
        g->addWidget(*p.max, 3, 2);
        g->addWidget(*p.maxInc, 3, 3);
        *p.invert = Check(w, p.invertName, QString::fromUtf8("Инверсия / Invert"));
        g->addWidget(*p.invert, 4, 0, 1, 4);
        w->hide();
    }

    // Autocorrection settings.
    Corr_Setup_layout = Panel(page, "Corr_Setup_layout");
    {
        auto* g = new QGridLayout(Corr_Setup_layout);
        g->setContentsMargins(10, 10, 10, 10);
        g->setSpacing(6);
        // The counter moves on with the last widget of a line. The combo box goes to row 1 without
        // moving it, and CorrType_lbl uses the same row 1 and then raises it to 2. To insert a
        // line, put the ++ on its last widget only, or its widgets end up in different rows.
        int row = 0;
        AutocorrSetup_lbl =
            Title(Corr_Setup_layout, "AutocorrSetup_lbl", QString::fromUtf8("Настройка автокоррекции"));
        g->addWidget(AutocorrSetup_lbl, row++, 0, 1, 2);
        ComboBoxAutoCorrType = Combo(Corr_Setup_layout, "ComboBoxAutoCorrType",
                                     {QStringLiteral("Tab"), QStringLiteral("ECT"),
                                      QStringLiteral("IAT"),
                                      QString::fromUtf8("Сглаживание/Smoothing MAF")},
                                     0);
        // The text repeats the combo box's first item, which is the one selected at index 0. If
        // that default changes, this text has to follow.
        CorrType_lbl = Label(Corr_Setup_layout, "CorrType_lbl", QStringLiteral("Tab"));
        g->addWidget(ComboBoxAutoCorrType, row, 0);
        g->addWidget(CorrType_lbl, row++, 1);
        // The two labels are one sentence split over two rows, and the radio buttons below them
        // finish it with rises or falls.
        VafMode1_lbl = Label(Corr_Setup_layout, "VafMode1_lbl",
                             QString::fromUtf8("При увеличении расхода воздуха"));
        VafMode2_lbl = Label(Corr_Setup_layout, "VafMode2_lbl",
                             QString::fromUtf8("напряжение штатного расходомера:"));
        g->addWidget(VafMode1_lbl, row++, 0, 1, 2);
        g->addWidget(VafMode2_lbl, row++, 0, 1, 2);
        VRise_rb = Radio(Corr_Setup_layout, "VRise_rb", QString::fromUtf8("Увеличивается"));
        VFall_rb = Radio(Corr_Setup_layout, "VFall_rb", QString::fromUtf8("Уменьшаяется"));
        // The group makes these two exclusive between themselves, apart from other radio buttons.
        // It belongs to the panel and does not own or place the buttons, so they are still added
        // to the grid below.
        auto* vaf = new QButtonGroup(Corr_Setup_layout);
        vaf->setObjectName(QStringLiteral("VAFvoltage"));
        vaf->addButton(VRise_rb);
        vaf->addButton(VFall_rb);
        VRise_rb->setChecked(true);
        g->addWidget(VRise_rb, row, 0);
        g->addWidget(VFall_rb, row++, 1);
        MafPulsations_lbl =
            Label(Corr_Setup_layout, "MafPulsations_lbl", QString::fromUtf8("Мах. пульсации MAF"));
        MafPulsations_nbox = Spin(Corr_Setup_layout, "MafPulsations_nbox", 0, 255, 10);
        g->addWidget(MafPulsations_lbl, row, 0);
        g->addWidget(MafPulsations_nbox, row++, 1);
        AutocorrIntervals_lbl = Label(Corr_Setup_layout, "AutocorrIntervals_lbl",
                                      QString::fromUtf8("Интервалы коррекции(* 0.1 сек)"));
        g->addWidget(AutocorrIntervals_lbl, row++, 0, 1, 2);
        Fast_lbl = Label(Corr_Setup_layout, "Fast_lbl", QString::fromUtf8("Быстрая"));
        // The unit is a tenth of a second, as the heading above says: 2 means 0.2 s and the upper
        // limit of 255 means 25.5 s. Both intervals start at 1, so an interval of zero cannot be
        // entered.
        Fast_nbox = Spin(Corr_Setup_layout, "Fast_nbox", 1, 255, 2);
        g->addWidget(Fast_lbl, row, 0);
        g->addWidget(Fast_nbox, row++, 1);
        Fine_lbl = Label(Corr_Setup_layout, "Fine_lbl", QString::fromUtf8("Точная"));
        Fine_nbox = Spin(Corr_Setup_layout, "Fine_nbox", 1, 255, 4);
        g->addWidget(Fine_lbl, row, 0);
        g->addWidget(Fine_nbox, row++, 1);
        ForcedIdle_lbl = Label(Corr_Setup_layout, "ForcedIdle_lbl",
                               QString::fromUtf8("Определение принудительного ХХ"));
        g->addWidget(ForcedIdle_lbl, row++, 0, 1, 2);
        ForcedIdleRpm_nbox = Spin(Corr_Setup_layout, "ForcedIdleRpm_nbox", 0, 10000, 1500);
        ForcedIdleTps_nbox = Spin(Corr_Setup_layout, "ForcedIdleTps_nbox", 0, 100, 2);
        // The suffix is display text; value() still returns the bare number.
        ForcedIdleRpm_nbox->setSuffix(QStringLiteral(" RPM"));
        ForcedIdleTps_nbox->setSuffix(QStringLiteral(" % TPS"));
        g->addWidget(ForcedIdleRpm_nbox, row, 0);
        g->addWidget(ForcedIdleTps_nbox, row++, 1);
        // An empty row with the stretch takes the spare height, which pushes the OK button to the
        // bottom and keeps the rows above together.
        g->setRowStretch(row++, 1);
        Button6 = Push(Corr_Setup_layout, "Button6", QStringLiteral("OK"));
        g->addWidget(Button6, row++, 0, 1, 2);
    }
    Corr_Setup_ani = new FormAnimation(this, QStringLiteral("Corr_Setup_ani"), 300);
    // The effect is on the panel, so its contents fade with it. The upper end is 0.95, which lets
    // the page show through slightly even when the panel is fully open.
    Corr_Setup_ani->SetTarget(OpacityEffect(Corr_Setup_layout), "opacity", 0.0, 0.95);
    Corr_Setup_layout->hide();

    // O2 sensor settings and the reference grid.
    Oxygen_Sensor_layout = Panel(page, "Oxygen_Sensor_layout");
    {
        auto* g = new QGridLayout(Oxygen_Sensor_layout);
        g->setContentsMargins(10, 10, 10, 10);
        g->setSpacing(6);
        int row = 0;
        OsSettings_lbl = Title(Oxygen_Sensor_layout, "OsSettings_lbl",
                               QString::fromUtf8("Настройки лямбда зонда"));
        g->addWidget(OsSettings_lbl, row++, 0, 1, 3);
        OsType_lbl = Label(Oxygen_Sensor_layout, "OsType_lbl", QString::fromUtf8("Тип ЛЗ "));
        ComboBoxO2 = Combo(Oxygen_Sensor_layout, "ComboBoxO2",
                           {QStringLiteral("0-1V Signal"), QStringLiteral("Innovate MTX-L"),
                            QStringLiteral("0-5V Signal"), QStringLiteral("AEM 30-41,42,XX")},
                           0);
        g->addWidget(OsType_lbl, row, 0);
        g->addWidget(ComboBoxO2, row++, 1, 1, 2);
        O2Units_lbl = Label(Oxygen_Sensor_layout, "O2Units_lbl", QString::fromUtf8("Выводить в"));
        ComboBoxO2Output = Combo(Oxygen_Sensor_layout, "ComboBoxO2Output",
                                 {QString::fromUtf8("Отсчеты N"), QString::fromUtf8("Вольты V"),
                                  QStringLiteral("AFR")},
                                 0);
        g->addWidget(O2Units_lbl, row, 0);
        g->addWidget(ComboBoxO2Output, row++, 1, 1, 2);
        O2Offset_lbl = Label(Oxygen_Sensor_layout, "O2Offset_lbl", QString::fromUtf8("Смещение"));
        OffsetO2_dial = Dial(Oxygen_Sensor_layout, "OffsetO2_dial");
        OffsetO2_dial->setFixedSize(72, 72);
        // The box takes negative offsets as well, symmetrically from -255 to 255.
        O2Offset_numbox = Spin(Oxygen_Sensor_layout, "O2Offset_numbox", -255, 255, 0);
        g->addWidget(O2Offset_lbl, row, 0);
        g->addWidget(OffsetO2_dial, row, 1);
        g->addWidget(O2Offset_numbox, row++, 2);
        OsRefValues_lbl = Label(Oxygen_Sensor_layout, "OsRefValues_lbl",
                                QString::fromUtf8("Опорные значения ЛЗ для автокоррекции"));
        g->addWidget(OsRefValues_lbl, row++, 0, 1, 3);
        // Rows and columns are fixed here, before PinnedLastRow counts them. The last row, 99,
        // holds the RPM labels, which leaves 99 rows above it.
        StringGrid2 = new QTableWidget(100, 15, Oxygen_Sensor_layout);
        StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
        StringGrid2->horizontalHeader()->hide();
        StringGrid2->verticalHeader()->hide();
        // This width is only a starting value, as PinnedLastRow divides the real width among the
        // 15 columns. The row height of 28 set next does remain, and the pinned strip takes it
        // over.
        StringGrid2->horizontalHeader()->setDefaultSectionSize(44);
        StringGrid2->verticalHeader()->setDefaultSectionSize(28);
        // The pointer need not be kept, because the grid owns the view. The line must stay after
        // the name and the size defaults, since the constructor derives its own name,
        // StringGrid2_rpm, and its first fit from them.
        new PinnedLastRow(StringGrid2);
        g->addWidget(StringGrid2, row, 0, 1, 3);
        // The grid gets the spare height of the panel, so there is no empty stretch row here as in
        // the other two settings panels.
        g->setRowStretch(row++, 1);
        O2Ref_numbox = Decimal(Oxygen_Sensor_layout, "O2Ref_numbox", 0, 255, 25, 0);
        FillO2RefGrid_btn =
            Push(Oxygen_Sensor_layout, "FillO2RefGrid_btn", QString::fromUtf8("Заполнить таблицу"));
        g->addWidget(O2Ref_numbox, row, 0);
        g->addWidget(FillO2RefGrid_btn, row++, 1, 1, 2);
        OsTest_btn = Push(Oxygen_Sensor_layout, "OsTest_btn", QString::fromUtf8("Тест на исправность"));
        BtnOkClosesView = Push(Oxygen_Sensor_layout, "BtnOkClosesView", QStringLiteral("OK"));
        g->addWidget(OsTest_btn, row, 0, 1, 2);
        g->addWidget(BtnOkClosesView, row++, 2);
    }
    OS_Setup_ani = new FormAnimation(this, QStringLiteral("OS_Setup_ani"), 300);
    // The target has to be the panel as a whole, since the grid and the controls around it should
    // appear as one.
    OS_Setup_ani->SetTarget(OpacityEffect(Oxygen_Sensor_layout), "opacity", 0.0, 0.95);
    Oxygen_Sensor_layout->hide();

    // TPS setup.
    TPS_Setup_layout = Panel(page, "TPS_Setup_layout");
    {
        auto* g = new QGridLayout(TPS_Setup_layout);
        g->setContentsMargins(10, 10, 10, 10);
        g->setSpacing(8);
        int row = 0;
        TpsSetup_lbl = Title(TPS_Setup_layout, "TpsSetup_lbl", QString::fromUtf8("Насйтроки ДПДЗ"));
        g->addWidget(TpsSetup_lbl, row++, 0, 1, 2);
        Calibrate_btn = Push(TPS_Setup_layout, "Calibrate_btn", QString::fromUtf8("Калибровать"));
        g->addWidget(Calibrate_btn, row++, 0, 1, 2);
        Min_btn = Push(TPS_Setup_layout, "Min_btn", QStringLiteral("MIN"));
        // Index 3 selects the fourth step: 0.2, 0.3, 0.4, 0.5. The index depends on the lower
        // bound, so moving the bound changes the default too.
        Min_ComboBox = Combo(TPS_Setup_layout, "Min_ComboBox", Steps(0.2, 1.0), 3);
        g->addWidget(Min_btn, row, 0);
        g->addWidget(Min_ComboBox, row++, 1);
        Max_btn = Push(TPS_Setup_layout, "Max_btn", QStringLiteral("MAX"));
        // Index 6 selects 4.8 out of the eight steps from 4.2 to 4.9. An upper bound below 4.8
        // would leave the list without that index.
        Max_ComboBox = Combo(TPS_Setup_layout, "Max_ComboBox", Steps(4.2, 4.9), 6);
        g->addWidget(Max_btn, row, 0);
        g->addWidget(Max_ComboBox, row++, 1);
        KickDown_btn = Push(TPS_Setup_layout, "KickDown_btn", QStringLiteral("Kickdown"));
        g->addWidget(KickDown_btn, row++, 0, 1, 2);
        TpsUnits_lbl = Label(TPS_Setup_layout, "TpsUnits_lbl", QString::fromUtf8("Выводить в"));
        ComboBoxTpsSetup = Combo(TPS_Setup_layout, "ComboBoxTpsSetup",
                                 {QString::fromUtf8("Отсчеты N"), QString::fromUtf8("Вольты V")}, 0);
        g->addWidget(TpsUnits_lbl, row, 0);
        g->addWidget(ComboBoxTpsSetup, row++, 1);
        // The texts are placeholders for the full range of 0 to 255, shown until other code sets
        // them.
        TpsMin_lbl = Label(TPS_Setup_layout, "TpsMin_lbl", QStringLiteral("Min=0"));
        TpsMax_lbl = Label(TPS_Setup_layout, "TpsMax_lbl", QStringLiteral("Max=255"));
        g->addWidget(TpsMin_lbl, row, 0);
        g->addWidget(TpsMax_lbl, row++, 1);
        // The stretch row again keeps the OK button at the bottom.
        g->setRowStretch(row++, 1);
        Button4 = Push(TPS_Setup_layout, "Button4", QStringLiteral("OK"));
        g->addWidget(Button4, row++, 0, 1, 2);
    }
    TPS_Setup_ani = new FormAnimation(this, QStringLiteral("TPS_Setup_ani"), 300);
    TPS_Setup_ani->SetTarget(OpacityEffect(TPS_Setup_layout), "opacity", 0.0, 0.95);
    // The panel starts out hidden, and its animation can only be seen once the panel has been
    // shown.
    TPS_Setup_layout->hide();
}
