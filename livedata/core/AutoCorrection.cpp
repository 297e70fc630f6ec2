/*
 * Decides one correction step from the newest samples and the state kept between ticks. Guards run
 * first and can end the tick before the O2 comparison; a tick that passes them counts towards the
 * interval, and a full interval compares the O2 average with the reference. Below wide-open
 * throttle a run begins fast, turns fine after a crossing and ends with apply set at the next one.
 */
#include "livedata/core/AutoCorrection.h"

#include <algorithm>

#include "livedata/core/O2.h"

namespace live {

ControllerOutcome ControllerStep(const Channels& ch, size_t g, const ControllerSettings& s,
                                 ControllerState& st, int32_t& lastTpsPercent,
                                 int32_t& o2Reference, const ControllerEnv& env) {
    ControllerOutcome out;
    for (int c : {kMaf, kTps, kRpm, kO2})
        if (g >= ch[c].size()) return out;
    // Also keeps g - 20 and g - 9 below from wrapping around, as g is unsigned.
    if (g + 1 < static_cast<size_t>(kMinSamplesForStep)) return out;

    const auto& maf = ch[kMaf];
    const int32_t tps = ch[kTps][g];
    const int32_t rpm = ch[kRpm][g];
    AutoCorrStatus& r = out.status;
    r.mafMin = r.mafMax = maf[g - 20];
    for (size_t i = g - 19; i <= g; ++i) {
        r.mafMin = std::min(r.mafMin, maf[i]);
        r.mafMax = std::max(r.mafMax, maf[i]);
    }
    out.send = true;

    if (s.autoCorrType == kAutoCorrTypeMafSmoothing) {
        int32_t p = env.tpsPercent(tps);
        if (p > kWideOpenPercent) {
            lastTpsPercent = p;
            st.crossings = 0;
            r.colour = kColourWideOpen;
            r.reset = true;
            return out;
        }
        // Fires once as the throttle leaves wide open: percents 97, 95, 94 trigger at 94, since 95
        // itself counts as neither above nor below.
        if (lastTpsPercent >= kWideOpenPercent && p < kWideOpenPercent) out.analyseMaf = true;
        lastTpsPercent = p;
    }
    if (!s.autoCorrOn) return out;
    if (env.reconnectRequest) {
        st.reconnectSeen = true;
        r.reset = true;
        return out;
    }
    if (st.reconnectSeen) {
        st.reconnectSeen = false;
        r.reset = true;
        r.reconnected = true;
        return out;
    }
    if (rpm >= s.forcedIdleRpm && env.tpsPercent(tps) <= s.forcedIdleTps) {
        st.crossings = 0;
        r.reset = true;
        r.colour = kColourForcedIdle;
        return out;
    }
    if (env.trained) {
        // Clamped to the 256 entries of trained; one trained value within the MAF window is enough
        // to hold.
        for (int32_t m = std::max(r.mafMin, 0); m <= std::min(r.mafMax, 255); ++m) {
            if (env.trained[m] != 0) {
                st.crossings = 0;
                r.reset = true;
                r.colour = kColourHeld;
                return out;
            }
        }
    }
    if (r.mafMax - r.mafMin > s.mafPulsations) {
        st.o2Memory = kNoO2Memory;
        st.crossings = 0;
        r.reset = true;
        r.colour = kColourPulsations;
        return out;
    }

    int32_t fast = s.fast, fine = s.fine, limit = 1;
    if (env.tpsPercent(tps) > kWideOpenPercent) {
        fast = 1;
        fine = 1;
        limit = 0;
    }
    if (st.crossings == 0) {
        r.colour = kColourFast;
        st.interval = fast;
    } else {
        r.colour = kColourFine;
        st.interval = fine;
    }
    // Ticks short of the interval still send their colour with step 0; an interval of 2 steps on
    // every second tick that gets here.
    if (++st.tickCounter < st.interval) return out;
    st.tickCounter = 0;
    o2Reference = env.lookupReference(tps, rpm);

    const auto& o2 = ch[kO2];
    int32_t prev, avg, ref;
    int64_t sum = 0;
    // Wideband values are mirrored as 255 - value, reference included, so the comparison below
    // serves both sensor kinds: 200 against 180 becomes 55 against 75.
    if (IsWideband(s.o2SensorType)) {
        int32_t memory = st.o2Memory > 256 ? 255 : st.o2Memory;
        prev = 255 - memory;
        for (size_t i = g - 9; i <= g; ++i) sum += 255 - o2[i];
        ref = 255 - o2Reference;
    } else {
        prev = st.o2Memory;
        for (size_t i = g - 9; i <= g; ++i) sum += o2[i];
        ref = o2Reference;
    }
    avg = static_cast<int32_t>(sum / 10);

    const int32_t stepAbove = s.vFall ? +1 : -1;  // while the O2 average reads at or above ref
    // With vFall false, limit 1 and ref 100, an average of 90 steps +1. A rise to 105 after prev
    // 90 is a crossing: the first steps -1 and turns fine, the second ends the run.
    if (avg < ref) {
        r.step = -stepAbove;
    } else if (prev >= ref) {
        r.step = stepAbove;
    } else if (st.crossings >= limit) {
        r.step = 0;
        st.o2Memory = kNoO2Memory;
        r.colour = kColourHeld;
        st.crossings = 0;
        r.apply = true;
        return out;
    } else {
        ++st.crossings;
        r.step = stepAbove;
    }
    st.o2Memory = o2[g];
    return out;
}

}  // namespace live
