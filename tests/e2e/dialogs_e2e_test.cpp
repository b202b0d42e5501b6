// The parameter dialogs, the valve curve, Reset and both auto-tune dialogs driven from the
// main window of the real program: values typed and confirmed reach the plant and steer it
// when it runs; Esc and CANCEL leave it untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "sim/image.h"
#include "sim/plant.h"
#include "sim/process.h"

namespace {

// Pixel at the centre of a main-window button given by its interior column and row.
// Each script line reaches the program once it waits again, so keys after a click that opens
// a window go to that window.
const std::string kLoop = clickbutton(2, 18);
const std::string kTuning = clickbutton(2, 20);
const std::string kLimits = clickbutton(2, 22);
const std::string kSetup = clickbutton(14, 18);
const std::string kReset = clickbutton(51, 20);
const std::string kAutoTune = "key Alt-A\n";
const std::string kPressure = "key F3\n", kFlow = "key F4\n";
// About 100 simulated seconds: 0.25 s steps every 0.025 s of (virtual) real time.
const std::string kRun100 = "key Space\nwait 10\nkey Space\n";

// Edits the focused field: start, empty it, type, end the edit. Digits fill a real field's
// places from the left, so a whole number is typed with its point ("70.").
struct Config {
    bool ok = false;
    plantdef p{};
    vlvdef user{};
    std::string bytes;
};
Config config(const KorvalRun& run, const std::string& name) {
    Config c;
    c.bytes = run.file(name + ".dat");
    if (c.bytes.size() != imagesize) return c;
    decodeimage(c.p, c.user, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    c.ok = true;
    return c;
}

// Steps the plant from the image `from` until its setpoints, values, outputs and tank match
// `to` exactly; the number of steps, or -1 when no step within `limit` does. The program and
// this test run the same plant code, so a match means the program ran on exactly `from`.
int stepsto(const Config& from, const Config& to, int limit = 480) {
    initsim(1);
    decodeimage(reinterpret_cast<const uint8_t*>(from.bytes.data()), from.bytes.size());
    for (int step = 1; step <= limit; ++step) {
        plantsim();
        bool same = plant.tanknowvol == to.p.tanknowvol;
        for (int n = 0; n < 3; ++n) {
            const loopdef &a = plant.loop[n], &b = to.p.loop[n];
            same = same && a.sp == b.sp && a.pv == b.pv && a.po == b.po;
        }
        if (same) return step;
    }
    return -1;
}

// The plant `steps` steps after the image `from`.
plantdef stepped(const Config& from, int steps) {
    initsim(1);
    decodeimage(reinterpret_cast<const uint8_t*>(from.bytes.data()), from.bytes.size());
    for (int step = 0; step < steps; ++step)
        plantsim();
    return plant;
}

// A copy of a configuration with its plant changed by `change`.
template <class F> Config changed(const Config& c, F change) {
    Config out = c;
    change(out.p);
    std::vector<uint8_t> bytes(imagesize);
    encodeimage(out.p, out.user, bytes.data());
    out.bytes.assign(bytes.begin(), bytes.end());
    return out;
}

std::string fmt(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The built-in defaults, as the program starts without default.dat.
plantdef defaults() {
    initsim(1);
    return plant;
}
} // namespace

TEST(LoopDialog, NewSetpointIsStoredAndApproachedWhenRun) {
    KorvalRun run = runkorval(kPressure + kLoop + edit("70.") + "key Enter\n" + save("a") +
                              kRun100 + save("b"));
    ASSERT_EQ(run.status, 0) << run.out;
    Config a = config(run, "a"), b = config(run, "b");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.p.loop[1].sp, 70.0);
    EXPECT_EQ(a.p.loop[1].lastsp, 50.0);
    EXPECT_EQ(a.p.loop[1].status, 1);
    // Left alone by the default run, the pressure settles near its old setpoint of 50.
    EXPECT_NEAR(b.p.loop[1].pv, 70.0, 2.0);
    EXPECT_GT(stepsto(a, b), 300);
}

TEST(LoopDialog, ManualWithATypedOutputHoldsTheOutput) {
    // Output field (index 2), then down to MANL (index 4) and select it.
    KorvalRun run = runkorval(kPressure + kLoop + downs(2) + edit("30.") + downs(2) +
                              "key Space\n" + "key Enter\n" + save("a") + kRun100 + save("b"));
    ASSERT_EQ(run.status, 0) << run.out;
    Config a = config(run, "a"), b = config(run, "b");
    ASSERT_TRUE(a.ok && b.ok);
    const loopdef& l = a.p.loop[1];
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.po, 30.0);
    EXPECT_EQ(l.lastpo, 0.0);
    EXPECT_EQ(l.podir, 1);
    EXPECT_EQ(l.dout, 1.0);
    EXPECT_EQ(b.p.loop[1].status, 0);
    EXPECT_EQ(b.p.loop[1].po, 30.0);
    EXPECT_GT(stepsto(a, b), 300);
    // In AUTO the other loops kept working meanwhile.
    EXPECT_NEAR(b.p.loop[2].pv, 250.0, 5.0);
}

TEST(TuningDialog, NewSettingsChangeTheResponse) {
    // A short run, while the pressure still climbs towards its setpoint.
    const std::string run10 = "key Space\nwait 1\nkey Space\n";
    KorvalRun run = runkorval(kPressure + kTuning + "text t.txt\n" + edit("2.") + "key Down\n" +
                              edit("2.") + "key Enter\n" + save("a") + run10 + save("b"));
    ASSERT_EQ(run.status, 0) << run.out;
    // The default pressure loop is in gain and seconds.
    auto t = run.text("t.txt");
    EXPECT_TRUE(shows(t, "Proportional (Kc)    :    0.320")) << t[12];
    EXPECT_TRUE(shows(t, "Integral (seconds)   :    6.000"));
    Config a = config(run, "a"), b = config(run, "b");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.p.loop[1].p, 2.0);
    EXPECT_EQ(a.p.loop[1].i, 2.0);
    EXPECT_EQ(a.p.loop[1].d, 0.0);
    const int steps = stepsto(a, b);
    EXPECT_GT(steps, 20);
    // The same run on the old settings ends elsewhere.
    const plantdef old = stepped(changed(a,
                                         [](plantdef& p) {
                                             p.loop[1].p = 0.32;
                                             p.loop[1].i = 6.0;
                                         }),
                                 steps);
    EXPECT_GT(std::fabs(old.loop[1].pv - b.p.loop[1].pv), 1.0);
}

TEST(LimitsDialog, LowerHighAlarmTripsTheInletPumpWhenRun) {
    // The level climbs from 50 towards 100 of 0..200; a high alarm at 35 % trips at 70.
    KorvalRun run = runkorval(kLimits + edit("150.") + downs(6) + edit("35") + "key Enter\n" +
                              save("a") + kRun100 + save("b"));
    ASSERT_EQ(run.status, 0) << run.out;
    Config a = config(run, "a"), b = config(run, "b");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.p.loop[0].sphi, 150.0);
    EXPECT_EQ(a.p.loop[0].hialm, 35);
    EXPECT_EQ(a.p.loop[0].loalm, 10);
    EXPECT_EQ(a.p.pump1, 1);
    EXPECT_EQ(b.p.pump1, 0);
    // With the inlet stopped the outlet drains the tank below the trip point.
    EXPECT_LT(b.p.loop[0].pv, 70.0);
    EXPECT_GT(stepsto(a, b), 300);
}

TEST(SimulationDialog, TimeConstantAndBandUnitsReachTheRunningPlant) {
    // Time constant of the pressure loop 2 -> 60 s; tuning switched to percent band.
    KorvalRun run = runkorval(kPressure + kSetup + edit("60.") + downs(13) + "key Space\n" +
                              "key Enter\n" + save("a") + kRun100 + save("b"));
    ASSERT_EQ(run.status, 0) << run.out;
    Config a = config(run, "a"), b = config(run, "b");
    ASSERT_TRUE(a.ok && b.ok);
    const loopdef& l = a.p.loop[1];
    EXPECT_EQ(l.proctc, 60.0);
    EXPECT_EQ(l.mode, 0);
    EXPECT_DOUBLE_EQ(l.p, 100.0 / 0.32);
    EXPECT_DOUBLE_EQ(l.i, 6.0 / 60.0);
    const int steps = stepsto(a, b);
    ASSERT_GT(steps, 300);
    // The old time constant would have given another run; the same settings in gain and
    // seconds give this one.
    const plantdef fast = stepped(changed(a, [](plantdef& p) { p.loop[1].proctc = 2.0; }), steps);
    EXPECT_GT(std::fabs(fast.loop[1].pv - b.p.loop[1].pv), 1.0);
    const plantdef gain = stepped(changed(a,
                                          [](plantdef& p) {
                                              p.loop[1].mode = 1;
                                              p.loop[1].p = 0.32;
                                              p.loop[1].i = 6.0;
                                          }),
                                  steps);
    EXPECT_NEAR(gain.loop[1].pv, b.p.loop[1].pv, 1e-6);
    EXPECT_NEAR(gain.loop[1].po, b.p.loop[1].po, 1e-6);
}

TEST(SimulationDialog, LogOf400PointsCovers100SimulatedSeconds) {
    // Log box (index 15) ticked, 400 points (index 16), the offered name korval.log.
    KorvalRun run = runkorval(kSetup + downs(15) + "key Space\nkey Down\n" + edit("0400") +
                              "key Enter\nkey Space\nwait 12\nkey Space\ntext end.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    std::stringstream log(run.file("korval.log"));
    std::vector<std::string> head, rows;
    std::string line;
    bool data = false;
    while (std::getline(log, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        if (data)
            rows.push_back(line);
        else
            head.push_back(line);
        if (line == "[Data]") data = true;
    }
    ASSERT_TRUE(data);
    EXPECT_EQ(head[0].substr(0, 5), "Date=");
    const auto has = [&](const std::string& s) {
        for (const auto& h : head)
            if (h == s) return true;
        return false;
    };
    EXPECT_TRUE(has("NoPts=400"));
    EXPECT_TRUE(has("Ts=0.250000"));
    ASSERT_EQ(rows.size(), 400u);
    // Row k is the plant after its k-th step of 0.25 s: 400 rows span 100 simulated seconds.
    initsim(1);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        plantsim();
        const loopdef* l = plant.loop;
        char want[128];
        std::snprintf(want, sizeof want, "%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f",
                      l[0].sp, l[0].pv, l[0].po, l[1].sp, l[1].pv, l[1].po, l[2].sp, l[2].pv,
                      l[2].po);
        ASSERT_EQ(rows[k], want) << "row " << k + 1;
    }
    // The run went on past the log: more than 100 s of simulated time on the status row.
    auto t = run.text("end.txt");
    EXPECT_GE(cells(t[2], 69, 8), "00:01:41");
}

TEST(SimulationDialog, UserDefinedValveCurveRebuildsTheTableTheLoopRunsOn) {
    // User-defined valve (index 12); the curve dialog follows and takes 0.8 x linear.
    const double pts[10] = {4, 8, 16, 24, 32, 40, 48, 56, 64, 72};
    std::string curve;
    for (int n = 0; n < 10; ++n)
        curve += (n ? "key Down\n" : "") + edit(fmt("%.0f.", pts[n]));
    KorvalRun run = runkorval(kFlow + kSetup + downs(12) + "key Space\nkey Enter\n" +
                              "text curve.txt\nshot curve.png\n" + curve + "key Enter\n" +
                              save("a") + kRun100 + save("b"));
    ASSERT_EQ(run.status, 0) << run.out;
    auto t = run.text("curve.txt");
    EXPECT_TRUE(shows(t, "[ USER-DEFINED VALVE CURVE ]"));
    EXPECT_TRUE(shows(t, "% Range at 5% Open:    0.00"));
    // The overview is drawn again beside the curve dialog: LIC1000's readouts, where the
    // SIMULATION dialog was, are back (they were left black).
    const Shot shot = readshot(run.dir + "/curve.png");
    ASSERT_TRUE(shot.ok());
    EXPECT_GT(shot.count(112, 112, 190, 190, 14), 20); // the yellow setpoint readout
    Config a = config(run, "a"), b = config(run, "b");
    ASSERT_TRUE(a.ok && b.ok);
    const double got[10] = {a.user.p5,  a.user.p10, a.user.p20, a.user.p30, a.user.p40,
                            a.user.p50, a.user.p60, a.user.p70, a.user.p80, a.user.p90};
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(got[n], pts[n]) << n;
    // The flow valve is direct acting: its table holds the points at their openings.
    const loopdef& l = a.p.loop[2];
    EXPECT_EQ(l.valve, 4);
    EXPECT_EQ(l.cv[5], 4.0);
    EXPECT_EQ(l.cv[50], 40.0);
    EXPECT_EQ(l.cv[95], 86.0);
    EXPECT_EQ(a.p.loop[1].valve, 1); // only the selected loop's valve changed
    EXPECT_EQ(0, std::memcmp(a.p.loop[1].cv, defaults().loop[1].cv, sizeof l.cv));
    EXPECT_GT(stepsto(a, b), 300);
    // Passing less at each opening, the valve holds the flow near its setpoint further open
    // than the linear one does (about 75 %).
    EXPECT_NEAR(b.p.loop[2].pv, 250.0, 5.0);
    EXPECT_GT(b.p.loop[2].po, 85.0);
}

TEST(SimulationDialog, EveryLoopOnTheUserValveRunsOnTheOneUserCurve) {
    const std::string touser = kSetup + downs(12) + "key Space\nkey Enter\n";
    const struct {
        const char* what;
        std::string script;
        double p5;
    } cases[] = {
        // The flow loop goes on the user curve, then the pressure loop does and edits it.
        {"edited for another loop",
         kFlow + touser + edit("11.") + "key Enter\n" + kPressure + touser + edit("22.") +
             "key Enter\n",
         22.0},
        // CANCEL leaves the curve (all zero) as it was, not the loop on its old valve's table.
        {"curve cancelled", kFlow + touser + "key Esc\n", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KorvalRun run = runkorval(c.script + save("a"));
        ASSERT_EQ(run.status, 0) << run.out;
        Config a = config(run, "a");
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.user.p5, c.p5);
        EXPECT_EQ(a.p.loop[2].valve, 4);
        const vlvdef kept = vlv[4];
        vlv[4] = a.user;
        for (const loopdef& l : a.p.loop) {
            if (l.valve != 4) continue;
            loopdef want = l;
            loadcv(&want);
            EXPECT_EQ(0, std::memcmp(l.cv, want.cv, sizeof l.cv)) << l.id;
        }
        vlv[4] = kept;
    }
}

TEST(AutoTune, FirstOrderLoopsStoreTheSettingsShownForATypedLambda) {
    const plantdef d = defaults();
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        const loopdef& l = d.loop[n];
        // The pressure valve is reverse acting: its table falls, and the gain is taken positive.
        // The gain is in the loop's own units per percent of output.
        const double kp = std::fabs(l.cv[75] - l.cv[25]) / 50.0 * (l.pvhi - l.pvlo) / 100.0,
                     tau = l.proctc, theta = l.procdb;
        KorvalRun run = runkorval((n == 1 ? kPressure : kFlow) + kAutoTune + "text t.txt\n" +
                                  edit("12.") + "text u.txt\nkey Enter\n" + save("a"));
        ASSERT_EQ(run.status, 0) << run.out;
        auto t = run.text("t.txt"), u = run.text("u.txt");
        EXPECT_TRUE(shows(t, "[ LAMBDA TUNING FOR 1ST ORDER SYSTEM ]"));
        EXPECT_TRUE(shows(t, fmt("Lambda: %7.2f", 3 * tau)));
        EXPECT_TRUE(shows(t, fmt("Suggested Lambda  : %7.3f", 3 * tau)));
        EXPECT_TRUE(shows(t, fmt("New Proportional: %7.3f", tau / ((theta + 3 * tau) * kp))));
        EXPECT_TRUE(shows(u, fmt("Settle Time       : %7.3f", 48.0)));
        EXPECT_TRUE(shows(u, fmt("New Proportional: %7.3f", tau / ((theta + 12) * kp))));
        EXPECT_TRUE(shows(u, fmt("Old Proportional: %7.3f", l.p)));
        Config a = config(run, "a");
        ASSERT_TRUE(a.ok);
        EXPECT_DOUBLE_EQ(a.p.loop[n].p, tau / ((theta + 12) * kp));
        EXPECT_DOUBLE_EQ(a.p.loop[n].i, tau);
        EXPECT_EQ(a.p.loop[n].d, 0.0);
        EXPECT_EQ(a.p.loop[0].p, d.loop[0].p); // nothing of the other loops
        EXPECT_EQ(a.p.loop[3 - n].p, d.loop[3 - n].p);
    }
}

TEST(AutoTune, LevelLoopVariationsLambdaAndTheRun) {
    const plantdef d = defaults();
    const loopdef &lv = d.loop[0], &fl = d.loop[2];
    // The level's integrating gain from the valve's slope at its output (linear: 1), the flow
    // range, the tank and the level range; the suggestion is alv e / (kp 10) without dead time.
    const double kp = 1.0 / 100 * (fl.pvhi - fl.pvlo) / 60 / d.tankmaxvol * (lv.pvhi - lv.pvlo);
    const double alv = (lv.pvhi - lv.pvlo) * 0.1, theta = lv.procdb;
    ASSERT_EQ(theta, 0.0);
    const double lam0 = std::exp(1.0) * alv / (kp * 10.0);
    const auto newp = [&](double lam) {
        return (theta + 2 * lam) / ((theta + lam) * (theta + lam) * kp);
    };
    // Setpoint variation 5 (index 1), then lambda 6 (index 0), OK, and run.
    KorvalRun run = runkorval(kAutoTune + "text t.txt\nkey Tab\n" + edit("5.") + "text u.txt\n" +
                              "key Shift-Tab\n" + edit("6.") + "text v.txt\nkey Enter\n" +
                              save("a") + kRun100 + save("b"));
    ASSERT_EQ(run.status, 0) << run.out;
    auto t = run.text("t.txt"), u = run.text("u.txt"), v = run.text("v.txt");
    EXPECT_TRUE(shows(t, "[ LAMBDA-TUNE FOR INTEGRATING SYSTEM ]"));
    EXPECT_TRUE(shows(t, fmt("Setpoint Variation: %5.2f", alv)));
    EXPECT_TRUE(shows(t, fmt("Suggested Lambda: %7.3f", lam0)));
    EXPECT_TRUE(shows(t, fmt("New Proportional: %7.3f", newp(lam0))));
    EXPECT_TRUE(shows(
        t, fmt("Time to OverFlow  : %5.0f secs", (d.tankmaxvol - d.tanknowvol) / (fl.pvhi / 60))));
    // A new variation changes the suggestion only.
    EXPECT_TRUE(shows(u, fmt("Suggested Lambda: %7.3f", std::exp(1.0) * 5.0 / (kp * 10.0))));
    EXPECT_TRUE(shows(u, fmt("New Proportional: %7.3f", newp(lam0))));
    // A new lambda changes the settings.
    EXPECT_TRUE(shows(v, fmt("Tau               : %7.3f", theta + 12.0)));
    EXPECT_TRUE(shows(v, fmt("New Proportional: %7.3f", newp(6.0))));
    Config a = config(run, "a"), b = config(run, "b");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_DOUBLE_EQ(a.p.loop[0].p, newp(6.0));
    EXPECT_DOUBLE_EQ(a.p.loop[0].i, theta + 12.0);
    EXPECT_EQ(a.p.loop[0].d, 0.0);
    EXPECT_GT(stepsto(a, b), 300);
}

TEST(Escape, EveryDialogLeavesThePlantByteForByte) {
    // Each dialog: its help page, then edits (and radio choices), then Esc or CANCEL.
    const std::string cancelloop = "click 212 259\n"; // the LOOP dialog's CANCEL button
    const struct {
        const char* name;
        std::string select, script;
        const char* help;
    } cases[] = {
        {"loop", "",
         kLoop + "key F1\ntext help.txt\nkey Enter\n" + edit("12.") + downs(2) + edit("33.") +
             downs(2) + "key Space\nkey Esc\n",
         "[ LOOP HELP ]"},
        {"loop cancel", kPressure,
         kLoop + "key F1\ntext help.txt\nkey Enter\n" + edit("12.") + cancelloop, "[ LOOP HELP ]"},
        {"tuning", "",
         kTuning + "key F1\ntext help.txt\nkey Enter\n" + edit("9.") + downs(3) + edit("5.") +
             "key Esc\n",
         "[ TUNING HELP ]"},
        {"limits", "",
         kLimits + "key F1\ntext help.txt\nkey Enter\n" + edit("12.") + downs(7) + edit("1.") +
             "key Esc\n",
         "[ LIMITS HELP ]"},
        {"setup", kFlow,
         kSetup + "key F1\ntext help.txt\nkey Enter\n" + edit("9.") + downs(8) + "key Space\n" +
             downs(5) + "key Space\n" + downs(2) + "key Space\nkey Esc\n",
         "[ SETUP HELP ]"},
        {"autotune level", "",
         kAutoTune + "key F1\ntext help.txt\nkey Enter\n" + edit("9.") + "key Esc\n",
         "[ AUTOTUNE HELP FOR INTEGRATING LOOPS]"},
        {"autotune flow", kFlow,
         kAutoTune + "key F1\ntext help.txt\nkey Enter\n" + edit("9.") + "key Esc\n",
         "[ AUTOTUNE HELP FOR 1ST ORDER LOOPS]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KorvalRun run = runkorval(c.select + save("a") + "text before.txt\n" + c.script +
                                  "text after.txt\n" + save("b"));
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(shows(run.text("help.txt"), c.help));
        Config a = config(run, "a"), b = config(run, "b");
        ASSERT_TRUE(a.ok && b.ok);
        EXPECT_TRUE(a.bytes == b.bytes);
        // The dialog is gone and the main screen is as it was; no log was started.
        EXPECT_EQ(run.text("after.txt"), run.text("before.txt"));
        EXPECT_EQ(run.file("korval.log"), "");
    }
}

TEST(Escape, CancelWithAUserValveStillOpensTheCurveDialogWhichEscLeavesAlone) {
    const std::string setuser =
        kSetup + downs(12) + "key Space\nkey Enter\n" + edit("11.") + "key Enter\n";
    KorvalRun run =
        runkorval(setuser + save("a") + kSetup + edit("5.") + "key Esc\n" + "text curve.txt\n" +
                  edit("22.") + "key F1\ntext f1.txt\nkey Esc\n" + "text after.txt\n" + save("b"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(shows(run.text("curve.txt"), "[ USER-DEFINED VALVE CURVE ]"));
    EXPECT_TRUE(shows(run.text("curve.txt"), "% Range at 5% Open:   11.00"));
    // F1 shows no page there, and Esc closes it.
    EXPECT_TRUE(shows(run.text("f1.txt"), "[ USER-DEFINED VALVE CURVE ]"));
    EXPECT_FALSE(shows(run.text("f1.txt"), "HELP ]"));
    EXPECT_FALSE(shows(run.text("after.txt"), "VALVE CURVE"));
    Config a = config(run, "a"), b = config(run, "b");
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.p.loop[0].valve, 4);
    EXPECT_EQ(a.user.p5, 11.0);
    EXPECT_EQ(a.p.loop[0].cv[5], 11.0);
    EXPECT_TRUE(a.bytes == b.bytes);
}

TEST(Reset, WithoutDefaultDatLoopsGoBackButTheTimingStays) {
    // Controller rate (index 2) 0.5; a new level setpoint; a manual output on the flow loop.
    KorvalRun run =
        runkorval(save("a") + kSetup + downs(2) + edit("0.5") + "key Enter\n" + kLoop +
                  edit("123.") + "key Enter\n" + kFlow + kLoop + downs(2) + edit("40.") + downs(2) +
                  "key Space\nkey Enter\n" + save("m") + kReset + "text reset.txt\n" + save("b"));
    ASSERT_EQ(run.status, 0) << run.out;
    Config a = config(run, "a"), m = config(run, "m"), b = config(run, "b");
    ASSERT_TRUE(a.ok && m.ok && b.ok);
    ASSERT_EQ(m.p.loop[0].sp, 123.0);
    ASSERT_EQ(m.p.loop[2].status, 0);
    EXPECT_EQ(cells(run.text("reset.txt")[1], 2, 14), "File: Default ");
    EXPECT_EQ(b.p.tloop, 0.5);
    // Everything else is as at the start, but the output direction flag that the manual
    // output set: the built-in defaults leave it alone.
    EXPECT_EQ(differing(a.bytes, b.bytes), "tloop loop[2].podir ");
    EXPECT_EQ(b.p.loop[2].podir, 1);
}

TEST(Reset, WithDefaultDatLoadsItWhole) {
    initsim(1);
    plant.tloop = 0.5;
    plant.zoom = 3;
    plant.loop[1].sp = 70.0;
    plant.loop[2].mode = 0;
    vlv[4].p50 = 33.0;
    std::vector<uint8_t> img(imagesize);
    encodeimage(img.data());
    const std::string file(img.begin(), img.end());
    KorvalRun run = runkorval("text start.txt\n" + kSetup + downs(2) + edit("1.") + "key Enter\n" +
                                  kPressure + kLoop + edit("12.") + "key Enter\n" + save("m") +
                                  kReset + "text reset.txt\n" + save("b"),
                              {}, {{"default.dat", file}});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(cells(run.text("start.txt")[1], 2, 17), "File: default.dat");
    Config m = config(run, "m"), b = config(run, "b");
    ASSERT_TRUE(m.ok && b.ok);
    ASSERT_EQ(m.p.tloop, 1.0);
    ASSERT_EQ(m.p.loop[1].sp, 12.0);
    EXPECT_EQ(cells(run.text("reset.txt")[1], 2, 17), "File: default.dat");
    // All of it but the trend position, which the restarted traces set.
    EXPECT_EQ(differing(b.bytes, file), "");
}

TEST(TypedValues, TheFirstKeyReplacesTheFieldAndHomeAndEndMoveWithinIt) {
    const plantdef d = defaults();
    const loopdef &lv = d.loop[0], &fl = d.loop[2];
    // The level's integrating gain: the linear valve's slope 1 at its output, the flow range,
    // the tank and the level range.
    const double kp = 1.0 / 100 * (fl.pvhi - fl.pvlo) / 60 / d.tankmaxvol * (lv.pvhi - lv.pvlo);
    const double theta = lv.procdb;
    const auto newp = [&](double lam) {
        return (theta + 2 * lam) / ((theta + lam) * (theta + lam) * kp);
    };
    // Lambda typed as 16 over what the level auto-tune offers; the level setpoint 100 with
    // Home and a 2 in front; the pressure setpoint 50 with End and a 5 in its last place
    // (which ends that edit by itself).
    KorvalRun run =
        runkorval(kAutoTune +
                  "text t.txt\nkey Space\ntype 16\nkey Enter\ntext u.txt\n"
                  "key Enter\n" +
                  kLoop + "key Space\nkey Home\ntype 2\nkey Enter\nkey Enter\n" + kPressure +
                  kLoop + "key Space\nkey End\ntype 5\nkey Enter\n" + save("a"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(shows(run.text("t.txt"), "Lambda:  326.19"));
    EXPECT_TRUE(shows(run.text("u.txt"), "Lambda:   16.00"));
    Config a = config(run, "a");
    ASSERT_TRUE(a.ok);
    EXPECT_DOUBLE_EQ(a.p.loop[0].p, newp(16.0));
    EXPECT_EQ(a.p.loop[0].sp, 200.0);
    EXPECT_EQ(a.p.loop[1].sp, 50.005);
}

TEST(TypedValues, ANameTypedOverAnotherIsTheNameUsed) {
    // The log name field offers korval.log; a shorter name typed over it is the whole name.
    // In the Read box a name chosen from the list is replaced by the one typed over it.
    std::string log = kSetup + downs(15) +
                      "key Space\nkey Down\nkey Down\nkey Space\n"
                      "type h1run.log\nkey Enter\nkey Enter\nkey Space\nwait 1\nkey Space\n";
    initsim(1);
    plant.loop[0].sp = 77.0;
    std::vector<uint8_t> img(imagesize);
    encodeimage(img.data());
    const std::string other(img.begin(), img.end());
    // The files list: its first entry at screen cell (21, 11); Shift-Tab twice back to the name.
    // In the Save box Home goes back to the name's start and the edit goes on.
    KorvalRun run =
        runkorval(log +
                      "click 124 301\nclick 176 161\nkey Shift-Tab\nkey Shift-Tab\n"
                      "type B.dat\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Enter\n" +
                      save("a") + clickbutton(14, 22) +
                      "type TRIAL1\nkey Home\ntype X\nkey Enter\nkey Enter\n",
                  {}, {{"AAAAAAAA.dat", std::string(imagesize, '\0')}, {"B.dat", other}});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.file("h1run.log").find("[Data]"), std::string::npos);
    EXPECT_EQ(run.file("h1run.logg"), "");
    Config a = config(run, "a");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.p.loop[0].sp, 77.0); // B.dat was read
    EXPECT_EQ(run.file("XRIAL1.dat").size(), imagesize);
}

TEST(OkWithoutEdits, EveryDialogLeavesAHandMadeConfigurationByteForByte) {
    // Values the fields cannot show as they are: negative, wider than the places, with more
    // decimals, switches other than 0 and 1, a zoom out of its range.
    initsim(1);
    loopdef& l = plant.loop[0];
    l.sp = -50.0;
    l.pv = 12.3456;
    l.po = 47.12345;
    l.status = 5;
    l.p = 1.23456;
    l.i = 0.0004;
    l.dband = 0.126;
    l.sphi = 1234.5;
    l.splo = -10.0;
    l.hialm = 150;
    l.proctc = -2.5;
    l.mode = 2;
    l.swave = 3;
    l.wnoise = 0.333;
    plant.timefac = 0.0125;
    plant.zoom = 12;
    plant.tankmaxvol = 12345.67;
    std::vector<uint8_t> img(imagesize);
    encodeimage(img.data());
    const std::string odd(img.begin(), img.end());
    // LIMITS' OK always works out the plot scales from the ranges again; the file's scale
    // was made for the old setpoint range.
    const struct {
        const char* name;
        std::string open;
        const char* differ;
    } cases[] = {
        {"loop", kLoop, ""},
        {"tuning", kTuning, ""},
        {"limits", kLimits, "loop[0].spscale "},
        {"setup", kSetup, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KorvalRun run = runkorval(save("a") + c.open + "key Enter\n" + save("b"), {"odd.dat"},
                                  {{"odd.dat", odd}});
        ASSERT_EQ(run.status, 0) << run.out;
        Config a = config(run, "a"), b = config(run, "b");
        ASSERT_TRUE(a.ok && b.ok);
        ASSERT_EQ(a.p.loop[0].sp, -50.0); // the file was loaded as it is
        EXPECT_EQ(differing(a.bytes, b.bytes), c.differ);
    }
}
