// A link over the simulated backend with one converter simulator at hand, and a recorder
// of what the link broadcasts. The clock runs fast; the fixture resets it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "link/MyLib/Sw/Bluetooth/BTConfig.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Thread.h"
#include "tests/common/QtTestUtil.h"
#include "tests/link/bluetooth/BtTestUtil.h"
#include "tools/converter-sim/ConverterSim.h"
#include "tools/converter-sim/bluetooth/SimBluetooth.h"

namespace bttest {

inline const QString kAdvice = QString::fromUtf8(
    "\n\n Проверьте включено ли питание устройства или перезапустите адаптер Bluetooth\n"
    " Please check power supply of the device or  try to restart Bluetooth adater");

inline QString ServiceLine(const QString& name, const QString& uuid) {
    return "\n" + name + "\nUUID: '" + uuid + "'\n";
}
inline const QString kSppUuid = QStringLiteral("00001101 0000 1000 8000 00805F9B34FB");

class BtSimTest : public ::testing::Test {
  protected:
    explicit BtSimTest(double speed = 10) : speed_(speed) {}
    void SetUp() override {
        plat::Clock::SetSpeed(speed_);
        // No stream tail: during a tail the simulator sends one more frame for every
        // further "fius", so the probe's drain (a "fius" per byte) would never end.
        converter.SetStopTailMs(0);
        converter.Start();
        broadcaster.Subscribe(&status);
        MakeLink();
    }
    void TearDown() override {
        link.reset();
        // Nothing of the link may still run into the next test.
        EXPECT_TRUE(testutil::PumpUntil([] { return plat::Registry::LiveCount() == 0; }, 20000));
        converter.Stop();
        plat::Clock::SetSpeed(1);
    }
    void MakeLink() {
        link.reset();
        link = std::make_unique<TBTMethod>(nullptr, &broadcaster, world->Factory());
        TBtTestDeviceIDAndConnectionStruct probe;
        probe.DeviceId = 0;
        probe.BNTR = 1;
        link->FProbe = probe;
    }
    std::shared_ptr<bt::sim::SimDevice> Add(const std::string& name, const std::string& address,
                                            bt::sim::DeviceKind kind,
                                            std::vector<bt::Service> services = {}) {
        bt::sim::SimDeviceSetup s;
        s.name = name;
        s.address = address;
        s.kind = kind;
        s.converter = kind == bt::sim::DeviceKind::kConverter ? &converter : nullptr;
        s.services = std::move(services);
        return world->AddDevice(std::move(s));
    }

    double speed_;
    plat::DialogRecorder dialogs;
    sim::ConverterSim converter;
    std::shared_ptr<bt::sim::SimWorld> world = std::make_shared<bt::sim::SimWorld>();
    TZelvoBroadcaster broadcaster;
    StatusRecorder status;
    std::unique_ptr<TBTMethod> link;
};

}  // namespace bttest
