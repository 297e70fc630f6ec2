#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "livedata/core/MafAnalysis.h"
#include "tests/livedata/ControllerFixture.h"

using namespace live;
using testlive::ControllerFixture;

namespace {

constexpr int kStart = 200;  // the last sample before the run

// Samples kStart+1 .. kStart+runLength at wide-open throttle, MAF 100 with three-sample
// spikes of 130 at the given offsets from kStart; the newest sample (g) is after the run.
struct WotRun {
    ControllerFixture f;
    size_t g = 0;
    int32_t factor = 21;

    WotRun(int runLength, const std::vector<int>& spikes, int32_t spikeRpm = 3000) {
        int n = kStart + runLength + 5;
        f.Fill(n, 100, 0, 3000, 30);
        // The converter values run from 120 to 126, so a copy of them in the log-correction
        // channel cannot be mistaken for the constant 50 or the MAF average 100.
        for (int i = 0; i < n; ++i) f.ch[kConverter][static_cast<size_t>(i)] = 120 + i % 7;
        for (int i = kStart + 1; i <= kStart + runLength; ++i) f.ch[kTps][static_cast<size_t>(i)] = 100;
        for (int s : spikes)
            for (int k = 0; k < 3; ++k) {
                f.ch[kMaf][static_cast<size_t>(kStart + s + k)] = 130;
                f.ch[kRpm][static_cast<size_t>(kStart + s + k)] = spikeRpm;
            }
        // Four samples with closed throttle follow the run, and g is the last of them.
        g = static_cast<size_t>(n - 1);
    }
    MafAnalysisResult Analyse() { return AnalyseMafSmoothing(f.ch, g, f.env.tpsPercent, factor); }
};

const std::vector<int> kFiveSpikes = {40, 80, 120, 160, 200};

}  // namespace

// A run of 59 leaves the log-correction channel untouched. A run of 60 covers samples 201 to 260:
// 201 to 229 get 50, 230 to 259 the average, and 260 keeps the converter value.
TEST(MafAnalysis, RunsShorterThanSixtySamplesAreNotAnalysed) {
    WotRun r59(59, {});
    EXPECT_FALSE(r59.Analyse().found);
    for (int32_t v : r59.f.ch[kLogCorr]) ASSERT_EQ(v, 0);

    WotRun r60(60, {});
    EXPECT_FALSE(r60.Analyse().found);  // analysed, but its spike range is empty
    const auto& lc = r60.f.ch[kLogCorr];
    const auto& conv = r60.f.ch[kConverter];
    EXPECT_EQ(lc[kStart], conv[kStart]);
    EXPECT_EQ(lc[kStart + 1], 50);
    EXPECT_EQ(lc[kStart + 29], 50);
    EXPECT_EQ(lc[kStart + 30], 100);  // the MAF average
    EXPECT_EQ(lc[kStart + 59], 100);
    EXPECT_EQ(lc[kStart + 60], conv[kStart + 60]);  // the run's last sample keeps step 4's value
    EXPECT_EQ(lc[kStart + 61], 0);
}

// Five counted spikes lower the factor by one, but never below 1: there the result is 255 and the
// factor stays. In the last case the run ends at sample 500, so the limit is 460; the spike at 462
// drops out and four are left.
TEST(MafAnalysis, FactorSteps) {
    struct Case { const char* name; std::vector<int> spikes; int32_t rpm, before; bool found; int32_t value, after; };
    const Case cases[] = {
        {"five spikes lower 21 to 20", kFiveSpikes, 3000, 21, true, 20, 20},
        {"four spikes are not enough", {40, 80, 120, 160}, 3000, 21, false, 0, 21},
        {"at 1 the value is 255", kFiveSpikes, 3000, 1, true, 255, 1},
        {"2 goes to 1", kFiveSpikes, 3000, 2, true, 1, 1},
        {"spikes at 1500 RPM do not count", kFiveSpikes, 1500, 21, false, 0, 21},
        {"a spike past end - 40 does not count", {40, 80, 120, 160, 262}, 3000, 21, false, 0, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WotRun r(300, c.spikes, c.rpm);
        r.factor = c.before;
        auto res = r.Analyse();
        EXPECT_EQ(res.found, c.found);
        if (c.found) {
            EXPECT_EQ(res.value, c.value);
        }
        EXPECT_EQ(r.factor, c.after);
        // A counted spike is marked on its first sample with its MAF value, and the sample after
        // it stays 0. When too few spikes count, none of them is marked.
        for (int s : c.spikes) {
            int32_t marker = r.f.ch[kMarker][static_cast<size_t>(kStart + s)];
            EXPECT_EQ(marker, c.found ? 130 : 0) << s;
            EXPECT_EQ(r.f.ch[kMarker][static_cast<size_t>(kStart + s + 1)], 0);
        }
    }
}

TEST(Smoothing, O2AtStop) {
    // The range 30 to n - 20 is empty up to n = 50. At 51 it holds just sample 30, whose window
    // 10..49 has the mean 29.5, cut to 29.
    for (int n : {20, 50, 51, 100}) {
        SCOPED_TRACE(n);
        Channels c;
        for (int i = 0; i < n; ++i) {
            Sample s{};
            s[kO2] = i;
            c.Append(s);
        }
        SmoothO2(c, 30, n - 20);
        for (int i = 0; i < n; ++i) {
            int32_t expected = i >= 30 && i < n - 20 ? i - 1 : 0;  // mean of i-20..i+19 is i - 0.5
            ASSERT_EQ(c[kO2Sm][static_cast<size_t>(i)], expected) << i;
        }
    }
}

TEST(Smoothing, O2BoundsAreKept) {
    Channels c;
    for (int i = 0; i < 100; ++i) {
        Sample s{};
        s[kO2] = 40;
        c.Append(s);
    }
    SmoothO2(c, 19, 80);
    EXPECT_EQ(c[kO2Sm][50], 0);  // below 20: nothing at all
    SmoothO2(c, 30, 100);        // past n - 19: cut there
    EXPECT_EQ(c[kO2Sm][80], 40);
    EXPECT_EQ(c[kO2Sm][81], 0);
}

// Unlike the O2 average, this one goes on to the newest sample and divides by the number of
// samples its shortened window still has.
TEST(Smoothing, MafWindowIsCutNearTheNewestSample) {
    Channels c;
    for (int i = 0; i < 100; ++i) {
        Sample s{};
        s[kMaf] = i;
        c.Append(s);
    }
    SmoothMaf(c, 80, 100);
    EXPECT_EQ(c[kLogCorr][80], 79);  // 60..99 complete: 79.5
    EXPECT_EQ(c[kLogCorr][99], 89);  // 79..99 only: 89
    EXPECT_EQ(c[kLogCorr][79], 0);
}

namespace {

// The 40-sample mean summed in full for each sample, as the window is defined.
int32_t DirectMean(const Column& v, int64_t e) {
    const int64_t n = static_cast<int64_t>(v.size());
    const int64_t lo = std::max<int64_t>(e - 20, 0), hi = std::min<int64_t>(e + 19, n - 1);
    int64_t sum = 0;
    for (int64_t i = lo; i <= hi; ++i) sum += v[static_cast<size_t>(i)];
    return static_cast<int32_t>(sum / (hi - lo + 1));
}

// Byte values of a channel: ramps, the range's limits, a sensor's swing and noise.
int32_t Pattern(int kind, int i) {
    switch (kind) {
        case 0: return i % 256;                              // ramp through the byte range
        case 1: return 255;                                  // the top of the range throughout
        case 2: return 0;
        case 3: return i % 2 ? 255 : 0;                      // limit to limit every sample
        case 4: return (i / 37) % 2 ? 223 : 12;              // a narrowband sensor's rich/lean swing
        case 5: return 90 + static_cast<int32_t>((i * 7919u) % 61u);  // a wideband sensor's noise
        default: return static_cast<int32_t>((static_cast<uint32_t>(i) * 2654435761u) >> 24);
    }
}

}  // namespace

// The one-pass averages give what the full sum gives, sample for sample, for short channels,
// windows cut at both ends, ranges across a storage block and values at the range's limits.
TEST(Smoothing, OnePassAveragesEqualTheFullSum) {
    const int lengths[] = {1, 19, 20, 21, 39, 40, 41, 59, 60, 61, 100,
                           static_cast<int>(Column::kBlockSamples) + 45};
    for (int n : lengths)
        for (int kind = 0; kind <= 6; ++kind) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", pattern " << kind);
            Channels c;
            for (int i = 0; i < n; ++i) {
                Sample s{};
                s[kO2] = Pattern(kind, i);
                s[kMaf] = Pattern(kind, i + 3);
                c.Append(s);
            }
            const Channels before = c;
            struct Range { int64_t from, to; };
            const Range ranges[] = {{30, n - 20}, {20, n}, {0, n}, {n / 2, n / 2 + 1}, {n - 1, n}};
            for (const Range& r : ranges) {
                Channels o2 = before, maf = before;
                SmoothO2(o2, r.from, r.to);
                SmoothMaf(maf, r.from, r.to);
                const int64_t o2To = std::min<int64_t>(r.to, n - 19);
                for (int64_t e = 0; e < n; ++e) {
                    const size_t i = static_cast<size_t>(e);
                    const bool o2Done = r.from >= 20 && e >= r.from && e < o2To;
                    ASSERT_EQ(o2[kO2Sm][i], o2Done ? DirectMean(before[kO2], e) : 0)
                        << "O2 from " << r.from << " to " << r.to << " at " << e;
                    const bool mafDone = e >= std::max<int64_t>(r.from, 0) && e < r.to;
                    ASSERT_EQ(maf[kLogCorr][i], mafDone ? DirectMean(before[kMaf], e) : 0)
                        << "MAF from " << r.from << " to " << r.to << " at " << e;
                }
            }
        }
}
