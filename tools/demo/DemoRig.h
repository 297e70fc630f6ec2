// The machine's Bluetooth for a run without hardware: two paired devices, a headset (no
// serial port, so the search passes over it) and a converter simulator whose engine model
// drives a cycle of idle, part throttle, full throttle and coasting. The simulated engine
// wants a little more output than the converter's first table gives, so the O2 reading
// leans out and the autocorrection has something to do. After a firmware update the
// converter takes commands again 2 s after the last firmware byte. The simulator keeps
// no records, only its counts (ConverterSim::SetRecording).
//
// The rig outlives every link over it: make it before the main form, free it after.
#pragma once

#include <memory>

#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/bluetooth/SimBluetooth.h"

namespace demo {

inline constexpr char kConverterName[] = "Converter";
inline constexpr char kConverterAddress[] = "00:1A:7D:DA:71:13";
inline constexpr char kHeadsetName[] = "Headset";
inline constexpr char kHeadsetAddress[] = "00:1A:7D:DA:71:42";

class Rig {
public:
    Rig();  // the simulator runs from here on
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    TBTMethod::AdapterFactory Factory() { return world_->Factory(); }
    sim::ConverterSim& Converter() { return converter_; }

private:
    sim::ConverterSim converter_;
    std::shared_ptr<bt::sim::SimWorld> world_ = std::make_shared<bt::sim::SimWorld>();
};

}  // namespace demo
