#include "livedata/core/MafAnalysis.h"

#include <algorithm>
#include <cstdlib>

#include "livedata/core/AutoCorrection.h"

namespace live {
namespace {

constexpr int32_t kSpikeDelta = 6;
constexpr int32_t kSpikeRpm = 1500;
constexpr int kMinSpikes = 5;
constexpr int64_t kMinRun = 60;
constexpr int64_t kSettle = 30;  // samples after the run's start left out of the analysis

// dst[e] := the truncated mean of src over e-20..e+19, the window cut to the samples src
// holds, for from <= e < to (to <= src.size() and dst.size()). One pass: the window's sum
// moves with e, and the cells are read and written in their own types, so a stop after
// hours of recording costs one add and one subtract a sample.
template <int Src, int Dst>
void MovingAverage(Channels& c, int64_t from, int64_t to) {
    if (from >= to) return;
    using S = ChannelValue<Src>;
    using D = ChannelValue<Dst>;
    const Column& src = c[Src];
    Column& dst = c[Dst];
    const int64_t n = static_cast<int64_t>(src.size());
    auto lo = [](int64_t e) { return std::max<int64_t>(e - 20, 0); };
    auto hi = [n](int64_t e) { return std::min<int64_t>(e + 19, n - 1); };
    auto block = [](int64_t i) { return static_cast<size_t>(i) >> Column::kBlockShift; };
    auto cell = [](int64_t i) { return static_cast<size_t>(i) & Column::kBlockMask; };
    auto get = [&](int64_t i) -> int32_t { return src.BlockData<S>(block(i))[cell(i)]; };
    int32_t sum = 0;  // 40 values of at most 16 bits
    for (int64_t i = lo(from); i <= hi(from); ++i) sum += get(i);
    for (int64_t e = from;;) {
        const auto count = static_cast<int32_t>(hi(e) - lo(e) + 1);
        dst.BlockData<D>(block(e))[cell(e)] = static_cast<D>(sum / count);  // truncates as before
        if (++e == to) break;
        if (e >= 21) sum -= get(e - 21);    // the window's first sample leaves
        if (e + 19 < n) sum += get(e + 19);  // and a new last one comes, while there is one
    }
}

// Walks the spike range; calls onSpike(l) where a spike starts and returns the count.
template <class F>
int WalkSpikes(const Channels& c, int64_t from, int64_t to, F onSpike) {
    int count = 0;
    bool inSpike = false;
    for (int64_t l = from; l <= to; ++l) {
        size_t i = static_cast<size_t>(l);
        int32_t d = std::abs(c[kLogCorr][i] - c[kMaf][i]);
        bool fast = c[kRpm][i] > kSpikeRpm;
        // A difference of exactly 6 neither opens nor closes a spike, and at 1500 RPM or less the
        // state is held, so 7, 6, 7 counts once.
        if (d > kSpikeDelta && !inSpike && fast) {
            ++count;
            inSpike = true;
            onSpike(i);
        }
        if (d < kSpikeDelta && inSpike && fast) inSpike = false;
    }
    return count;
}

}  // namespace

void SmoothMaf(Channels& c, int64_t from, int64_t to) {
    int64_t n = static_cast<int64_t>(std::min(c[kMaf].size(), c[kLogCorr].size()));
    from = std::max<int64_t>(from, 0);
    to = std::min(to, n);
    MovingAverage<kMaf, kLogCorr>(c, from, to);
}

void SmoothO2(Channels& c, int64_t from, int64_t to) {
    if (from < 20) return;
    int64_t n = static_cast<int64_t>(std::min(c[kO2].size(), c[kO2Sm].size()));
    to = std::min(to, n - 19);
    MovingAverage<kO2, kO2Sm>(c, from, to);
}

MafAnalysisResult AnalyseMafSmoothing(Channels& c, size_t g,
                                      const std::function<int32_t(int32_t)>& tpsPercent,
                                      int32_t& mafSmoothing) {
    MafAnalysisResult res;
    for (int ch : {kConverter, kMarker, kMaf, kTps, kRpm, kLogCorr})
        if (g >= c[ch].size()) return res;
    const auto& tps = c[kTps];
    // Without a wide-open sample both walks end at 0, and the length test returns before any
    // channel is written.
    int64_t end = static_cast<int64_t>(g);
    while (end > 0 && tpsPercent(tps[static_cast<size_t>(end)]) < kWideOpenPercent) --end;
    int64_t start = end;
    while (start > 0 && tpsPercent(tps[static_cast<size_t>(start)]) >= kWideOpenPercent) --start;
    if (end - start < kMinRun) return res;

    auto& logCorr = c[kLogCorr];
    auto at = [](int64_t i) { return static_cast<size_t>(i); };
    logCorr[at(start)] = c[kConverter][at(start)];
    for (int64_t i = start + 1; i < start + kSettle; ++i) logCorr[at(i)] = 50;
    for (int64_t i = start + kSettle; i <= end; ++i)
        logCorr[at(i)] = c[kRpm][at(i)] > kSpikeRpm ? c[kConverter][at(i)] : 0;
    SmoothMaf(c, start + kSettle, end);

    // A window reaches 20 back and 19 on, so between these bounds it stays inside the run.
    int count = WalkSpikes(c, start + kSettle, end - 40, [](size_t) {});
    if (count < kMinSpikes) return res;
    if (mafSmoothing > 1) {
        --mafSmoothing;
        res.value = mafSmoothing;
    } else {
        res.value = kMafSmoothingAtFloor;
    }
    // Marking waits for the count, so a run with too few spikes leaves the marker channel
    // untouched.
    WalkSpikes(c, start + kSettle, end - 40, [&c](size_t l) { c[kMarker][l] = c[kMaf][l]; });
    res.found = true;
    return res;
}

}  // namespace live
