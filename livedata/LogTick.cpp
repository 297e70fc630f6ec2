// The 100 ms tick: the live sample (message 6) and the autocorrection step (message 7),
// and the MAF smoothing analysis (message 8).
#include "link/LinkState.h"
#include "livedata/Log_IAT_ECT_CORR.h"
#include "livedata/O2Sensor.h"
#include "livedata/TabGrid.h"
#include "livedata/core/MafAnalysis.h"
#include "platform/NumberText.h"
#include "table/Table_IAT_ECT_CORR.h"

namespace {

// g comes from the common sample count, which a channel may fall short of; reading 0 there avoids
// an index past its end.
int32_t At(const live::Channels& c, int channel, size_t g) {
    const auto& v = c[channel];
    return g < v.size() ? v[g] : 0;  // a loaded log has no correction channels
}

}  // namespace

// Copies the newest sample under the lock, releases it to broadcast message 6, then locks again to
// run the controller step on the same g. Holding the lock throughout could deadlock when a
// listener's nested event loop fires this timer again, since std::mutex is not recursive.
void TZelvoLog::TimerTick() {
    TLiveDataMsg live;
    size_t g = 0;
    {
        std::lock_guard lock(FChannelLock);
        if (FChannels.Empty()) return;
        g = FChannels.Size() - 1;
        live.Converter = At(FChannels, live::kConverter, g);
        live.Maf = At(FChannels, live::kMaf, g);
        live.TpsRaw = At(FChannels, live::kTps, g);
        live.Marker = At(FChannels, live::kMarker, g);
        live.Iat = At(FChannels, live::kIat, g);
        live.Ect = At(FChannels, live::kEct, g);
        live.IatCorr = At(FChannels, live::kIatCorr, g);
        live.EctCorr = At(FChannels, live::kEctCorr, g);
        live.Rpm = At(FChannels, live::kRpm, g);
        live.O2Raw = At(FChannels, live::kO2, g);
    }
    // Scales the code 0..255 to 0..5 V: 51 gives 51 * 5.0 / 255.0 = 1.0 V.
    live.TpsText = QString::number(live.TpsRaw) + "N" + plat::NumText(live.TpsRaw * 5.0 / 255.0, 2) + "V";
    O2Convert(live.O2Raw, FO2SensorType, live.O2Gauge, live.O2Colour, live.O2Text);
    if (FTable)
        FTable->UpdateDashValues(live.Maf, live.Converter, live.TpsRaw, live.Iat, live.Ect,
                                 live.IatCorr, live.EctCorr);
    FBroadcaster->Broadcast(&live);

    // g + 1 is the sample count: with 120 samples (g = 119) the tick ends after message 6, with
    // 121 it goes on.
    if (g + 1 < static_cast<size_t>(live::kMinSamplesForStep)) return;
    live::ControllerSettings s;
    s.autoCorrOn = FAutoCorrOn;
    s.autoCorrType = FAutoCorrType;
    s.vFall = FVFall;
    s.forcedIdleRpm = FForcedIdleRpm;
    s.forcedIdleTps = FForcedIdleTps;
    s.fast = FFast;
    s.fine = FFine;
    s.mafPulsations = FMafPulsations;
    s.o2SensorType = FO2SensorType;
    live::ControllerEnv env;
    // Both callbacks run inside ControllerStep, so with FChannelLock held: they must not take that
    // lock themselves.
    env.tpsPercent = [this](int32_t tps) { return FTabGrid->TpsPercent(tps); };
    env.lookupReference = [this](int32_t tps, int32_t rpm) {
        return FTabGrid->LookupReference(tps, rpm);
    };
    env.trained = FTable ? FTable->FTrained.data() : nullptr;
    env.reconnectRequest = FLink && FLink->FReconnectRequest.load();
    live::ControllerOutcome out;
    {
        std::lock_guard lock(FChannelLock);
        // The listeners of message 6 may have let a start or a load run meanwhile.
        if (g >= FChannels.Size()) return;
        out = live::ControllerStep(FChannels, g, s, FController, FLastTpsPercent, FO2Reference, env);
    }
    if (!out.send) return;
    // Runs after the lock is released, because it takes the lock itself; its message 8 thus goes
    // out before message 7.
    if (out.analyseMaf) AnalyseMafSmoothing(static_cast<int32_t>(g));
    TAutoCorrMsg m;
    m.MafMin = out.status.mafMin;
    m.MafMax = out.status.mafMax;
    m.Step = out.status.step;
    m.Apply = out.status.apply;
    m.Reconnected = out.status.reconnected;
    m.Colour = out.status.colour;
    m.Reset = out.status.reset;
    FBroadcaster->Broadcast(&m);
}

// Broadcasts message 8 and returns true just when the analysis finds a value. A negative g is
// refused first, as the cast to size_t would turn it into a huge index.
bool TZelvoLog::AnalyseMafSmoothing(int32_t g) {
    if (g < 0) return false;
    live::MafAnalysisResult r;
    {
        std::lock_guard lock(FChannelLock);
        r = live::AnalyseMafSmoothing(FChannels, static_cast<size_t>(g),
                                      [this](int32_t tps) { return FTabGrid->TpsPercent(tps); },
                                      FMafSmoothing);
    }
    if (!r.found) return false;
    TMafSmoothingMsg m;
    m.Value = r.value;
    FBroadcaster->Broadcast(&m);
    return true;
}
