// The simulated O2 sensor: the wideband bytes invert the program's conversion, and every
// type reads rich and lean on the side the autocorrection expects.
#include <gtest/gtest.h>

#include "tools/converter-sim/O2Sensor.h"

namespace {

TEST(O2SensorTest, WidebandConversionMatchesItsEnds) {
    EXPECT_EQ(sim::WidebandAfr10(0, 1), 73);
    EXPECT_EQ(sim::WidebandAfr10(255, 1), 223);
    EXPECT_EQ(sim::WidebandAfr10(0, 3), 100);
    EXPECT_EQ(sim::WidebandAfr10(255, 3), 199);
}

TEST(O2SensorTest, WidebandRawGivesTheAirFuelRatioBack) {
    struct Range {
        int type, lo, hi;  // AFR x 10 the controller can show
    };
    for (Range r : {Range{1, 73, 223}, Range{3, 100, 199}}) {
        for (int afr10 = r.lo; afr10 <= r.hi; ++afr10) {
            int back = sim::WidebandAfr10(sim::WidebandRaw(afr10 / 10.0, r.type), r.type);
            // Steps of the byte are wider than 0.1 AFR on type 1 only by rounding.
            ASSERT_LE(std::abs(back - afr10), 1) << "type " << r.type << " afr " << afr10;
        }
        // Beyond its range the controller shows its limit.
        EXPECT_EQ(sim::WidebandRaw(r.lo / 10.0 - 3, r.type), 0);
        EXPECT_EQ(sim::WidebandRaw(r.hi / 10.0 + 3, r.type), 255);
    }
    EXPECT_EQ(sim::WidebandAfr10(sim::O2Raw(14.7, 1), 1), 147);
    EXPECT_EQ(sim::WidebandAfr10(sim::O2Raw(14.7, 3), 3), 147);
}

TEST(O2SensorTest, VoltageTypesReadHighWhenRich) {
    // Type 0 crosses the default reference 25 (0.49 V) at the stoichiometric ratio.
    EXPECT_NEAR(sim::O2Raw(14.7, 0), 25, 1);
    EXPECT_GT(sim::O2Raw(13.5, 0), 40);
    EXPECT_LT(sim::O2Raw(16.0, 0), 8);
    EXPECT_EQ(sim::O2Raw(14.7, 2), 128);
    EXPECT_GT(sim::O2Raw(13.5, 2), sim::O2Raw(14.7, 2));
    EXPECT_LT(sim::O2Raw(16.0, 2), sim::O2Raw(14.7, 2));
    EXPECT_EQ(sim::O2Raw(8.0, 2), 255);
}

}  // namespace
