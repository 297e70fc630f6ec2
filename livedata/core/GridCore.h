// The O2 reference grid's arithmetic over plain data (Qt-free).
//
// The grid is R rows by C columns of decimal texts: column 0 of rows 0..R-2 holds the TPS
// percent labels (descending), the last row's columns 1..C-1 the RPM labels (ascending),
// rows 0..R-2 by columns 1..C-1 the O2 reference values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace live {

// The TPS raw range by which TPS codes become percent.
struct TpsRange {
    int32_t min = 0;
    int32_t max = 255;

    // Percent of a TPS code over the range: the code is limited to max, then to min; an
    // empty range (min == max) becomes 0..255 for good. Computed as a 32-bit float and
    // rounded half to even.
    int32_t Percent(int32_t raw);
};

// The integer value of a cell text: leading white space skipped, an optional sign and the
// digits that follow; no digits give 0. Values beyond 32 bits saturate.
int32_t CellIntValue(std::string_view text);

// The 16-bit value a cell text is stored as: the text cut at the first blank among its
// first `maxChars` characters ("" counts as "0"), its integer value, the low 16 bits.
uint16_t CellStoredValue(std::string_view text, int maxChars = 4);

struct GridCell {
    int row = 0;
    int col = 0;
};

// The reference cell for a TPS code and an engine speed: p is the code as percent of the
// range (floating-point division, rounded half to even, not limited); the row is the
// topmost whose label is not above p (the last TPS row when p is below every label), the
// column the rightmost whose label is not above rpm (column 1 when below every label).
// rowLabels[r] is the label of row r (r = 0..R-2), colLabels[c] that of column c
// (index 0 unused). An empty range is taken as 0..255, as Percent would make it.
GridCell LookupCell(const TpsRange& range, int32_t tps, int32_t rpm,
                    const std::vector<int32_t>& rowLabels, const std::vector<int32_t>& colLabels);

// Default labels: row r's TPS label tpsMax - (tpsMax / (R - 1)) * r, column c's RPM label
// (rpmMax / (C - 1)) * c (integer divisions).
std::vector<int32_t> DefaultRowLabels(int rows, int32_t tpsMax);
std::vector<int32_t> DefaultColLabels(int cols, int32_t rpmMax);

}  // namespace live
