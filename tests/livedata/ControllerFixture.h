// Synthetic channels and environment for the controller and MAF analysis tests.
#pragma once

#include <array>
#include <cstdint>

#include "livedata/core/AutoCorrection.h"
#include "livedata/core/GridCore.h"

namespace testlive {

struct ControllerFixture {
    live::Channels ch;
    live::ControllerSettings s;
    live::ControllerState st;
    int32_t lastTps = 0;
    int32_t o2Ref = 0;
    int32_t reference = 25;
    live::TpsRange range{0, 100};  // a TPS code reads as its own percent
    std::array<int32_t, 256> trained{};
    live::ControllerEnv env;

    ControllerFixture() {
        s.autoCorrOn = true;
        env.tpsPercent = [this](int32_t t) { return range.Percent(t); };
        env.lookupReference = [this](int32_t, int32_t) { return reference; };
        env.trained = trained.data();
    }

    void Fill(int n, int32_t maf = 100, int32_t tps = 50, int32_t rpm = 3000, int32_t o2 = 30) {
        ch.Clear();
        live::Sample smp{};
        smp[live::kMaf] = maf;
        smp[live::kTps] = tps;
        smp[live::kRpm] = rpm;
        smp[live::kO2] = o2;
        smp[live::kConverter] = 120;
        for (int i = 0; i < n; ++i) ch.Append(smp);
    }
    // Sets channel c of the newest `count` samples.
    void SetTail(int c, int count, int32_t v) {
        auto& col = ch[c];
        for (size_t i = col.size() - static_cast<size_t>(count); i < col.size(); ++i) col[i] = v;
    }
    live::ControllerOutcome Tick() {
        return live::ControllerStep(ch, ch.Size() - 1, s, st, lastTps, o2Ref, env);
    }
};

}  // namespace testlive
