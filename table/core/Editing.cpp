/*
 * Turns edits into a consistent table: an edit writes a cell and usually its mark, then
 * Interpolate redraws the stretches between marked cells. EditPoint, SetCell with a mark and
 * ApplyCorrection end that way, while temperature steps and clearing change their cells without a
 * redraw. The state is the caller's TTabSnapshot, changed in place. Marks decide what survives: a
 * main-curve value between two anchors is overwritten by the next redraw.
 */
#include "table/core/Editing.h"

#include <algorithm>
#include <cmath>

#include "platform/Rounding.h"

namespace tab {
namespace {

int32_t R(long double x) { return static_cast<int32_t>(plat::RoundToInt(x)); }
int32_t Clamp255(int32_t v) { return std::clamp(v, 0, 255); }

// Indexes off the main curve are skipped, and the sum sticks at the limits: 250 + 10 gives 255.
void AddAt(TTabSnapshot& s, int c, int delta) {
    if (!IsCurveCell(c)) return;
    s.FTabImage[c] = Clamp255(s.FTabImage[c] + delta);
}

// Anchors among [first, last] in ascending order.
std::vector<int> Anchors(const TTabSnapshot& s, int first, int last) {
    std::vector<int> a;
    for (int i = first; i <= last; ++i)
        if (s.FEditMarks[i] > 0) a.push_back(i);
    return a;
}

// The line value of the segment a..b at j; the slope is held as a double, the rest in
// long double, and T[a] is read afresh for every j.
int32_t LineValue(int32_t ta, double slope, int j, int a) {
    return R(static_cast<long double>(j - a) * static_cast<long double>(slope) +
             static_cast<long double>(ta));
}

void InterpolateMain(TTabSnapshot& s, int extrapolate, int x) {
    auto& T = s.FTabImage;
    std::vector<int> A = Anchors(s, 0, kCurveCells - 1);
    const int n = static_cast<int>(A.size());
    if (n == 0 || (n == 1 && !extrapolate)) return;
    if (n == 1) {
        const int a = A[0];
        if (a == 0) return;  // a line through (0, 0) and (0, T[0]) has no slope
        // A lone anchor takes its line from the origin: T[100] = 50 gives slope 0.5, so cell 50
        // becomes 25 and cell 200 becomes 100. Cell 0 keeps its value.
        const double slope = static_cast<double>(T[a]) / a;
        for (int j = a; j >= 1; --j)
            T[j] = std::min(255, R(static_cast<long double>(T[a]) -
                                   static_cast<long double>(a - j) * static_cast<long double>(slope)));
        for (int j = a; j <= 255; ++j)
            T[j] = std::min(255, R(static_cast<long double>(T[a]) +
                                   static_cast<long double>(j - a) * static_cast<long double>(slope)));
        return;
    }
    for (int k = n - 1; k >= 1; --k) {
        const int a = A[k - 1], b = A[k];
        int e = b;
        // The last segment runs on to cell 255 when the changed point lies at or past the last
        // anchor. The slope is fixed before the loop overwrites b: anchors (100, 50) and (200,
        // 100) give 127.5 at cell 255, stored as 128.
        if (k == n - 1 && extrapolate && b != 255 && x >= b) e = 256;
        const double slope = static_cast<double>(T[b] - T[a]) / (b - a);
        for (int j = a; j < e; ++j) T[j] = Clamp255(LineValue(T[a], slope, j, a));
    }
    // At the low end, a change at or before the first anchor carries the first segment down to
    // cell 0, held at 0 or above.
    if (extrapolate && x != 0 && x <= A[0]) {
        const int a = A[0];
        const double slope = static_cast<double>(T[A[1]] - T[a]) / (A[1] - a);
        for (int j = a; j >= 0; --j)
            T[j] = Clamp255(R(static_cast<long double>(T[a]) -
                              static_cast<long double>(a - j) * static_cast<long double>(slope)));
    }
}

void InterpolateCorrection(TTabSnapshot& s, int first) {
    auto& T = s.FTabImage;
    std::vector<int> A = Anchors(s, first, first + kCorrCells - 1);
    for (int k = static_cast<int>(A.size()) - 1; k >= 1; --k) {
        const int a = A[k - 1], b = A[k];
        // The slope needs signed values: from 250 (-6) to 4 over ten cells it is +1 per cell,
        // while the raw bytes would fall. Cells outside the outer anchors stay as they are.
        const double slope = static_cast<double>(Signed8(T[b]) - Signed8(T[a])) / (b - a);
        for (int j = a; j < b; ++j) T[j] = ByteForm(LineValue(Signed8(T[a]), slope, j, a));
    }
}

void ApplyTrainedRanges(TTabSnapshot& s) {
    auto& V = s.FTrained;
    std::vector<int> A;
    for (int i = 0; i < kCurveCells; ++i)
        if (s.FTrainedMarks[i] > 0) A.push_back(i);
    for (int k = static_cast<int>(A.size()) - 1; k >= 1; --k) {
        const int a = A[k - 1], b = A[k];
        for (int j = a; j < b; ++j) {
            // Two trained bounds make the cells between them follow the curve, two untrained
            // bounds clear them, and mixed bounds leave them alone.
            if (V[a] > 0 && V[b] > 0) V[j] = s.FTabImage[j];
            if (V[a] == 0 && V[b] == 0) V[j] = 0;
        }
    }
}

}  // namespace

int EditPoint(TTabSnapshot& s, Curve curve, float x, float y, bool interpolationOn,
              int extrapolationOn) {
    int i = 0;
    if (curve == Curve::None) {
        // Without a curve no point is stored; x only tells Interpolate where the change was. The
        // clamp keeps huge values within the range of int.
        i = static_cast<int>(std::clamp(std::trunc(x), -1e9f, 1e9f));
    } else {
        x = std::clamp(x, 0.0f, 255.0f);
        if (curve == Curve::Main || curve == Curve::Trained)
            y = std::clamp(y, 0.0f, 100.0f);
        else
            y = std::clamp(y, -kCorrectionClampY, kCorrectionClampY);
        i = static_cast<int>(std::trunc(x));
        // In double: the clamp value 11.764705657958984 gives 29.99999942, stored as 29.
        const double scaled = static_cast<double>(y) * 255.0 / 100.0;
        // Truncated, not rounded: y = 50 gives 127.5 and stores 127; on a correction curve y = -5
        // gives -12.75, so -12, byte form 244.
        const int32_t v = static_cast<int32_t>(std::trunc(scaled));
        switch (curve) {
            case Curve::Main:
                s.FTabImage[i] = v;
                s.FEditMarks[i] = 255;
                break;
            case Curve::Iat:
            case Curve::Ect: {
                // Four curve indexes share one correction cell: i = 100 on the IAT curve goes to
                // 264 + 25 = 289.
                const int c = (curve == Curve::Iat ? kIatFirst : kEctFirst) + (i >> 2);
                s.FTabImage[c] = ByteForm(v);
                s.FEditMarks[c] = 255;
                break;
            }
            case Curve::Trained:
                // A point on or above the curve trains the cell with the curve's own value, one
                // below it clears it: with T[i] = 127, y = 50 stores 127 and y = 49 (124.95)
                // stores 0.
                s.FTrained[i] = s.FTabImage[i] <= scaled ? s.FTabImage[i] : 0;
                s.FTrainedMarks[i] = 255;
                break;
            case Curve::None:
                break;
        }
    }
    if (interpolationOn) Interpolate(s, extrapolationOn, i);
    return i;
}

void Interpolate(TTabSnapshot& s, int extrapolate, int x) {
    InterpolateMain(s, extrapolate, x);
    // Runs after the main curve is final, and before ApplyTrainedRanges, which tests these
    // refreshed values at its bounds. A trained cell whose curve value fell to 0 becomes untrained
    // here.
    for (int i = 0; i < kCurveCells; ++i)
        if (s.FTrained[i] > 0) s.FTrained[i] = s.FTabImage[i];
    InterpolateCorrection(s, kIatFirst);
    InterpolateCorrection(s, kEctFirst);
    ApplyTrainedRanges(s);
}

void SetCell(TTabSnapshot& s, int index, int value, bool mark, int extrapolate) {
    if (!IsCell(index)) return;
    // Stored as given, without a clamp. Without a mark, a later Interpolate may overwrite it.
    s.FTabImage[index] = value;
    if (mark) {
        s.FEditMarks[index] = 255;
        Interpolate(s, extrapolate, index);
    }
}

int WindowMiddle(int start, int end) {
    // A window 10..13 gives 11.5, so 12, and 10..11 gives 10.5, so 10. Adding in long double keeps
    // the sum from overflowing int.
    return R((static_cast<long double>(start) + static_cast<long double>(end)) / 2);
}

bool ApplyCorrection(TTabSnapshot& s, int delta, int start, int end, int mode, int extrapolate) {
    auto& T = s.FTabImage;
    auto& V = s.FTrained;
    auto& E = s.FEditMarks;
    const int m = WindowMiddle(start, end);
    int x = m;
    switch (mode) {
        case 0:
        case 2:
            // Marking the whole window keeps the shifted cells from being redrawn as a straight
            // line. Mode 2 leaves V to Interpolate, which updates just the cells already trained.
            for (int c = std::max(start, 0); c <= std::min(end, kCurveCells - 1); ++c) {
                AddAt(s, c, delta);
                if (mode == 0) V[c] = T[c];
                E[c] = 255;
                s.FTrainedMarks[c] = 255;
            }
            x = end;
            break;
        case 1:
        case 3:
        case 4:
            if (IsCurveCell(m)) {
                AddAt(s, m, delta);
                V[m] = T[m];
                // Unmarking both neighbours lets the curve bend smoothly to m instead of jumping
                // at it. This comes before modes 3 and 4 set their end marks, which would be lost
                // with m = 1 or m = 254.
                if (m > 0 && m < 255) E[m - 1] = E[m + 1] = 0;
                E[m] = 255;
                const int32_t tm = T[m];
                if (mode == 3) {
                    T[0] = tm;
                    E[0] = 255;
                    V[0] = tm;
                } else if (mode == 4) {
                    // Two equal anchors at the end make the last segment flat, and an anchor at
                    // 255 leaves nothing to extrapolate.
                    for (int c : {254, 255}) {
                        T[c] = tm;
                        E[c] = 255;
                        V[c] = tm;
                    }
                }
            }
            break;
        default:
            return false;
    }
    Interpolate(s, extrapolate, x);
    return true;
}

int TempCorrectionCell(bool ect, int liveIat, int liveEct) {
    // The live codes are 8-bit; the mask keeps a stray value inside its curve.
    return ect ? kEctFirst + ((liveEct & 0xFF) >> 2) : kIatFirst + ((liveIat & 0xFF) >> 2);
}

void StepTempCorrection(TTabSnapshot& s, int cell, int delta) {
    if (!IsCell(cell)) return;
    // The byte form must be undone before adding: 250 is -6, plus 4 is -2, stored as 254.
    const int v = std::clamp(Signed8(s.FTabImage[cell]) + delta, -30, 30);
    s.FTabImage[cell] = ByteForm(v);
}

void ClearTrained(TTabSnapshot& s, int from, int to) {
    // The curve itself stays, and changes shape only at a later redraw, which then joins the
    // remaining anchors.
    for (int i = std::max(from, 0); i <= std::min(to, kCurveCells - 1); ++i) {
        s.FTrained[i] = 0;
        s.FEditMarks[i] = 0;
        s.FTrainedMarks[i] = 0;
    }
}

void ClearMarks(TTabSnapshot& s) {
    s.FEditMarks.fill(0);
    s.FTrainedMarks.fill(0);
}

int NearestPoint(const std::vector<double>& xs, double x) {
    // Writing n + 1 < size() keeps the unsigned arithmetic right for an empty list. An x past the
    // last point matches no pair and gives 0.
    for (size_t n = 0; n + 1 < xs.size(); ++n) {
        const double a = xs[n], b = xs[n + 1], m = (a + b) / 2;
        if (a <= x && x <= m) return static_cast<int>(n);
        if (m <= x && x <= b) return static_cast<int>(n + 1);
    }
    return 0;
}

MappedPoint MapPointer(const PlotMapping& m, float mouseX, float mouseY) {
    MappedPoint out;
    if (m.p1x == m.p0x || m.p0y == m.p1y) return out;  // no plot area to map onto
    if (mouseX < std::min(m.p0x, m.p1x) || mouseX > std::max(m.p0x, m.p1x)) return out;
    if (mouseY < std::min(m.p0y, m.p1y) || mouseY > std::max(m.p0y, m.p1y)) return out;
    float x = m.bottomMin + (mouseX - m.p0x) * (m.bottomMax - m.bottomMin) / (m.p1x - m.p0x);
    // The top pixel p1y maps to leftMax: with p1y = 100, p0y = 300 and an axis 0..100, pixel 150
    // gives 75. Unlike x, y is not clamped here; EditPoint limits it by curve.
    float y = m.leftMax + (mouseY - m.p1y) * (m.leftMin - m.leftMax) / (m.p0y - m.p1y);
    out.inside = true;
    out.x = std::clamp(x, 0.0f, 100.0f);
    out.y = y;
    return out;
}

}  // namespace tab
