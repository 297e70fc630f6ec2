/*
 * Drives the auto-correction controller one tick at a time and checks both the status it returns
 * and the state it leaves. A test fills the channels, bends the newest samples, the settings or
 * the state, and then calls Tick. Crossings, O2 memory, the tick counter and the last throttle
 * percent live on from one tick to the next, so the order of ticks within a test matters. Gates
 * come before decisions: a tick stopped by a gate moves no correction. The table tests build a new
 * fixture for each row, so no row inherits state from the one before.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/livedata/ControllerFixture.h"

using namespace live;
using testlive::ControllerFixture;

// 120 samples are one too few and 121 are enough; empty channels must stay silent as well.
TEST(Controller, NeedsHundredTwentyOneSamples) {
    ControllerFixture f;
    f.Fill(120);
    EXPECT_FALSE(f.Tick().send);
    f.Fill(121);
    EXPECT_TRUE(f.Tick().send);
    f.ch.Clear();
    EXPECT_FALSE(ControllerStep(f.ch, 0, f.s, f.st, f.lastTps, f.o2Ref, f.env).send);
}

// With 200 samples the window covers indexes 179 to 199. One sample more would pull mafMin down to
// the 0 at 178, and one fewer would miss the 95 at 179 and report 100.
TEST(Controller, WindowIsTheLastTwentyOneMafSamples) {
    ControllerFixture f;
    f.Fill(200, 100);
    f.ch[kMaf][200 - 22] = 0;  // just outside the window
    f.ch[kMaf][200 - 21] = 95;
    f.ch[kMaf][199] = 104;
    auto out = f.Tick();
    EXPECT_EQ(out.status.mafMin, 95);
    EXPECT_EQ(out.status.mafMax, 104);
}

// One row of the gate table: setup bends a fixture that is ready to step, the rest is what the
// tick must leave. Crossings and memory are listed apart from reset because gates treat them
// differently: a reconnect request keeps both, forced idle drops only the crossings, pulsations
// drop both.
struct GateCase {
    const char* name;
    std::function<void(ControllerFixture&)> setup;
    uint32_t colour;
    bool reset;
    int32_t crossingsAfter;
    int32_t memoryAfter;
};

// Rows sit on either side of a limit: 1200 rpm with 2 % throttle is forced idle, 1199 rpm or 3 %
// is not; a MAF tail of 110 passes, 111 counts as pulsations. A row that gets through to a step
// shows kColourFine and memory 30, the average just seen.
TEST(Controller, Gates) {
    // Every case starts with one crossing seen and an O2 memory of 40, at a step tick.
    const GateCase cases[] = {
        {"off", [](auto& f) { f.s.autoCorrOn = false; }, kColourIdle, false, 1, 40},
        {"off, MAF smoothing at wide open",
         [](auto& f) { f.s.autoCorrOn = false; f.s.autoCorrType = 3; f.SetTail(kTps, 1, 96); },
         kColourWideOpen, true, 0, 40},
        {"MAF smoothing at 95 % is not wide open",
         [](auto& f) { f.s.autoCorrOn = false; f.s.autoCorrType = 3; f.SetTail(kTps, 1, 95); },
         kColourIdle, false, 1, 40},
        {"reconnect request", [](auto& f) { f.env.reconnectRequest = true; }, kColourIdle, true, 1, 40},
        {"forced idle at both thresholds",
         [](auto& f) { f.SetTail(kRpm, 1, 1200); f.SetTail(kTps, 1, 2); }, kColourForcedIdle, true, 0, 40},
        {"forced idle needs the speed",
         [](auto& f) { f.SetTail(kRpm, 1, 1199); f.SetTail(kTps, 1, 2); }, kColourFine, false, 1, 30},
        {"forced idle needs the throttle closed",
         [](auto& f) { f.SetTail(kRpm, 1, 1200); f.SetTail(kTps, 1, 3); }, kColourFine, false, 1, 30},
        {"trained point at the window's edge",
         [](auto& f) { f.SetTail(kMaf, 1, 104); f.trained[104] = 77; }, kColourHeld, true, 0, 40},
        {"trained point outside the window", [](auto& f) { f.trained[101] = 77; }, kColourFine, false, 1, 30},
        {"MAF spread equal to the limit",
         [](auto& f) { f.SetTail(kMaf, 1, 110); }, kColourFine, false, 1, 30},
        {"MAF spread one above the limit",
         [](auto& f) { f.SetTail(kMaf, 1, 111); }, kColourPulsations, true, 0, kNoO2Memory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture f;
        f.Fill(130);
        f.st.crossings = 1;
        f.st.o2Memory = 40;
        // One crossing is already counted, so the fine interval applies; at 1 the first tick
        // decides.
        f.s.fine = 1;
        f.reference = 35;  // memory 40 and average 30 on either side: a plain step
        // Runs after the defaults above so that a row can override them.
        c.setup(f);
        auto out = f.Tick();
        // A gated tick still sends its status, which carries the colour and the reset.
        ASSERT_TRUE(out.send);
        EXPECT_EQ(out.status.colour, c.colour);
        EXPECT_EQ(out.status.reset, c.reset);
        EXPECT_FALSE(out.status.apply);
        EXPECT_EQ(f.st.crossings, c.crossingsAfter);
        EXPECT_EQ(f.st.o2Memory, c.memoryAfter);
        if (c.reset || c.colour == kColourIdle) {
            EXPECT_EQ(out.status.step, 0);
        }
    }
}

// The tick after the request is withdrawn still resets, and it alone carries reconnected, so the
// controller has to remember the request from the tick before. The tick after that works normally,
// in the fast colour because no crossing is counted.
TEST(Controller, ReconnectionGivesResetsThenOneReconnectedTick) {
    ControllerFixture f;
    f.Fill(130);
    f.env.reconnectRequest = true;
    for (int i = 0; i < 3; ++i) {
        auto out = f.Tick();
        EXPECT_TRUE(out.status.reset);
        EXPECT_FALSE(out.status.reconnected);
    }
    f.env.reconnectRequest = false;
    auto back = f.Tick();
    EXPECT_TRUE(back.status.reset);
    EXPECT_TRUE(back.status.reconnected);
    EXPECT_EQ(back.status.colour, kColourIdle);
    auto after = f.Tick();
    EXPECT_FALSE(after.status.reset);
    EXPECT_FALSE(after.status.reconnected);
    EXPECT_EQ(after.status.colour, kColourFast);
}

// memory and crossings are the state before the tick, the After fields the state it leaves. In a
// row with apply set, step is 0, crossings return to 0 and memory to kNoO2Memory.
struct DecideCase {
    const char* name;
    int type;
    bool vFall;
    int32_t memory, o2, ref, crossings, tps;
    int32_t step;
    bool apply;
    int32_t crossingsAfter, memoryAfter;
};

// For voltage types an average at or above the reference steps -1 and one below steps +1; vFall
// swaps the signs. A crossing needs memory below the reference and the average at or above it.
// Wideband values are first subtracted from 255: 140 against 147 becomes 115 against 108, above,
// while 150 becomes 105, below. The second crossing applies, or the first at 96 % throttle. Memory
// keeps the raw average, 140 and not 115.
TEST(Controller, Decisions) {
    const DecideCase cases[] = {
        {"voltage, no memory, above", 0, false, 1024, 30, 25, 0, 50, -1, false, 0, 30},
        {"voltage, above, V falls", 0, true, 1024, 30, 25, 0, 50, +1, false, 0, 30},
        {"voltage, below", 0, false, 1024, 20, 25, 0, 50, +1, false, 0, 20},
        {"voltage, below, V falls", 0, true, 1024, 20, 25, 0, 50, -1, false, 0, 20},
        {"voltage, below, memory below", 0, false, 20, 20, 25, 1, 50, +1, false, 1, 20},
        {"voltage, first crossing", 0, false, 20, 30, 25, 0, 50, -1, false, 1, 30},
        {"voltage, crossing onto the reference", 0, false, 24, 25, 25, 0, 50, -1, false, 1, 25},
        {"voltage, second crossing applies", 0, false, 20, 30, 25, 1, 50, 0, true, 0, kNoO2Memory},
        {"voltage, first crossing at wide open applies", 0, false, 20, 30, 25, 0, 96, 0, true, 0,
         kNoO2Memory},
        {"0-5 V like 0-1 V", 2, false, 20, 30, 25, 0, 50, -1, false, 1, 30},
        // Wideband: the scale is turned over; 1024 reads as 255, so prev is 0.
        {"wideband, rich after a reset crosses", 1, false, 1024, 140, 147, 0, 50, -1, false, 1, 140},
        {"wideband, rich stays", 1, false, 140, 140, 147, 0, 50, -1, false, 0, 140},
        {"wideband, lean", 1, false, 140, 150, 147, 0, 50, +1, false, 0, 150},
        {"wideband, lean, V falls", 3, true, 1024, 150, 147, 0, 50, -1, false, 0, 150},
        {"wideband, rich after lean crosses", 3, false, 150, 140, 147, 1, 50, 0, true, 0, kNoO2Memory},
        {"wideband, memory 256 is kept", 1, false, 256, 140, 147, 0, 50, -1, false, 1, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture f;
        f.Fill(130, 100, c.tps, 3000, c.o2);
        f.s.o2SensorType = c.type;
        f.s.vFall = c.vFall;
        // Both intervals are 1 so that a row decides on its single tick, whatever its crossing
        // count.
        f.s.fast = 1;
        f.s.fine = 1;
        f.st.o2Memory = c.memory;
        f.st.crossings = c.crossings;
        f.reference = c.ref;
        auto out = f.Tick();
        EXPECT_EQ(out.status.step, c.step);
        EXPECT_EQ(out.status.apply, c.apply);
        if (c.apply) {
            EXPECT_EQ(out.status.colour, kColourHeld);
        }
        EXPECT_EQ(f.st.crossings, c.crossingsAfter);
        EXPECT_EQ(f.st.o2Memory, c.memoryAfter);
        EXPECT_EQ(f.o2Ref, c.ref);
    }
}

// The first tick stores 24 as memory, so the second, averaging 25, is a first crossing and still
// steps -1. Taking in the eleventh sample would give 259 / 11 = 23 and turn the step to +1.
TEST(Controller, AverageOfTheLastTenO2Samples) {
    ControllerFixture f;
    f.Fill(130, 100, 50, 3000, 0);
    f.s.fast = 1;
    f.reference = 25;
    f.st.o2Memory = 1024;
    f.SetTail(kO2, 10, 25);
    f.ch[kO2][129] = 24;  // 249 / 10 = 24: below
    EXPECT_EQ(f.Tick().status.step, +1);
    f.ch[kO2][129] = 34;  // 259 / 10 = 25
    f.ch[kO2][119] = 0;   // the 11th newest does not count
    EXPECT_EQ(f.Tick().status.step, -1);
}

// With no crossing counted the fast interval and colour apply, after one the fine ones. A deciding
// tick starts the count again, so fine 4 steps on ticks 4 and 8. The colour is the same on ticks
// with and without a step.
TEST(Controller, IntervalsAndColours) {
    struct Case { const char* name; int32_t fast, fine, crossings, tps; const char* pattern; uint32_t colour; };
    // pattern: one character per tick, 's' a decided step, '.' a tick without.
    const Case cases[] = {
        {"fast 2", 2, 4, 0, 50, ".s.s.s", kColourFast},
        {"fine 4", 2, 4, 1, 50, "...s...s", kColourFine},
        {"wide open: every tick", 2, 4, 0, 96, "ssss", kColourFast},
        {"wide open fine: every tick", 3, 4, 1, 96, "ssss", kColourFine},
        {"fast 1", 1, 4, 0, 50, "sss", kColourFast},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture f;
        f.Fill(130, 100, c.tps, 3000, 20);  // below the reference: the run never completes
        f.s.fast = c.fast;
        f.s.fine = c.fine;
        f.st.crossings = c.crossings;
        std::string got;
        for (size_t i = 0; c.pattern[i]; ++i) {
            auto out = f.Tick();
            EXPECT_EQ(out.status.colour, c.colour);
            got += out.status.step != 0 ? 's' : '.';
        }
        EXPECT_EQ(got, c.pattern);
    }
}

// With fast at 3, one plain tick brings the counter to 1, two pulsation ticks leave it there, and
// the next two plain ticks are the second and the third.
TEST(Controller, GatesNeitherAdvanceNorClearTheTickCounter) {
    ControllerFixture f;
    f.Fill(130, 100, 50, 3000, 20);
    f.s.fast = 3;
    EXPECT_EQ(f.Tick().status.step, 0);  // tick 1
    f.SetTail(kMaf, 1, 120);             // pulsations
    f.Tick();
    f.Tick();
    EXPECT_EQ(f.st.tickCounter, 1);
    f.SetTail(kMaf, 1, 100);
    EXPECT_EQ(f.Tick().status.step, 0);  // tick 2
    EXPECT_NE(f.Tick().status.step, 0);  // tick 3 decides
}

// The request comes on the drop from 96 to 94. In this mode lastTps follows the throttle on each
// tick, so the next tick sees 94 after 94 and stays quiet. The analysis does not need autoCorrOn.
TEST(Controller, WideOpenRunEndRequestsTheMafAnalysis) {
    ControllerFixture f;
    f.Fill(130, 100, 96);
    f.s.autoCorrType = 3;
    f.s.autoCorrOn = false;
    EXPECT_FALSE(f.Tick().analyseMaf);
    EXPECT_EQ(f.lastTps, 96);
    f.SetTail(kTps, 1, 94);
    auto out = f.Tick();
    EXPECT_TRUE(out.analyseMaf);
    EXPECT_EQ(out.status.colour, kColourIdle);
    EXPECT_EQ(f.lastTps, 94);
    EXPECT_FALSE(f.Tick().analyseMaf);
    // From exactly 95 % the run also counts as ended.
    f.lastTps = 95;
    EXPECT_TRUE(f.Tick().analyseMaf);
    // Outside the MAF smoothing mode the percent is not tracked.
    f.s.autoCorrType = 0;
    f.lastTps = 100;
    EXPECT_FALSE(f.Tick().analyseMaf);
    EXPECT_EQ(f.lastTps, 100);
}
