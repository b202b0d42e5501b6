/*
 * Drives the controller's stages one at a time and checks them against numbers worked by hand. The
 * Controller tests mostly use a loop record outside the plant and call pidcalc, or pidoutput alone
 * with dout set by the test; the FlowInput ones call pidinput on plant.loop[2], where the model
 * gives a known step. Both fixtures call initsim first, because these functions lean on shared
 * globals such as plant.tloop. The last tests set level values or flags by hand and check how
 * checkalarms and plantsim trip the pumps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/pid.h"
#include "sim/plant.h"
#include "sim/process.h"
#include "sim/random.h"
#include "sim/stepstate.h"

namespace {

// One loop record outside the plant, set up as a pure proportional controller:
// with i = 0 and d = 0 each step moves the output by p * err.
struct Controller : ::testing::Test {
    loopdef l{};
    void SetUp() override {
        // initsim comes first because pidcalc uses plant.tloop even for a record outside the
        // plant.
        initsim(1);
        initloop(0, &l);
        l.p = 1.0;
        l.i = 0.0;
        l.d = 0.0;
        l.mode = 1;
        l.pv = l.pvlast = 50.0;
        l.po = l.lastpo = 50.0;
        // Leaves room above 50, so the upper limit does not cut the moves the tests measure.
        l.pohi = 999.0;
    }
};

struct BandCase {
    double dband, acterr, err;
};

class Deadband : public Controller, public ::testing::WithParamInterface<BandCase> {};

// With p = 1 and no integral the output moves by the error itself, so po - 50 reads back what the
// deadband left of it.
TEST_P(Deadband, ErrorSeenByTheController) {
    const BandCase c = GetParam();
    l.dband = c.dband;
    l.sp = l.pv + c.acterr;
    pidcalc(&l);
    EXPECT_NEAR(l.po - 50.0, c.err, 1e-12) << "dband " << c.dband << " acterr " << c.acterr;
}

// The error truncated to a whole number has to exceed dband, and the band is then taken off the
// untruncated error: with dband 2, 2.9 truncates to 2 and gives 0, 3.0 gives 1.0 and -3.5 gives
// -1.5. A dband of 0 or -1 lets the error through whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, Deadband,
    ::testing::Values(BandCase{2, 2.9, 0.0}, BandCase{2, 2.0, 0.0}, BandCase{2, 3.0, 1.0},
                      BandCase{2, -3.5, -1.5}, BandCase{2, -2.9, 0.0}, BandCase{2, 10.0, 8.0},
                      BandCase{0, 2.5, 2.5}, BandCase{-1, -0.5, -0.5},
                      // the band compares the truncated error with a real limit
                      BandCase{2.5, 2.9, 0.0}, BandCase{2.5, 3.4, 0.9}));

TEST_F(Controller, OneVelocityStepByHand) {
    l.sp = 100.0;
    l.pv = 50.0;
    l.pvlast = 48.0;
    l.pdlast = 10.0;
    l.p = 0.3;
    l.i = 5.0;
    l.d = 2.0;
    l.po = 20.0;
    l.lastpo = 0.0;
    pidcalc(&l);
    // drvgn = 2 / 0.25 = 8; pdnew = 50 - 2 * 8 = 34; out1 = 34 - 10 = 24;
    // out2 = 0.25 / 5 * 50 + 24 = 26.5; dout = 0.3 * 26.5
    EXPECT_EQ(l.pdlast, 34.0);
    EXPECT_EQ(l.pvlast, 50.0);
    EXPECT_DOUBLE_EQ(l.po, 20.0 + 0.3 * 26.5);
    EXPECT_EQ(l.lastpo, 20.0);
    EXPECT_EQ(l.dout, 0.0);
}

// The same controller written in both unit systems moves identically.
TEST_F(Controller, BothUnitSystemsAgree) {
    // Both records describe one tuning: a 50 % band is a gain of 100 / 50 = 2, and 1 and 0.5
    // minutes are 60 and 30 s. Each keeps its own pvlast and pdlast, so a difference in one step
    // carries into the next.
    loopdef a = l, b = l;
    a.mode = 0;
    a.p = 50.0; // percent band
    a.i = 1.0;  // minutes per repeat
    a.d = 0.5;  // minutes
    b.mode = 1;
    b.p = 2.0;
    b.i = 60.0;
    b.d = 30.0;
    a.sp = b.sp = 80.0;
    const double pvs[] = {50.0, 52.5, 57.0, 63.25, 70.0, 76.0, 79.5, 81.0};
    for (double pv : pvs) {
        a.pv = b.pv = pv;
        pidcalc(&a);
        pidcalc(&b);
        EXPECT_DOUBLE_EQ(a.po, b.po) << pv;
        EXPECT_DOUBLE_EQ(a.pdlast, b.pdlast) << pv;
    }
    // Rules out that the two agree only because neither moved.
    EXPECT_NE(a.po, 50.0);
}

TEST_F(Controller, NoIntegralMovesByGainTimesError) {
    l.p = 2.0;
    l.d = 1.0; // ignored: without integral the change is p * err alone
    l.sp = 50.0;
    const double pvs[] = {40.0, 45.0, 47.0, 52.0};
    double po = l.po;
    for (double pv : pvs) {
        l.pv = pv;
        pidcalc(&l);
        po += 2.0 * (50.0 - pv);
        EXPECT_DOUBLE_EQ(l.po, po) << pv;
    }
}

TEST_F(Controller, ZeroGainHoldsTheOutput) {
    l.p = 0.0;
    l.i = 5.0;
    l.sp = 90.0;
    for (double pv : {10.0, 20.0, 30.0}) {
        l.pv = pv;
        pidcalc(&l);
        EXPECT_EQ(l.po, 50.0);
    }
    // pv is recorded even while the gain is 0, so a gain set later does not start from an old
    // value.
    EXPECT_EQ(l.pvlast, 30.0);
}

TEST_F(Controller, ReverseActingLowersOutputBelowSetpoint) {
    l.opnormal = 0;
    l.sp = 60.0;
    pidcalc(&l);
    EXPECT_EQ(l.po, 40.0);
    l.opnormal = 1;
    pidcalc(&l);
    EXPECT_EQ(l.po, 50.0);
}

// lastpo is recorded only when po starts the step below pohi. 99 + 5 is cut to 100 and records 99;
// the next two steps start at 100 and leave 99 standing, even the one that drops to the low limit;
// the last starts at 10 and records it.
TEST_F(Controller, OutputLimitsAndLastOutputAtTheTop) {
    l.pohi = 100.0;
    l.polo = 10.0;
    l.po = 99.0;
    l.sp = l.pv + 5.0;
    pidcalc(&l);
    EXPECT_EQ(l.po, 100.0);
    EXPECT_EQ(l.lastpo, 99.0);
    pidcalc(&l); // already at pohi: lastpo is not moved
    EXPECT_EQ(l.po, 100.0);
    EXPECT_EQ(l.lastpo, 99.0);
    l.sp = l.pv - 200.0;
    pidcalc(&l); // leaving the top does not record it either
    EXPECT_EQ(l.po, 10.0);
    EXPECT_EQ(l.lastpo, 99.0);
    pidcalc(&l);
    EXPECT_EQ(l.lastpo, 10.0);
}

// With a mode that is neither 0 nor 1 the error of 40 yields no new change, but a dout already
// waiting is still applied, 50 + 3, and then cleared.
TEST_F(Controller, OtherModeRunsOnlyTheOutputStage) {
    l.mode = 2;
    l.sp = 90.0;
    l.dout = 3.0;
    l.pdlast = 7.0;
    pidcalc(&l);
    EXPECT_EQ(l.po, 53.0);
    EXPECT_EQ(l.dout, 0.0);
    EXPECT_EQ(l.pdlast, 7.0);
    EXPECT_EQ(l.pvlast, 50.0);
}

TEST_F(Controller, ZeroControllerRateStaysFinite) {
    plant.tloop = 0.0;
    l.d = 0.0; // 0 / 0 would be NaN
    l.i = 5.0;
    l.sp = 60.0;
    for (int k = 0; k < 5; ++k) {
        l.pv += 1.0;
        pidcalc(&l);
        ASSERT_TRUE(std::isfinite(l.po));
        ASSERT_TRUE(std::isfinite(l.pdlast));
    }
    l.d = 3.0;
    pidcalc(&l);
    EXPECT_TRUE(std::isfinite(l.po));
}

TEST_F(Controller, StictionLetsEveryThirdSmallChangeThrough) {
    l.stiction = 5.0;
    std::string moved;
    for (int k = 0; k < 9; ++k) {
        const double before = l.po;
        l.dout = 1.0;
        pidoutput(&l);
        moved += l.po != before ? 'm' : '-';
        EXPECT_EQ(l.dout, 0.0); // a held change is dropped
    }
    EXPECT_EQ(moved, "--m--m--m");
}

TEST_F(Controller, StictionLimitComparesTheTruncatedChange) {
    l.stiction = 5.0;
    struct Step {
        double dout;
        bool moves;
    };
    // 4.9 truncates to 4 (held); -5.5 to -5 (passes and restarts the count)
    const Step steps[] = {{4.9, false}, {-5.5, true}, {1.0, false}, {1.0, false},
                          {1.0, true},  {6.0, true},  {2.0, false}};
    // 4.9 is held as the first of a count and -5.5 passes and resets it, so three more changes of
    // 1.0 are needed until one passes. Without that reset the second 1.0 would already move. 6.0
    // then passes by its size, and 2.0 starts a new count.
    for (const Step& s : steps) {
        const double before = l.po;
        l.dout = s.dout;
        pidoutput(&l);
        EXPECT_EQ(l.po != before, s.moves) << s.dout;
    }
}

// Each loop counts its own held-back changes: interleaved steps of two loops do
// not use up each other's count.
TEST_F(Controller, StictionCountIsPerLoop) {
    // Both plant records become copies of l and so carry the same id; the counts have to be kept
    // apart by something other than that number.
    loopdef* loops[2] = {&plant.loop[1], &plant.loop[2]};
    for (loopdef* x : loops) {
        *x = l;
        x->stiction = 5.0;
    }
    std::string moved;
    for (int k = 0; k < 3; ++k) {
        for (loopdef* x : loops) {
            const double before = x->po;
            x->dout = 1.0;
            pidoutput(x);
            moved += x->po != before ? 'm' : '-';
        }
    }
    EXPECT_EQ(moved, "----mm"); // 1, 2, 1, 2, 1, 2
}

// Input stage of the flow loop, whose model gives a known change: target 250 at
// output 50 with the recirculation valve shut, lagged by 1 / (4 * 8).
struct FlowInput : ::testing::Test {
    loopdef& F = plant.loop[2];
    // 250 / 32 = 7.8125 is exact in binary, so the tests can compare with EXPECT_EQ.
    static constexpr double modelstep = 250.0 / 32;
    void SetUp() override {
        initsim(1);
        F.po = 50.0;
        F.pv = 0.0;
    }
};

struct BacklashCase {
    double move;
    int16_t podir;
    double backlash;
    int16_t status;
    bool held;
    int16_t podirafter;
};

class Backlash : public FlowInput, public ::testing::WithParamInterface<BacklashCase> {};

TEST_P(Backlash, HoldsOnASmallReversal) {
    const BacklashCase c = GetParam();
    F.backlash = c.backlash;
    F.podir = c.podir;
    F.status = c.status;
    F.lastpo = F.po - c.move;
    pidinput(&F);
    EXPECT_EQ(F.pv, c.held ? 0.0 : modelstep) << "move " << c.move;
    EXPECT_EQ(F.podir, c.podirafter) << "move " << c.move;
}

// A hold needs automatic, a reversal against podir and a move smaller than backlash: -2 after an
// upward move is held, -6 is not. The new direction is recorded even when held, so a further -2
// finds podir 0 and passes. A move of 0 is no reversal and leaves podir alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, Backlash,
    ::testing::Values(BacklashCase{-2, 1, 5, 1, true, 0}, BacklashCase{2, 0, 5, 1, true, 1},
                      BacklashCase{2, 1, 5, 1, false, 1}, BacklashCase{-2, 0, 5, 1, false, 0},
                      BacklashCase{-6, 1, 5, 1, false, 0}, BacklashCase{-0.5, 1, 5, 1, true, 0},
                      BacklashCase{0, 1, 5, 1, false, 1}, BacklashCase{0, 0, 5, 1, false, 0},
                      BacklashCase{-2, 1, 0, 1, false, 0},
                      // manual: no hold, direction not recorded
                      BacklashCase{-2, 1, 5, 0, false, 1}));

struct NoiseCase {
    double pvhi, wnoise;
    bool meancheck; // the band stays clear of the range's ends
};

class Noise : public FlowInput, public ::testing::WithParamInterface<NoiseCase> {};

// Measurement noise: within half of wnoise percent of the range either way, a mean
// of 0, and never in the process itself, so it cannot add up.
TEST_P(Noise, ZeroMeanWithinTheBandAndNotInTheProcess) {
    const NoiseCase c = GetParam();
    constexpr int steps = 400;
    auto run = [&](double wnoise, std::vector<double>& pv, std::vector<double>& process) {
        SetUp();
        F.status = 0;
        F.pvhi = c.pvhi;
        F.pv = c.pvhi / 2;
        F.po = 50.0; // on target: the process holds half the range
        F.wnoise = wnoise;
        // Seeded after SetUp, because initsim there takes a seed of its own.
        korval::srand(7);
        for (int k = 0; k < steps; ++k) {
            pidinput(&F);
            pv.push_back(F.pv);
            process.push_back(korval::stepnow.loop[2].process);
        }
    };
    std::vector<double> quiet, quietprocess, noisy, noisyprocess;
    run(0.0, quiet, quietprocess);
    run(c.wnoise, noisy, noisyprocess);
    // Half of wnoise percent of the range: 500 with 10 % gives 500 * 10 / 200 = 25 either way.
    const double peak = c.pvhi * c.wnoise / 200;
    double sum = 0.0, top = 0.0;
    for (int k = 0; k < steps; ++k) {
        // Compared exactly, because noise that leaked into the process would carry over from step
        // to step.
        ASSERT_EQ(noisyprocess[k], quietprocess[k]) << k;
        const double n = noisy[k] - quiet[k];
        ASSERT_LE(std::fabs(n), peak) << k;
        sum += n;
        top = std::max(top, std::fabs(n));
    }
    EXPECT_GT(top, 0.9 * peak); // the band is used, not just allowed
    if (c.meancheck) {
        EXPECT_LT(std::fabs(sum / steps), 0.15 * peak);
    }
}

// At 99.99 % the band on a range of 500 is 249.975 either side of 250 and all but touches the
// ends, so those cases skip the mean check.
INSTANTIATE_TEST_SUITE_P(Cases, Noise,
                         ::testing::Values(NoiseCase{500, 10, true}, NoiseCase{500, 2.5, true},
                                           NoiseCase{1000, 5, true}, NoiseCase{500, 0.01, true},
                                           NoiseCase{500, 99.99, false},
                                           NoiseCase{999.99, 99.99, false}));

TEST(Random, PortableSequence) {
    korval::srand(1);
    // Literal values pin the generator's own sequence, which std::rand does not promise to keep
    // from one platform to the next.
    const int want[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    for (int w : want)
        EXPECT_EQ(korval::rand(), w);
    korval::srand(99);
    int a = korval::rand();
    korval::srand(99);
    EXPECT_EQ(korval::rand(), a);
    for (int k = 0; k < 10000; ++k) {
        const int v = korval::rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, korval::randmax);
    }
}

struct AlarmCase {
    double pvlo, pvhi, pv;
    int16_t loophi, looplo;
};

class Alarms : public ::testing::TestWithParam<AlarmCase> {};

TEST_P(Alarms, PercentOfTheRangeFromItsLowEnd) {
    const AlarmCase c = GetParam();
    initsim(1);
    loopdef& L = plant.loop[0];
    L.pvlo = c.pvlo;
    L.pvhi = c.pvhi;
    L.pv = c.pv;
    checkalarms(0);
    EXPECT_EQ(L.loophi, c.loophi) << c.pv;
    EXPECT_EQ(L.looplo, c.looplo) << c.pv;
    EXPECT_EQ(plant.pump1, c.loophi ? 0 : 1);
    EXPECT_EQ(plant.pump2, c.looplo ? 0 : 1);
}

// A value exactly at a limit trips nothing: on 0 to 200 the limits are 180 and 20, and it takes
// 180.5 or 19.9 to raise a flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, Alarms,
    ::testing::Values(AlarmCase{0, 200, 180.0, 0, 0}, AlarmCase{0, 200, 180.5, 1, 0},
                      AlarmCase{0, 200, 20.0, 0, 0}, AlarmCase{0, 200, 19.9, 0, 1},
                      AlarmCase{0, 200, 100.0, 0, 0},
                      // span 100 from 100..200: limits 190 and 110, not 90 and 10
                      AlarmCase{100, 200, 95.0, 0, 1}, AlarmCase{100, 200, 150.0, 0, 0},
                      AlarmCase{100, 200, 190.5, 1, 0}, AlarmCase{100, 200, 189.9, 0, 0},
                      AlarmCase{100, 200, 109.9, 0, 1}, AlarmCase{100, 200, 110.0, 0, 0},
                      AlarmCase{50, 200, 135.0, 0, 0}, AlarmCase{50, 200, 185.5, 1, 0}));

TEST(Pumps, HighLevelStopsTheInletForGood) {
    initsim(1);
    loopdef& L = plant.loop[0];
    L.status = 0;
    L.pv = 181.0;
    plantsim();
    EXPECT_EQ(L.loophi, 1);
    EXPECT_EQ(plant.pump1, 0);
    // Back in range the flag clears, but the pump stays off: a cleared alarm does not start it
    // again.
    L.pv = 100.0;
    plantsim();
    EXPECT_EQ(L.loophi, 0);
    EXPECT_EQ(plant.pump1, 0);
}

TEST(Pumps, LevelFlagsTripPumpsWhicheverLoopIsChecked) {
    initsim(1);
    plant.loop[0].looplo = 1;
    // Loop 1 is checked, so the flag set by hand on loop 0 is not worked out afresh; the pump trip
    // reads loop 0's flags whatever number is passed.
    checkalarms(1);
    EXPECT_EQ(plant.pump2, 0);
    EXPECT_EQ(plant.pump1, 1);
}

TEST(Pumps, OutletStoppedForcesPressureAndFlowToZero) {
    initsim(1);
    plant.pump2 = 0;
    plant.loop[2].status = 0;
    plant.loop[2].po = 0.0; // would dead-head the pump if it ran
    // Repeated steps show that both values are held at 0, not just set once, although the pressure
    // loop is still in automatic.
    for (int k = 0; k < 50; ++k) {
        plantsim();
        ASSERT_EQ(plant.loop[1].pv, 0.0);
        ASSERT_EQ(plant.loop[2].pv, 0.0);
    }
    EXPECT_GT(plant.loop[2].po, -1.0);
}

TEST(Pumps, LoopNumberOutsideTheLoopsOnlyTripsPumps) {
    initsim(1);
    plant.loop[0].loophi = 1;
    // 7 and -1 are no index into the three loops, so there is no record to work out flags for; the
    // trip from loop 0's loophi still has to happen.
    checkalarms(7);
    checkalarms(-1);
    EXPECT_EQ(plant.pump1, 0);
}

} // namespace
