#include "tools/converter-sim/EngineModel.h"

#include <algorithm>
#include <cmath>

#include "tools/converter-sim/O2Sensor.h"

namespace sim {
namespace {

// Throttle percent to the raw throttle code of a 0.5 .. 4.5 V sensor.
int TpsCode(double throttle) {
    // Gives 26 at 0 percent, 128 at 50 and 230 at 100.
    return static_cast<int>(std::lround(26.0 + std::clamp(throttle, 0.0, 100.0) * 2.04));
}

// Airflow grows with speed and opening; the meter's code grows about with its root.
int MafCode(int rpm, double throttle) {
    // A closed throttle still passes a fifth of the flow. Idle at 800 rpm gives a flow of about
    // 0.027 and code 51; 6000 rpm wide open gives 235.
    double flow = (rpm / 6000.0) * (0.2 + 0.8 * std::clamp(throttle, 0.0, 100.0) / 100.0);
    return static_cast<int>(std::lround(15.0 + 220.0 * std::sqrt(std::max(flow, 0.0))));
}

}  // namespace

EngineModel::EngineModel() : cycle_(DefaultCycle()), ideal_(DefaultIdeal()), rng_(1) {}

std::vector<DrivePoint> EngineModel::DefaultCycle() {
    // Idle, three part-throttle plateaus, a wide-open-throttle pull, a coast down.
    return {
        {0, 800, 0},       {6000, 800, 0},     {8000, 2000, 15},  {16000, 2000, 15},
        {18000, 3000, 30}, {26000, 3000, 30},  {28000, 4500, 60}, {34000, 4500, 60},
        {36000, 5500, 100}, {40000, 5500, 100}, {43000, 1500, 5}, {47000, 1500, 5},
        {50000, 800, 0},
    };
}

std::array<uint8_t, 256> EngineModel::DefaultIdeal() {
    std::array<uint8_t, 256> ideal{};
    for (int i = 0; i < 256; ++i) ideal[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return ideal;
}

// Step() needs ascending times and at least one point, hence the sort and the fallback for an
// empty cycle.
void EngineModel::SetDriveCycle(std::vector<DrivePoint> cycle) {
    std::sort(cycle.begin(), cycle.end(),
              [](const DrivePoint& a, const DrivePoint& b) { return a.atMs < b.atMs; });
    cycle_ = cycle.empty() ? DefaultCycle() : std::move(cycle);
}

void EngineModel::SetDelayMs(int ms) {
    // Rounds down to whole steps: 25 ms becomes 2.
    delaySteps_ = static_cast<size_t>(std::max(ms, 0) / kStepMs);
}

EngineSample EngineModel::Step() {
    timeMs_ += kStepMs;
    int64_t period = cycle_.back().atMs;
    // The extra step lets the last point be played before the cycle repeats: one ending at 50000
    // ms restarts after 50010.
    int64_t t = period > 0 ? timeMs_ % (period + kStepMs) : 0;
    double rpm = cycle_.back().rpm;
    double throttle = cycle_.back().throttle;
    for (size_t i = 0; i + 1 < cycle_.size(); ++i) {
        const DrivePoint& a = cycle_[i];
        const DrivePoint& b = cycle_[i + 1];
        // The half-open range skips points with equal times, which would divide by zero below.
        if (t >= a.atMs && t < b.atMs) {
            double f = static_cast<double>(t - a.atMs) / static_cast<double>(b.atMs - a.atMs);
            rpm = a.rpm + (b.rpm - a.rpm) * f;
            throttle = a.throttle + (b.throttle - a.throttle) * f;
            break;
        }
    }
    if (t < cycle_.front().atMs) {
        rpm = cycle_.front().rpm;
        throttle = cycle_.front().throttle;
    }
    // A little unsteadiness, as a running engine has.
    std::uniform_int_distribution<int> jitter(-1, 1);
    EngineSample s;
    s.rpm = std::max(0, static_cast<int>(std::lround(rpm)) + jitter(rng_) * 5);
    s.tps = TpsCode(throttle);
    s.maf = std::clamp(MafCode(static_cast<int>(rpm), throttle) + jitter(rng_), 0, 255);
    double minutes = static_cast<double>(timeMs_) / 60000.0;
    // Falls from 180 towards 60, reaching about 104 after three minutes.
    s.ect = static_cast<int>(std::lround(60.0 + 120.0 * std::exp(-minutes / 3.0)));
    s.iat = static_cast<int>(std::lround(120.0 + 5.0 * std::sin(minutes * 2.0 * M_PI / 5.0)));
    return s;
}

// A switch is closed while the throttle code lies between its lower and upper threshold,
// both included; a non-zero invert cell turns that round (open inside, closed outside).
// Cells 264..266 are the idle switch's (lower, upper, invert), 267..269 the WOT switch's.
uint8_t EngineModel::SwitchBits(int tps, const Table& table) {
    auto closed = [&](size_t first) {
        const bool inside = tps >= table[first] && tps <= table[first + 1];
        return inside != (table[first + 2] != 0);
    };
    return static_cast<uint8_t>((closed(264) ? 1 : 0) | (closed(267) ? 2 : 0));
}

double EngineModel::MixtureAfr(int output, int maf) const {
    // The lower limits here and below keep the divisions finite. With ideal 100, an output of 110
    // gives error 0.1 and divides the stoichiometric ratio by 1.1.
    double ideal = ideal_[static_cast<size_t>(std::clamp(maf, 0, 255))];
    // More output than ideal makes the engine computer inject more fuel: rich.
    double error = (output - ideal) / std::max(ideal, 10.0);
    return kStoichAfr / std::max(1.0 + error, 0.2);
}

// Until the queue has filled, the first mixture is repeated.
uint8_t EngineModel::O2(int output, int maf) {
    history_.push_back(MixtureAfr(output, maf));
    while (history_.size() > delaySteps_ + 1) history_.pop_front();
    double afr = history_.front();
    if (noiseAfr_ > 0) afr += std::normal_distribution<double>(0.0, noiseAfr_)(rng_);
    return O2Raw(std::clamp(afr, 5.0, 30.0), sensorType_);
}

}  // namespace sim
