// The plant's physics checked from runs of the real step: measurement noise, a tank
// running dry and process time constants at other controller rates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/plant.h"
#include "sim/process.h"

namespace {

void run(int steps) {
    for (int k = 0; k < steps; ++k)
        plantsim();
}

// The default plant with the level at 100 (500 gallons) and settled.
void settled() {
    initsim(1);
    plant.loop[0].pv = 100.0;
    plant.tanknowvol = 500.0;
    run(6000);
}

struct MeanCase {
    const char* what;
    int loop;
    double wnoise;
    double meanwithin;
};

class MeasurementNoise : public ::testing::TestWithParam<MeanCase> {};

// Over 200 s the noisy loop's mean stays where the noise-free run's is, and the level
// never leaves what the tank contents give by more than the noise band.
TEST_P(MeasurementNoise, MeanStaysAndNothingAccumulates) {
    const MeanCase c = GetParam();
    auto mean = [&](double wnoise, bool checktank) {
        settled();
        if (c.loop == 0) { // balanced flows, the level loop open: the tank holds still
            plant.loop[0].status = 0;
            plant.loop[2].status = 0;
            plant.loop[0].po = plant.loop[2].po = 50.0;
        }
        plant.loop[c.loop].wnoise = wnoise;
        const loopdef& l = plant.loop[c.loop];
        const double peak = (l.pvhi - l.pvlo) * wnoise / 200;
        const int steps = static_cast<int>(200 / plant.tloop);
        double sum = 0.0;
        for (int k = 0; k < steps; ++k) {
            plantsim();
            sum += l.pv;
            if (checktank) {
                const double fromtank = plant.tanknowvol / plant.tankmaxvol * 200;
                EXPECT_LE(std::fabs(plant.loop[0].pv - fromtank), peak + 1e-9) << k;
            }
        }
        return sum / steps;
    };
    const double quiet = mean(0.0, c.loop == 0);
    const double noisy = mean(c.wnoise, c.loop == 0);
    EXPECT_NEAR(noisy, quiet, c.meanwithin) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, MeasurementNoise,
                         ::testing::Values(MeanCase{"level 1 %", 0, 1.0, 0.5},
                                           MeanCase{"level 5 %", 0, 5.0, 0.5},
                                           MeanCase{"pressure 1 %", 1, 1.0, 0.25},
                                           MeanCase{"pressure 5 %", 1, 5.0, 0.25},
                                           MeanCase{"flow 2 %", 2, 2.0, 1.0}));

struct DryCase {
    const char* what;
    double inletpo; // level valve, linear: percent of 500 GPM
    double flow;    // what the outlet settles at once the tank is empty
};

class EmptyTank : public ::testing::TestWithParam<DryCase> {};

// The outlet drawing more than comes in, with the low-level trip off: the tank runs
// dry, the outlet then delivers only what flows in, the level stays in its range.
TEST_P(EmptyTank, DeliversNoMoreThanFlowsIn) {
    const DryCase c = GetParam();
    settled();
    loopdef& L = plant.loop[0];
    loopdef& F = plant.loop[2];
    L.loalm = 0;
    L.status = 0;
    L.po = c.inletpo;
    F.status = 0;
    F.po = 60.0;
    bool dry = false;
    for (int k = 0; k < 20000; ++k) {
        plantsim();
        ASSERT_GE(L.pv, L.pvlo) << k;
        ASSERT_GE(plant.tanknowvol, 0.0) << k;
        dry = dry || plant.tanknowvol == 0.0;
    }
    ASSERT_TRUE(dry) << c.what;
    EXPECT_EQ(plant.tanknowvol, 0.0) << c.what;
    EXPECT_NEAR(L.pv, 0.0, 1e-9) << c.what;
    EXPECT_NEAR(F.pv, c.flow, 1e-6) << c.what;
    EXPECT_EQ(plant.loop[1].pv, 0.0) << c.what << ": the pump has lost its suction";
    EXPECT_EQ(plant.pump2, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyTank,
                         ::testing::Values(DryCase{"inlet shut", 0.0, 0.0},
                                           DryCase{"inlet at 20 %", 20.0, 100.0}));

// Backlash on the level valve: a small reversing move leaves the valve where it stood, so
// the tank takes in what it passed before the move; the level always shows the tank.
TEST(LevelBacklash, TheHeldValveFeedsTheTankAndTheLevelShowsIt) {
    settled();
    loopdef& L = plant.loop[0];
    L.backlash = 2.0;
    L.podir = 1;     // the last move was upwards
    L.lastpo = 60.0; // the valve stands at 60 %
    L.po = 59.5;     // the controller moved it back by less than the backlash
    plant.loop[2].status = 0;
    const double vol = plant.tanknowvol, level = L.pv;
    const double in = cvplain(L, 60.0) / 100 * 500 / 60 * plant.tloop;
    const double out = cvplain(plant.loop[2], plant.loop[2].po) / 100 * 500 / 60 * plant.tloop;
    plantsim();
    EXPECT_DOUBLE_EQ(plant.tanknowvol - vol, in - out);
    EXPECT_NEAR(L.pv - level, (in - out) / plant.tankmaxvol * 200, 1e-9);

    // A tuned loop reversing all the time under noise: the level never parts from the tank
    // by more than the noise (it once held still while the tank filled, for good).
    for (double backlash : {0.5, 2.0}) {
        initsim(1);
        L.backlash = backlash;
        L.wnoise = 1.0;
        L.p = 2.0;
        L.i = 120.0;
        for (int k = 0; k < 8000; ++k) {
            plantsim();
            const double fromtank = plant.tanknowvol / plant.tankmaxvol * 200;
            ASSERT_LE(std::fabs(L.pv - fromtank), 1.0 + 1e-9) << backlash << " step " << k;
        }
    }
}

struct LagCase {
    int loop;
    double tloop;
};

class TimeConstant : public ::testing::TestWithParam<LagCase> {};

// An output step with the loop open: the time constant fitted from the response is
// the loop's time constant in seconds (within 10 %) whatever the controller rate.
TEST_P(TimeConstant, InSecondsAtEveryControllerRate) {
    const LagCase c = GetParam();
    settled();
    plant.tloop = c.tloop;
    for (loopdef& l : plant.loop) {
        l.status = 0;
        l.po = 50.0;
    }
    run(static_cast<int>(200 / c.tloop));
    loopdef& l = plant.loop[c.loop];
    const double tau = l.proctc;
    const double y0 = l.pv;
    l.po = 30.0;
    std::vector<double> pv;
    for (int k = 0; k < static_cast<int>(20 * tau / c.tloop) + 1; ++k) {
        plantsim();
        pv.push_back(l.pv);
    }
    const double yend = pv.back();
    ASSERT_GT(std::fabs(yend - y0), 5.0);
    // The response at the step nearest two time constants.
    const int k = static_cast<int>(std::lround(2 * tau / c.tloop)) - 1;
    const double t = (k + 1) * c.tloop;
    const double fitted = -t / std::log((yend - pv[k]) / (yend - y0));
    EXPECT_NEAR(fitted, tau, 0.1 * tau) << "loop " << c.loop << " rate " << c.tloop;
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeConstant,
                         ::testing::Values(LagCase{1, 0.1}, LagCase{1, 0.25}, LagCase{1, 0.5},
                                           LagCase{1, 1.0}, LagCase{1, 2.0}, LagCase{2, 0.1},
                                           LagCase{2, 0.25}, LagCase{2, 1.0}, LagCase{2, 4.0}));

} // namespace

// A range whose low end is not 0. The level's spans the tank, empty at pvlo and full at pvhi,
// so its alarms trip where they say; pressure and flow run from none to their range's top
// (the instrument reads no lower than its range). Each of these tops used to be out of reach
// (a full tank read 150 of 50..200 and overflowed under a 185 in high alarm; the pressure
// stopped at 80 PSI of 20..100).
struct RangeCase {
    const char* what;
    int loop;
    double pvlo, po; // the loop's range low end, and the output it is held at in MANL
    double reaches;  // where its process value ends up
};

class RaisedRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RaisedRange, TheRangeIsReachedAndTheLevelFollowsTheTank) {
    const RangeCase c = GetParam();
    initsim(1);
    loopdef& l = plant.loop[c.loop];
    l.pvlo = c.pvlo;
    if (c.loop == 0) {
        // An empty tank with no trip of the outlet pump on the way; a full one with no trip of
        // the inlet pump and nothing drawn off.
        l.loalm = 0;
        l.hialm = 100;
        if (c.po > 50.0) plant.pump2 = 0;
        fittank();
        // 250 gallons of 1000 on 50..200: a quarter of the way up.
        ASSERT_DOUBLE_EQ(l.pv, c.pvlo + 0.25 * (l.pvhi - c.pvlo));
    }
    plant.loop[1].status = 0;
    plant.loop[1].po = 0.0; // the pressure's reverse-acting valve wide open, no recirculation
    l.status = 0;
    l.po = c.po;
    run(40000);
    EXPECT_NEAR(l.pv, c.reaches, 1e-6);
    if (c.loop == 0) {
        const double full = plant.tanknowvol / plant.tankmaxvol;
        EXPECT_NEAR(l.pv, l.pvlo + full * (l.pvhi - l.pvlo), 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, RaisedRange,
                         ::testing::Values(RangeCase{"level full", 0, 50.0, 100.0, 200.0},
                                           RangeCase{"level empty", 0, 50.0, 0.0, 50.0},
                                           RangeCase{"pressure at its top", 1, 20.0, 0.0, 100.0},
                                           RangeCase{"pressure at its bottom", 1, 20.0, 100.0,
                                                     20.0},
                                           RangeCase{"flow at its top", 2, 100.0, 100.0, 500.0},
                                           RangeCase{"flow at its bottom", 2, 100.0, 0.0, 100.0}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

TEST(RaisedRange, AStoppedOutletPumpReadsTheLowEnds) {
    // No pressure and no flow, read as 20 PSI of 20..100 and 100 GPM of 100..500 (they read 0).
    initsim(1);
    plant.loop[1].pvlo = 20.0;
    plant.loop[2].pvlo = 100.0;
    run(400);
    plant.pump2 = 0;
    run(2);
    EXPECT_EQ(plant.loop[1].pv, 20.0);
    EXPECT_EQ(plant.loop[2].pv, 100.0);
    // The pump started again, both come back from none.
    plant.pump2 = 1;
    run(400);
    EXPECT_GT(plant.loop[1].pv, 40.0);
    EXPECT_GT(plant.loop[2].pv, 200.0);
}

TEST(Tank, ContentsThatAreNoNumberStartEmpty) {
    // They stayed no number for good: the step put back the last contents, no number too.
    initsim(1);
    plant.tanknowvol = std::nan("");
    run(1);
    EXPECT_TRUE(std::isfinite(plant.tanknowvol));
    plant.tanknowvol = std::nan("");
    fittank();
    EXPECT_EQ(plant.tanknowvol, 0.0);
    EXPECT_EQ(plant.loop[0].pv, plant.loop[0].pvlo);
}

TEST(RaisedRange, TheHighLevelAlarmTripsTheInletAtItsLimit) {
    initsim(1);
    loopdef& l = plant.loop[0];
    l.pvlo = 50.0;
    fittank();
    l.status = 0;
    l.po = 100.0;
    for (int k = 0; k < 40000 && plant.pump1 == 1; ++k)
        plantsim();
    ASSERT_EQ(plant.pump1, 0);
    // 90 % of 50..200 is 185 in, which 90 % of the tank gives: 900 gallons.
    EXPECT_GT(l.pv, 185.0);
    EXPECT_NEAR(plant.tanknowvol, 900.0, 5.0);
}
