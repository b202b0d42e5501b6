#include "dialogs/setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../common/files.h"
#include "display/trend.h"
#include "files/config.h"
#include "files/datalog.h"
#include "fixture.h"
#include "sim/model.h"
#include "sim/plant.h"
#include "sim/process.h"

using namespace dlgtest;

namespace {
// Focus indexes of the SIMULATION dialog's controls.
enum {
    kTc = 0,
    kZoom = 4,
    kValve0 = 8,
    kPband = 13,
    kEng = 14,
    kLog = 15,
    kPts = 16,
    kName = 17,
    kTank = 24
};

using testutil::read_file;
} // namespace

TEST_F(Headless, SetupOkWithoutEditsChangesOnlyTheLogName) {
    // Rates with more decimals than their fields show, a zoom out of its range, a units mode
    // and a sine switch other than 0 or 1: OK with nothing edited keeps each as stored and
    // restarts no clock.
    struct Case {
        double timefac;
        int16_t zoom, mode, swave;
    };
    for (const Case c : {Case{0.025, 2, 1, 0}, Case{0.0125, 0, 2, 3}, Case{0.0125, 12, 0, 1}}) {
        SCOPED_TRACE(c.timefac);
        curloop = 1;
        plant.timefac = c.timefac;
        plant.zoom = c.zoom;
        plant.loop[1].mode = c.mode;
        plant.loop[1].swave = c.swave;
        plant.loop[1].proctc = -2.5;
        std::strcpy(logfname, "other.log");
        resets() = 0;
        const auto before = image();
        keys({KEY_ENTER});
        EXPECT_EQ(altsimulation(&plant), 0);
        EXPECT_STREQ(logfname, "korval.log");
        EXPECT_EQ(resets(), 0);
        EXPECT_EQ(image(), before);
    }
}

TEST_F(InTempDir, ALogInProgressKeepsItsNameInSetup) {
    // Setup offered korval.log while rows went on to another file, and took a new name typed
    // there without a word, logging on to the old one.
    std::strcpy(logfname, "run7.csv");
    numlogpts = 0;
    logdata = 1;
    writeheader();
    ASSERT_EQ(logdata, 1);
    retype("5.");
    keys({KEY_ESC});
    altsimulation(&plant);
    EXPECT_STREQ(logfname, "run7.csv");
    // On to the name field (focus index 17), an attempt to type over it, OK.
    tabs(17);
    retype("other.csv");
    keys({KEY_ENTER});
    altsimulation(&plant);
    EXPECT_STREQ(logfname, "run7.csv");
    EXPECT_EQ(logdata, 1);
    writefooter();
    logdata = 0;
    EXPECT_FALSE(std::filesystem::exists("other.csv"));
}

TEST_F(Headless, SetupCancelStillResetsTheLogName) {
    std::strcpy(logfname, "other.log");
    const auto before = image();
    retype("5.");
    keys({KEY_ESC});
    EXPECT_EQ(altsimulation(&plant), 0);
    EXPECT_STREQ(logfname, "korval.log");
    EXPECT_EQ(image(), before);
    EXPECT_EQ(resets(), 0);
}

TEST_F(Headless, SetupLayoutAndHelp) {
    curloop = 2;
    keys({KEY_F1, KEY_ESC});
    altsimulation(&plant);
    ASSERT_EQ(helpvisits().size(), 1u);
    EXPECT_EQ(helpvisits()[0].page, 5);
    const auto& r = helpvisits()[0].rows;
    // The window's view starts at screen column 10, row 7.
    EXPECT_NE(r[6].find("[ SIMULATION ]"), std::string::npos);
    EXPECT_EQ(r[7].substr(12, 24), "Time Constant:     8.000");
    EXPECT_EQ(r[7].substr(42, 23), "Zoom Factor:          2");
    EXPECT_EQ(r[9].substr(12, 23), "Controller Rate:   0.25");
    EXPECT_EQ(r[10].substr(12, 24), "Simulation Rate:   0.025");
    EXPECT_NE(r[12].substr(12, 25).find("Linear Valve"), std::string::npos);
    EXPECT_NE(r[11].substr(42, 20).find("Use %PBAND"), std::string::npos);
    EXPECT_NE(r[13].substr(42, 25).find("Log Data to Disk"), std::string::npos);
    EXPECT_EQ(r[14].substr(42, 26), "Number Points to Log: 0000");
    EXPECT_EQ(r[15].substr(42, 26), "Log Filename: korval.log  ");
    EXPECT_EQ(r[17].substr(12, 23), "Amplitude:         1.00");
    EXPECT_EQ(r[18].substr(12, 23), "Period (secs):     20.0");
    EXPECT_EQ(r[17].substr(42, 25), "Tank Capacity Gal: 1000.0");
}

TEST_F(Headless, SetupUnitSwitchThereAndBack) {
    curloop = 1;
    loopdef& l = plant.loop[1];
    l.mode = 0;
    l.p = 50.0;
    l.i = 2.0;
    l.d = 0.5;
    tabs(kEng);
    keys({KEY_SPACE, KEY_ENTER});
    altsimulation(&plant);
    EXPECT_EQ(l.mode, 1);
    EXPECT_DOUBLE_EQ(l.p, 2.0);
    EXPECT_DOUBLE_EQ(l.i, 120.0);
    EXPECT_DOUBLE_EQ(l.d, 30.0);
    tabs(kPband);
    keys({KEY_SPACE, KEY_ENTER});
    altsimulation(&plant);
    EXPECT_EQ(l.mode, 0);
    EXPECT_DOUBLE_EQ(l.p, 50.0);
    EXPECT_DOUBLE_EQ(l.i, 2.0);
    EXPECT_DOUBLE_EQ(l.d, 0.5);
}

TEST_F(Headless, SetupValveChoiceRebuildsOnlyOnChange) {
    curloop = 2;
    loopdef& l = plant.loop[2];
    ASSERT_EQ(l.valve, 1);
    l.cv[40] = -1.0;   // marks a table that was not rebuilt
    tabs(kValve0 + 1); // the characteristic already set
    keys({KEY_SPACE, KEY_ENTER});
    altsimulation(&plant);
    EXPECT_EQ(l.cv[40], -1.0);

    tabs(kValve0 + 2); // parabolic
    keys({KEY_SPACE, KEY_ENTER});
    EXPECT_EQ(altsimulation(&plant), 0);
    EXPECT_EQ(l.valve, 2);
    loopdef want = l;
    loadcv(&want);
    for (int k = 0; k < 102; ++k)
        EXPECT_EQ(l.cv[k], want.cv[k]) << k;
}

TEST_F(Headless, AnExercisesGreyedValvesTakeNoFocus) {
    // The valves are disabled in an exercise: the Tab after White Noise goes on to the units,
    // so the Space after it picks %PBAND instead of falling on a greyed valve.
    exercise = 1;
    curloop = 0;
    plant.loop[0].mode = 1;
    tabs(kValve0);
    keys({KEY_SPACE, KEY_ENTER});
    altsimulation(&plant);
    EXPECT_EQ(plant.loop[0].mode, 0);
    exercise = 0;
}

TEST_F(Headless, SetupUserDefinedValveAndItsCurveDialog) {
    curloop = 1;
    loopdef& l = plant.loop[1];
    l.cv[40] = -1.0;
    tabs(kValve0 + 4);
    keys({KEY_SPACE, KEY_ENTER});
    EXPECT_EQ(altsimulation(&plant), 1);
    EXPECT_EQ(l.valve, 4);
    EXPECT_EQ(l.cv[40], -1.0); // left to the curve dialog

    // CANCEL in the curve dialog (Tab to it) stores nothing.
    const vlvdef old = vlv[4];
    retype("7.");
    tabs(11);
    keys({KEY_SPACE});
    EXPECT_EQ(altvalvecurve(&l), 0);
    EXPECT_EQ(std::memcmp(&vlv[4], &old, sizeof old), 0);

    // OK stores all ten points as typed, unchecked.
    const char* pts[10] = {"7.", "15.", "25.", "35.", "45.", "55.", "65.", "75.", "85.", "5."};
    for (const char* p : pts) {
        retype(p);
        keys({KEY_TAB});
    }
    keys({KEY_ENTER});
    EXPECT_EQ(altvalvecurve(&l), 1);
    EXPECT_EQ(vlv[4].p5, 7.0);
    EXPECT_EQ(vlv[4].p50, 55.0);
    EXPECT_EQ(vlv[4].p90, 5.0);

    // CANCEL in the set-up dialog of a user-defined loop still asks for the curve.
    keys({KEY_ESC});
    EXPECT_EQ(altsimulation(&plant), 1);
}

TEST_F(Headless, CurveDialogHasNoHelpAndItsLayout) {
    // F1 does nothing there; the first field shows the user curve.
    vlv[4].p5 = 3.5;
    keys({KEY_F1, KEY_ESC});
    EXPECT_EQ(altvalvecurve(&plant.loop[0]), 0);
    EXPECT_TRUE(helpvisits().empty());
    // Seen from inside: Tab order 0..11 wraps, so eleven Tabs reach CANCEL.
    tabs(11);
    keys({KEY_SPACE});
    EXPECT_EQ(altvalvecurve(&plant.loop[0]), 0);
}

TEST_F(Headless, SetupZoomIsClampedAndRestartsTheClockWhenItChanges) {
    struct Case {
        char typed;
        int16_t zoom;
        int resets;
    };
    for (const Case c : {Case{'0', 1, 1}, Case{'9', 9, 1}, Case{'2', 2, 0}}) {
        plant.zoom = 2;
        resets() = 0;
        tabs(kZoom);
        keys({KEY_SPACE, KEY_CTRL_HOME, c.typed, KEY_ENTER}); // one place: the digit ends the edit
        altsimulation(&plant);
        EXPECT_EQ(plant.zoom, c.zoom) << c.typed;
        EXPECT_EQ(resets(), c.resets) << c.typed;
    }
}

// A new tank capacity keeps the contents (what does not fit runs over) and the level shows
// them; a smaller tank used to read empty on the next step and trip the outlet pump.
TEST_F(Headless, SetupTankCapacityKeepsTheContentsAndTheLevelShowsThem) {
    const struct {
        const char* typed;
        double contents, level;
    } cases[] = {{"100.", 100.0, 200.0}, {"2000.", 250.0, 25.0}, {"0.", 250.0, 50.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        initsim(1);
        ASSERT_EQ(plant.tanknowvol, 250.0);
        ASSERT_EQ(plant.loop[0].pv, 50.0);
        tabs(kTank);
        retype(c.typed);
        keys({KEY_ENTER});
        altsimulation(&plant);
        EXPECT_EQ(plant.tanknowvol, c.contents);
        EXPECT_EQ(plant.loop[0].pv, c.level);
        plantsim();
        EXPECT_NEAR(plant.loop[0].pv, c.level, 1.0);
        EXPECT_EQ(plant.pump2, 1); // the outlet runs on
    }
}

TEST_F(Headless, SetupZeroValuesAreAcceptedAndThePlantStaysFinite) {
    curloop = 1;
    plant.loop[1].swave = 1;
    retype("0."); // time constant
    tabs(2);
    retype("0."); // controller rate
    keys({KEY_TAB});
    retype("0."); // simulation rate
    tabs(kTank - 3);
    retype("0.");          // tank capacity
    tabs(20 - kTank + 25); // on to the period (index 20), wrapping past the tank
    retype("0.");
    keys({KEY_ENTER});
    altsimulation(&plant);
    EXPECT_EQ(plant.loop[1].proctc, 0.0);
    EXPECT_EQ(plant.tloop, 0.01); // held: a rate of 0 let no time pass
    EXPECT_EQ(plant.timefac, 0.0);
    EXPECT_EQ(plant.tankmaxvol, 0.0);
    EXPECT_EQ(plant.loop[1].period, 0.1); // the wave's, held to more than two steps
    EXPECT_EQ(resets(), 2);
    plant.loop[1].swave = 1;
    for (int n = 0; n < 50; ++n)
        plantsim();
    for (const auto& l : plant.loop) {
        EXPECT_TRUE(std::isfinite(l.pv));
        EXPECT_TRUE(std::isfinite(l.po));
    }
    EXPECT_TRUE(std::isfinite(plant.tanknowvol));
}

// Only a wave that is on has its period held: one that is off keeps what the file or the user
// gave it, for the day it is ticked.
TEST_F(Headless, SetupHoldsTheSinePeriodOnlyForAWaveThatIsOn) {
    for (const int16_t on : {0, 1}) {
        initsim(1);
        curloop = 1;
        plant.loop[1].swave = on;
        plant.loop[1].period = 0.3;
        keys({KEY_ENTER});
        altsimulation(&plant);
        EXPECT_NEAR(plant.loop[1].period, on ? 0.6 : 0.3, 1e-9) << on;
        EXPECT_EQ(plant.loop[1].swave, on);
    }
}

// A controller rate of 0 froze the plant with the clock at 00:00:00; a dead time past the
// delay line's 4,095 steps acted as 4,095 steps; a sine period of two steps or less drew no
// wave.
// Each showed as typed. They are held where they work, and Setup shows the held value.
TEST_F(Headless, SetupHoldsWhatTheControllerRateCannotCarryAndShowsIt) {
    const struct {
        const char *rate, *deadtime, *period;
        double tloop, procdb, wave;
        const char *shownrate, *showndead, *shownperiod;
    } cases[] = {
        {"0.", "2.", "20.", 0.01, 2.0, 20.0, "0.01", "  2.000", " 20.0"},
        {"0.1", "600.", "20.", 0.1, 409.5, 20.0, "0.10", "409.500", " 20.0"},
        {"0.01", "900.", "20.", 0.01, 40.95, 20.0, "0.01", " 40.950", " 20.0"},
        {"0.25", "100.", "0.3", 0.25, 100.0, 0.6, "0.25", "100.000", "  0.6"},
        {"0.33", "0.", "0.5", 0.33, 0.0, 0.7, "0.33", "  0.000", "  0.7"},
        {"0.1", "409.5", "0.2", 0.1, 409.5, 0.3, "0.10", "409.500", "  0.3"},
        {"0.1", "0.", "0.3", 0.1, 0.0, 0.3, "0.10", "  0.000", "  0.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " " + c.deadtime + " " + c.period);
        initsim(1);
        helpvisits().clear();
        curloop = 1;
        plant.loop[1].swave = 1; // the period is held for a wave that is on
        // Tab ends an edit and moves on, also after a field typed full ended it by itself.
        const auto entry = [](const char* text) {
            keys({KEY_SPACE, KEY_CTRL_HOME});
            type(text);
            keys({KEY_TAB});
        };
        tabs(1);
        entry(c.deadtime);
        entry(c.rate);
        tabs(17);
        entry(c.period);
        keys({KEY_ENTER});
        altsimulation(&plant);
        EXPECT_NEAR(plant.tloop, c.tloop, 1e-12);
        EXPECT_NEAR(plant.loop[1].procdb, c.procdb, 1e-9);
        EXPECT_NEAR(plant.loop[1].period, c.wave, 1e-9);
        keys({KEY_F1, KEY_ESC});
        altsimulation(&plant);
        ASSERT_EQ(helpvisits().size(), 1u);
        const auto& r = helpvisits()[0].rows;
        EXPECT_EQ(r[8].substr(29, 7), c.showndead);
        EXPECT_EQ(r[9].substr(31, 4), c.shownrate);
        EXPECT_EQ(r[18].substr(30, 5), c.shownperiod);

        // The plant runs as shown: past the dead time, a ticked sine keeps the pressure moving.
        plant.loop[1].swave = 1;
        plant.loop[1].amplitude = 5;
        plant.loop[1].status = 0;
        plant.loop[1].po = 50;
        double lo = 1e9, hi = -1e9;
        for (int n = 0; n < 4400; ++n) {
            plantsim();
            if (n >= 4200) lo = std::min(lo, plant.loop[1].pv), hi = std::max(hi, plant.loop[1].pv);
        }
        EXPECT_GT(hi - lo, 0.01);
    }
}

TEST_F(InTempDir, SetupStartsAndFinishesALog) {
    // Tick the box, ask for 400 points under a new name.
    tabs(kLog);
    keys({KEY_SPACE, KEY_TAB, KEY_SPACE, KEY_CTRL_HOME});
    type("0400"); // the fourth digit fills the field and ends the edit
    keys({KEY_TAB, KEY_SPACE, KEY_CTRL_HOME});
    type("run1.log");
    keys({KEY_ENTER, KEY_ENTER});
    altsimulation(&plant);
    EXPECT_EQ(logdata, 1);
    EXPECT_EQ(numlogpts, 400);
    EXPECT_STREQ(logfname, "run1.log"); // the field's blank fill is not part of the name
    ASSERT_NE(lfp, nullptr);
    std::FILE* open = lfp;

    // Ticked while running: OK with the box still ticked starts nothing new.
    keys({KEY_ENTER});
    altsimulation(&plant);
    EXPECT_EQ(lfp, open);
    EXPECT_EQ(logdata, 1);

    // Cleared while running: the log is finished at once.
    tabs(kLog);
    keys({KEY_SPACE, KEY_ENTER});
    altsimulation(&plant);
    EXPECT_EQ(logdata, 0);
    EXPECT_EQ(lfp, nullptr);
    const std::string text = read_file("run1.log");
    EXPECT_EQ(text.rfind("Date=", 0), 0u);
    EXPECT_NE(text.find("NoPts=400\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Data]"), std::string::npos);
}

TEST_F(InTempDir, SetupLogOf400PointsCovers100Seconds) {
    tabs(kLog);
    keys({KEY_SPACE, KEY_TAB, KEY_SPACE, KEY_CTRL_HOME});
    type("0400");
    keys({KEY_ENTER});
    altsimulation(&plant);
    ASSERT_EQ(logdata, 1);
    int steps = 0;
    while (logdata == 1 && steps < 1000) {
        plantsim();
        logstep();
        ++steps;
    }
    EXPECT_EQ(steps, 401); // the step after the last row closes the log
    const std::string text = read_file("korval.log");
    const std::string data = text.substr(text.find("[Data]\r\n") + 8);
    int rows = 0;
    for (char ch : data)
        rows += ch == '\n';
    EXPECT_EQ(rows, 400);
    EXPECT_DOUBLE_EQ(rows * plant.tloop, 100.0);
}

TEST_F(InTempDir, ResetWithoutDefaultFile) {
    simulate = 1;
    plant.tloop = 0.5;
    plant.loop[1].sp = 33.0;
    plant.loop[1].valve = 3;
    plant.loop[2].mode = 0;
    std::strcpy(fname, "mine.dat");
    korval::identified[1].valid = true;
    altdefault(&plant);
    EXPECT_FALSE(korval::identified[1].valid); // Reset drops a bump test's model
    EXPECT_EQ(simulate, 0);
    EXPECT_STREQ(fname, "Default");
    EXPECT_EQ(plant.tloop, 0.5); // plant-wide timing is not reset
    EXPECT_EQ(plant.loop[1].sp, 50.0);
    EXPECT_EQ(plant.loop[1].valve, 1);
    EXPECT_EQ(plant.loop[2].mode, 1);
    loopdef lin = plant.loop[1];
    loadcv(&lin);
    for (int k = 0; k < 102; ++k)
        EXPECT_EQ(plant.loop[1].cv[k], lin.cv[k]);
    EXPECT_EQ(resets(), 1);
}

TEST_F(InTempDir, ResetLeavesTheTankHoldingWhatItsLevelShows) {
    // A run left 551 gal in a tank of 600 and the level at 110 in; Reset showed 50 in over the
    // 551 gal, and the level stayed 60 in short of the contents for good.
    plant.tankmaxvol = 600.0;
    plant.tanknowvol = 551.0;
    plant.loop[0].pv = 110.0;
    altdefault(&plant);
    EXPECT_EQ(plant.loop[0].pv, 50.0);
    EXPECT_DOUBLE_EQ(plant.tanknowvol, 150.0); // a quarter of the tank, as 50 of 0..200 in
    EXPECT_EQ(plant.tankmaxvol, 600.0);        // the capacity is the plant's, not reset
    // The level follows the contents from there: a full tank reads the range's top.
    plant.loop[0].status = 0;
    plant.loop[0].po = 100.0;
    plant.loop[2].status = 0;
    plant.loop[2].po = 0.0;
    for (int k = 0; k < 4000 && plant.pump1 == 1; ++k)
        plantsim();
    EXPECT_EQ(plant.pump1, 0); // the high alarm trips the inlet pump
    EXPECT_NEAR(plant.loop[0].pv, 180.0, 2.0);
}

TEST_F(InTempDir, ResetLoadsDefaultDat) {
    plant.tloop = 0.125;
    plant.loop[1].sp = 33.0;
    vlv[4].p50 = 42.0;
    clrgbuff(); // Reset restarts the trends, which the image carries
    ASSERT_EQ(saveconfig("default.dat"), CONFIG_OK);
    const auto saved = image();
    plant.tloop = 0.5;
    plant.loop[1].sp = 77.0;
    vlv[4].p50 = 1.0;
    std::strcpy(fname, "mine.dat");
    altdefault(&plant);
    EXPECT_EQ(image(), saved);
    EXPECT_STREQ(fname, "default.dat");
}

TEST_F(InTempDir, ResetInAnExerciseGoesBackToTheExercisesPlant) {
    const double builtin = plant.loop[2].proctc;
    // The exercise's plant as start-up keeps it: dynamics, valve, timing and tank of its own.
    plant.loop[2].proctc = 40.0;
    plant.loop[2].procdb = 4.0;
    plant.loop[2].valve = 3;
    loadcv(&plant.loop[2]);
    plant.tloop = 0.5;
    plant.tankmaxvol = 700.0;
    clrgbuff(); // Reset restarts the trends, which the image carries
    std::strcpy(fname, "flowex.dat");
    exercise = 1;
    keepexerciseplant();
    const auto given = image();
    // Without a default.dat and with one: neither takes the exercise's place.
    for (const bool withdefault : {false, true}) {
        SCOPED_TRACE(withdefault ? "with default.dat" : "without default.dat");
        if (withdefault) {
            initsim(2);
            ASSERT_EQ(saveconfig("default.dat"), CONFIG_OK);
        }
        exercise = 1;
        // The learner's tuning, setpoint and rate, then Reset.
        plant.loop[2].p = 0.6;
        plant.loop[2].sp = 200.0;
        plant.tloop = 0.25;
        std::strcpy(fname, "anna.dat");
        korval::identified[2].valid = true;
        resets() = 0;
        altdefault(&plant);
        EXPECT_EQ(image(), given);
        EXPECT_STREQ(fname, "flowex.dat");
        EXPECT_FALSE(korval::identified[2].valid);
        EXPECT_EQ(resets(), 1);
    }
    // Outside an exercise the same Reset loads default.dat, as always.
    exercise = 0;
    altdefault(&plant);
    EXPECT_NE(image(), given);
    EXPECT_EQ(plant.loop[2].proctc, builtin);
    EXPECT_STREQ(fname, "default.dat");
}
