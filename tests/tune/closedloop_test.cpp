// The auto-tuners' promises checked as a control engineer would: tune, apply with
// OK, step the setpoint of the real plant and read the response.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/globals.h"
#include "sim/plant.h"
#include "sim/process.h"
#include "tune/lambda.h"

namespace {

struct response {
    double overshoot; // percent of the step
    double settle;    // seconds from the step to the last time outside 2 % of the step
    double t63;       // seconds from the step to the first crossing of 63.2 % of it
};

// pv sampled after each step, from a step of y0 -> y1 made before the first sample.
response measure(const std::vector<double>& pv, double y0, double y1, double tloop) {
    const double step = y1 - y0;
    response r{0.0, 0.0, -1.0};
    double peak = y0;
    for (std::size_t k = 0; k < pv.size(); ++k) {
        const double t = (k + 1) * tloop;
        const double rel = (pv[k] - y0) / step;
        if (rel > (peak - y0) / step) peak = pv[k];
        if (std::fabs(pv[k] - y1) > 0.02 * std::fabs(step)) r.settle = t;
        if (r.t63 < 0 && rel >= 0.632) {
            const double before = k == 0 ? 0.0 : (pv[k - 1] - y0) / step;
            r.t63 = t - tloop * (rel - 0.632) / (rel - before);
        }
    }
    r.overshoot = std::max(0.0, (peak - y1) / step * 100.0);
    return r;
}

void run(int steps) {
    for (int k = 0; k < steps; ++k)
        plantsim();
}

std::vector<double> record(int loop, int steps) {
    std::vector<double> pv;
    for (int k = 0; k < steps; ++k) {
        plantsim();
        pv.push_back(plant.loop[loop].pv);
    }
    return pv;
}

// The default plant with its level at 100 and every loop settled on its setpoint.
void settledplant(double tank, int16_t levelvalve, double leveldeadtime) {
    initsim(1);
    plant.tankmaxvol = tank;
    loopdef& L = plant.loop[0];
    L.valve = levelvalve;
    loadcv(&L);
    L.pv = 100.0;
    plant.tanknowvol = L.pv / (L.pvhi - L.pvlo) * tank;
    L.procdb = leveldeadtime;
    run(8000);
}

struct LevelCase {
    const char* what;
    double tank;
    int16_t valve;
    double deadtime;
    // 20 % by the textbook's 13.5 % at no dead time; 19 % at lambda six dead times, to which
    // the level valve's whole-percent cells add some.
    double overshoot = 20.0;
};

class LevelTune : public ::testing::TestWithParam<LevelCase> {};

// The suggestion applied with OK: a 10 in setpoint step overshoots by at most 20 %
// (13.5 % for an ideal loop) and settles within 2 % before 1.5 times the settle time
// shown; a load change of "Load Variation" percent of output moves the level by about
// "Setpoint Variation".
TEST_P(LevelTune, SuggestionKeepsItsPromise) {
    const LevelCase c = GetParam();
    // Settled without the dead time, which the default tuning may not ride out (at 60 s it
    // swings until an alarm trips a pump); the new tuning then starts with it.
    settledplant(c.tank, c.valve, 0.0);
    plant.loop[0].procdb = c.deadtime;
    curloop = 0;
    leveltuning();
    ASSERT_TRUE(std::isfinite(lambda) && lambda > 0) << c.what;
    const double shownsettle = settle;
    const double allowed = alv;
    putnewtuning();
    const double tloop = plant.tloop;
    run(static_cast<int>(4 * shownsettle / tloop));

    loopdef& L = plant.loop[0];
    const double y0 = L.pv;
    L.sp = y0 + 10.0;
    const auto pv = record(0, static_cast<int>(1.5 * shownsettle / tloop));
    const response r = measure(pv, y0, L.sp, tloop);
    EXPECT_LE(r.overshoot, c.overshoot) << c.what;
    EXPECT_GT(r.overshoot, 3.0) << c.what << ": a lambda-tuned level loop does overshoot";
    EXPECT_LT(r.settle, 1.5 * shownsettle) << c.what;

    // Load: the outflow rises by 10 % of what the level valve passes at full travel. A lambda
    // held at six dead times lets the level move further than asked: as far as the rule says.
    const double theta = c.deadtime, lam = lambda;
    const double peak =
        std::fabs(kp) * umax * (lam + theta) * (lam + theta) / (std::exp(1.0) * lam);
    ASSERT_GE(peak, 0.999 * allowed) << c.what;
    run(static_cast<int>(2 * shownsettle / tloop));
    const double before = L.pv;
    const double slope = (L.cv[60] - L.cv[40]) / 20; // the table about the operating point
    plant.loop[2].sp += umax / 100 * (plant.loop[2].pvhi - plant.loop[2].pvlo) * slope;
    double worst = 0.0;
    for (double v : record(0, static_cast<int>(shownsettle / tloop)))
        worst = std::max(worst, before - v);
    EXPECT_NEAR(worst, peak, 0.25 * peak) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelTune,
                         ::testing::Values(LevelCase{"defaults", 1000, 1, 0.0},
                                           LevelCase{"dead time 2 s", 1000, 1, 2.0},
                                           LevelCase{"tank of 2000 gallons", 2000, 1, 0.0},
                                           LevelCase{"parabolic valve", 1000, 2, 1.0},
                                           // Lambda from the load peak asked (285 s), then
                                           // held at six dead times (360 s; 187 s before,
                                           // which overshot by 37 %).
                                           LevelCase{"dead time 20 s", 1000, 1, 20.0},
                                           LevelCase{"dead time 60 s", 1000, 1, 60.0, 25.0}));

struct FirstOrderCase {
    const char* what;
    int16_t loop;
    double deadtime;
    double lambda;     // 0: the suggestion
    int16_t valve = 1; // the loop's valve: linear unless named
};

class FirstOrderTune : public ::testing::TestWithParam<FirstOrderCase> {};

// Lambda typed in and OK: after the dead time the closed loop answers a setpoint step
// with a time constant of lambda within 25 % and at most 5 % overshoot.
TEST_P(FirstOrderTune, ClosedLoopTimeConstantIsLambda) {
    const FirstOrderCase c = GetParam();
    settledplant(1000, 1, 0.0);
    loopdef& l = plant.loop[c.loop];
    if (c.valve != l.valve) {
        l.valve = c.valve;
        loadcv(&l);
        run(8000);
    }
    l.procdb = c.deadtime;
    curloop = c.loop;
    othertuning();
    if (c.lambda > 0) lambda = c.lambda;
    otherpid();
    const double lam = lambda;
    putnewtuning();
    const double tloop = plant.tloop;
    run(static_cast<int>(12 * (lam + c.deadtime) / tloop));

    const double y0 = l.pv;
    l.sp = y0 + 10.0;
    const auto pv = record(c.loop, static_cast<int>(10 * (lam + c.deadtime) / tloop));
    const response r = measure(pv, y0, l.sp, tloop);
    EXPECT_LE(r.overshoot, 5.0) << c.what;
    EXPECT_NEAR(r.t63 - c.deadtime, lam, 0.25 * lam) << c.what << " t63 " << r.t63;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstOrderTune,
    ::testing::Values(FirstOrderCase{"pressure, suggested", 1, 0.0, 0.0},
                      FirstOrderCase{"pressure, lambda 3", 1, 0.0, 3.0},
                      FirstOrderCase{"pressure, dead time 2", 1, 2.0, 0.0},
                      FirstOrderCase{"pressure, dead time 1, lambda 4", 1, 1.0, 4.0},
                      FirstOrderCase{"flow, suggested", 2, 0.0, 0.0},
                      FirstOrderCase{"flow, lambda 12", 2, 0.0, 12.0},
                      FirstOrderCase{"flow, dead time 3, suggested", 2, 3.0, 0.0},
                      FirstOrderCase{"flow, dead time 3, lambda 10", 2, 3.0, 10.0},
                      // The process gain where the valve works, not its mean slope (which made
                      // these loops close twice as fast as lambda).
                      FirstOrderCase{"flow, equal-percent, lambda 24", 2, 0.0, 24.0, 3},
                      FirstOrderCase{"flow, equal-percent, dead time 3, lambda 12", 2, 3.0, 12.0,
                                     3},
                      FirstOrderCase{"pressure, equal-percent, lambda 6", 1, 0.0, 6.0, 3},
                      FirstOrderCase{"pressure, quick-open, lambda 6", 1, 0.0, 6.0, 0},
                      // A dead time longer than the time constant: the suggestion is two dead
                      // times, 60 s (three time constants, 24 s, closed 44 % slow and overshot).
                      FirstOrderCase{"flow, dead time 30, suggested", 2, 30.0, 0.0}));

} // namespace
