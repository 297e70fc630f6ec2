// The message records the logger receives (3, 4) and sends (6, 7, 8).
//
// Each lives on its sender's stack for one Broadcast, except the reader thread's stop and
// link-lost records, which the logger keeps.
#pragma once

#include <QString>
#include <cstdint>

#include "link/Broadcaster.h"

// Messages 3 (msgLogStart) and 4 (msgLogStop). For 3, Param is the O2 sensor type index
// 0..3 of the O2 sensor type box; for 4 it is not read.
struct TLogControlMsg : TBroadcastMsg {
    int32_t Param = 0;
    explicit TLogControlMsg(int32_t id = msgLogStart, int32_t param = 0) : Param(param) {
        MsgID = id;
    }
};

// Message 6: the newest sample, every 100 ms while the logger runs.
struct TLiveDataMsg : TBroadcastMsg {
    int32_t Converter = 0;
    int32_t Maf = 0;
    int32_t TpsRaw = 0;  // 8-bit TPS code
    int32_t Marker = 0;
    int32_t Iat = 0;
    int32_t Ect = 0;
    int32_t IatCorr = 0;  // signed
    int32_t EctCorr = 0;  // signed
    QString TpsText;      // "128N2.51V"
    int32_t Rpm = 0;
    int32_t O2Raw = 0;    // the O2 channel value
    QString O2Text;
    uint32_t O2Colour = 0;  // ARGB
    int32_t O2Gauge = 0;
    TLiveDataMsg() { MsgID = msgLiveData; }
};

// Message 7: the autocorrection status of one tick.
struct TAutoCorrMsg : TBroadcastMsg {
    int32_t MafMin = 0;  // over the last 21 samples
    int32_t MafMax = 0;
    int32_t Step = 0;    // -1, 0 or +1: move the live correction by this much
    bool Apply = false;  // the run is complete: apply the correction to the table
    bool Reconnected = false;  // the first tick after the link came back
    uint32_t Colour = 0;       // ARGB status colour
    bool Reset = false;        // the run is interrupted: live correction back to 0
    TAutoCorrMsg() { MsgID = msgAutoCorrStatus; }
};

// Message 8: the new MAF smoothing factor 1..20, or 255 when it already stands at 1 and
// the pulsations are still found.
struct TMafSmoothingMsg : TBroadcastMsg {
    int32_t Value = 0;
    TMafSmoothingMsg() { MsgID = msgMafSmoothing; }
};
