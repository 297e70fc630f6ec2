/*
 * Converts between raw codes, cell texts and grid positions without touching any user interface.
 * LookupCell turns a TPS code into percent and finds the cell whose labels cover it and the engine
 * speed; the default label functions build label lists in the index layout it expects. Only
 * Percent changes state, when it replaces an empty range.
 */
#include "livedata/core/GridCore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/Rounding.h"

namespace live {

int32_t TpsRange::Percent(int32_t raw) {
    int32_t a = std::max(std::min(raw, max), min);
    if (max == min) {
        min = 0;
        max = 255;
    }
    // With a range of 20..220, code 70 gives 50 * 100 / 200 = 25 percent.
    float f = static_cast<float>((static_cast<double>(a) - min) * 100.0 /
                                 (static_cast<double>(max) - min));
    return static_cast<int32_t>(plat::RoundToInt(f));
}

int32_t CellIntValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t v = 0;
    // The cap is one above the largest int32_t so that "-2147483648" survives the negation, while
    // the same digits without a sign are clamped to 2147483647. Capping at each digit also keeps v
    // * 10 from overflowing on long texts.
    const int64_t cap = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        v = std::min(cap, v * 10 + (text[i] - '0'));
    if (negative) v = -v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

uint16_t CellStoredValue(std::string_view text, int maxChars) {
    size_t limit = std::min(text.size(), static_cast<size_t>(std::max(maxChars, 0)));
    size_t blank = text.substr(0, limit).find(' ');
    // maxChars limits only the search for a blank, not the text: "12 34" becomes 12, but "12345"
    // is converted whole. A leading blank leaves an empty text, hence 0.
    if (blank != std::string_view::npos) text = text.substr(0, blank);
    int32_t v = text.empty() ? 0 : CellIntValue(text);
    return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF);
}

GridCell LookupCell(const TpsRange& range, int32_t tps, int32_t rpm,
                    const std::vector<int32_t>& rowLabels, const std::vector<int32_t>& colLabels) {
    TpsRange r = range;
    if (r.max == r.min) r = TpsRange{};  // a division by an empty range has no answer
    double pd = (static_cast<double>(tps) - r.min) / (static_cast<double>(r.max) - r.min) * 100.0;
    int64_t p = plat::RoundToInt(pd);

    GridCell cell;
    int lastRow = static_cast<int>(rowLabels.size()) - 1;
    cell.row = std::max(lastRow, 0);
    // The scan runs upwards, so the last match is the topmost row. With labels 100, 75, 50, 25 and
    // p = 60, rows 3 and 2 match and row 2 stays.
    for (int row = lastRow; row >= 0; --row)
        if (p >= rowLabels[static_cast<size_t>(row)]) cell.row = row;
    cell.col = 1;
    for (int c = 1; c < static_cast<int>(colLabels.size()); ++c)
        if (rpm >= colLabels[static_cast<size_t>(c)]) cell.col = c;
    return cell;
}

std::vector<int32_t> DefaultRowLabels(int rows, int32_t tpsMax) {
    std::vector<int32_t> labels;
    if (rows < 2) return labels;
    // Five rows and tpsMax 100 give 100, 75, 50, 25. The check above keeps the divisor from being
    // 0.
    for (int r = 0; r <= rows - 2; ++r) labels.push_back(tpsMax - (tpsMax / (rows - 1)) * r);
    return labels;
}

std::vector<int32_t> DefaultColLabels(int cols, int32_t rpmMax) {
    std::vector<int32_t> labels(1, 0);
    if (cols < 2) return labels;
    for (int c = 1; c <= cols - 1; ++c) labels.push_back((rpmMax / (cols - 1)) * c);
    return labels;
}

}  // namespace live
