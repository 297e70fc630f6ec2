#include "tools/demo/DemoRig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace demo {
namespace {

// 8 % more output than the converter's 1:1 table, plus 4 codes.
std::array<uint8_t, 256> IdealCurve() {
    std::array<uint8_t, 256> ideal{};
    for (int i = 0; i < 256; ++i)
        ideal[static_cast<size_t>(i)] =
            static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(i * 1.08 + 4)), 0, 255));
    return ideal;
}

}  // namespace

Rig::Rig() {
    converter_.SetIdealCurve(IdealCurve());
    converter_.SetO2SensorType(0);  // the program's first O2 sensor type
    converter_.SetSeed(7);
    // After an update the converter takes commands again 2 s after the last firmware byte
    // (its restart), not 10 s: the gap between two blocks is the program's 0.5 s purge.
    converter_.SetFirmwareIdleMs(2000);
    // The demo runs for hours and reads only counts: the bytes and commands the converter
    // takes (the autocorrection's live correction, several a second) are not kept.
    converter_.SetRecording(false);
    converter_.Start();
    // The list in the order the system gives it: the search passes over the headset.
    bt::sim::SimDeviceSetup headset;
    headset.name = kHeadsetName;
    headset.address = kHeadsetAddress;
    headset.kind = bt::sim::DeviceKind::kNoSerialPort;
    world_->AddDevice(headset);
    world_->AddConverter(kConverterName, kConverterAddress, &converter_);
}

Rig::~Rig() { converter_.Stop(); }

}  // namespace demo
