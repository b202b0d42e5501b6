// Bump tests on the plant itself: the loop settles in AUTO, goes to MANL, its output steps by
// 10 % of range, and the model fitted to the recorded history is held against what the
// process settings give.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>

#include "sim/globals.h"
#include "sim/history.h"
#include "sim/plant.h"
#include "sim/process.h"
#include "tune/fit.h"
#include "tune/steady.h"
#include "tune/stepwindow.h"

using namespace korval;

namespace korval {
void PrintTo(fitstatus s, std::ostream* os) {
    const char* names[] = {"ok", "nostep", "toosmall", "tooshort"};
    *os << names[static_cast<int>(s)];
}
} // namespace korval

namespace {

void steps(int n) {
    for (int k = 0; k < n; ++k) {
        plantsim();
        ++clkcnt;
        recordhistory(clkcnt * plant.tloop);
    }
}

// What the LOOP dialog does when the user types a new output under MANL.
void manualoutput(loopdef& l, double po) {
    l.status = 0;
    l.lastpo = l.po;
    l.po = po;
    l.podir = 1;
    l.dout = 1.0;
}

// Slope of a loop's valve table between two outputs, percent of range per percent.
double slope(const loopdef& l, double a, double b) {
    return (cvinterp(l, b) - cvinterp(l, a)) / (b - a);
}

struct BumpCase {
    int loop;
    double deadtime;        // seconds
    double noise;           // percent of range
    double gaintol, tautol; // relative
    const char* name;
    double rate = 0.25; // controller rate, seconds per step
    // Output offset in MANL before the step, which then goes back to the balancing output:
    // the level ramps until the step stops it.
    double ramp = 0.0;
};

void PrintTo(const BumpCase& c, std::ostream* os) {
    *os << c.name;
}

class Bump : public ::testing::TestWithParam<BumpCase> {};

TEST_P(Bump, FitMatchesTheProcessSettings) {
    const BumpCase c = GetParam();
    initsim(1);
    plant.tloop = c.rate;
    loopdef& l = plant.loop[c.loop];
    l.procdb = c.deadtime;
    // 3,000 s in AUTO: every loop at rest at its setpoint (the level's default tuning swings
    // for about 2,200 s before it settles).
    steps(static_cast<int>(3000.0 / c.rate));
    clearhistory();
    const double before = l.po;
    manualoutput(l, before + c.ramp);
    l.wnoise = c.noise;
    steps(static_cast<int>(30.0 / c.rate));
    const double after = c.ramp != 0.0 ? before : before + (before > 50.0 ? -10.0 : 10.0);
    manualoutput(l, after);
    const bool level = c.loop == 0;
    // The level needs no settling, only a clear ramp; the lags need five time constants. A
    // level that ramped runs twice as long, so that the quarter of the window before the step
    // holds the whole ramp and fixes the line it was on against the noise.
    const double level_s = c.ramp != 0.0 ? 120.0 : 60.0;
    steps(static_cast<int>((level ? level_s : c.deadtime + 6.0 * l.proctc) / plant.tloop));

    const stepwindow w = laststep(history[c.loop], l.pohi - l.polo);
    ASSERT_TRUE(w.found);
    const fitdata d = windowdata(history[c.loop], w);
    const fitresult r = fitmodel(d, level ? modelkind::integrating : modelkind::firstorder,
                                 plant.tloop, l.pvhi - l.pvlo);
    ASSERT_EQ(r.status, fitstatus::ok);

    double gain;
    if (level) {
        // Level units per second per percent: 1 % of the inlet valve passes slope % of the
        // flow range (GPM), a gallon of the tank is span / capacity level units.
        const loopdef& f = plant.loop[2];
        gain = slope(l, before + c.ramp, after) / 100.0 * (f.pvhi - f.pvlo) / 60.0 /
               plant.tankmaxvol * (l.pvhi - l.pvlo);
    } else {
        gain = slope(l, before, after) / 100.0 * (l.pvhi - l.pvlo);
    }
    EXPECT_NEAR(r.model.gain, gain, c.gaintol * std::fabs(gain));
    if (!level) {
        EXPECT_NEAR(r.model.tau, l.proctc, c.tautol * l.proctc);
    }
    if (c.noise == 0.0) {
        EXPECT_LE(std::fabs(r.model.theta - c.deadtime), plant.tloop + 1e-9);
        EXPECT_LT(r.rmspct, 0.1);
    }
    EXPECT_EQ(r.samples, d.pv.size());
    EXPECT_EQ(r.response.size(), d.pv.size());
}

INSTANTIATE_TEST_SUITE_P(
    Loops, Bump,
    ::testing::Values(BumpCase{0, 0.0, 0.0, 0.02, 0.05, "LevelClean"},
                      BumpCase{0, 2.0, 0.0, 0.02, 0.05, "LevelDeadTime"},
                      BumpCase{0, 0.0, 1.0, 0.05, 0.10, "LevelNoise"},
                      BumpCase{0, 2.0, 1.0, 0.05, 0.10, "LevelDeadTimeNoise"},
                      BumpCase{1, 0.0, 0.0, 0.02, 0.05, "PressureClean"},
                      BumpCase{1, 1.0, 0.0, 0.02, 0.05, "PressureDeadTime"},
                      BumpCase{1, 0.0, 1.0, 0.05, 0.10, "PressureNoise"},
                      BumpCase{1, 1.0, 1.0, 0.05, 0.10, "PressureDeadTimeNoise"},
                      BumpCase{2, 0.0, 0.0, 0.02, 0.05, "FlowClean"},
                      BumpCase{2, 3.0, 0.0, 0.02, 0.05, "FlowDeadTime"},
                      BumpCase{2, 0.0, 1.0, 0.05, 0.10, "FlowNoise"},
                      BumpCase{2, 3.0, 1.0, 0.05, 0.10, "FlowDeadTimeNoise"},
                      // Slower controller rates: the lag runs in sub-steps of 0.25 s.
                      BumpCase{1, 1.0, 0.0, 0.02, 0.05, "PressureHalfSecond", 0.5},
                      BumpCase{2, 2.0, 0.0, 0.02, 0.05, "FlowOneSecond", 1.0},
                      BumpCase{0, 2.0, 0.0, 0.02, 0.05, "LevelOneSecond", 1.0},
                      // A level that was ramping: rising, falling, with noise on.
                      BumpCase{0, 0.0, 0.0, 0.02, 0.05, "LevelRampStopped", 0.25, 5.0},
                      BumpCase{0, 2.0, 0.0, 0.02, 0.05, "LevelFallStoppedDeadTime", 0.25, -5.0},
                      BumpCase{0, 2.0, 1.0, 0.10, 0.10, "LevelRampStoppedNoise", 0.25, 10.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The fit refuses what it cannot fit and says why.
TEST(Fit, RefusesTooSmallTooShortAndNoStep) {
    const double dt = 0.25;
    auto series = [dt](int n, int step, double du, double k, double tau) {
        fitdata d;
        double y = 50.0;
        for (int j = 0; j < n; ++j) {
            const double u = j >= step ? du : 0.0;
            y += dt / tau * (50.0 + k * u - y);
            d.t.push_back(j * dt);
            d.pv.push_back(y);
            d.po.push_back(40.0 + u);
        }
        d.step = step;
        return d;
    };
    struct Case {
        fitdata d;
        fitstatus want;
        const char* what;
    } cases[] = {
        {series(400, 40, 10.0, 0.02, 2.0), fitstatus::toosmall, "PV moved 0.2 % of range"},
        {series(52, 40, 10.0, 1.0, 8.0), fitstatus::tooshort, "12 samples of an 8 s lag"},
        {series(100, 40, 10.0, 1.0, 20.0), fitstatus::tooshort, "15 s of a 20 s lag"},
        {series(400, 0, 10.0, 1.0, 2.0), fitstatus::nostep, "no sample before the step"},
        {series(400, 40, 10.0, 1.0, 2.0), fitstatus::ok, "a clean step"},
    };
    for (auto& c : cases) {
        const fitresult r = fitmodel(c.d, modelkind::firstorder, dt, 100.0);
        EXPECT_EQ(r.status, c.want) << c.what;
        if (r.status != fitstatus::ok) {
            EXPECT_TRUE(r.response.empty()) << c.what;
        }
    }
}

// A noise-free first-order series with a known model comes back exactly, even though the
// output moves more than once inside the window.
// At a controller rate of 0.5 s the lag works in two sub-steps of 0.25 s, as the plant does.
TEST(Fit, RecoversAKnownModelFromAnyInput) {
    const double dt = 0.5, k = -2.5, tau = 6.0;
    const int delay = 5;
    fitdata d;
    double y = 20.0;
    std::vector<double> u;
    for (int j = 0; j < 600; ++j) {
        u.push_back(j < 30 ? 0.0 : j < 200 ? 8.0 : j < 400 ? -4.0 : 3.0);
        const double in = j >= delay ? u[j - delay] : 0.0;
        for (int sub = 0; sub < 2; ++sub)
            y += dt / 2 / tau * (20.0 + k * in - y);
        d.t.push_back(100.0 + j * dt);
        d.pv.push_back(y);
        d.po.push_back(60.0 + u[j]);
    }
    d.step = 30;
    const fitresult r = fitmodel(d, modelkind::firstorder, dt, 100.0);
    ASSERT_EQ(r.status, fitstatus::ok);
    EXPECT_NEAR(r.model.gain, k, 1e-6);
    EXPECT_NEAR(r.model.tau, tau, 1e-5);
    EXPECT_DOUBLE_EQ(r.model.theta, delay * dt);
    EXPECT_LT(r.rmspct, 1e-6);
}

// An integrating level is rarely at rest before a bump test: it drifts at a steady slope, and
// the step changes that slope. The ramp before the step is no noise, and the model is the
// change of slope per percent of output, after the dead time; a step that leaves the slope as
// it was, or hides in the noise, is still refused.
TEST(Fit, ATimeConstantShorterThanASample) {
    // A slow controller rate runs the lag in sub-steps of 0.25 s, so a lag shorter than a sample
    // shows in how much of its gap one sample covers (88 % for 2 s at 4 s, 64 % for 4 s); the
    // search began at one sample and gave 4.000 s, and 1.000 s for 0.5 s at 1 s.
    const struct { double rate, tau; } cases[] = {{4.0, 2.0}, {1.0, 0.5}, {0.5, 0.3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        initsim(1);
        plant.tloop = c.rate;
        loopdef& l = plant.loop[1];
        l.proctc = c.tau;
        steps(static_cast<int>(600.0 / c.rate));
        clearhistory();
        manualoutput(l, l.po);
        steps(10);
        manualoutput(l, l.po + 10.0);
        steps(30);
        const stepwindow w = laststep(history[1], l.pohi - l.polo);
        ASSERT_TRUE(w.found);
        const fitresult r = fitmodel(windowdata(history[1], w), modelkind::firstorder, plant.tloop,
                                     l.pvhi - l.pvlo);
        ASSERT_EQ(r.status, fitstatus::ok);
        EXPECT_NEAR(r.model.tau, c.tau, 0.02 * c.tau);
        EXPECT_NEAR(r.model.gain, -1.0, 0.01); // the reverse linear valve: -1 PSI per percent
    }
}

TEST(Fit, LevelThatRampedBeforeTheStep) {
    const double dt = 0.25;
    struct Case {
        double slope; // level units per second before the step
        double gain;  // units per second per percent
        double du;    // the output step, percent
        int delay;    // dead time, samples
        int before, after;
        double noise; // peak of the uniform noise, level units
        fitstatus want;
        const char* what;
    } cases[] = {
        {0.05, 0.01, -5.0, 0, 100, 400, 0.0, fitstatus::ok, "a rising level the step stops"},
        {0.05, 0.01, -5.0, 8, 100, 400, 0.0, fitstatus::ok, "stopped after 2 s of dead time"},
        {0.05, 0.01, -10.0, 4, 400, 400, 0.0, fitstatus::ok, "a long ramp the step reverses"},
        {-0.04, 0.02, 1.5, 8, 100, 400, 0.0, fitstatus::ok, "a falling level slowed"},
        {0.0, 0.01, 10.0, 8, 100, 400, 0.0, fitstatus::ok, "a level at rest"},
        {0.05, 0.01, -5.0, 8, 100, 400, 0.2, fitstatus::ok, "a noisy ramp stopped"},
        {0.05, 0.0, -5.0, 0, 100, 400, 0.0, fitstatus::toosmall, "a ramp the step leaves alone"},
        {0.05, 0.0002, -5.0, 0, 100, 400, 0.5, fitstatus::toosmall, "a change lost in noise"},
        {0.0, 0.0002, -5.0, 0, 100, 400, 0.5, fitstatus::toosmall, "noise about a level at rest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 rng(7);
        fitdata d;
        double x = 0.0; // the integral of the delayed output change
        std::vector<double> u;
        for (int j = 0; j < c.before + c.after; ++j) {
            u.push_back(j >= c.before ? c.du : 0.0);
            if (j > 0) x += dt * (j >= c.delay ? u[j - c.delay] : 0.0);
            const double noise = c.noise * (2.0 * rng() / 4294967295.0 - 1.0);
            d.t.push_back(500.0 + j * dt);
            d.pv.push_back(40.0 + c.slope * j * dt + c.gain * x + noise);
            d.po.push_back(55.0 + u.back());
        }
        d.step = c.before;
        const fitresult r = fitmodel(d, modelkind::integrating, dt, 100.0);
        EXPECT_EQ(r.status, c.want);
        if (r.status != c.want || r.status != fitstatus::ok) continue;
        if (c.noise == 0.0) {
            EXPECT_NEAR(r.model.gain, c.gain, 1e-9);
            EXPECT_DOUBLE_EQ(r.model.theta, c.delay * dt);
            EXPECT_LT(r.rmspct, 1e-6);
        } else {
            EXPECT_NEAR(r.model.gain, c.gain, 0.05 * c.gain);
            EXPECT_LE(std::fabs(r.model.theta - c.delay * dt), 2 * dt);
        }
    }
}

// Which step the history search finds.
// A bump test made while another loop still settles is flagged with the loop that moved most;
// one made on a steady plant is not, noise or no noise.
TEST(Steady, FlagsALoopThatWasMovingBeforeTheStep) {
    const struct {
        const char* what;
        int loop;            // the loop bumped
        int settle;          // steps in AUTO first
        int spchange;        // loop whose setpoint moves 10 % of range 10 s before the step, -1
        double noise;        // percent, every loop
        int expect;          // -1: steady, 3: any loop
        int manl = 20;       // steps in MANL before the step; 0: MANL and the step at once
        double levelpo = -1; // the level's output in MANL from the start (its tank ramps), -1
    } cases[] = {
        {"level on a settled plant", 0, 2400, -1, 0.0, -1},
        {"level at start-up: the other loops still settle", 0, 120, -1, 0.0, 3},
        {"level on a settled plant with noise", 0, 2400, -1, 1.0, -1},
        {"pressure on a settled plant with noise", 1, 2400, -1, 1.0, -1},
        {"flow just after its own setpoint change", 2, 2400, 2, 0.0, 2},
        {"pressure just after the flow's setpoint change", 1, 2400, 2, 0.0, 2},
        {"level just after its own setpoint change: its ramp is fitted", 0, 2400, 0, 0.0, -1},
        // Its output still rising from start-up when it goes to MANL with the step: the window
        // holds a sample or two before the step, the check looks further back.
        {"level stepped at once 9 s after start-up, noise on", 0, 36, -1, 1.0, 3, 0},
        // The level moves the pressure and the flow only at an empty tank.
        {"flow while the level rises", 2, 400, -1, 0.0, -1, 20, 95.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        initsim(1);
        clearhistory();
        for (loopdef& l : plant.loop)
            l.wnoise = c.noise;
        if (c.levelpo >= 0) manualoutput(plant.loop[0], c.levelpo);
        steps(c.settle);
        if (c.spchange >= 0) {
            loopdef& m = plant.loop[c.spchange];
            m.sp += 0.1 * (m.pvhi - m.pvlo) * (m.sp > (m.pvhi + m.pvlo) / 2 ? -1 : 1);
        }
        steps(20);
        loopdef& l = plant.loop[c.loop];
        if (c.manl > 0) {
            manualoutput(l, l.po);
            steps(c.manl);
        }
        manualoutput(l, l.po + 10.0);
        steps(240);
        const stepwindow w = laststep(history[c.loop], l.pohi - l.polo);
        ASSERT_TRUE(w.found);
        const int found = unsteadyloop(c.loop, w, c.loop != 0);
        if (c.expect == 3)
            EXPECT_NE(found, -1);
        else
            EXPECT_EQ(found, c.expect);
    }
}

TEST(Steady, ABumpJustAfterTheLoopsOwnSetpointChangeIsFlagged) {
    // FIC3000's setpoint 150 -> 200 in AUTO, then MANL with a 10 % step a moment later: the
    // window starts after the controller's own kick, with the flow still answering it, and fit
    // a gain of 3.15 for 5 GPM/% at a fit error of 0.02 % with nothing said. The same bump long
    // after the change, or a level bumped just after its own output moved, is no such case.
    // Measurement noise keeps the output of a loop in AUTO on the move for good: that is no
    // reason to wait.
    const struct {
        const char* what;
        int loop;
        int gap; // steps between the setpoint change (or an earlier step) and the bump
        int expect;
        double noise = 0.0;
        // What comes `gap` steps before the bump: 0 the setpoint change in AUTO, 1 a MANL step,
        // 2 a new setpoint typed in MANL and a switch to AUTO.
        int before = 0;
        double tau = 0.0;  // the flow's time constant; 0 for the plant's own (and a 10 % bump),
        int settle = 2400; // steps in AUTO first, of which the last `pre` are kept
        int pre = 200;
    } cases[] = {
        {"flow bumped 1 s after its setpoint change", 2, 4, 2},
        {"flow bumped 2 s after its setpoint change", 2, 8, 2},
        {"flow bumped 100 s after its setpoint change", 2, 400, -1},
        {"level bumped 1 s after its setpoint change: a ramp is fitted", 0, 4, -1},
        {"flow bumped 100 s after its setpoint change, 2 % noise", 2, 400, -1, 2.0},
        {"flow stepped twice in MANL, 10 s apart", 2, 40, 2, 0.0, 1},
        {"flow put in AUTO with a new setpoint 2 s before the bump", 2, 8, 2, 0.0, 2},
        // A 700 s lag 10 min after start-up, still rising at its output's limit: no setpoint
        // change, no earlier step, a fit error of 0.09 % and a gain of the wrong sign.
        {"a slow flow bumped while it still rose from start-up", 2, 0, 2, 0.0, 0, 700.0, 2304, 96},
        {"a slow flow bumped at rest", 2, 0, -1, 0.0, 0, 500.0, 16000, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        initsim(1);
        for (loopdef& k : plant.loop)
            k.wnoise = c.noise;
        loopdef& l = plant.loop[c.loop];
        if (c.tau > 0) l.proctc = c.tau;
        steps(c.settle - c.pre);
        clearhistory();
        steps(c.pre);
        if (c.before == 1) {
            manualoutput(l, l.po + 10.0);
        } else if (c.before == 2) {
            l.status = 0;
            steps(40);
            l.sp += 0.1 * (l.pvhi - l.pvlo);
            l.status = 1;
        } else if (c.tau == 0) {
            l.sp += 0.1 * (l.pvhi - l.pvlo);
        }
        steps(c.gap);
        manualoutput(l, c.tau == 0 ? l.po + 10.0 : l.po - 30.0);
        steps(c.tau > 0 ? 3900 : 400);
        const stepwindow w = laststep(history[c.loop], l.pohi - l.polo);
        ASSERT_TRUE(w.found);
        const fitresult r = fitmodel(windowdata(history[c.loop], w),
                                     c.loop == 0 ? modelkind::integrating : modelkind::firstorder,
                                     plant.tloop, l.pvhi - l.pvlo);
        ASSERT_EQ(r.status, fitstatus::ok);
        EXPECT_EQ(movingloop(c.loop, w, r, plant.tloop), c.expect);
    }
}

TEST(StepWindow, FindsTheLastManualStepOfOnePercent) {
    struct Row {
        double po;
        int16_t status;
    };
    struct Case {
        std::vector<Row> rows;
        bool found;
        std::size_t step;
        const char* what;
    } cases[] = {
        {{{40, 0}, {40, 0}, {40, 0}, {40, 0}}, false, 0, "no change"},
        {{{40, 1}, {40, 1}, {50, 1}, {50, 1}}, false, 0, "a change in AUTO"},
        {{{40, 0}, {40, 0}, {40.9, 0}, {40.9, 0}}, false, 0, "below 1 % of range"},
        {{{40, 0}, {40, 0}, {41, 0}, {41, 0}}, true, 2, "exactly 1 %"},
        {{{40, 1}, {40, 1}, {50, 0}, {50, 0}}, true, 2, "MANL chosen with the new output"},
        {{{40, 0}, {50, 0}, {50, 0}, {60, 0}, {60, 0}}, true, 3, "the later of two"},
        {{{40, 0}, {50, 0}, {50, 0}, {50.5, 0}, {50.5, 0}}, true, 1, "a later small change"},
    };
    for (const auto& c : cases) {
        loophistory h;
        double t = 0.0;
        for (const Row& r : c.rows)
            h.add({t += 0.25, 0.0, 0.0, r.po, r.status});
        const stepwindow w = laststep(h, 100.0);
        EXPECT_EQ(w.found, c.found) << c.what;
        if (w.found) {
            EXPECT_EQ(w.step, c.step) << c.what;
            EXPECT_LT(w.first, w.step) << c.what;
            EXPECT_EQ(w.last, c.rows.size() - 1) << c.what;
        }
    }
}

TEST(StepWindow, EndsWhenTheLoopGoesBackToAuto) {
    loophistory h;
    for (int j = 0; j < 100; ++j)
        h.add({j * 0.25, 0.0, 0.0, j < 20 ? 40.0 : 50.0, static_cast<int16_t>(j < 60 ? 0 : 1)});
    const stepwindow w = laststep(h, 100.0);
    ASSERT_TRUE(w.found);
    EXPECT_EQ(w.step, 20u);
    EXPECT_EQ(w.last, 59u);
    EXPECT_EQ(w.first, 10u); // a quarter of the 40 samples after it

    // Before the step: an output that wandered in AUTO is taken, an earlier step is not.
    loophistory g;
    for (int j = 0; j < 200; ++j) {
        const double po = j < 20 ? 30.0 : j < 100 ? 40.0 + 0.3 * std::sin(j) : 55.0;
        g.add({j * 0.25, 0.0, 0.0, po, static_cast<int16_t>(j < 100 ? 1 : 0)});
    }
    const stepwindow v = laststep(g, 100.0);
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.step, 100u);
    EXPECT_EQ(v.first, 75u); // a quarter of the 100 samples after it, all of them in AUTO
    loophistory e;
    for (int j = 0; j < 200; ++j)
        e.add({j * 0.25, 0.0, 0.0, j < 90 ? 30.0 : j < 100 ? 40.0 : 55.0, 0});
    EXPECT_EQ(laststep(e, 100.0).first, 90u); // back to the earlier step, not beyond
}

TEST(StepWindow, TypedWindowTakesItsOwnSamples) {
    loophistory h;
    for (int j = 0; j < 100; ++j)
        h.add({j * 0.5, 0.0, 0.0, j < 50 ? 40.0 : 45.0, 1});
    const stepwindow w = typedwindow(h, 20.0, 0.0, 100.0); // either order
    EXPECT_FALSE(w.found);                                 // no output change in the first 20 s
    const stepwindow v = typedwindow(h, 10.0, 45.0, 100.0);
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.first, 20u);
    EXPECT_EQ(v.last, 90u);
    EXPECT_EQ(v.step, 50u);
    EXPECT_EQ(windowdata(h, v).pv.size(), 71u);
    EXPECT_EQ(windowdata(h, v).step, 30u);
    EXPECT_FALSE(typedwindow(h, 200.0, 300.0, 100.0).found);
}

TEST(History, KeepsTheLast4096StepsInOrder) {
    loophistory h;
    for (int j = 0; j < 5000; ++j)
        h.add({static_cast<double>(j), 0.0, 0.0, 0.0, 0});
    ASSERT_EQ(h.size(), kHistorySteps);
    EXPECT_EQ(h.at(0).t, 5000.0 - 4096.0);
    EXPECT_EQ(h.at(kHistorySteps - 1).t, 4999.0);
    h.clear();
    EXPECT_EQ(h.size(), 0u);
}

TEST(History, RemembersTheLargestManualMoveItLetGo) {
    // Sample 10 steps the output 50 -> 60 in MANL, sample 20 moves it 5 in AUTO: only the MANL
    // move counts, once its sample has gone; a clear forgets it.
    loophistory h;
    auto sample = [](int j) {
        const double po = j < 10 ? 50.0 : j < 20 ? 60.0 : 65.0;
        return histsample{static_cast<double>(j), 0.0, 0.0, po, static_cast<int16_t>(j >= 20)};
    };
    for (int j = 0; j < 4096 + 9; ++j)
        h.add(sample(j));
    EXPECT_EQ(h.lostmove(), 0.0); // the samples either side of the step are the oldest kept
    h.add(sample(4105));
    EXPECT_EQ(h.lostmove(), 10.0); // the one before it has gone: the step can no longer be seen
    for (int j = 4106; j < 4096 + 30; ++j)
        h.add(sample(j));
    EXPECT_EQ(h.lostmove(), 10.0);
    h.clear();
    EXPECT_EQ(h.lostmove(), 0.0);
}

} // namespace

// A bump test as a student makes it on an imperfect plant: noise (and a sine) from the start,
// 3,000 s in AUTO, MANL at the output it had, 30 s, the step, `after` seconds of response.
// Either the model is near what the settings give or Identify says why it may not be: a note
// (the loop was moving, the gain is unsure, the misfit is no noise) or a refusal.
struct Imperfect {
    const char* what;
    int loop;
    double dead, noise, bump, after;
    double amp = 0.0, period = 20.0;   // the sine added to the PV, PV units and seconds
    bool quiet = false;                // a fit that must come out right and with no note
    double rate = 0.25, tank = 1000.0; // controller rate, seconds; tank capacity, gallons
};

void PrintTo(const Imperfect& c, std::ostream* os) {
    *os << c.what;
}

struct Outcome {
    fitresult r;
    int moving = -1;
    double gain = 0.0, dead = 0.0; // what the settings give
};

Outcome bumpimperfect(const Imperfect& c) {
    initsim(1);
    plant.tloop = c.rate;
    if (c.tank != plant.tankmaxvol) {
        plant.tankmaxvol = c.tank;
        fittank();
    }
    loopdef& l = plant.loop[c.loop];
    l.procdb = c.dead;
    l.wnoise = c.noise;
    if (c.amp > 0.0) {
        l.swave = 1;
        l.amplitude = c.amp;
        l.period = c.period;
    }
    steps(static_cast<int>(3000.0 / plant.tloop));
    const double before = l.po;
    manualoutput(l, before);
    steps(static_cast<int>(30.0 / plant.tloop));
    const double after = before + (before > 50.0 ? -c.bump : c.bump);
    manualoutput(l, after);
    steps(static_cast<int>(c.after / plant.tloop));
    Outcome o;
    const bool level = c.loop == 0;
    if (level) // the tank takes whole percents of the inlet valve
        o.gain = (cvplain(l, after) - cvplain(l, before)) / (after - before) / 100.0 *
                 plant.loop[2].pvhi / 60.0 / plant.tankmaxvol * (l.pvhi - l.pvlo);
    else
        o.gain = slope(l, before, after) / 100.0 * l.pvhi;
    o.dead = c.dead;
    const stepwindow w = laststep(history[c.loop], l.pohi - l.polo);
    EXPECT_TRUE(w.found);
    o.r = fitmodel(windowdata(history[c.loop], w),
                   level ? modelkind::integrating : modelkind::firstorder, plant.tloop,
                   l.pvhi - l.pvlo);
    o.moving = movingloop(c.loop, w, o.r, plant.tloop);
    return o;
}

class ImperfectBump : public ::testing::TestWithParam<Imperfect> {};

TEST_P(ImperfectBump, RightOrSaysWhy) {
    const Imperfect c = GetParam();
    const Outcome o = bumpimperfect(c);
    const fitresult& r = o.r;
    if (r.status != fitstatus::ok) {
        EXPECT_FALSE(c.quiet) << "refused";
        return;
    }
    const bool right = std::fabs(r.model.gain - o.gain) <= 0.15 * std::fabs(o.gain) &&
                       std::fabs(r.model.theta - o.dead) <= 1.5;
    const bool noted = o.moving >= 0 || r.unsure || r.patterned;
    EXPECT_TRUE(right || noted) << "gain " << r.model.gain << " for " << o.gain << ", dead time "
                                << r.model.theta << " for " << o.dead << ", fit error " << r.rmspct
                                << " %";
    if (c.quiet) {
        EXPECT_TRUE(right) << "gain " << r.model.gain << " for " << o.gain << ", dead time "
                           << r.model.theta << " for " << o.dead;
        EXPECT_FALSE(noted) << "moving " << o.moving << ", unsure " << r.unsure << ", patterned "
                            << r.patterned;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plant, ImperfectBump,
    ::testing::Values(
        // The level ramps slowly in MANL (its loop swung with a 4 s dead time); the 15 s before
        // the step hide the ramp in the noise: a 60 % larger gain and no dead time, unflagged.
        Imperfect{"LevelRampInTwoPercentNoise", 0, 4.0, 2.0, 10.0, 60.0},
        Imperfect{"LevelRampInFivePercentNoise", 0, 4.0, 5.0, 10.0, 60.0},
        Imperfect{"LevelRampInFivePercentNoiseLongDeadTime", 0, 12.0, 5.0, 10.0, 60.0},
        // Identify after 6 s of a 12 s dead time: the level's swing went on, fitted as a gain
        // of the wrong sign.
        Imperfect{"LevelStoppedInsideItsDeadTime", 0, 12.0, 0.0, 10.0, 6.0},
        // A 2 % step under 5 % noise: four times the gain.
        Imperfect{"LevelSmallStepInFivePercentNoise", 0, 4.0, 5.0, 2.0, 60.0},
        // A sine added to the PV, slow against the response or as slow as the lag: fit errors of
        // 0.17 % (a level gain 83 % high, a dead time of 34 s for 4) and 3.6 % (a flow lag of
        // 20 s for 8) with nothing said.
        Imperfect{"LevelSlowSine", 0, 4.0, 0.0, 10.0, 60.0, 10.0, 160.0},
        Imperfect{"LevelSineOfTenDeadTimes", 0, 4.0, 0.0, 10.0, 60.0, 2.0, 40.0},
        Imperfect{"FlowSineAsSlowAsItsLag", 2, 8.0, 0.0, 10.0, 56.0, 25.0, 8.0},
        Imperfect{"LevelAtRestInTwoPercentNoise", 0, 0.0, 2.0, 10.0, 60.0, 0.0, 20.0, true},
        Imperfect{"PressureInFivePercentNoise", 1, 2.0, 5.0, 10.0, 14.0, 0.0, 20.0, true},
        Imperfect{"FlowInTwoPercentNoise", 2, 8.0, 2.0, 10.0, 56.0, 0.0, 20.0, true},
        // No noise, a 2 % step into a 2,000 gallon tank at a 2 s rate: the samples before the
        // step wander too much with the loop's last swing to show its ramp, but the fit without
        // the ramp misses by over thirty times as much: the gain came right and was called unsure.
        Imperfect{"LevelSlowRateNoNoise", 0, 2.0, 0.0, 2.0, 600.0, 0.0, 20.0, true, 2.0, 2000.0}),
    [](const auto& info) { return std::string(info.param.what); });
