// The TOOLS menu on the real program: a bump test made from the LOOP dialog, identified,
// named by AutoTune, compared and written into the loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "sim/image.h"
#include "sim/plant.h"
#include "sim/process.h"

namespace {

const std::string kLoop = clickbutton(2, 18);
// FIC3000 settles in AUTO for 150 s, goes to MANL with its output at 70 % and runs 150 s more.
const std::string kBump =
    "key F4\nkey Space\nwait 15\nkey Space\n" + kLoop + "key Down\nkey Down\n" + edit("70.") +
    "key Down\nkey Down\nkey Space\nkey Enter\n" + "key Space\nwait 15\nkey Space\n";

// The number after `label` on the first text row that holds it; NaN when none.
double after(const std::vector<std::string>& rows, const std::string& label) {
    for (const auto& r : rows)
        if (auto p = r.find(label); p != std::string::npos)
            return std::atof(r.c_str() + p + label.size());
    return NAN;
}
TEST(Tools, BumpIdentifyAutoTuneCompareAndSave) {
    const std::string script = kBump +
                               "key Alt-T\ntext menu.txt\nkey Enter\ntext id.txt\nshot id.png\n" +
                               "key Enter\nkey Alt-A\ntext at.txt\nkey Esc\n" +
                               "key Alt-T\nkey Down\nkey Enter\ntext cmp.txt\nkey Enter\n" +
                               clickbutton(14, 22) + "type tuned\nkey Enter\nkey Enter\n";
    KorvalRun run = runkorval(script);
    ASSERT_EQ(run.status, 0) << run.out;

    const auto menu = run.text("menu.txt");
    EXPECT_TRUE(shows(menu, "[ TOOLS ]"));
    EXPECT_TRUE(shows(menu, "Identify model"));
    EXPECT_TRUE(shows(menu, "Compare tunings"));

    const auto id = run.text("id.txt");
    EXPECT_TRUE(shows(id, "[ IDENTIFY FIC3000 ]"));
    EXPECT_TRUE(shows(id, "GPM/%"));
    const double gain = after(id, "Process Gain  :"), tau = after(id, "Time Constant :");
    // The flow valve is linear: 5 GPM per %; the process time constant 8 s.
    EXPECT_NEAR(gain, 5.0, 0.1);
    EXPECT_NEAR(tau, 8.0, 0.4);
    EXPECT_NEAR(after(id, "Dead Time     :"), 0.0, 0.25);
    EXPECT_LT(after(id, "Fit Error     :"), 0.5);
    EXPECT_GT(after(id, "Samples Used  :"), 400.0);
    // The plot: recorded PV (green) and the model (light magenta) inside its black box.
    const Shot shot = readshot(run.dir + "/id.png");
    ASSERT_TRUE(shot.ok());
    EXPECT_GT(shot.count(328, 84, 599, 238, 2) + shot.count(328, 84, 599, 238, 13), 200);
    EXPECT_GT(shot.count(328, 84, 599, 238, 13), 100);
    EXPECT_GT(shot.count(328, 84, 599, 238, 9), 50); // the output

    EXPECT_TRUE(shows(run.text("at.txt"), "Model: identified at 00:0"));

    const auto cmp = run.text("cmp.txt");
    EXPECT_TRUE(shows(cmp, "[ COMPARE TUNINGS FIC3000 ]"));
    for (const char* rule :
         {"Lambda     PI", "SIMC       PI", "AMIGO      PI", "Z-N        PI", "Cohen-Coon PI"})
        EXPECT_TRUE(shows(cmp, rule)) << rule;

    // OK on the first row: lambda with AutoTune's 3 tau and no dead time, Kc = 1 / (3 K).
    const std::string bytes = run.file("tuned.dat");
    ASSERT_EQ(bytes.size(), imagesize);
    plantdef p{};
    vlvdef user{};
    decodeimage(p, user, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_NEAR(p.loop[2].p, 1.0 / (3.0 * gain), 0.01 / (3.0 * gain));
    EXPECT_NEAR(p.loop[2].i, tau, 0.01 * tau);
}

// Just after start the level still swings from its default tuning (for some 2,200 s), and
// the copy never comes to rest under the slow lambda and SIMC settings: both rows say
// "no rest" where they showed an overshoot of some 150 %. Once the plant has run 2,600 s and
// rests, lambda 50 s previews with figures (a 13.5 % overshoot by the textbook).
TEST(Tools, CompareSaysNoRestUntilTheLevelRests) {
    KorvalRun run = runkorval("key Alt-T\nkey c\ntext start.txt\nkey Esc\n"
                              "key Space\nwait 2600\nkey Space\n"
                              "key Alt-T\nkey c\ntext slow.txt\n" +
                              edit("50.") + "text later.txt\nkey Esc\n");
    ASSERT_EQ(run.status, 0) << run.out;
    auto row = [](const std::vector<std::string>& rows, const std::string& rule) {
        for (const auto& r : rows)
            if (auto p = r.find(rule); p != std::string::npos) return r.substr(p);
        return std::string();
    };
    const auto start = run.text("start.txt");
    EXPECT_TRUE(shows(start, "[ COMPARE TUNINGS LIC1000 ]"));
    for (const char* rule : {"Lambda     PI", "SIMC       PI"}) {
        const std::string r = row(start, rule);
        EXPECT_NE(r.find("|       no rest       |   no rest   "), std::string::npos) << r;
        EXPECT_EQ(r.find('%'), std::string::npos) << r;
    }
    // Rested, even the suggested lambda's slow responses are run to their end.
    for (const char* rule : {"Lambda     PI", "SIMC       PI"}) {
        const std::string r = row(run.text("slow.txt"), rule);
        EXPECT_EQ(r.find("no rest"), std::string::npos) << r;
        EXPECT_NE(r.find('%'), std::string::npos) << r;
    }
    const std::string lambda = row(run.text("later.txt"), "Lambda     PI");
    EXPECT_EQ(lambda.find("no rest"), std::string::npos) << lambda;
    const double over = std::atof(lambda.c_str() + lambda.find('|') + 1);
    EXPECT_NEAR(over, 13.5, 1.5) << lambda;
}

TEST(Tools, OnlyScoreWhileRunningAndCompareLockedUnderL) {
    // While the plant runs the menu offers Score alone: the bar starts on it, the letters of
    // the others and Up and Down find nothing else, and Enter opens SCORE over the running plant.
    KorvalRun running =
        runkorval("key Space\nkey Alt-T\ntext run.txt\nshot run.png\nkey i\nkey c\nkey Up\n"
                  "key Enter\ntext score.txt\nkey Esc\nkey Space\nkey Alt-T\nshot stop.png\n"
                  "key Esc\n");
    ASSERT_EQ(running.status, 0) << running.out;
    // The items not offered are grey, their letters too; stopped, they are blue with yellow
    // letters. The menu's rows 8 and 9 hold Identify and Compare, row 10 Score.
    const Shot run = readshot(running.dir + "/run.png"), stop = readshot(running.dir + "/stop.png");
    ASSERT_TRUE(run.ok() && stop.ok());
    const int kYellow = 14, kGrey = 8, kBlue = 1;
    EXPECT_EQ(run.count(256, 112, 376, 139, kYellow), 0);
    EXPECT_EQ(run.count(256, 112, 376, 139, kBlue), 0);
    EXPECT_GT(run.count(256, 112, 376, 139, kGrey), 100);
    EXPECT_GT(stop.count(256, 112, 376, 139, kYellow), 10);
    EXPECT_GT(stop.count(256, 112, 376, 139, kBlue), 100);
    EXPECT_EQ(stop.count(256, 112, 376, 139, kGrey), 0);
    EXPECT_TRUE(shows(running.text("run.txt"), "[ TOOLS ]"));
    EXPECT_TRUE(shows(running.text("run.txt"), "Score"));
    EXPECT_TRUE(shows(running.text("score.txt"), "[ SCORE LIC1000 ]"));
    EXPECT_FALSE(shows(running.text("score.txt"), "IDENTIFY"));
    EXPECT_FALSE(shows(running.text("score.txt"), "COMPARE"));

    // Down passes the locked Compare to Score, and on round to Identify.
    KorvalRun locked =
        runkorval("key Alt-T\nkey Down\nkey Down\nkey Enter\ntext l.txt\nkey Esc\n", {"/L"});
    ASSERT_EQ(locked.status, 0) << locked.out;
    EXPECT_TRUE(shows(locked.text("l.txt"), "[ IDENTIFY LIC1000 ]"));
    EXPECT_TRUE(shows(locked.text("l.txt"), "No output step of 1 %"));
}

TEST(Tools, F1InEachToolShowsItsPage) {
    KorvalRun run = runkorval("key Alt-T\nkey Enter\nkey F1\ntext h1.txt\nkey Enter\nkey Esc\n"
                              "key Alt-T\nkey c\nkey F1\ntext h2.txt\nkey Enter\nkey Esc\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(shows(run.text("h1.txt"), "[ IDENTIFY MODEL HELP ]"));
    EXPECT_TRUE(shows(run.text("h2.txt"), "[ COMPARE TUNINGS HELP ]"));
}

} // namespace

// Identify over the trend: its plot's clear left the fill grey, and the trend's own clears then
// painted the whole graphics area grey until the view changed. And a step to 100 % lost the
// last digit of its time to the figures' column.
TEST(Tools, IdentifyOverTheTrendGivesItBackAndNamesTheWholeStep) {
    const std::string step100 =
        "key F4\nkey Space\nwait 15\nkey Space\n" + kLoop + "key Down\nkey Down\n" + edit("100.") +
        "key Down\nkey Down\nkey Space\nkey Enter\n" + "key Space\nwait 15\nkey Space\n";
    KorvalRun run = runkorval(step100 + "key Alt-G\nshot before.png\nkey Alt-T\nkey I\n" +
                              "text id.txt\nkey F1\nkey Esc\nkey Esc\nshot after.png\n" +
                              "key Space\nwait 2\nkey Space\nshot ran.png\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const Shot before = readshot(run.dir + "/before.png"), after = readshot(run.dir + "/after.png"),
               ran = readshot(run.dir + "/ran.png");
    ASSERT_TRUE(before.ok() && after.ok() && ran.ok());
    // The graphics area (rows 56 to 251): as black as before, and still once the trend has run.
    const int black = before.count(8, 56, 631, 251, 0);
    ASSERT_GT(black, 100000);
    EXPECT_EQ(after.count(8, 56, 631, 251, 7), 0);
    EXPECT_EQ(ran.count(8, 56, 631, 251, 7), 0);
    EXPECT_GT(ran.count(8, 56, 631, 251, 0), black - 5000);
    // The output stood at 75 % in AUTO; the whole time of the step, hh:mm:ss.
    EXPECT_TRUE(shows(run.text("id.txt"), "Step: 75.0 -> 100.0 % at 00:02:29"));
}

// A plant saved at rest and read again (at start-up, or with Read) is bumped before it has run
// a step: the history had no sample before the step, and Identify said "No output step of 1 %
// or more made in MANL" of a bump made just so.
TEST(Tools, ABumpMadeBeforeTheFirstStepIsIdentified) {
    // A plant at rest, and one whose level ramps (a quick-open inlet valve, 1 % noise, 4 s of
    // dead time: its loop still swings after 3,000 s), each saved after 3,000 s.
    auto saved = [](bool ramping) {
        initsim(1);
        if (ramping) {
            loopdef& l = plant.loop[0];
            l.valve = 0;
            loadcv(&l);
            l.wnoise = 1.0;
            l.procdb = 4.0;
        }
        for (int k = 0; k < 12000; ++k)
            plantsim();
        std::string image(imagesize, '\0');
        encodeimage(reinterpret_cast<std::uint8_t*>(image.data()));
        return image;
    };
    const std::string read =
        clickbutton(14, 20) + "type default.dat\nkey Shift-Tab\nkey Shift-Tab\nkey Enter\n";
    const struct {
        const char* what;
        bool ramping;
        std::string first; // what comes before the bump
        const char* loop;  // the key that selects the loop bumped
        int index;
        double gain, tau; // what the settings give; NaN: no figure to hold it to
    } cases[] = {
        {"flow at start-up, default.dat", false, "", "F4", 2, 5.0, 8.0},
        {"flow after Read", false, read, "F4", 2, 5.0, 8.0},
        // It fitted the ramp it was on as a gain of -0.0032 in/s/% for +0.0125 with no word.
        {"a ramping level at start-up", true, "", "F2", 0, NAN, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = saved(c.ramping);
        const double po = plant.loop[c.index].po;
        char typed[16];
        std::snprintf(typed, sizeof typed, "%.2f", po - 10.0);
        const std::string bump =
            std::string("key ") + c.loop + "\n" + kLoop + "key Down\nkey Down\n" + edit(typed) +
            "key Down\nkey Down\nkey Space\nkey Enter\n" + "key Space\nwait 8\nkey Space\n";
        KorvalRun run = runkorval(c.first + bump + "key Alt-T\nkey Enter\ntext id.txt\nkey Esc\n",
                                  {}, {{"default.dat", image}});
        ASSERT_EQ(run.status, 0) << run.out;
        const auto id = run.text("id.txt");
        std::string rows;
        for (const auto& r : id)
            rows += r + "\n";
        EXPECT_FALSE(shows(id, "No output step")) << rows;
        // One sample before the step cannot show where the PV was heading: the fit says so.
        EXPECT_TRUE(shows(id, "Too few samples before the step")) << rows;
        if (!std::isnan(c.gain)) {
            EXPECT_NEAR(after(id, "Process Gain  :"), c.gain, 0.01 * c.gain);
            EXPECT_NEAR(after(id, "Time Constant :"), c.tau, 0.1);
        }
    }
}
