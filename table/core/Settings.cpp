/*
 * Converts the settings cells to box values and back. ShowSettings divides the percent cells by
 * 1.28 and CollectSettings multiplies again, both rounding, so a round trip can move a cell: 2
 * shows as 2 and comes back as 3. Box texts go through ParseBoxInteger first, which never fails
 * but saturates.
 */
#include "table/core/Settings.h"

#include <cctype>
#include <limits>

#include "link/Protocol.h"
#include "platform/Rounding.h"

namespace tab {
namespace {

// The nearest double to 1.28, widened: not 1.28L.
const long double kFactor = static_cast<long double>(1.28);

int32_t R(long double x) { return static_cast<int32_t>(plat::RoundToInt(x)); }

}  // namespace

void SetDefaultSettings(TabImage& image) {
    static constexpr int32_t kDefaults[8] = {4, 5, 128, 64, 128, 0, 128, 255};
    for (int i = 0; i < 8; ++i) image[kMafTime + i] = kDefaults[i];
}

ShownSettings ShowSettings(const TabImage& image) {
    ShownSettings s;
    s.mafTime = image[kMafTime];
    s.treshold = image[kTreshold];
    // The cell is centred on 128: 192 shows as 50 and 64 as -50.
    s.enrichment = R(static_cast<long double>(image[kEnrichment] - 128) / kFactor);
    s.enleanment = R(static_cast<long double>(image[kEnleanment]) / kFactor);
    s.smoothMaf = R(static_cast<long double>(image[kSmoothMaf]) / kFactor);
    // Cell value 231 is -25 as a signed byte, shown as -2.5.
    s.smoothTps = Signed8(image[kSmoothTps]) / 10.0;
    s.smoothRpm = R(static_cast<long double>(image[kSmoothRpm]) / kFactor);
    s.tpsThreshold = image[kTpsThreshold];
    s.iswInvert = image[kIswInvert] != 0;
    s.wotInvert = image[kWotInvert] != 0;
    return s;
}

int32_t ParseBoxInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t v = 0;
    // One above the int32 maximum, so that -2147483648 stays reachable after the sign is applied.
    // Holding v here at each digit also keeps a long digit string from overflowing int64.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > kLimit) v = kLimit;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

void CollectSettings(TabImage& image, const IntegerBoxes& b,
                     const std::function<double()>& smoothTps) {
    image[kMafTime] = b.mafTime;
    image[kTreshold] = b.treshold;
    // The reverse of the shift in ShowSettings: 50 gives 64 + 128 = 192.
    image[kEnrichment] = R(static_cast<long double>(b.enrichment) * kFactor + 128);
    image[kEnleanment] = R(static_cast<long double>(b.enleanment) * kFactor);
    image[kSmoothMaf] = R(static_cast<long double>(b.smoothMaf) * kFactor);
    // Same scaling as the "fiub" data byte: times 10 in double, truncated, low 8 bits.
    image[kSmoothTps] = proto::TpsSmoothingData(smoothTps());
    image[kSmoothRpm] = R(static_cast<long double>(b.smoothRpm) * kFactor);
    // IntegerBoxes has no field for this cell, so a collected image carries 255 whatever was shown
    // before.
    image[kTpsThreshold] = 255;
}

}  // namespace tab
