// Construction, Setup and the end of the table object.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QToolButton>

#include "platform/CommonTexts.h"
#include "platform/Thread.h"
#include "platform/UiThread.h"
#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 25;
// Bound of the wait for running transfers when the table goes away.
constexpr int kTransferWaitMs = 8000;

// The chart is the parent and so owns the button. On a chart 800 wide the left edge lands at 800 -
// 8 - 70 = 722, which leaves 8 pixels to the right border.
QToolButton* MakeCurveButton(plat::Chart* chart, const QString& text, int y) {
    auto* b = new QToolButton(chart);
    b->setText(text);
    b->setCheckable(true);
    b->setObjectName(QStringLiteral("listitembutton"));
    b->resize(kButtonWidth, kButtonHeight);
    b->move(chart->width() - 8 - kButtonWidth, y);
    b->hide();
    chart->AnchorTopRight(b);
    return b;
}

}  // namespace

Table::Table(QObject* owner) : QObject(owner) {}

Table::~Table() {
    // The transfer threads hand their UI steps to this thread; once FClosing is set those
    // steps do nothing. Run the pending hand-overs (only those: no timers, no input) until
    // every thread has ended, so none of them outlives the table.
    FClosing.Set();
    // lock() gives null for a thread that has already freed itself; for a live one the temporary
    // pointer keeps the object in existence until RequestStop returns.
    for (auto& w : FTransfers)
        if (auto t = w.lock()) t->RequestStop();
    plat::WaitServingHandOvers([this] { return !TransferRunning(); }, kTransferWaitMs);
}

// A thread counts as running for as long as its object exists, not just until its work is done.
// Expired entries may stay in the list, so its size says nothing.
bool Table::TransferRunning() const {
    for (const auto& w : FTransfers)
        if (!w.expired()) return true;
    return false;
}

void Table::TrackTransfer(std::weak_ptr<plat::Thread> thread) {
    // Entries of ended threads are dropped here, so the list does not grow with every transfer.
    std::erase_if(FTransfers, [](const auto& w) { return w.expired(); });
    FTransfers.push_back(std::move(thread));
}

void Table::Setup(plat::Chart* tableChart, bool showTrained, bool /*hideInterpolate*/,
                  QAbstractButton* iswInvertBox, QAbstractButton* wotInvertBox,
                  const QString& title1, QRgb color1, const QString& /*title2*/,
                  QRgb /*color2*/, QAbstractSpinBox* smoothMafBox,
                  QAbstractSpinBox* smoothTpsBox, QAbstractSpinBox* smoothRpmBox,
                  QAbstractSpinBox* mafTimeBox, QAbstractSpinBox* tresholdBox,
                  QAbstractSpinBox* enrichmentBox, QAbstractSpinBox* enleanmentBox,
                  QAbstractSpinBox* tpsThresholdBox, TextCallback onProgress,
                  TextCallback onMessage) {
    FIswInvertBox = iswInvertBox;
    FWotInvertBox = wotInvertBox;
    FOnProgress = std::move(onProgress);
    FOnMessage = std::move(onMessage);
    FSmoothTpsBox = smoothTpsBox;
    FSmoothMafBox = smoothMafBox;
    FSmoothRpmBox = smoothRpmBox;
    FMafTimeBox = mafTimeBox;
    FTresholdBox = tresholdBox;
    FEnrichmentBox = enrichmentBox;
    FEnleanmentBox = enleanmentBox;
    FTpsThresholdBox = tpsThresholdBox;
    FTableChart = tableChart;
    FDashDrawOn = false;
    FDescending = 0;
    FExtrapolationOn = 0;
    // Taken before the table adds its own series: the button loop below starts at this index, so
    // series already on the chart get no button.
    FFirstSeries = tableChart->SeriesCount();

    plat::Chart& c = *tableChart;
    c.SetTitleVisible(false);
    plat::ChartAxis& left = c.LeftAxis();
    plat::ChartAxis& bottom = c.BottomAxis();
    left.SetAutomatic(false);
    left.SetMinMax(0, 110);
    bottom.SetMinMax(0, 110);
    left.SetAxisColor(QColor::fromRgba(0xFF000000));
    bottom.SetAxisColor(QColor::fromRgba(0xFF000000));
    c.SetBackGradient(true, Qt::Vertical, QColor::fromRgba(0xFFFFFFFF),
                      QColor::fromRgba(0xFF204472), QColor::fromRgba(0xFFFFFFFF));
    left.SetTickLength(10);
    left.SetInnerTickLength(10);
    left.SetMinorTickLength(5);
    left.SetMinorTickCount(4);
    left.SetIncrement(0);
    bottom.SetIncrement(0);
    bottom.SetTickLength(10);
    bottom.SetMinorTickLength(3);
    bottom.SetMinorTickCount(4);
    left.SetTitle(QString::fromUtf8(texts::kTableAxisOutput));
    bottom.SetTitle(QString::fromUtf8(texts::kTableAxisSensor));
    for (plat::ChartAxis* a : {&left, &bottom}) {
        a->SetTitleColor(QColor::fromRgba(0xFF000000));
        a->SetTitleSize(12);
        a->SetLabelsVisible(true);
        a->SetLabelsColor(QColor::fromRgba(0xFF000000));
    }
    c.SetLegendVisible(false);

    // The order fixes the indexes in FTabSeries: 0 main, 1 IAT, 2 ECT, 3 trained. SetupDashChart
    // reads titles and colours by the same indexes, so a reordering must be made in both places.
    struct Look {
        QString title;
        QRgb colour;
        bool active;
    } looks[4] = {{title1, color1, true},
                  {QStringLiteral("IATCorr"), 0xFF0000FF, false},
                  {QStringLiteral("ECTCorr"), 0xFFBF00BF, false},
                  {QStringLiteral("Trained"), 0xFF008000, showTrained}};
    for (int k = 0; k < 4; ++k) {
        plat::ChartSeries* s = c.AddSeries(looks[k].title);
        s->SetColor(QColor::fromRgba(looks[k].colour));
        s->SetPenWidth(2);
        s->SetPointsVisible(true);
        s->SetActive(looks[k].active);
        s->SetLegendVisible(true);
        FTabSeries[k] = s;
    }

    auto* group = new QButtonGroup(tableChart);
    group->setExclusive(true);
    group->setObjectName(QStringLiteral("1"));
    FCurveButtons.clear();
    for (int index = FFirstSeries; index < c.SeriesCount(); ++index) {
        plat::ChartSeries* s = c.Series(index);
        s->SetPointStyle(plat::PointStyle::Circle);
        // Buttons stack at a pitch of 33, the 25 of their height plus a gap of 8: indexes 0 to 3
        // give y = 8, 41, 74 and 107. Both y and the tag use the series' index in the chart, which
        // equals the position in FCurveButtons only if the chart was empty before.
        QToolButton* b = MakeCurveButton(tableChart, s->Title(), 8 + 33 * index);
        b->setProperty("tag", index);
        b->setProperty("groupName", QStringLiteral("1"));
        group->addButton(b);
        FCurveButtons.push_back(b);
    }
    // The main curve starts as the chosen one; the group is exclusive, so pressing another curve
    // button releases it.
    FCurveButtons.front()->setChecked(true);
    FShowTrained = showTrained;
    // (When trained values are not shown their button is hidden, as every button is.)

    const int n = static_cast<int>(FCurveButtons.size());
    // With four curve buttons this one sits at 8 + 33 * 4 = 140, or at 107, the place of the
    // Trained button, when trained values are not shown. It stays out of the group, so switching
    // interpolation leaves the chosen curve pressed. n is taken before the push_back and counts
    // curve buttons alone.
    QToolButton* interpolate = MakeCurveButton(tableChart, QStringLiteral("Interpolate"),
                                               8 + 33 * (showTrained ? n : n - 1));
    FCurveButtons.push_back(interpolate);

    // The table is the context object of these connections, so Qt cuts them when it is destroyed,
    // although the chart lives on.
    QObject::connect(tableChart, &plat::Chart::DoubleClicked, this, [this] { EditPointAtCursor(); });
    QObject::connect(tableChart, &plat::Chart::MouseDown, this,
                     [this, tableChart](Qt::MouseButton b, Qt::KeyboardModifiers m, double x, double y) {
                         TableChartMouseDown(tableChart, b, m, static_cast<float>(x),
                                             static_cast<float>(y));
                     });
    QObject::connect(interpolate, &QToolButton::clicked, this,
                     [this, interpolate] { InterpolateClick(interpolate); });

    // The lists are emptied before the defaults go in, then the boxes and the chart are brought up
    // to date, and the history restarts last, once the image is complete. AcceptReadTable ends in
    // the same order.
    FTabImage.fill(0);
    FEditMarks.fill(0);
    FTrainedMarks.fill(0);
    FTrained.fill(0);
    SetDefaultSettings(1);
    ShowSettings(1);
    DrawTableChart();
    RestartHistory();
}

// Runs after Setup, because the first three series take their titles and colours from the table
// chart's series. They are copied once, so a later change there does not carry over.
void Table::SetupDashChart(plat::Chart* dashChart) {
    FMafWindowBegin = FMafWindowEnd = FCorrection = 0;
    FLiveMaf = FLiveOutput = 0;
    FDashChart = dashChart;

    struct Look {
        QString title;
        QRgb colour;
        int width;
        bool points;
        double pointSize;
        bool active;
    };
    // Both helpers fall back to the given value when the table chart or the series asked for does
    // not exist yet.
    auto titleOf = [this](int k, const QString& fallback) {
        return FTableChart && FTabSeries[k] ? FTabSeries[k]->Title() : fallback;
    };
    auto colourOf = [this](int k, QRgb fallback) {
        return FTableChart && FTabSeries[k] ? FTabSeries[k]->Color().rgba() : fallback;
    };
    // The position here is the index in FDashSeries. Entries 7 and 8 have fixed titles but share
    // the colours of table series 1 and 2, with blue and purple as fallbacks.
    const Look looks[9] = {
        {titleOf(0, QString()), colourOf(0, 0xFF000000), 2, true, 0, true},
        {titleOf(1, QString()), colourOf(1, 0xFF000000), 2, false, 0, false},
        {titleOf(2, QString()), colourOf(2, 0xFF000000), 2, false, 0, false},
        {QStringLiteral("Learned"), 0xFF008000, 2, false, 0, true},
        {QStringLiteral("Beg"), 0xFF0000FF, 1, false, 0, true},
        {QStringLiteral("End"), 0xFF0000FF, 1, false, 0, true},
        {QStringLiteral("ConvOut"), 0xFFFF0000, 1, true, 6, true},
        {QStringLiteral("IATCorr"), colourOf(1, 0xFF0000FF), 1, true, 0, false},
        {QStringLiteral("ECTCorr"), colourOf(2, 0xFFBF00BF), 1, true, 0, false},
    };
    for (int k = 0; k < 9; ++k) {
        plat::ChartSeries* s = dashChart->AddSeries(looks[k].title);
        s->SetColor(QColor::fromRgba(looks[k].colour));
        s->SetPenWidth(looks[k].width);
        s->SetPointsVisible(looks[k].points);
        // A size of 0 means the series keeps its own default; only ConvOut sets one, 6.
        if (looks[k].pointSize > 0) s->SetPointSize(looks[k].pointSize);
        s->SetActive(looks[k].active);
        s->SetLegendVisible(true);
        FDashSeries[k] = s;
    }
    // Switched on only now that all nine series exist, and before the first drawing.
    FDashDrawOn = true;
    DrawDashChart();
}
