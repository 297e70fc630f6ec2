// Editing the table state: point edits, interpolation and extrapolation, corrections over
// a window, temperature steps, clearing trained values (Qt-free, pure functions over
// TTabSnapshot). None of them redraws, stores history or sends: the table object does.
//
// Notation: T = FTabImage, E = FEditMarks, B = FTrainedMarks, V = FTrained. An anchor is a
// main-curve or correction cell with E > 0. R(x) rounds halves to even in long double.
// Indexes outside the lists are ignored rather than written (callers pass 0..255 / 0..391).
#pragma once

#include <cstdint>
#include <vector>

#include "table/core/TabImage.h"

namespace tab {

// The curve a point edit goes to; None when no curve button is pressed.
enum class Curve { None = -1, Main = 0, Iat = 1, Ect = 2, Trained = 3 };

// The correction clamp of a point edit: the float nearest to 30 * 100 / 255, just below it,
// so an edit stores at most +-29.
inline constexpr float kCorrectionClampY = 11.764706f;

// A point edit at x (curve index 0..255) and y (percent of full scale): clamps, sets the
// point and its mark, then, with interpolationOn, interpolates. Returns the index i used.
int EditPoint(TTabSnapshot& s, Curve curve, float x, float y, bool interpolationOn,
              int extrapolationOn);

// Fills the main curve and both correction curves between anchors, carries the main curve
// on to its ends when extrapolate is set (x: the point just changed), makes trained values
// follow the curve and applies the trained ranges.
void Interpolate(TTabSnapshot& s, int extrapolate, int x);

// Cell index := value; with mark: E[index] := 255 and Interpolate(extrapolate, index).
void SetCell(TTabSnapshot& s, int index, int value, bool mark, int extrapolate);

// Adds delta over a window (modes 0 and 2) or at its middle (1, 3, 4) and interpolates.
// Returns false for any other mode (nothing changed).
bool ApplyCorrection(TTabSnapshot& s, int delta, int start, int end, int mode, int extrapolate);

// The middle of a correction window: R((start + end) / 2).
int WindowMiddle(int start, int end);

// The correction cell a temperature step changes: 328 + (ect >> 2) or 264 + (iat >> 2).
int TempCorrectionCell(bool ect, int liveIat, int liveEct);
// Cell c := its signed value + delta, held within -30..30, in byte form.
void StepTempCorrection(TTabSnapshot& s, int cell, int delta);

// V, E and B := 0 from `from` to `to`, both included.
void ClearTrained(TTabSnapshot& s, int from, int to);

// Every edit mark and trained-range mark := 0 (the interpolation switch).
void ClearMarks(TTabSnapshot& s);

// The main-curve point nearest to x among points at xs (ascending): with m the midpoint
// of points n and n + 1, a <= x <= m gives n, m <= x <= b gives n + 1 (a tie gives n);
// no match gives 0.
int NearestPoint(const std::vector<double>& xs, double x);

// The pointer's pixel position on the plot mapped onto axis values, in single precision.
// p0: pixel of (bottom minimum, left minimum); p1: pixel of (bottom maximum, left maximum).
struct PlotMapping {
    float p0x, p0y, p1x, p1y;
    float bottomMin, bottomMax, leftMin, leftMax;
};
struct MappedPoint {
    bool inside = false;
    float x = 0, y = 0;
};
// Outside the plot (bounds included as inside), or a plot with no width or height: not
// inside. x is clamped to 0..100.
MappedPoint MapPointer(const PlotMapping& m, float mouseX, float mouseY);

}  // namespace tab
