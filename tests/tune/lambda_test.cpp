#include "tune/lambda.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "../common/loops.h"
#include "sim/globals.h"
#include "sim/plant.h"

namespace {

// Lines of a block by (col, row), so a test can name the line it checks.
std::map<std::pair<int, int>, std::string> bycell(const std::vector<tuneline>& b) {
    std::map<std::pair<int, int>, std::string> m;
    for (const auto& l : b) {
        EXPECT_TRUE(m.emplace(std::make_pair(l.col, l.row), l.text).second)
            << "two lines at " << l.col << "," << l.row;
    }
    return m;
}

// Pressure loop with time constant 10 s, dead time 2 s and a valve passing 30 % at 25 %
// output and 70 % at 75 %.
class FirstOrder : public ::testing::Test {
  protected:
    void SetUp() override {
        initsim(1);
        testutil::firstorder();
        loopdef& l = plant.loop[1];
        l.p = 0.32;
        l.i = 6.0;
        l.d = 0.0;
    }
};

TEST_F(FirstOrder, StartingValuesAndResults) {
    othertuning();
    EXPECT_DOUBLE_EQ(kp, 0.8);
    EXPECT_DOUBLE_EQ(suglambda, 30.0);
    EXPECT_DOUBLE_EQ(agglambda, 10.0);
    EXPECT_DOUBLE_EQ(lambda, 30.0);
    EXPECT_DOUBLE_EQ(settle, 120.0);
    EXPECT_DOUBLE_EQ(newp, 0.390625);
    EXPECT_DOUBLE_EQ(newi, 10.0);
    EXPECT_DOUBLE_EQ(newd, 0.0);

    auto m = bycell(otherblock());
    EXPECT_EQ(m.size(), 17u);
    EXPECT_EQ(m[std::make_pair(2, 2)], "Aggressive Lambda :  10.000");
    EXPECT_EQ(m[std::make_pair(35, 2)], "Suggested Lambda  :  30.000");
    EXPECT_EQ(m[std::make_pair(2, 3)], "Tau               :  10.000");
    EXPECT_EQ(m[std::make_pair(35, 3)], "Settle Time       : 120.000");
    EXPECT_EQ(m[std::make_pair(2, 4)], "Process Gain      :   0.800");
    EXPECT_EQ(m[std::make_pair(2, 5)], "Setpoint Cut-Off  : 188.496");
    EXPECT_EQ(m[std::make_pair(35, 5)], "Load Cut-Off      : 201.062");
    EXPECT_EQ(m[std::make_pair(2, 6)], "Nom Phase Margin  :  86.419");
    EXPECT_EQ(m[std::make_pair(35, 6)], "Nom Gain Margin   :  25.133");
    EXPECT_EQ(m[std::make_pair(2, 7)], "Phase Cross Freq  :  45.000");
    EXPECT_EQ(m[std::make_pair(35, 7)], "Gain Cross Freq   :   1.790");
    EXPECT_EQ(m[std::make_pair(2, 9)], "New Proportional:   0.391");
    EXPECT_EQ(m[std::make_pair(2, 10)], "New Integral    :  10.000");
    EXPECT_EQ(m[std::make_pair(2, 11)], "New Derivative  :   0.000");
    EXPECT_EQ(m[std::make_pair(30, 9)], "Old Proportional:   0.320");
    EXPECT_EQ(m[std::make_pair(30, 10)], "Old Integral    :   6.000");
    EXPECT_EQ(m[std::make_pair(30, 11)], "Old Derivative  :   0.000");
}

TEST_F(FirstOrder, BandUnitsConvertTheNewLinesOnce) {
    plant.loop[1].mode = 0;
    othertuning();
    auto m = bycell(otherblock());
    EXPECT_EQ(m[std::make_pair(2, 9)], "New Proportional: 256.000");
    EXPECT_EQ(m[std::make_pair(2, 10)], "New Integral    :   0.167");
    EXPECT_EQ(m[std::make_pair(2, 11)], "New Derivative  :   0.000");
    // The globals now hold the loop's own units: what OK stores.
    EXPECT_DOUBLE_EQ(newp, 256.0);
    EXPECT_DOUBLE_EQ(newi, 10.0 / 60.0);
    EXPECT_EQ(putnewtuning(), 0u);
    EXPECT_DOUBLE_EQ(plant.loop[1].p, 256.0);
    EXPECT_DOUBLE_EQ(plant.loop[1].i, 10.0 / 60.0);
    EXPECT_DOUBLE_EQ(plant.loop[1].d, 0.0);
    // Every block follows a fresh computation, so a second writing shows the same.
    otherpid();
    EXPECT_EQ(bycell(otherblock())[std::make_pair(2, 9)], "New Proportional: 256.000");
}

TEST_F(FirstOrder, ZeroDeadTimeUsesOneForTheMargins) {
    plant.loop[1].procdb = 0.0;
    othertuning();
    EXPECT_NEAR(newp, 0.416667, 5e-7);
    auto m = bycell(otherblock());
    EXPECT_EQ(m[std::make_pair(35, 7)], "Gain Cross Freq   :   1.910");
    EXPECT_EQ(m[std::make_pair(2, 7)], "Phase Cross Freq  :  90.000");
    EXPECT_EQ(m[std::make_pair(2, 6)], "Nom Phase Margin  :  88.152");
    EXPECT_EQ(m[std::make_pair(35, 6)], "Nom Gain Margin   :  48.695");
}

TEST_F(FirstOrder, NewLambdaChangesOnlyTheLinesThatFollowIt) {
    othertuning();
    auto before = bycell(otherblock());
    lambda = 12.5;
    otherpid();
    auto after = bycell(otherblock());
    const std::vector<std::pair<int, int>> changed = {{35, 3}, {2, 5},  {35, 5}, {2, 6},
                                                      {35, 6}, {35, 7}, {2, 9}};
    const std::vector<std::pair<int, int>> same = {{2, 2},  {35, 2}, {2, 3},  {2, 4},   {2, 7},
                                                   {2, 10}, {2, 11}, {30, 9}, {30, 10}, {30, 11}};
    for (auto c : changed)
        EXPECT_NE(before[c], after[c]) << c.first << "," << c.second;
    for (auto c : same)
        EXPECT_EQ(before[c], after[c]) << c.first << "," << c.second;
    EXPECT_EQ(after[std::make_pair(35, 3)], "Settle Time       :  50.000");
}

// A loop at an output limit (at start-up, or saturated) is not working where it stands: the
// gain comes from the table's mean over mid travel, not from the slope at the limit.
TEST_F(FirstOrder, AtAnOutputLimitTheMidTravelMean) {
    loopdef& l = plant.loop[1];
    l.cv[25] = 20.0;
    l.cv[75] = 80.0; // a mean of 1.2 over mid travel; 0.8 about the working 50 %
    othertuning();
    EXPECT_DOUBLE_EQ(kp, 0.8);
    for (double po : {0.0, 100.0, -5.0, 120.0}) {
        l.po = po;
        othertuning();
        EXPECT_DOUBLE_EQ(kp, 1.2) << po;
    }
    l.polo = 10.0;
    l.po = 10.0; // its own low limit
    othertuning();
    EXPECT_DOUBLE_EQ(kp, 1.2);
    // Within half a percent of a limit, where a loop asking for more stops (the table reads its
    // last entry there): a pressure asked for 0 PSI rests at 99.5 %, and the slope of the valve's
    // closed end tuned it into a swing.
    l.polo = 0.0;
    l.po = 99.5;
    othertuning();
    EXPECT_DOUBLE_EQ(kp, 1.2);
    // A process value held at an end of its range: saturated too, wherever the output stands.
    l.po = 50.0;
    l.pv = l.pvlo;
    othertuning();
    EXPECT_DOUBLE_EQ(kp, 1.2);
}

// The suggestion is three time constants, but never below two dead times.
TEST_F(FirstOrder, SuggestionIsNeverBelowTwoDeadTimes) {
    plant.loop[1].procdb = 20.0;
    othertuning();
    EXPECT_DOUBLE_EQ(suglambda, 40.0);
    EXPECT_DOUBLE_EQ(lambda, 40.0);
    EXPECT_DOUBLE_EQ(agglambda, 10.0);
    plant.loop[1].procdb = 2.0;
    othertuning();
    EXPECT_DOUBLE_EQ(suglambda, 30.0);
}

TEST_F(FirstOrder, FallingValveTableStillGivesPositiveGain) {
    plant.loop[1].cv[45] = 54.0;
    plant.loop[1].cv[55] = 46.0;
    othertuning();
    EXPECT_DOUBLE_EQ(kp, -0.8);
    EXPECT_DOUBLE_EQ(newp, 0.390625);
}

TEST_F(FirstOrder, ZeroDivisorsNeverReachTheLoop) {
    struct Case {
        const char* what;
        double procdb, cv45, cv55, lam;
    };
    const Case cases[] = {
        {"flat valve table", 2.0, 50.0, 50.0, 30.0},
        {"lambda and dead time 0", 0.0, 46.0, 54.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int16_t mode : {0, 1}) {
            loopdef& l = plant.loop[1];
            l.procdb = c.procdb;
            l.cv[45] = c.cv45;
            l.cv[55] = c.cv55;
            l.mode = mode;
            l.p = 7.0;
            l.i = 6.0;
            othertuning();
            lambda = c.lam;
            otherpid();
            auto m = bycell(otherblock());
            // No half tuning: the old gain with a new integral time (0 for a lambda and dead
            // time of 0, which switches the integral off) is kept whole instead.
            EXPECT_EQ(m[std::make_pair(2, 9)], "New Proportional: old kept");
            EXPECT_EQ(m[std::make_pair(2, 10)], "New Integral    : old kept");
            for (const auto& [cell, text] : m) {
                EXPECT_EQ(text.find("inf"), std::string::npos) << text;
                EXPECT_EQ(text.find("nan"), std::string::npos) << text;
            }
            const unsigned kept = putnewtuning();
            EXPECT_EQ(kept, unsigned{keptp | kepti | keptd});
            EXPECT_DOUBLE_EQ(l.p, 7.0);
            EXPECT_DOUBLE_EQ(l.i, 6.0);
        }
    }
    // Lambda and dead time 0 also leave the gain crossover undefined.
    auto m = bycell(otherblock());
    EXPECT_EQ(m[std::make_pair(35, 7)], "Gain Cross Freq   : undefined");
}

TEST(TuneFormat, LinesFitTheirPlace) {
    struct Case {
        double v;
        int width, prec;
        const char* suffix;
        int room;
        const char* want;
    };
    const Case cases[] = {
        {1.5, 7, 3, "", 39, "Lbl:   1.500"},
        {-2.25, 7, 3, "", 39, "Lbl:  -2.250"},
        {1e30, 7, 3, "", 32, "Lbl: 1.000e+30"},
        {-1.5e300, 7, 3, "", 15, "Lbl: -1.50e+300"},
        {180.0, 5, 0, " secs", 32, "Lbl:   180 secs"},
        {1e12, 5, 0, " secs", 15, "Lbl: 1e+12 secs"},
        {std::numeric_limits<double>::infinity(), 7, 3, "", 32, "Lbl: undefined"},
        {std::nan(""), 5, 0, " secs", 32, "Lbl: undefined"},
    };
    for (const auto& c : cases) {
        const std::string got = tunefmt("Lbl: ", c.v, c.width, c.prec, c.suffix, c.room);
        EXPECT_EQ(got, c.want) << c.v;
        EXPECT_LE(got.size(), static_cast<std::size_t>(c.room)) << c.v;
    }
}

TEST_F(FirstOrder, HugeValuesStayInsideTheWindowAndOffTheNextLine) {
    plant.loop[1].proctc = 9.0e200;
    plant.loop[1].p = -3.0e250;
    othertuning();
    for (const auto& l : otherblock()) {
        const int end = l.col + static_cast<int>(l.text.size());
        EXPECT_LE(l.text.size(), 39u) << l.text;
        EXPECT_LE(end, 70) << l.text;
        if (l.col == 2 && l.row >= 2 && l.row <= 7 && l.row != 4) {
            EXPECT_LT(end, 35) << l.text;
        }
        if (l.col == 2 && l.row >= 9) {
            EXPECT_LT(end, 30) << l.text;
        }
    }
}

// Level range 0..100, flow range 0..200 GPM, level valve 60 at 60 %, flow valve 50 at 50 %,
// 0.25 s per step, dead time 1 s, a 1000-gallon tank holding 400.
class Level : public ::testing::Test {
  protected:
    void SetUp() override {
        initsim(1);
        curloop = 0;
        loopdef& l = plant.loop[0];
        l.pvlo = 0.0;
        l.pvhi = 100.0;
        l.procdb = 1.0;
        l.cv[60] = 60.0;
        l.mode = 1;
        loopdef& f = plant.loop[2];
        f.pvlo = 0.0;
        f.pvhi = 200.0;
        f.cv[50] = 50.0;
        plant.tloop = 0.25;
        plant.tankmaxvol = 1000.0;
        plant.tanknowvol = 400.0;
    }
};

// The level's integrating gain: slope 1 (linear valve) / 100 * 200 GPM / 60 / 1000 gallons
// * 100 level units = 1/300 per second per percent. The suggestion solves
// alv = kp umax (lambda + 1)^2 / (e lambda) for lambda.
TEST_F(Level, StartingValuesAndResults) {
    leveltuning();
    EXPECT_DOUBLE_EQ(alv, 10.0);
    EXPECT_DOUBLE_EQ(umax, 10.0);
    EXPECT_NEAR(kp, 1.0 / 300, 1e-15);
    EXPECT_NEAR(lambda, 813.483319, 5e-6);
    EXPECT_NEAR(kp * umax * (lambda + 1) * (lambda + 1) / (std::exp(1.0) * lambda), alv, 1e-9);
    EXPECT_NEAR(newp, 0.736211, 5e-7);
    EXPECT_NEAR(newi, 1627.966639, 5e-6);
    auto m = bycell(levelblock());
    EXPECT_EQ(m.size(), 13u);
    EXPECT_EQ(m[std::make_pair(2, 4)], "Suggested Lambda: 813.483");
    EXPECT_EQ(m[std::make_pair(2, 5)], "Tau               : 1627.967");
    EXPECT_EQ(m[std::make_pair(35, 5)], "Settle Time       : 4880.900");
    EXPECT_EQ(m[std::make_pair(2, 6)], "Setpoint Cut-Off  : 5111.266");
    EXPECT_EQ(m[std::make_pair(35, 6)], "Load Cut-Off      : 5117.550");
    EXPECT_EQ(m[std::make_pair(2, 7)], "Time to OverFlow  :   180 secs");
    EXPECT_EQ(m[std::make_pair(35, 7)], "Time to Empty     :   120 secs");
    EXPECT_EQ(m[std::make_pair(2, 9)], "New Proportional:   0.736");
    EXPECT_EQ(m[std::make_pair(2, 10)], "New Integral    : 1627.967");
}

TEST_F(Level, AnExerciseKeepsTheTankTimesHidden) {
    // Time to overflow and time to empty add up to the tank's capacity over the flow range.
    exercise = 1;
    leveltuning();
    auto m = bycell(levelblock());
    exercise = 0;
    EXPECT_EQ(m[std::make_pair(2, 7)], "Time to OverFlow  : *****");
    EXPECT_EQ(m[std::make_pair(35, 7)], "Time to Empty     : *****");
    EXPECT_EQ(m[std::make_pair(2, 9)], "New Proportional:   0.736"); // the rest as always
}

TEST_F(Level, GainFollowsTankRangesAndTheValveAtItsOutput) {
    struct Case {
        const char* what;
        double tank, levelhi, flowhi, po;
        int16_t valve;
        double kp;
    };
    // Equal-percent at 60 %: (cv[65] - cv[55]) / 10 = (36.43 - 25.835) / 10.
    const Case cases[] = {
        {"fixture", 1000, 100, 200, 0, 1, 1.0 / 300},
        {"double tank", 2000, 100, 200, 0, 1, 1.0 / 600},
        {"level range 0..200", 1000, 200, 200, 0, 1, 2.0 / 300},
        {"flow range 0..500", 1000, 100, 500, 50, 1, 2.5 / 300},
        {"equal-percent at 60 %", 1000, 100, 200, 60, 3, 1.0595 / 300},
        // At a limit the loop is not working: the mean over mid travel, (cv[75] - cv[25]) / 50
        // (the slope at 100 % was 2.245, at 0 % 0.2).
        {"equal-percent at 100 %", 1000, 100, 200, 100, 3, (50.595 - 5.635) / 50 / 300},
        {"equal-percent at 0 %", 1000, 100, 200, 0, 3, (50.595 - 5.635) / 50 / 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        plant.tankmaxvol = c.tank;
        plant.loop[0].pvhi = c.levelhi;
        plant.loop[2].pvhi = c.flowhi;
        plant.loop[0].po = c.po;
        plant.loop[0].valve = c.valve;
        loadcv(&plant.loop[0]);
        leveltuning();
        EXPECT_NEAR(kp, c.kp, 1e-6 * c.kp);
        // Neither the controller rate nor the flows' balance enter the gain.
        plant.tloop = 0.1;
        plant.loop[2].cv[50] = 90.0;
        leveltuning();
        EXPECT_NEAR(kp, c.kp, 1e-6 * c.kp);
    }
}

TEST_F(Level, BandUnits) {
    plant.loop[0].mode = 0;
    leveltuning();
    auto m = bycell(levelblock());
    EXPECT_EQ(m[std::make_pair(2, 9)], "New Proportional: 135.831");
    EXPECT_EQ(m[std::make_pair(2, 10)], "New Integral    :  27.133");
}

// A lambda of 0 without dead time gives an integral time of 0 and no gain: OK then keeps the
// whole old tuning (it once wrote the integral of 0 beside the old gain, switching it off).
TEST_F(Level, ALambdaOfZeroKeepsTheWholeOldTuning) {
    loopdef& l = plant.loop[0];
    l.procdb = 0.0;
    l.p = 2.0;
    l.i = 120.0;
    leveltuning();
    lambda = 0.0;
    levelpid();
    auto m = bycell(levelblock());
    EXPECT_EQ(m[std::make_pair(2, 9)], "New Proportional: old kept");
    EXPECT_EQ(m[std::make_pair(2, 10)], "New Integral    : old kept");
    EXPECT_EQ(putnewtuning(), unsigned{keptp | kepti | keptd});
    EXPECT_EQ(l.p, 2.0);
    EXPECT_EQ(l.i, 120.0);
}

TEST_F(Level, SetpointVariationChangesOnlyTheSuggestion) {
    leveltuning();
    const double newpbefore = newp;
    auto before = bycell(levelblock());
    alv = 5.0;
    levelsuggest();
    levelpid();
    auto after = bycell(levelblock());
    EXPECT_EQ(after[std::make_pair(2, 4)], "Suggested Lambda: 405.740");
    for (const auto& [cell, text] : before)
        if (cell != std::make_pair(2, 4)) {
            EXPECT_EQ(text, after[cell]);
        }
    EXPECT_DOUBLE_EQ(newp, newpbefore);
}

TEST_F(Level, LoadVariationAlsoChangesOnlyTheSuggestion) {
    leveltuning();
    const double first = lambda;
    umax = 20.0;
    levelsuggest();
    levelpid();
    EXPECT_EQ(bycell(levelblock())[std::make_pair(2, 4)], "Suggested Lambda: 405.740");
    EXPECT_DOUBLE_EQ(lambda, first);
}

TEST_F(Level, NewLambda) {
    leveltuning();
    lambda = 10.0;
    levelpid();
    EXPECT_NEAR(newp, 21.0 / (121.0 / 300), 1e-9);
    auto m = bycell(levelblock());
    EXPECT_EQ(m[std::make_pair(2, 5)], "Tau               :  21.000");
    EXPECT_EQ(m[std::make_pair(35, 5)], "Settle Time       :  60.000");
    EXPECT_EQ(m[std::make_pair(2, 4)], "Suggested Lambda: 813.483");
}

// A level valve that closes as its output rises has a negative gain; the acting
// direction carries the sign, so the suggestion and the settings stay positive.
TEST_F(Level, FallingValveTableStillGivesPositiveSettings) {
    plant.loop[0].opnormal = 0;
    loadcv(&plant.loop[0]);
    leveltuning();
    EXPECT_LT(kp, 0.0);
    EXPECT_NEAR(agglambda, 813.483319, 5e-6);
    EXPECT_NEAR(newp, 0.736211, 5e-7);
    putnewtuning();
    EXPECT_GT(plant.loop[0].p, 0.0);
}

// The suggestion is never below six dead times, below which a setpoint step overshoots by more
// than 20 %: it used to fall as the dead time grew (to the dead time itself once that alone
// moved the level further than allowed), which taught that a longer dead time asks for a
// faster loop.
TEST_F(Level, DeadTimeBoundsTheSuggestion) {
    const double c = std::exp(1.0) * 10 / (10.0 / 300); // the load's lambda at no dead time
    plant.loop[0].procdb = 0.0;
    leveltuning();
    EXPECT_NEAR(agglambda, c, 1e-9);
    // A short dead time: the load's lambda, smaller than at none but above six dead times.
    plant.loop[0].procdb = 10.0;
    leveltuning();
    EXPECT_NEAR(agglambda, ((c - 20.0) + std::sqrt(c * c - 40.0 * c)) / 2.0, 1e-9);
    EXPECT_GT(agglambda, 60.0);
    double last = 0.0;
    for (double theta : {200.0, 400.0, 900.0}) {
        plant.loop[0].procdb = theta;
        leveltuning();
        EXPECT_DOUBLE_EQ(agglambda, 6.0 * theta) << theta;
        EXPECT_GT(agglambda, last);
        last = agglambda;
    }
}

TEST_F(Level, ZeroDivisorsShowUndefinedAndKeepTheOldSettings) {
    struct Case {
        const char* what;
        double cv60, tloop, flowhi;
    };
    const Case cases[] = {
        {"no net flow", 50.0, 0.25, 200.0},
        {"zero controller rate", 60.0, 0.0, 200.0},
        {"flat level valve", 60.0, 0.25, 200.0},
        {"zero flow range", 60.0, 0.25, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plant.loop[0].cv[60] = c.cv60;
        if (std::string(c.what) == "flat level valve")
            for (double& v : plant.loop[0].cv)
                v = 40.0;
        plant.tloop = c.tloop;
        plant.loop[2].pvhi = c.flowhi;
        plant.loop[0].p = 0.3;
        plant.loop[0].i = 5.0;
        leveltuning();
        for (const auto& l : levelblock()) {
            EXPECT_EQ(l.text.find("inf"), std::string::npos) << l.text;
            EXPECT_EQ(l.text.find("nan"), std::string::npos) << l.text;
        }
        putnewtuning();
        EXPECT_TRUE(std::isfinite(plant.loop[0].p));
        EXPECT_TRUE(std::isfinite(plant.loop[0].i));
        EXPECT_TRUE(std::isfinite(plant.loop[0].d));
    }
    auto m = bycell(levelblock());
    EXPECT_EQ(m[std::make_pair(2, 7)], "Time to OverFlow  : undefined");
}

TEST_F(Level, ZeroLoadVariationLeavesTheSuggestionUndefined) {
    leveltuning();
    umax = 0.0;
    levelsuggest();
    levelpid();
    EXPECT_EQ(bycell(levelblock())[std::make_pair(2, 4)], "Suggested Lambda: undefined");
    EXPECT_NEAR(newp, 0.736211, 5e-7); // lambda itself is untouched
}

} // namespace
