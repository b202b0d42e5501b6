// Dead time as a per-loop transport delay of the measurement, checked against a run
// without it: what a loop shows is its process's value procdb seconds earlier.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sim/plant.h"
#include "sim/process.h"
#include "sim/stepstate.h"

namespace {

struct run {
    std::vector<double> pv[3];
    std::vector<double> tank;
};

enum class change { setpoint, output, load };

struct Case {
    const char* what;
    int loop;
    change kind;
    double procdb, tloop;
    int delay; // steps
};

// The default plant settled, one loop with a dead time, then one change at step 0.
run plantrun(const Case& c, double procdb, bool changed = true) {
    initsim(1);
    plant.tloop = c.tloop;
    for (int k = 0; k < 6000; ++k)
        plantsim();
    loopdef& l = plant.loop[c.loop];
    // Output and load changes are made with the loop open, so the runs with and without
    // the dead time move the process alike; a setpoint change needs the loop closed.
    if (c.kind != change::setpoint) l.status = 0;
    l.procdb = procdb;
    for (int k = 0; k < 200; ++k)
        plantsim();
    switch (changed ? c.kind : static_cast<change>(-1)) {
    case change::setpoint:
        l.sp += 10.0;
        break;
    case change::output: // the user's manual output
        l.po += 10.0;
        break;
    case change::load: // the outlet valve moved by hand: a load on the level
        plant.loop[2].status = 0;
        plant.loop[2].po += 10.0;
        break;
    default:
        if (c.kind == change::load) plant.loop[2].status = 0;
        break;
    }
    run r;
    for (int n = 0; n < 3; ++n)
        r.pv[n].push_back(plant.loop[n].pv); // as before the change
    r.tank.push_back(plant.tanknowvol);
    for (int k = 0; k < 400; ++k) {
        plantsim();
        for (int n = 0; n < 3; ++n)
            r.pv[n].push_back(plant.loop[n].pv);
        r.tank.push_back(plant.tanknowvol);
    }
    return r;
}

int firstdifference(const std::vector<double>& a, const std::vector<double>& b) {
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
        if (a[k] != b[k]) return static_cast<int>(k);
    return -1;
}

class DeadTime : public ::testing::TestWithParam<Case> {};

TEST_P(DeadTime, SeenOnlyAfterTheDeadTime) {
    const Case c = GetParam();
    const run with = plantrun(c, c.procdb);
    const run without = plantrun(c, 0.0);
    const auto& a = with.pv[c.loop];
    const auto& b = without.pv[c.loop];
    // Before the dead time has passed the loop shows nothing of the change (compared
    // with the same run without the change) ...
    const int reacts = firstdifference(b, plantrun(c, 0.0, false).pv[c.loop]);
    ASSERT_GT(reacts, 0) << c.what;
    EXPECT_EQ(firstdifference(a, plantrun(c, c.procdb, false).pv[c.loop]), reacts + c.delay)
        << c.what;
    if (c.kind != change::setpoint) {
        // ... and then exactly what it would have shown delay steps earlier: with the
        // loop open the process itself is never delayed.
        for (std::size_t k = c.delay; k < a.size(); ++k)
            ASSERT_EQ(a[k], b[k - c.delay]) << c.what << " step " << k;
        EXPECT_EQ(with.tank, without.tank) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeadTime,
    ::testing::Values(Case{"pressure setpoint", 1, change::setpoint, 2.0, 0.25, 8},
                      Case{"flow setpoint", 2, change::setpoint, 3.0, 0.25, 12},
                      Case{"level setpoint", 0, change::setpoint, 1.0, 0.25, 4},
                      Case{"pressure output", 1, change::output, 2.0, 0.25, 8},
                      Case{"flow output", 2, change::output, 1.5, 0.25, 6},
                      Case{"flow output, rate 0.1", 2, change::output, 1.5, 0.1, 15},
                      Case{"flow output, 2.9 s is 12 steps", 2, change::output, 2.9, 0.25, 12},
                      Case{"level load", 0, change::load, 2.0, 0.25, 8},
                      Case{"level load, rate 0.5", 0, change::load, 2.0, 0.5, 4}));

// One loop's dead time changes nothing of the other loops while its own loop is open,
// and never parts the level from the tank contents.
TEST(DeadTimeOfOneLoop, LeavesTheOtherLoopsAlone) {
    for (int loop = 0; loop < 3; ++loop) {
        const Case c{"", loop, change::output, 3.0, 0.25, 12};
        const run with = plantrun(c, 3.0);
        const run without = plantrun(c, 0.0);
        for (int n = 0; n < 3; ++n) {
            if (n != loop) {
                EXPECT_EQ(with.pv[n], without.pv[n]) << loop << " " << n;
            }
        }
        if (loop != 0) {
            for (std::size_t k = 0; k < with.tank.size(); ++k)
                ASSERT_NEAR(with.pv[0][k], with.tank[k] / 1000 * 200, 1e-9) << k;
        }
    }
}

TEST(DeadTimeOfOneLoop, AnyStoredValueStaysInsideTheDelayLine) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {-5.0, std::nan(""), 1e300, inf, -inf, 999.999, 5000.0};
    for (double procdb : cases) {
        initsim(1);
        for (loopdef& l : plant.loop)
            l.procdb = procdb;
        for (int k = 0; k < 9000; ++k) {
            plantsim();
            for (const loopdef& l : plant.loop)
                ASSERT_TRUE(std::isfinite(l.pv)) << procdb;
        }
        for (int n = 0; n < 3; ++n) {
            const int d = korval::stepnow.loop[n].derived.delay;
            EXPECT_GE(d, 0) << procdb;
            EXPECT_LT(d, korval::delaymax) << procdb;
        }
    }
    // 999.999 s at the default rate: 4000 steps; beyond the line: held at its end.
    initsim(1);
    plant.loop[1].procdb = 999.999;
    plant.loop[2].procdb = 1e300;
    plantsim();
    EXPECT_EQ(korval::stepnow.loop[1].derived.delay, 4000);
    EXPECT_EQ(korval::stepnow.loop[2].derived.delay, korval::delaymax - 1);
}

// A dead time set while the plant runs shows the past at once: the delay line keeps
// every step's value whatever the dead time was.
TEST(DeadTimeOfOneLoop, ChangedWhileRunningShowsThePast) {
    initsim(1);
    plant.loop[2].status = 0;
    plant.loop[2].po = 40.0;
    std::vector<double> process;
    for (int k = 0; k < 50; ++k) {
        plantsim();
        process.push_back(korval::stepnow.loop[2].process);
    }
    plant.loop[2].procdb = 2.0; // 8 steps
    plantsim();
    EXPECT_EQ(plant.loop[2].pv, process[50 - 8]);
}

} // namespace
