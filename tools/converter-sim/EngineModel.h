// The simulator's engine (Qt-free, not thread-safe): a drive cycle of engine speed,
// throttle and airflow, intake-air and coolant temperatures, and an O2 reading that goes
// rich or lean with the converter's output against an ideal curve.
//
// The model advances 10 ms per Step(), one step per live frame. Everything random comes
// from one seeded generator, so a given seed, cycle and output sequence give the same
// frames every run.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "tools/converter-sim/ConverterSim.h"

namespace sim {

struct EngineSample {
    int rpm = 0;
    int tps = 0;  // raw throttle code
    int maf = 0;  // airflow meter code
    int iat = 0;  // intake-air temperature code
    int ect = 0;  // coolant temperature code
};

class EngineModel {
public:
    static constexpr int kStepMs = 10;

    EngineModel();

    void SetDriveCycle(std::vector<DrivePoint> cycle);
    void SetIdealCurve(const std::array<uint8_t, 256>& ideal) { ideal_ = ideal; }
    void SetSensorType(int type) { sensorType_ = type; }
    void SetNoise(double sigmaAfr) { noiseAfr_ = sigmaAfr; }
    void SetDelayMs(int ms);
    void SetSeed(uint32_t seed) { rng_.seed(seed); }

    static std::vector<DrivePoint> DefaultCycle();
    static std::array<uint8_t, 256> DefaultIdeal();

    // Advances 10 ms and returns the engine's state.
    EngineSample Step();
    // The O2 sensor byte at this step, given the converter's output for this step's
    // airflow: the mixture of `delay` ago, with noise.
    uint8_t O2(int output, int maf);

    // The air-fuel ratio that an output gives at an airflow code (no noise, no delay).
    double MixtureAfr(int output, int maf) const;
    // The idle and WOT switches at a throttle code, by the table's switch cells: bit 0
    // idle, bit 1 WOT, as the converter puts them into the low bits of the IAT code.
    static uint8_t SwitchBits(int tps, const Table& table);
    int64_t TimeMs() const { return timeMs_; }

private:
    std::vector<DrivePoint> cycle_;
    std::array<uint8_t, 256> ideal_{};
    int sensorType_ = 0;
    double noiseAfr_ = 0.1;
    size_t delaySteps_ = 30;
    std::deque<double> history_;
    std::mt19937 rng_;
    int64_t timeMs_ = 0;
};

}  // namespace sim
