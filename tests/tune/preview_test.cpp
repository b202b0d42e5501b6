// The preview runs a copy of the plant: its figures against textbook responses, and the
// running plant left exactly as it was.
#include "tune/preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "sim/globals.h"
#include "sim/image.h"
#include "sim/plant.h"
#include "sim/process.h"
#include "sim/random.h"
#include "sim/state.h"
#include "tune/plantcopy.h"

using namespace korval;

namespace {

// The level's integrating gain from the settings: 1 % of the linear inlet valve passes 1 % of
// the flow range (GPM); a gallon is span / capacity level units.
double levelrate() {
    const loopdef &l = plant.loop[0], &f = plant.loop[2];
    return (f.pvhi - f.pvlo) / 100.0 / 60.0 / plant.tankmaxvol * (l.pvhi - l.pvlo);
}

void settle(int steps) {
    for (int k = 0; k < steps; ++k)
        plantsim();
}

// Lambda tuning of a pure integrator: closed loop (2 lambda s + 1)/(lambda s + 1)^2, whose
// step overshoots by e^-2 = 13.5 %, and a load d peaks at K' d lambda / e after it.
TEST(Preview, LambdaOnTheIntegratingLevelOvershootsByTheTextbookFigure) {
    initsim(1);
    settle(2400);
    const double k = levelrate(); // 0.016667 in/s per %
    // The inlet valve passes whole percents of output, so the output swing must dwarf that
    // step: lambda 50 s gives a kick of 48 % for the 20 in setpoint step.
    const double lambda = 50.0;
    const auto rows = tuningrules({modelkind::integrating, k, 0.0, 0.0}, lambda);
    ASSERT_TRUE(rows[0].valid);
    const previewfigures f = previewtuning(0, rows[0].s, lambda);
    ASSERT_TRUE(f.valid);
    EXPECT_NEAR(f.overshoot, 100.0 * std::exp(-2.0), 0.5);
    EXPECT_TRUE(f.settled);
    // 2 % settling of 1 - e^-x (1 - x): e^-x (x - 1) falls below 0.02 at x = 5.4.
    EXPECT_NEAR(f.settle / lambda, 5.4, 0.3);
    // A 10 % output step is 10 % of the inflow.
    EXPECT_NEAR(f.peak, k * 10.0 * lambda / std::exp(1.0),
                0.03 * k * 10.0 * lambda / std::exp(1.0));
    EXPECT_TRUE(f.recovered);
    // IAE of the setpoint response: the error e^-x (1 - x) of a 20 in step integrates to
    // 20 lambda times the integral of |e^-x (1 - x)|, 2 / e + ... = 1 - 0 + 2 e^-1 ... worked
    // out: int_0^1 e^-x (1-x) dx = e^-1, int_1^inf e^-x (x-1) dx = e^-1; so 40 lambda / e.
    EXPECT_NEAR(f.iae, 40.0 * lambda / std::exp(1.0), 0.05 * 40.0 * lambda / std::exp(1.0));
    // The load error is K' d t e^(-t/lambda) (rising to its peak, then back): its integral is
    // K' d lambda^2. The whole-percent valve leaves a small ripple at rest, hence 8 %.
    EXPECT_NEAR(f.loadiae, k * 10.0 * lambda * lambda, 0.08 * k * 10.0 * lambda * lambda);
}

// A first-order loop with lambda tuning answers a setpoint step as a first-order lag of
// lambda after the dead time: no overshoot, 2 % reached at theta + 3.9 lambda.
TEST(Preview, LambdaOnAFirstOrderLoopIsALagOfLambda) {
    initsim(1);
    settle(2400);
    loopdef& p = plant.loop[1];
    // Pressure: reverse-acting linear valve, 1 PSI per %, tau 2 s.
    const auto rows = tuningrules({modelkind::firstorder, -1.0, p.proctc, 0.0}, 4.0);
    const previewfigures f = previewtuning(1, rows[0].s, 6.0);
    ASSERT_TRUE(f.valid);
    EXPECT_LT(f.overshoot, 1.0);
    EXPECT_TRUE(f.settled);
    EXPECT_NEAR(f.settle, 4.0 * std::log(50.0), 1.0);
}

// Every byte the plant step reads or writes is as it was, after every row, noise on.
TEST(Preview, LeavesThePlantByteForByte) {
    initsim(7);
    for (loopdef& l : plant.loop) {
        l.wnoise = 1.0;
        l.backlash = 1.0;
        l.stiction = 0.5;
        l.procdb = 1.0;
        l.swave = 1;
    }
    settle(900);
    plant.loop[2].status = 0; // one loop in MANL
    std::vector<uint8_t> before(imagesize), after(imagesize);
    encodeimage(before.data());
    const plantcopy c = saveplant();
    const auto rows = tuningrules({modelkind::firstorder, 5.0, 8.0, 1.0}, 24.0);
    const auto figs = previewrules(2, rows, 33.0);
    ASSERT_EQ(figs.size(), rows.size());
    for (const auto& f : figs)
        EXPECT_TRUE(f.valid);
    encodeimage(after.data());
    EXPECT_EQ(before, after);
    const simsnapshot& was = c.snapshot();
    const auto now = std::make_unique<simsnapshot>(sim_save());
    EXPECT_EQ(was.randstate, now->randstate);
    EXPECT_EQ(was.deg0, now->deg0);
    EXPECT_EQ(was.deg1, now->deg1);
    EXPECT_EQ(was.deg2, now->deg2);
    EXPECT_EQ(std::memcmp(was.vlv, now->vlv, sizeof was.vlv), 0);
    for (int n = 0; n < 3; ++n) {
        const korval::loopstate &a = was.step.loop[n], &b = now->step.loop[n];
        EXPECT_EQ(a.process, b.process) << n;
        EXPECT_EQ(a.shown, b.shown) << n;
        EXPECT_EQ(a.stickcount, b.stickcount) << n;
        EXPECT_EQ(a.head, b.head) << n;
        EXPECT_EQ(std::memcmp(a.history, b.history, sizeof a.history), 0) << n;
    }
    // And the plant goes on as if nothing had run: the next steps match a plant that never
    // saw a preview.
    settle(40);
    encodeimage(after.data());
    restoreplant(c);
    settle(40);
    encodeimage(before.data());
    EXPECT_EQ(before, after);
}

// A tuning whose copy never comes to rest gives no figures for that response: they would be
// those of a run cut off anywhere. What each case does on the plant: at some ninety times its
// default gain the pressure's output runs to its limit and stays there, off the setpoint; a
// closed loop of some 1,000 s (Ti over Kc and the process gain) is still moving when its step
// runs end; the level, still swinging from its default tuning after 600 s, gets too little
// gain to come to rest before either step. The last two rows rest, as resting ones still do.
TEST(Preview, NoFiguresFromARunThatNeverRested) {
    const struct {
        int loop;
        pidsettings s;
        bool rested, settled, recovered;
        const char* what;
    } cases[] = {
        {1, {30.0, 1.0, 0.0}, false, false, false, "pressure with its output held at a limit"},
        {1, {0.05, 50.0, 0.0}, true, false, false, "pressure a thousand seconds slow"},
        {0, {0.05, 5.0, 0.0}, false, false, false, "level swinging on"},
        {1, {3.0, 1.0, 0.0}, true, true, true, "pressure well tuned"},
        {0, {10.0, 5.0, 0.0}, true, true, true, "level well tuned"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        initsim(1);
        settle(2400);
        const previewfigures f = previewtuning(c.loop, c.s, 10.0);
        EXPECT_TRUE(f.valid);
        EXPECT_EQ(f.rested, c.rested);
        EXPECT_EQ(f.settled, c.settled);
        EXPECT_EQ(f.recovered, c.recovered);
        for (double v : {f.overshoot, f.settle, f.iae, f.peak, f.loadiae})
            EXPECT_TRUE(std::isfinite(v)) << v;
        if (!f.settled) {
            EXPECT_EQ(f.overshoot, 0.0);
            EXPECT_EQ(f.settle, 0.0);
            EXPECT_EQ(f.iae, 0.0);
        } else {
            EXPECT_GT(f.iae, 0.0);
        }
        if (!f.recovered) {
            EXPECT_EQ(f.peak, 0.0);
            EXPECT_EQ(f.loadiae, 0.0);
        } else {
            EXPECT_GT(f.peak, 0.0);
        }
    }
}

TEST(Preview, RowsWithoutSettingsAreNotRun) {
    initsim(1);
    const auto rows = tuningrules({modelkind::firstorder, 5.0, 8.0, 0.0}, 24.0);
    const auto figs = previewrules(2, rows, 32.0);
    ASSERT_EQ(figs.size(), 7u);
    EXPECT_TRUE(figs[0].valid);
    EXPECT_TRUE(figs[1].valid);
    for (std::size_t i = 2; i < figs.size(); ++i)
        EXPECT_FALSE(figs[i].valid);
    EXPECT_FALSE(previewtuning(3, rows[0].s, 32.0).valid);
}

} // namespace

// A sticking valve leaves the PV resting a little off its setpoint, so the figures' band (2 % of
// the move from where the PV rested) lies a hair inside the band the run rests in, which is as
// wide for a step of 10 % of range: the run ended a step before the figures counted the response
// settled, and the table said "no rest" for a flow that settled in 262 s, as SCORE then showed.
TEST(Preview, AResponseThatRestsOffItsSetpointHasItsFigures) {
    const struct {
        const char* what;
        int valve;
        double stiction, kc, ti, settle; // settle: seconds, as the plant run with the row gives
    } cases[] = {
        {"parabolic valve, Z-N PI", 2, 2.0, 0.138385, 26.64, 262.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        initsim(1);
        loopdef& l = plant.loop[2];
        l.valve = static_cast<int16_t>(c.valve);
        loadcv(&l);
        l.procdb = 8.0;
        l.stiction = c.stiction;
        settle(12000);
        // A bump test in MANL, then the output back where it was, as Compare finds the loop.
        const double po = l.po;
        l.status = 0;
        settle(120);
        l.lastpo = l.po;
        l.po = po - 10.0;
        settle(224);
        l.lastpo = l.po;
        l.po = po;
        settle(240);
        const previewfigures f = previewtuning(2, {c.kc, c.ti, 0.0}, 40.0);
        ASSERT_TRUE(f.rested);
        EXPECT_TRUE(f.settled);
        EXPECT_NEAR(f.settle, c.settle, 1.0);
        EXPECT_NEAR(f.overshoot, 0.0, 0.5);
    }
}
