// Point edits, interpolation, corrections, trained values, undo and redo.
#include <QAbstractButton>
#include <QToolButton>
#include <vector>

#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"
#include "table/core/Editing.h"

// The button's position in FCurveButtons is cast straight to the curve, so the first four buttons
// must stand in the order of the enum. The first checked button of group "1" wins; with none
// checked the result is None.
tab::Curve Table::SelectedCurve() const {
    for (size_t k = 0; k < FCurveButtons.size() && k < 4; ++k) {
        const QToolButton* b = FCurveButtons[k];
        if (b->property("groupName").toString() == QStringLiteral("1") && b->isChecked())
            return static_cast<tab::Curve>(k);
    }
    return tab::Curve::None;
}

void Table::EditPoint(float x, float y) {
    tab::EditPoint(State(), SelectedCurve(), x, y, FInterpolationOn, FExtrapolationOn);
    DrawTableChart();
    // Pushed after the edit, so the history receives the edited state.
    PushHistory();
}

// Turns the last stored mouse position into an edit: pixel position to axis values, x to the
// nearest point of the main curve, then EditPoint.
void Table::EditPointAtCursor() {
    if (!FTableChart || !FTabSeries[0]) return;
    const plat::ChartAxis& bottom = FTableChart->BottomAxis();
    const plat::ChartAxis& left = FTableChart->LeftAxis();
    // The pixel positions of both range ends are read afresh, so the mapping fits the current
    // zoom, scroll and window size.
    const tab::PlotMapping m{
        static_cast<float>(bottom.ValueToPixel(bottom.Minimum())),
        static_cast<float>(left.ValueToPixel(left.Minimum())),
        static_cast<float>(bottom.ValueToPixel(bottom.Maximum())),
        static_cast<float>(left.ValueToPixel(left.Maximum())),
        static_cast<float>(bottom.Minimum()),
        static_cast<float>(bottom.Maximum()),
        static_cast<float>(left.Minimum()),
        static_cast<float>(left.Maximum())};
    const tab::MappedPoint p = tab::MapPointer(m, FMouseX, FMouseY);
    if (!p.inside) return;
    // Uses up the stored click; TableChartMouseDown puts in the next position.
    FMouseX = 0;
    std::vector<double> xs;
    xs.reserve(static_cast<size_t>(FTabSeries[0]->Count()));
    for (const QPointF& pt : FTabSeries[0]->Points()) xs.push_back(pt.x());
    // Only x is snapped to an existing point; y stays where the pointer was, as the new value in
    // percent.
    EditPoint(static_cast<float>(tab::NearestPoint(xs, p.x)), p.y);
}

// Just remembers the position. The table changes when EditPointAtCursor runs.
void Table::TableChartMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, float x,
                                float y) {
    FMouseX = x;
    FMouseY = y;
}

// Works on the state alone: unlike SetCell, it neither redraws nor adds a history entry.
void Table::Interpolate(int32_t extrapolate, int32_t x) { tab::Interpolate(State(), extrapolate, x); }

void Table::SetCell(int32_t index, int32_t value, int32_t, bool mark) {
    tab::SetCell(State(), index, value, mark, FExtrapolationOn);
    DrawTableChart();
    PushHistory();
}

void Table::ApplyCorrection(int32_t delta, int32_t start, int32_t end, int32_t mode) {
    // A false result ends the call without a history entry or a redraw.
    if (!tab::ApplyCorrection(State(), delta, start, end, mode, FExtrapolationOn)) return;
    PushHistory();
    DrawTableChart();  // redraws the dashboard too
}

void Table::StepTempCorrection(int32_t delta, bool ect) {
    // The cell to step is picked from the live temperatures last given to UpdateDashValues, for
    // either the ECT or the IAT correction.
    tab::StepTempCorrection(State(), tab::TempCorrectionCell(ect, FLiveIat, FLiveEct), delta);
    PushHistory();
    DrawTableChart();  // redraws the dashboard too
}

void Table::ClearTrained(int32_t from, int32_t to) {
    tab::ClearTrained(State(), from, to);
    PushHistory();
    DrawTableChart();  // redraws the dashboard too
}

void Table::InterpolateClick(QAbstractButton* button) {
    PushHistory();  // one undo brings the marks back
    tab::ClearMarks(State());
    // A null button switches interpolation off.
    FInterpolationOn = button && button->isChecked();
}

void Table::SetExtrapolation(int32_t flag) { FExtrapolationOn = flag; }

void Table::CopyTab(int32_t, int32_t, int32_t) {}

// The history gets both the position and the state to work on; nothing is redrawn here.
void Table::UndoRedo(bool redo) {
    if (redo)
        FUndoHistory.Redo(FUndoPos, State());
    else
        FUndoHistory.Undo(FUndoPos, State());
}
