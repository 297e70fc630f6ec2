// The MAF smoothing analysis and the two moving averages of the log (Qt-free).
//
// Not thread-safe: the caller holds the channel lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "livedata/core/Channels.h"

namespace live {

inline constexpr int32_t kStartMafSmoothing = 21;  // the factor every start begins with
inline constexpr int32_t kMafSmoothingAtFloor = 255;

struct MafAnalysisResult {
    bool found = false;  // enough spikes: the factor was lowered (or stands at 1)
    int32_t value = 0;   // the factor to announce: 1..20, or 255 when it stays at 1
};

// Analyses the wide-open-throttle run that ended at or before sample g: writes its MAF
// analysis into LogCorr, counts the MAF spikes against the 40-sample average and, with
// five or more, lowers mafSmoothing by one and marks the spike starts in the marker
// channel.
MafAnalysisResult AnalyseMafSmoothing(Channels& channels, size_t g,
                                      const std::function<int32_t(int32_t tps)>& tpsPercent,
                                      int32_t& mafSmoothing);

// LogCorr[e] := the 40-sample average of MAF around e (20 before, e, 19 after), truncated,
// for from <= e < to; the window is cut to the samples that exist.
void SmoothMaf(Channels& channels, int64_t from, int64_t to);

// O2SM[e] := the 40-sample average of O2 around e, truncated, for from <= e < to. Nothing
// happens when from < 20; windows that would reach past the last sample are not computed.
void SmoothO2(Channels& channels, int64_t from, int64_t to);

}  // namespace live
