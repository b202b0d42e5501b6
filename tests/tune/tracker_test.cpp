// The response tracker on the real plant: it finds what started each loop's response and its
// figures match responses worked out by hand (a first-order output step, the overshooting
// setpoint step and the load step of a lambda-tuned level loop).
#include "tune/tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "sim/plant.h"
#include "sim/process.h"

using korval::responsefigures;
using korval::responsesource;
using korval::responsestart;
using korval::responsetracker;

namespace {

class Tracker : public ::testing::Test {
  protected:
    void SetUp() override {
        initsim(1);
        t = 0.0;
        tracker.watch(plant);
    }
    // One plant step as the idle tick takes it.
    void step() {
        tracker.beforestep(plant, t);
        plantsim();
        t += plant.tloop;
        tracker.afterstep(plant, t);
    }
    void run(double seconds) {
        for (long k = std::lround(seconds / plant.tloop); k > 0; --k)
            step();
    }
    responsetracker tracker;
    double t = 0.0;
};

// Last x in [lo, hi] where f(x) > level, f falling through level once there (bisection).
double lastabove(const std::function<double(double)>& f, double level, double lo, double hi) {
    for (int j = 0; j < 200; ++j) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) > level ? lo : hi) = mid;
    }
    return lo;
}

// The level loop with pumps running, the flow and pressure valves held, tuned by lambda for
// its integrating process: Kc = 2 / (K' lambda), Ti = 2 lambda in gain and seconds.
// K' = flow span / 100 / 60 / tank capacity * level span: inches per second per % of output.
double levelrate() {
    const double flowspan = plant.loop[2].pvhi - plant.loop[2].pvlo;
    return flowspan / 100.0 / 60.0 / plant.tankmaxvol * (plant.loop[0].pvhi - plant.loop[0].pvlo);
}
void lambdalevel(double lambda) {
    loopdef& l = plant.loop[0];
    l.mode = 1;
    l.p = 2.0 / (levelrate() * lambda);
    l.i = 2.0 * lambda;
    plant.loop[1].status = 0;
    plant.loop[2].status = 0;
    plant.loop[2].po = 40.0; // the outflow the inlet valve balances
}

} // namespace

TEST_F(Tracker, FirstOrderOutputStepInManual) {
    // FIC3000 in MANL with PIC2000 held: each step the flow goes tloop / proctc of the way to
    // its valve's target, a lag of tau = -tloop / ln(1 - tloop / proctc) seconds (proctc at
    // the fine steps' limit). A 10 % output step on the linear valve moves the target 50 GPM:
    // rise tau ln 9, 2 % settling tau ln 50, no overshoot, travel 10.
    loopdef& f = plant.loop[2];
    plant.loop[1].status = 0;
    f.status = 0;
    f.po = 40.0;
    tracker.watch(plant);
    run(200.0);
    ASSERT_EQ(tracker.source(2), responsesource::none); // nothing was changed since
    const double start = t, y0 = f.pv;
    f.po = 50.0;
    run(150.0);
    const responsefigures r = tracker.figures(2);
    const double dt = plant.tloop, tau = -dt / std::log(1.0 - dt / f.proctc);
    EXPECT_EQ(tracker.source(2), responsesource::output);
    EXPECT_EQ(r.start, responsestart::output);
    EXPECT_DOUBLE_EQ(r.t0, start);
    EXPECT_DOUBLE_EQ(r.y0, y0);
    EXPECT_NEAR(r.yfinal - y0, 50.0, 0.01);
    ASSERT_TRUE(r.has_rise);
    EXPECT_NEAR(r.rise_s, tau * std::log(9.0), dt);
    ASSERT_TRUE(r.settled);
    EXPECT_NEAR(r.settle_s, tau * std::log(50.0), dt);
    EXPECT_DOUBLE_EQ(r.overshoot_pct, 0.0);
    EXPECT_DOUBLE_EQ(r.travel, 10.0);
    // The loops in MANL saw no load: the others had nothing to respond to.
    EXPECT_EQ(tracker.source(1), responsesource::none);
    EXPECT_EQ(tracker.source(0), responsesource::flowvalve);
}

TEST_F(Tracker, OvershootingSetpointStepOfAPiLoop) {
    // FIC3000 in AUTO (PIC2000 held) with PI settings Kc K = 1, Ti = tau / 4: the closed loop
    // K Kc (Ti s + 1) / (tau Ti s^2 + (1 + K Kc) Ti s + K Kc) has wn^2 = 1 / (tau Ti) and
    // damping 0.5, and its step response, the second-order one plus Ti times its slope, is
    // 1 - e^(-z wn t) (cos wd t + (z wn / wd) sin wd t) + Ti (wn^2 / wd) e^(-z wn t) sin wd t.
    loopdef& f = plant.loop[2];
    plant.loop[1].status = 0;
    const double dt = plant.tloop, tau = -dt / std::log(1.0 - dt / f.proctc);
    const double gain = (f.pvhi - f.pvlo) / 100.0; // GPM per % on the linear valve
    f.mode = 1;
    f.p = 1.0 / gain;
    f.i = tau / 4.0;
    f.sp = 200.0;
    run(400.0);
    const double y0 = f.pv, d = 50.0, start = t;
    f.sp = y0 + d;
    run(120.0);
    const responsefigures r = tracker.figures(2);
    EXPECT_EQ(tracker.source(2), responsesource::setpoint);
    EXPECT_DOUBLE_EQ(r.t0, start);
    EXPECT_DOUBLE_EQ(r.y0, y0);
    EXPECT_DOUBLE_EQ(r.yfinal, y0 + d);

    const double wn = 1.0 / std::sqrt(tau * f.i), z = 0.5, wd = wn * std::sqrt(1.0 - z * z);
    auto unit = [&](double s) {
        const double e = std::exp(-z * wn * s);
        return 1.0 - e * (std::cos(wd * s) + z * wn / wd * std::sin(wd * s)) +
               f.i * wn * wn / wd * e * std::sin(wd * s);
    };
    // Its figures, from the formula on a fine grid.
    double peak = 0.0, iae = 0.0, ise = 0.0, t10 = -1.0, t90 = -1.0, settle = 0.0;
    const double h = 1e-4;
    for (double s = 0.0; s < 120.0; s += h) {
        const double y = unit(s), e = 1.0 - 0.5 * (y + unit(s + h));
        peak = std::max(peak, y);
        iae += std::fabs(e) * d * h;
        ise += e * e * d * d * h;
        if (t10 < 0.0 && y >= 0.1) t10 = s;
        if (t90 < 0.0 && y >= 0.9) t90 = s;
        if (std::fabs(y - 1.0) > 0.02) settle = s;
    }
    ASSERT_GT(peak, 1.15); // it does overshoot: about 19 %
    // The plant acts on the output one step late and lags in steps: a few tenths of a second.
    EXPECT_NEAR(r.overshoot_pct, 100.0 * (peak - 1.0), 0.3);
    ASSERT_TRUE(r.has_rise);
    EXPECT_NEAR(r.rise_s, t90 - t10, 2 * dt);
    ASSERT_TRUE(r.settled);
    EXPECT_NEAR(r.settle_s, settle, 4 * dt);
    EXPECT_NEAR(r.iae, iae, 0.02 * iae);
    EXPECT_NEAR(r.ise, ise, 0.02 * ise);
    EXPECT_FALSE(r.has_recovery); // a setpoint response has no recovery
}

TEST_F(Tracker, LambdaTunedLevelLoadStepByTheBook) {
    // A load step of d % (the outflow valve opened d %) on the same loop: the level dips by
    // K' d t e^(-t/lambda), deepest K' d lambda / e at t = lambda; IAE K' d lambda^2; back
    // within 2 % of the level's range when K' d t e^(-t/lambda) falls to 0.02 * range.
    const double lambda = 60.0, d = 30.0; // a dip of 11 inches, beyond the 4 inch band
    lambdalevel(lambda);
    run(900.0);
    const double start = t;
    plant.loop[2].po += d;
    run(1200.0);
    const responsefigures r = tracker.figures(0);
    const double k = levelrate(), range = plant.loop[0].pvhi - plant.loop[0].pvlo;
    EXPECT_EQ(tracker.source(0), responsesource::flowvalve);
    EXPECT_EQ(r.start, responsestart::load);
    EXPECT_DOUBLE_EQ(r.t0, start);
    EXPECT_NEAR(r.peak_dev, k * d * lambda / std::exp(1.0), 0.03 * k * d * lambda);
    EXPECT_NEAR(r.iae, k * d * lambda * lambda, 0.03 * k * d * lambda * lambda);
    ASSERT_TRUE(r.has_recovery);
    const double recovery = lastabove([&](double s) { return k * d * s * std::exp(-s / lambda); },
                                      0.02 * range, lambda, 20 * lambda);
    EXPECT_NEAR(r.recovery_s, recovery, 0.03 * recovery);
    EXPECT_TRUE(r.settled);
    EXPECT_FALSE(r.has_rise); // figures of a setpoint response do not apply
    EXPECT_FALSE(r.has_settle);
}

TEST_F(Tracker, WhatStartsAResponse) {
    // Every loop in AUTO, warmed up; each change below is made between two steps, as a dialog
    // or a click makes it, and the next step shows who responds to it.
    run(100.0);
    struct Case {
        const char* what;
        std::function<void()> change;
        responsesource expect[3];
    };
    const responsesource none = responsesource::none, sp = responsesource::setpoint,
                         out = responsesource::output;
    const responsesource lv = responsesource::levelvalve, rc = responsesource::recirculation,
                         fv = responsesource::flowvalve, inlet = responsesource::inletpump;
    const Case cases[] = {
        {"a setpoint in AUTO", [] { plant.loop[1].sp += 5.0; }, {none, sp, none}},
        {"a rounded write-back is no step", [] { plant.loop[1].sp += 1e-6; }, {none, sp, none}},
        {"a setpoint in MANL is no step",
         [] {
             plant.loop[2].status = 0;
             plant.loop[2].sp += 20.0;
         },
         {none, sp, none}},
        // The flow valve drains the tank; it dead-heads the pressure's pump only when shut.
        {"the flow valve in MANL: a load on the level",
         [] { plant.loop[2].po += 5.0; },
         {fv, sp, out}},
        {"the recirculation: on the flow, in MANL",
         [] {
             plant.loop[1].status = 0;
             plant.loop[1].po += 5.0;
         },
         {fv, out, out}},
        {"back to AUTO away from the setpoint", [] { plant.loop[2].status = 1; }, {fv, out, sp}},
        {"the recirculation on the flow in AUTO", [] { plant.loop[1].po += 5.0; }, {fv, out, rc}},
        {"its own output in AUTO", [] { plant.loop[2].po += 5.0; }, {fv, out, fv}},
        {"its process value set by hand",
         [] { plant.loop[2].pv += 20.0; },
         {fv, out, responsesource::pvset}},
        {"the inlet pump, the tank not empty: the level's load",
         [] { plant.pump1 = 0; },
         {inlet, out, responsesource::pvset}},
        {"two outputs at once: the one that reaches the flow",
         [] {
             plant.pump1 = 1;
             plant.loop[0].status = 0;
             plant.loop[0].po += 5.0;
             plant.loop[1].po += 5.0;
         },
         {out, out, rc}},
        {"the pressure back to AUTO", [] { plant.loop[1].status = 1; }, {out, sp, rc}},
        {"the flow valve shut",
         [] {
             plant.loop[2].status = 0;
             plant.loop[2].po = 0.0;
         },
         {out, fv, out}},
        {"the flow back to AUTO", [] { plant.loop[2].status = 1; }, {out, fv, sp}},
        {"from an empty tank the level valve reaches the flow",
         [] {
             plant.tanknowvol = 0.0;
             plant.loop[0].po += 10.0;
         },
         {out, fv, lv}},
        {"and so does the inlet pump",
         [] {
             plant.tanknowvol = 0.0;
             plant.pump1 = 0;
         },
         {out, fv, inlet}},
        {"the outlet pump",
         [] { plant.pump2 = 0; },
         {out, responsesource::outletpump, responsesource::outletpump}},
        {"then an output in AUTO moves no flow",
         [] { plant.loop[2].po += 5.0; },
         {out, responsesource::outletpump, responsesource::outletpump}},
    };
    for (const Case& c : cases) {
        c.change();
        step();
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(tracker.source(n), c.expect[n]) << c.what << ", loop " << n;
        run(5.0);
    }
    // A time reset forgets them all; the next step takes the plant afresh, with no response.
    tracker.forget();
    plant.loop[0].sp += 10.0;
    step();
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(tracker.source(n), none) << n;
    EXPECT_FALSE(tracker.meter(0).active());
}

TEST_F(Tracker, ASetpointChangedWhileTheLoopMovesIsMeasuredFromTheOldSetpoint) {
    // FIC3000 still rising from 200 towards 300 GPM when the setpoint goes on to 320: the
    // response is that of the 20 GPM step, not of whatever was left from the PV.
    loopdef& f = plant.loop[2];
    plant.loop[1].status = 0;
    f.sp = 200.0;
    run(400.0);
    f.sp = 300.0;
    run(4.0);
    const double pv = f.pv;
    ASSERT_LT(pv, 290.0);
    f.sp = 320.0;
    step();
    const responsefigures r = tracker.figures(2);
    EXPECT_EQ(tracker.source(2), responsesource::setpoint);
    EXPECT_DOUBLE_EQ(r.from, 300.0);
    EXPECT_DOUBLE_EQ(r.y0, pv);
    // Switched to AUTO away from its setpoint, a loop is measured from its PV.
    f.status = 0;
    run(50.0);
    f.status = 1;
    step();
    EXPECT_DOUBLE_EQ(tracker.figures(2).from, tracker.figures(2).y0);
}

TEST(TrackerText, EverySourceFitsTheScoreRow) {
    using S = korval::responsesource;
    for (S s : {S::setpoint, S::output, S::levelvalve, S::recirculation, S::flowvalve, S::inletpump,
                S::outletpump, S::pvset}) {
        const std::string text = korval::responsesourcetext(s);
        EXPECT_FALSE(text.empty());
        EXPECT_LE(text.size(), 28u) << text; // SCORE's row is 44 columns, 16 of them the label
    }
    EXPECT_STREQ(korval::responsesourcetext(S::none), "");
}

TEST_F(Tracker, AlarmTripWithinAStepIsALoad) {
    // The high level alarm trips the inlet pump inside the step that crosses it.
    lambdalevel(60.0);
    plant.loop[0].hialm = 60; // 120 inches of 200
    plant.loop[0].sp = 150.0;
    plant.loop[0].pv = 110.0;
    run(1.0);
    ASSERT_EQ(plant.pump1, 1);
    ASSERT_EQ(tracker.source(0), responsesource::setpoint);
    for (int k = 0; k < 4000 && plant.pump1 == 1; ++k)
        step();
    ASSERT_EQ(plant.pump1, 0);
    EXPECT_EQ(tracker.source(0), responsesource::inletpump);
    EXPECT_DOUBLE_EQ(tracker.figures(0).t0, t - plant.tloop);
}
