/*
 * Drives the tank level, pressure and flow loops of the global plant and compares the results with
 * hand-worked numbers. Every test begins from initsim, because plant and the wave counters deg0 to
 * deg2 are shared by all of them, and then overwrites a few settings. Some tests call plantsim,
 * which runs models and controllers together. Others call delta0, delta1 or delta2 alone, which
 * return one step's change and leave the outputs as the test set them. delta0 also moves
 * plant.tanknowvol, so each call counts as a step of the tank.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/pid.h"
#include "sim/plant.h"
#include "sim/process.h"

namespace {

// The outputs computed in the first call first reach the tank in the second, which is why the
// volume is still 250 after one step although two outputs have already risen.
TEST(PlantStep, FirstTwoStepsFromTheDefaults) {
    initsim(1);
    plantsim();
    // All outputs start at 0: the tank neither fills nor drains, the shut flow
    // valve dead-heads the running outlet pump.
    EXPECT_EQ(plant.tanknowvol, 250.0);
    EXPECT_EQ(plant.loop[0].pv, 50.0);
    EXPECT_EQ(plant.loop[1].pv, 10.0);
    EXPECT_EQ(plant.loop[2].pv, 0.0);
    // level: 0.3 * (0.25 / 5 * 50 + 50); flow: 0.12 * (0.25 / 6 * 250 + 250);
    // pressure is reverse acting and its change of -13.3 is held at 0
    EXPECT_NEAR(plant.loop[0].po, 15.75, 1e-12);
    EXPECT_NEAR(plant.loop[2].po, 31.25, 1e-12);
    EXPECT_EQ(plant.loop[1].po, 0.0);

    // The flow expected below needs the pressure output of this same call, about 3.22 and rounded
    // to entry 3; the first call left it at 0. Changing the order of the loops inside plantsim
    // would break that number.
    plantsim();
    // inlet cv[16], outlet cv[31]: (16 - 31) / 100 * 500 / 60 * 0.25 gallons
    EXPECT_NEAR(plant.tanknowvol, 249.6875, 1e-12);
    EXPECT_NEAR(plant.loop[0].pv, 49.9375, 1e-12);
    // pressure lags towards 100 from 10 by 1/8
    EXPECT_NEAR(plant.loop[1].pv, 21.25, 1e-12);
    // pressure output: 0.32 * -(0.25 / 6 * 28.75 + (28.75 - 40)), reversed
    EXPECT_NEAR(plant.loop[1].po, -(0.32 * (0.25 / 6 * 28.75 - 11.25)), 1e-12);
    // flow target 31.25 % of 500 less half of 3 % of 500 returned, lagged by 1/32
    EXPECT_NEAR(plant.loop[2].pv, (156.25 - 7.5) / 32, 1e-12);
}

// 4000 steps of 0.25 s are 1000 simulated seconds. The pump checks rule out a plant that came to
// rest with a pump stopped.
TEST(PlantStep, DefaultsSettleOnTheirSetpoints) {
    initsim(1);
    for (int k = 0; k < 4000; ++k)
        plantsim();
    EXPECT_NEAR(plant.loop[1].pv, 50.0, 1e-3);
    EXPECT_NEAR(plant.loop[2].pv, 250.0, 1e-3);
    EXPECT_NEAR(plant.loop[0].pv, 100.0, 3.0);
    EXPECT_EQ(plant.pump1, 1);
    EXPECT_EQ(plant.pump2, 1);
}

TEST(Pressure, DeadHeadedPumpRisesTenPerStepToTheTop) {
    initsim(1);
    // With status 0 the controller leaves po as set while the process model still runs, so the
    // flow valve stays shut for all twelve steps.
    plant.loop[2].status = 0;
    plant.loop[2].po = 0.0;
    for (int k = 1; k <= 12; ++k) {
        plantsim();
        // Steps 1 to 10 give 10 to 100 and steps 11 and 12 stay at 100. Whole tens are exact in a
        // double, so plain equality holds.
        EXPECT_EQ(plant.loop[1].pv, std::min(10.0 * k, 100.0)) << k;
    }
}

struct PressureCase {
    double level, flowpo;
    int16_t pump2, swave;
    // Expected return of delta1, a change of pressure and not a new value.
    double delta;
};

class PressureModel : public ::testing::TestWithParam<PressureCase> {};

// Calls the model directly, so the output of 30 cannot be moved by a controller before the change
// is read.
TEST_P(PressureModel, LowTankAndDeadHead) {
    const PressureCase c = GetParam();
    initsim(1);
    loopdef& P = plant.loop[1];
    P.po = 30.0; // reverse linear: 70 % of range
    P.pv = 10.0;
    P.swave = c.swave;
    deg1 = 79.5; // the last step of the default 80-step cycle: the wave's largest change
    plant.loop[0].pv = c.level;
    plant.loop[2].po = c.flowpo;
    plant.pump2 = c.pump2;
    EXPECT_NEAR(delta1(), c.delta, 1e-12) << c.level << " " << c.flowpo;
}

// The valve at 70 % gives a target of 70, and one step covers an eighth of the way from 10: 7.5.
constexpr double lagged = (70.0 - 10.0) / 8;
// 2 sin(pi / 80) cos(2 pi): the largest per-step change of a swing of 1 over 80 steps.
const double crest = 2 * std::sin(std::acos(-1.0) / 80);

// The cases pin which rule wins. A running pump against a flow output of exactly 0 gives 10, even
// with a low tank, and the wave is not added. Otherwise a level below 20 gives -5, and 20 itself
// is not low. Everything else follows the lag, and the wave is added to both of these. An output
// of 0.001 would round to valve entry 0 but still does not count as shut.
INSTANTIATE_TEST_SUITE_P(
    Cases, PressureModel,
    ::testing::Values(PressureCase{50, 50, 1, 0, lagged}, PressureCase{20, 50, 1, 0, lagged},
                      PressureCase{19.9, 50, 1, 0, -5.0},
                      PressureCase{19.9, 50, 1, 1, -5.0 + crest}, PressureCase{19.9, 0, 1, 1, 10.0},
                      PressureCase{50, 0, 1, 1, 10.0}, PressureCase{19.9, 0, 0, 0, -5.0},
                      PressureCase{50, 0, 0, 0, lagged}, PressureCase{50, 50, 1, 1, lagged + crest},
                      PressureCase{50, 0.001, 1, 0, lagged}));

struct TankCase {
    int16_t pump1, pump2;
    double change;
};

class TankBalance : public ::testing::TestWithParam<TankCase> {};

// pump1 gates the inflow and pump2 the outflow. Both valves stand at 50, so two running pumps
// cancel out. The returned change is the volume change scaled to the level range: 1.0417 gallons
// of 1000 on a range of 200 is 0.2083.
TEST_P(TankBalance, PumpsGateTheFlows) {
    const TankCase c = GetParam();
    initsim(1);
    plant.loop[0].po = 50.0;
    plant.loop[2].po = 50.0;
    plant.loop[1].po = 20.0; // recirculation open: it never enters with a normal flow range
    plant.tanknowvol = 500.0;
    plant.pump1 = c.pump1;
    plant.pump2 = c.pump2;
    const double d = delta0();
    EXPECT_NEAR(plant.tanknowvol - 500.0, c.change, 1e-12);
    EXPECT_NEAR(d, c.change / 1000 * 200, 1e-12);
}

constexpr double halfopen = 50.0 / 100 * 500 / 60 * 0.25;

INSTANTIATE_TEST_SUITE_P(Cases, TankBalance,
                         ::testing::Values(TankCase{1, 1, 0.0}, TankCase{0, 1, -halfopen},
                                           TankCase{1, 0, halfopen}, TankCase{0, 0, 0.0}));

// The change is taken after the volume is capped, so an open inlet on a full tank returns 0 and
// not the inflow.
TEST(Tank, FullTankGivesNoLevelChange) {
    initsim(1);
    plant.loop[0].po = 100.0;
    plant.tanknowvol = plant.tankmaxvol;
    EXPECT_EQ(delta0(), 0.0);
    EXPECT_EQ(plant.tanknowvol, 1000.0);
}

// A fully open outlet would take 2.083 gallons in one step, but only 1 is there. The returned
// change must match that gallon, -0.2, or level and volume would drift apart.
TEST(Tank, EmptyTankStaysAtZero) {
    initsim(1);
    plant.loop[2].po = 100.0;
    plant.tanknowvol = 1.0;
    EXPECT_NEAR(delta0(), -1.0 / 1000 * 200, 1e-12);
    EXPECT_EQ(plant.tanknowvol, 0.0);
}

// The outflow is -1.0417 gallons and the recirculation -0.4167, so the tank ends at 500.625. The
// inlet output is still 0 and adds nothing.
TEST(Tank, AFlowRangeBelowNoneLetsTheRecirculationIn) {
    initsim(1);
    plant.loop[2].pvlo = 0.0; // the top below none: the outflow turns negative
    plant.loop[2].pvhi = -500.0;
    plant.loop[2].po = 50.0;
    plant.loop[1].po = 40.0; // reverse linear: mirrored entry is 40
    plant.tanknowvol = 500.0;
    delta0();
    const double outflow = 50.0 / 100 * -500 / 60 * 0.25;
    const double recirc = 40.0 / 100 * -500 / 60 / 2 * 0.25;
    EXPECT_NEAR(plant.tanknowvol, 500.0 + recirc - outflow, 1e-12);
}

// The model adds the change to whatever pv holds: 1.25 gallons in is 0.25 of level, giving 10.25.
// A level worked out from the volume would be 50.25.
TEST(Tank, LevelChangeIsNotSetFromTheVolume) {
    initsim(1);
    plant.loop[0].status = 0;
    plant.loop[0].po = 60.0;
    plant.loop[0].pv = 10.0; // disagrees with 250 gallons
    plant.pump2 = 0;
    plantsim();
    EXPECT_NEAR(plant.loop[0].pv, 10.0 + 60.0 / 100 * 500 / 60 * 0.25 / 1000 * 200, 1e-12);
}

// The flow loop sitting on its target, so its model returns the sine alone.
struct Sine : ::testing::Test {
    loopdef& F = plant.loop[2];
    void SetUp() override {
        initsim(1);
        // Half of the 0 to 500 range is 250, equal to pv, and the pressure output of 0 returns
        // nothing, so the lag contributes no change.
        F.po = 50.0;
        F.pv = 250.0;
        F.swave = 1;
    }
};

TEST_F(Sine, DefaultPeriodOfTwentySecondsIsEightySteps) {
    // Entry 0 is the sum before the first step, so entry n is the wave after n steps.
    std::vector<double> sum(201, 0.0);
    for (int k = 0; k < 200; ++k)
        sum[k + 1] = sum[k] + delta2();
    const double pi = std::acos(-1.0);
    // The changes add up to the wave itself: amplitude 1, 80 steps of 0.25 s per cycle.
    for (int n = 0; n <= 200; ++n)
        EXPECT_NEAR(sum[n], std::sin(2 * pi * n / 80), 1e-12) << n;
}

struct PeriodCase {
    double tloop, period, amplitude;
};

class SinePeriod : public Sine, public ::testing::WithParamInterface<PeriodCase> {};

// tloop, period and amplitude are written straight into plant, and delta2 has to pick them up with
// no call in between. The tolerance is wider than above because up to 8640 rounded changes are
// added.
TEST_P(SinePeriod, SwingsWithItsAmplitudeAndRepeatsEveryPeriod) {
    const PeriodCase c = GetParam();
    plant.tloop = c.tloop;
    F.period = c.period;
    F.amplitude = c.amplitude;
    const double pi = std::acos(-1.0);
    double sum = 0.0;
    const int steps = static_cast<int>(3 * c.period / c.tloop);
    for (int n = 1; n <= steps; ++n) {
        sum += delta2();
        ASSERT_NEAR(sum, c.amplitude * std::sin(2 * pi * n * c.tloop / c.period), 1e-9)
            << c.tloop << " " << c.period << " step " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SinePeriod,
                         ::testing::Values(PeriodCase{0.25, 20, 1}, PeriodCase{0.25, 18, 2},
                                           PeriodCase{0.25, 16.3, 1.5}, PeriodCase{1.0, 240, 3},
                                           PeriodCase{0.1, 7, 1}, PeriodCase{0.5, 13.3, 0.5},
                                           PeriodCase{0.25, 720, 1}));

TEST_F(Sine, NoWaveWithoutAPeriodOfTwoSteps) {
    // A wave needs at least two steps per cycle; 0.4 s at 0.25 s is only 1.6. The other rows make
    // period / tloop zero, infinite, negative or NaN, or so small that its reciprocal overflows.
    const double cases[][2] = {// tloop, period
                               {0.25, 0},   {0.0, 0},    {0.0, 20},           {0.25, 1e-310},
                               {0.25, 0.4}, {0.25, -20}, {0.25, std::nan("")}};
    for (const auto& c : cases) {
        SetUp();
        plant.tloop = c[0];
        F.period = c[1];
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(delta2(), 0.0) << c[0] << " " << c[1];
        // The counter must not move either, or a later valid period would start in mid-cycle.
        EXPECT_EQ(deg2, 0.0);
    }
}

TEST(SineCounter, StepsThroughOneCycleAndWraps) {
    struct Case {
        double (*model)();
        double* counter;
        int16_t loop;
    };
    const Case cases[] = {{delta0, &deg0, 0}, {delta1, &deg1, 1}, {delta2, &deg2, 2}};
    for (const Case& c : cases) {
        initsim(1);
        c.model();
        EXPECT_EQ(*c.counter, 0.0) << "counts only with the wave on";
        plant.loop[c.loop].swave = 1;
        for (int k = 0; k < 79; ++k)
            c.model();
        // The counter holds steps, not degrees: 20 s at 0.25 s is 80, so the 80th call brings it
        // back to 0.
        EXPECT_EQ(*c.counter, 79.0);
        c.model();
        EXPECT_EQ(*c.counter, 0.0) << c.loop;
        // 80.4 steps per cycle: the wrap keeps the fraction, so the phase runs on evenly.
        plant.loop[c.loop].period = 20.1;
        for (int k = 0; k < 81; ++k)
            c.model();
        // 81 steps less one cycle of 80.4 leave 0.6.
        EXPECT_NEAR(*c.counter, 0.6, 1e-9) << c.loop;
        // A counter from elsewhere far beyond the cycle is taken modulo the cycle.
        *c.counter = 1e6;
        c.model();
        EXPECT_GE(*c.counter, 0.0);
        EXPECT_LT(*c.counter, 80.4);
    }
}

TEST(Choices, ZeroTimeConstantReachesTheTargetInOneStep) {
    initsim(1);
    loopdef& P = plant.loop[1];
    P.proctc = 0.0;
    P.po = 30.0;
    P.pv = 10.0;
    // Keeps the flow valve open, as a shut one would return the dead-head rise of 10.
    plant.loop[2].po = 50.0;
    EXPECT_EQ(delta1(), 60.0);
    loopdef& F = plant.loop[2];
    F.proctc = 0.0;
    F.pv = 100.0;
    // Shuts the recirculation. Left at 30 it would take half of 150 off the target, and the change
    // would be 75 instead of 150.
    P.po = 0.0;
    EXPECT_EQ(delta2(), 150.0);
}

// With no capacity the volume is held at 0, and scaling it to a level would be 0 / 0. A single NaN
// would stay in pv for good, so each step is checked.
TEST(Choices, ZeroTankCapacityKeepsTheLevel) {
    initsim(1);
    plant.tankmaxvol = 0.0;
    for (int k = 0; k < 500; ++k) {
        plantsim();
        ASSERT_TRUE(std::isfinite(plant.loop[0].pv));
        ASSERT_EQ(plant.tanknowvol, 0.0);
    }
    EXPECT_EQ(plant.loop[0].pv, 50.0);
}

// 500 acts as a fully open inlet and -50 as a shut outlet, so one step adds 2.083 gallons.
TEST(Choices, OutputsBeyondTheTableReadItsEnds) {
    initsim(1);
    plant.loop[0].status = 0;
    plant.loop[0].po = 500.0;
    plant.loop[2].status = 0;
    plant.loop[2].po = -50.0;
    plant.loop[1].status = 0;
    plant.loop[1].po = 1e9;
    const double before = plant.tanknowvol;
    plantsim();
    EXPECT_NEAR(plant.tanknowvol - before, 100.0 / 100 * 500 / 60 * 0.25, 1e-12);
    EXPECT_TRUE(std::isfinite(plant.loop[1].pv));
    EXPECT_TRUE(std::isfinite(plant.loop[2].pv));
}

TEST(Choices, EverythingOnStaysFiniteAndInRange) {
    initsim(3);
    for (loopdef& l : plant.loop) {
        l.procdb = 1.5;
        l.backlash = 2.0;
        l.stiction = 1.0;
        l.wnoise = 3.0;
        l.swave = 1;
        l.d = 0.5;
        l.dband = 0.5;
    }
    plant.loop[1].mode = 0;
    plant.loop[1].p = 150.0;
    plant.loop[1].i = 0.2;
    for (int k = 0; k < 5000; ++k) {
        plantsim();
        for (const loopdef& l : plant.loop) {
            // Checked before the limits so that a NaN or infinity is reported as such, with the
            // step it appeared in.
            ASSERT_TRUE(std::isfinite(l.pv) && std::isfinite(l.po)) << k;
            ASSERT_GE(l.pv, l.pvlo);
            ASSERT_LE(l.pv, l.pvhi);
            ASSERT_GE(l.po, l.polo);
            ASSERT_LE(l.po, l.pohi);
        }
        ASSERT_GE(plant.tanknowvol, 0.0);
        ASSERT_LE(plant.tanknowvol, plant.tankmaxvol);
    }
}

} // namespace
