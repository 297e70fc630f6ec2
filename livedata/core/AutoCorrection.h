// The O2 autocorrection controller, one step per 100 ms tick (Qt-free).
//
// The step looks at the newest sample g of the channels: a window of the last 21 MAF
// samples, the average of the last 10 O2 samples against the reference that the O2 grid
// gives for the sample's throttle and engine speed. It yields the status record of the
// tick (message 7) or nothing when there are fewer than 121 samples. In the MAF
// smoothing mode it also says when a wide-open-throttle run has just ended, so that the
// caller runs the MAF analysis (MafAnalysis.h) before it sends the record.
//
// Not thread-safe: the caller holds the channel lock for the step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "livedata/core/Channels.h"

namespace live {

// Status colours (ARGB).
inline constexpr uint32_t kColourIdle = 0xFFDCE406;       // off, link lost, reconnected
inline constexpr uint32_t kColourWideOpen = 0xFFFF00FF;   // MAF smoothing above 95 %
inline constexpr uint32_t kColourForcedIdle = 0xFF87CEEB;
inline constexpr uint32_t kColourHeld = 0xFF808080;       // trained point, or run complete
inline constexpr uint32_t kColourPulsations = 0xFFFF0000;
inline constexpr uint32_t kColourFast = 0xFF008000;
inline constexpr uint32_t kColourFine = 0xFF00FF00;

inline constexpr int kAutoCorrTypeMafSmoothing = 3;
inline constexpr int32_t kNoO2Memory = 1024;
inline constexpr int kMinSamplesForStep = 121;
inline constexpr int kWideOpenPercent = 95;

// The logger's settings the step reads, as the dashboard last set them.
struct ControllerSettings {
    bool autoCorrOn = false;
    int32_t autoCorrType = 0;
    bool vFall = false;
    int32_t forcedIdleRpm = 1200;
    int32_t forcedIdleTps = 2;
    int32_t fast = 2;
    int32_t fine = 4;
    int32_t mafPulsations = 10;
    int32_t o2SensorType = 0;
};

// Lasts for the whole run; a start clears only reconnectSeen (and the caller's
// last-TPS-percent field).
struct ControllerState {
    int32_t tickCounter = 0;
    int32_t interval = 2;
    int32_t crossings = 0;
    int32_t o2Memory = kNoO2Memory;
    bool reconnectSeen = false;
};

struct ControllerEnv {
    std::function<int32_t(int32_t tps)> tpsPercent;
    std::function<int32_t(int32_t tps, int32_t rpm)> lookupReference;
    const int32_t* trained = nullptr;  // 256 trained values (0 = none), or null
    bool reconnectRequest = false;     // the link's reconnect request
};

struct AutoCorrStatus {
    int32_t mafMin = 0;
    int32_t mafMax = 0;
    int32_t step = 0;
    bool apply = false;
    bool reconnected = false;
    uint32_t colour = kColourIdle;
    bool reset = false;
};

struct ControllerOutcome {
    bool send = false;        // a status record is due this tick
    bool analyseMaf = false;  // a wide-open-throttle run ended: analyse at g first
    AutoCorrStatus status;
};

// lastTpsPercent and o2Reference are the logger's fields of those names.
ControllerOutcome ControllerStep(const Channels& channels, size_t g,
                                 const ControllerSettings& settings, ControllerState& state,
                                 int32_t& lastTpsPercent, int32_t& o2Reference,
                                 const ControllerEnv& env);

}  // namespace live
