/*
 * Pins the values that initsim, initloop and initvalve give the simulator's globals. Since plant,
 * vlv, the program globals and korval::stepnow are shared by all tests in the process, the tests
 * first call the initialiser they depend on, and some then spoil fields to see which ones a
 * further call resets and which it leaves alone. Expected numbers are compared exactly, without
 * tolerance.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sim/globals.h"
#include "sim/image.h"
#include "sim/plant.h"
#include "sim/stepstate.h"

namespace {

// Level and volume describe the same contents: 250 of 1000 is a quarter, and so is 50 on the 0 to
// 200 range.
TEST(Defaults, StartUpLeavesTheLevelAtAQuarterOfTheTank) {
    initsim(1);
    EXPECT_EQ(plant.loop[0].pv, 50.0);
    EXPECT_EQ(plant.loop[0].pvlo, 0.0);
    EXPECT_EQ(plant.loop[0].pvhi, 200.0);
    EXPECT_EQ(plant.tanknowvol, 250.0);
    EXPECT_EQ(plant.tankmaxvol, 1000.0);
    EXPECT_EQ(plant.tloop, 0.25);
    EXPECT_EQ(plant.timefac, 0.025);
    EXPECT_EQ(plant.zoom, 2);
    EXPECT_EQ(plant.pump1, 1);
    EXPECT_EQ(plant.pump2, 1);
}

// Every global gets a value other than its default first, so one that initsim forgets to reset
// fails here whatever ran before.
TEST(Defaults, ProgramGlobals) {
    curview = 0;
    curloop = 2;
    simulate = 1;
    lockout = 1;
    exercise = 1;
    logdata = 1;
    numlogpts = 5;
    ctrlogpts = 3;
    clkcnt = 9;
    elapsed = 2.0;
    relapsed = 3.0;
    sim_time = 11;
    deg0 = deg1 = deg2 = 7.0;
    std::strcpy(fname, "other");
    std::strcpy(logfname, "x.log");
    for (korval::loopstate& st : korval::stepnow.loop) {
        st.stickcount = 2;
        st.process = 9.0;
        st.history[5] = 9.0;
    }
    initsim(42);
    EXPECT_EQ(curview, 1);
    EXPECT_EQ(curloop, 0);
    EXPECT_EQ(simulate, 0);
    EXPECT_EQ(lockout, 0);
    EXPECT_EQ(exercise, 0);
    EXPECT_EQ(logdata, 0);
    EXPECT_EQ(numlogpts, 0);
    EXPECT_EQ(ctrlogpts, 0);
    EXPECT_EQ(clkcnt, 0u);
    EXPECT_EQ(elapsed, 0.0);
    EXPECT_EQ(relapsed, 0.0);
    EXPECT_EQ(sim_time, 0u);
    EXPECT_EQ(deg0, 0.0);
    EXPECT_EQ(deg1, 0.0);
    EXPECT_EQ(deg2, 0.0);
    EXPECT_STREQ(fname, "Default");
    EXPECT_STREQ(logfname, "");
    // The hidden step state starts afresh: each plant loop's process and delay line at its pv.
    for (int n = 0; n < 4; ++n) {
        const korval::loopstate& st = korval::stepnow.loop[n];
        // The step state has four slots but the plant three loops; the last slot has no pv to
        // follow and starts at 0.
        const double pv = n < 3 ? plant.loop[n].pv : 0.0;
        EXPECT_EQ(st.stickcount, 0) << n;
        EXPECT_EQ(st.process, pv) << n;
        EXPECT_EQ(st.history[5], pv) << n;
        EXPECT_FALSE(st.derived.valid) << n;
    }
}

// Holds just the defaults that differ between loops; those common to all three are written out in
// the test.
struct LoopDefaults {
    double sp, pv, sphi, pvhi, p, i, proctc;
    int16_t opnormal;
};

TEST(Defaults, EachLoopType) {
    const LoopDefaults want[3] = {
        {100.0, 50.0, 200.0, 200.0, 0.3, 5.0, 4.0, 1},
        {50.0, 0.0, 100.0, 100.0, 0.32, 6.0, 2.0, 0},
        {250.0, 0.0, 500.0, 500.0, 0.12, 6.0, 8.0, 1},
    };
    initsim(1);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const loopdef& l = plant.loop[n];
        const LoopDefaults& w = want[n];
        EXPECT_EQ(l.sp, w.sp);
        EXPECT_EQ(l.pv, w.pv);
        EXPECT_EQ(l.sphi, w.sphi);
        EXPECT_EQ(l.pvhi, w.pvhi);
        EXPECT_EQ(l.p, w.p);
        EXPECT_EQ(l.i, w.i);
        EXPECT_EQ(l.proctc, w.proctc);
        EXPECT_EQ(l.opnormal, w.opnormal);
        EXPECT_EQ(l.id, n);
        EXPECT_EQ(l.hialm, 90);
        EXPECT_EQ(l.loalm, 10);
        EXPECT_EQ(l.po, 0.0);
        EXPECT_EQ(l.pohi, 100.0);
        EXPECT_EQ(l.polo, 0.0);
        EXPECT_EQ(l.splo, 0.0);
        EXPECT_EQ(l.pvlo, 0.0);
        EXPECT_EQ(l.procgain, 2.0);
        EXPECT_EQ(l.status, 1);
        EXPECT_EQ(l.valve, 1);
        EXPECT_EQ(l.mode, 1);
        EXPECT_EQ(l.swave, 0);
        EXPECT_EQ(l.amplitude, 1.0);
        EXPECT_EQ(l.period, 20.0);
        // The low limits are 0, so the scales equal the high limits, 200 for loop 0.
        EXPECT_EQ(l.spscale, w.sphi);
        EXPECT_EQ(l.pvscale, w.pvhi);
        EXPECT_EQ(l.poscale, 100.0);
        // the valve table follows the default linear valve and the acting direction
        EXPECT_EQ(l.cv[30], w.opnormal ? 30.0 : 70.0);
    }
}

TEST(Defaults, ValveCurves) {
    initvalve();
    EXPECT_EQ(vlv[0].p30, 50.14);
    EXPECT_EQ(vlv[0].p90, 97.67);
    EXPECT_EQ(vlv[1].p5, 5.0);
    EXPECT_EQ(vlv[2].p10, 4.17);
    EXPECT_EQ(vlv[2].p70, 60.0);
    EXPECT_EQ(vlv[3].p50, 21.67);
    EXPECT_EQ(vlv[3].p90, 77.55);
    // The fifth curve starts at zero throughout the sampled points, unlike the four before it.
    for (double v : {vlv[4].p5, vlv[4].p40, vlv[4].p90})
        EXPECT_EQ(v, 0.0);
}

TEST(Defaults, InitloopWithOtherTypeChangesNothing) {
    initsim(1);
    // Both values differ from loop 1's defaults, 50.0 and 1, so an unwanted reset would change the
    // image.
    plant.loop[1].sp = 12.5;
    plant.loop[1].status = 0;
    std::uint8_t before[imagesize], after[imagesize];
    encodeimage(before);
    // -1 and 3 lie just outside the valid types 0 to 2. Comparing the whole image also catches a
    // write to another loop's record.
    for (int16_t n : {int16_t{-1}, int16_t{3}, int16_t{100}}) {
        initloop(n, &plant.loop[1]);
        encodeimage(after);
        EXPECT_EQ(std::memcmp(before, after, imagesize), 0) << n;
    }
}

TEST(Defaults, InitloopKeepsDirectionTableAndTracePosition) {
    initsim(1);
    loopdef& l = plant.loop[2];
    l.podir = 1;
    l.plotx = 123;
    l.gbuffndx = 84;
    // This entry fits no default curve. It must survive although valve goes back from 3 to 1, so
    // after initloop the table and the valve type can disagree until the table is loaded again.
    l.cv[40] = -7.0;
    l.valve = 3;
    l.sp = 1.0;
    initloop(2, &l);
    EXPECT_EQ(l.podir, 1);
    EXPECT_EQ(l.plotx, 123);
    EXPECT_EQ(l.gbuffndx, 84);
    EXPECT_EQ(l.cv[40], -7.0);
    EXPECT_EQ(l.valve, 1);
    EXPECT_EQ(l.sp, 250.0);
}

} // namespace
