/*
 * Takes frames off the byte stream and turns good ones into samples. A buffer goes to DecodeFrame
 * only after NextFrame has returned Good for it. Both work on the same ReaderState, which carries
 * the failure count and the slow values from frame to frame.
 */
#include "livedata/core/FrameReader.h"

#include "livedata/core/O2.h"

namespace live {

FrameResult NextFrame(ReaderState& state, const ReadFn& read, Frame& frame) {
    int got = read(frame.data(), proto::kFrameSize);
    if (got < proto::kFrameSize || state.failures >= kMaxCrcFailures) return FrameResult::LinkLost;
    if (proto::FrameCrcOk(frame.data())) {
        state.failures = 0;
        return FrameResult::Good;
    }
    ++state.failures;
    uint8_t skip = 0;
    // A bad frame thus uses up 11 bytes: a reader that starts 7 bytes into a frame is back in step
    // after three mismatches.
    read(&skip, 1);  // the next read starts one byte later
    return FrameResult::Bad;
}

Sample DecodeFrame(const Frame& f, ReaderState& st, bool marker, int32_t correction,
                   int o2Type) {
    // The slow value is stored first, so a new correction already counts in this frame's
    // enrichment.
    switch (f[proto::kSelector] & 3) {
        case proto::kIat: st.iat = f[proto::kSlowValue]; break;
        case proto::kEct: st.ect = f[proto::kSlowValue]; break;
        case proto::kIatCorrection: st.iatCorr = static_cast<int8_t>(f[proto::kSlowValue]); break;
        default: st.ectCorr = static_cast<int8_t>(f[proto::kSlowValue]); break;
    }
    Sample s{};
    s[kConverter] = f[proto::kOutput];
    s[kMarker] = marker ? kMarkerHeld : 0;
    s[kEnrichment] = f[proto::kEnrichment] + st.iatCorr + st.ectCorr;
    s[kMaf] = f[proto::kMaf];
    s[kTps] = f[proto::kTps];
    s[kRpm] = f[proto::kRpmHigh] * 256 + f[proto::kRpmLow];
    s[kO2] = O2Filter(f[proto::kO2], o2Type);
    s[kCorr] = correction;
    s[kIat] = st.iat;
    s[kEct] = st.ect;
    s[kIatCorr] = st.iatCorr;
    s[kEctCorr] = st.ectCorr;
    s[kO2Sm] = 0;
    s[kLogCorr] = 0;
    return s;
}

}  // namespace live
