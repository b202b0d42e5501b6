// Why no script needs settling waits: each line reaches the program only once it has finished
// reacting to the line before and waits for input again, also while the plant runs flat out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "sim/image.h"
#include "sim/plant.h"

TEST(Scripts, EachLineSeesTheResultOfTheOneBefore) {
    // The Loop button, F1, and the Save button followed at once by the name and two Enters.
    KorvalRun run = runkorval("click 28 273\ntext loop.txt\nkey Esc\nkey F1\ntext help.txt\n"
                              "shot help.png\nkey Esc\nclick 124 329\ntype TRIAL1\nkey Enter\n"
                              "key Enter\ntext saved.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(shows(run.text("loop.txt"), "[ LOOP ]"));
    EXPECT_TRUE(shows(run.text("help.txt"), "[ GENERAL HELP ]"));
    EXPECT_FALSE(shows(run.text("help.txt"), "[ LOOP ]"));
    const Shot help = readshot(run.dir + "/help.png");
    ASSERT_TRUE(help.ok());
    // The page's light grey ground covers most of the graphics area the overview had.
    const int area = (70 * 8 - 3 * 8 + 1) * (17 * 14 - 4 * 14 + 1);
    EXPECT_GT(help.count(3 * 8, 4 * 14, 70 * 8, 17 * 14, 7), area * 3 / 4);
    EXPECT_EQ(run.file("TRIAL1.dat").size(), 3364u);
    EXPECT_EQ(cells(run.text("saved.txt")[1], 2, 16), "File: TRIAL1.dat");
}

TEST(Scripts, ABusyProgramTakesItsNextLineAfterEachPassOfItsLoop) {
    // Simulation rate (index 3) 0: the plant steps on every pass and the program never
    // sleeps, yet the script goes on: a second of virtual time is a thousand steps.
    const std::string setup = "click 124 273\nkey Down\nkey Down\nkey Down\nkey Space\n"
                              "key Ctrl-Home\ntype 0\nkey Enter\nkey Enter\n";
    KorvalRun run = runkorval(setup + "key Space\nwait 1\nkey Space\ntext run.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string sim = cells(run.text("run.txt")[2], 69, 8);
    EXPECT_GE(sim, "00:04:00") << sim; // 0.25 s per step
    EXPECT_LE(sim, "00:04:20") << sim;
}

TEST(Scripts, ARateSetupShowsAsZeroRunsAsFastAsZero) {
    // A damaged file's simulation rate of 1e-12 s or 1e-6 s: each pass asked to be woken a
    // microsecond later, and a headless second of waiting took a million passes (a fuzz run
    // timed out). Setup shows such a rate as 0.000, and it now runs as 0 does.
    for (const double rate : {1e-12, 1e-6, 4e-4}) {
        SCOPED_TRACE(rate);
        initsim(1);
        plant.timefac = rate;
        std::string image(imagesize, '\0');
        encodeimage(reinterpret_cast<uint8_t*>(image.data()));
        KorvalRun run = runkorval("key Space\nwait 1\nkey Space\ntext run.txt\n", {"tiny.dat"},
                                  {{"tiny.dat", image}});
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string sim = cells(run.text("run.txt")[2], 69, 8);
        EXPECT_GE(sim, "00:04:00") << sim; // as at a rate of 0: a thousand steps of 0.25 s
        EXPECT_LE(sim, "00:04:20") << sim;
    }
}

TEST(Scripts, TwoHeadlessRunsOfOneScriptWriteTheSameLog) {
    // A log of 40 rows started in the SIMULATION dialog (log box index 15, points 16), run
    // to its end: the header's date and time come from the headless calendar.
    std::string script = "click 124 273\n";
    for (int k = 0; k < 15; ++k)
        script += "key Down\n";
    script += "key Space\nkey Down\nkey Space\nkey Ctrl-Home\ntype 0040\nkey Enter\nkey Enter\n"
              "key Space\nwait 2\nkey Space\n";
    KorvalRun one = runkorval(script), two = runkorval(script);
    ASSERT_EQ(one.status, 0) << one.out;
    ASSERT_EQ(two.status, 0) << two.out;
    const std::string log = one.file("korval.log");
    EXPECT_EQ(log.substr(0, 30), "Date=01/01/00\r\nTime=00:00:00\r\n");
    EXPECT_NE(log.find("NoPts=40\r\n"), std::string::npos);
    EXPECT_EQ(log, two.file("korval.log"));
}

TEST(Scripts, RealTimeGoesOnBetweenSlowSteps) {
    // Simulation rate 5 s: the program slept from step to step, and Real Time was written only
    // then (in a window read each second: 0, 0, 0, 0, 4, 4, ...; here a second late).
    const std::string setup = "click 124 273\nkey Down\nkey Down\nkey Down\nkey Space\n"
                              "key Ctrl-Home\ntype 5.\nkey Enter\nkey Enter\n";
    std::string script = setup + "key Space\nwait 0.05\n";
    for (int k = 1; k <= 4; ++k)
        script += "wait 1\ntext t" + std::to_string(k) + ".txt\n";
    KorvalRun run = runkorval(script + "key Space\n");
    ASSERT_EQ(run.status, 0) << run.out;
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(cells(run.text("t" + std::to_string(k) + ".txt")[1], 69, 8),
                  "00:00:0" + std::to_string(k));
}
