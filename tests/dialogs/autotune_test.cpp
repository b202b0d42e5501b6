#include "dialogs/autotune.h"

#include <cmath>

#include "../common/loops.h"
#include "fixture.h"
#include "tune/lambda.h"

using namespace dlgtest;

namespace {
// The auto-tune window's view starts at screen column 5, row 6.
constexpr int kCol = 5, kRow = 6;

// Text of a result line as it stood on the screen at a help visit.
std::string at(const HelpVisit& v, int col, int row, std::size_t n) {
    return v.rows[kRow + row].substr(kCol + col, n);
}

using testutil::firstorder;

// A level loop: 1 s dead time, a 1000 tank 40 % full, fed by a 0..200 flow loop, 0.25 s steps.
void level() {
    curloop = 0;
    loopdef& l = plant.loop[0];
    l.pvlo = 0.0;
    l.pvhi = 100.0;
    l.procdb = 1.0;
    l.cv[60] = 60.0;
    l.mode = 1;
    plant.loop[2].pvlo = 0.0;
    plant.loop[2].pvhi = 200.0;
    plant.loop[2].cv[50] = 50.0;
    plant.tloop = 0.25;
    plant.tankmaxvol = 1000.0;
    plant.tanknowvol = 400.0;
}
} // namespace

TEST_F(Headless, CalctuningPicksTheDialogByLoop) {
    const struct {
        int16_t loop;
        const char* title;
        int page;
    } cases[] = {{0, "[ LAMBDA-TUNE FOR INTEGRATING SYSTEM ]", 7},
                 {1, "[ LAMBDA TUNING FOR 1ST ORDER SYSTEM ]", 6},
                 {2, "[ LAMBDA TUNING FOR 1ST ORDER SYSTEM ]", 6}};
    for (const auto& c : cases) {
        curloop = c.loop;
        helpvisits().clear();
        keys({KEY_F1, KEY_ESC});
        calctuning();
        ASSERT_EQ(helpvisits().size(), 1u);
        EXPECT_EQ(helpvisits()[0].page, c.page);
        EXPECT_NE(helpvisits()[0].rows[kRow - 1].find(c.title), std::string::npos)
            << helpvisits()[0].rows[kRow - 1];
        EXPECT_EQ(form, nullptr); // only valid while the dialog is open
    }
}

TEST_F(Headless, FirstOrderLinesAndANewLambda) {
    firstorder();
    plant.loop[1].p = 0.32;
    keys({KEY_F1});
    retype("12.5");
    keys({KEY_F1, KEY_ENTER});
    tuneother();
    ASSERT_EQ(helpvisits().size(), 2u);
    const HelpVisit& a = helpvisits()[0];
    EXPECT_EQ(at(a, 2, 0, 15), "Lambda:   30.00");
    EXPECT_EQ(at(a, 2, 1, 13), " ReCalculate ");
    EXPECT_EQ(at(a, 2, 2, 27), "Aggressive Lambda :  10.000");
    EXPECT_EQ(at(a, 35, 2, 27), "Suggested Lambda  :  30.000");
    EXPECT_EQ(at(a, 35, 3, 27), "Settle Time       : 120.000");
    EXPECT_EQ(at(a, 2, 4, 27), "Process Gain      :   0.800");
    EXPECT_EQ(at(a, 2, 5, 27), "Setpoint Cut-Off  : 188.496");
    EXPECT_EQ(at(a, 35, 5, 27), "Load Cut-Off      : 201.062");
    EXPECT_EQ(at(a, 2, 6, 27), "Nom Phase Margin  :  86.419");
    EXPECT_EQ(at(a, 35, 6, 27), "Nom Gain Margin   :  25.133");
    EXPECT_EQ(at(a, 2, 7, 27), "Phase Cross Freq  :  45.000");
    EXPECT_EQ(at(a, 35, 7, 27), "Gain Cross Freq   :   1.790");
    EXPECT_EQ(at(a, 2, 9, 25), "New Proportional:   0.391");
    EXPECT_EQ(at(a, 30, 9, 25), "Old Proportional:   0.320");

    // After the edit: the lines that follow lambda changed, the others stayed.
    const HelpVisit& b = helpvisits()[1];
    EXPECT_EQ(at(b, 35, 3, 27), "Settle Time       :  50.000");
    EXPECT_EQ(at(b, 2, 9, 25), "New Proportional:   0.862");
    EXPECT_EQ(at(b, 2, 2, 27), at(a, 2, 2, 27));
    EXPECT_EQ(at(b, 2, 4, 27), at(a, 2, 4, 27));
    EXPECT_EQ(at(b, 2, 7, 27), at(a, 2, 7, 27));
    EXPECT_EQ(at(b, 30, 9, 25), at(a, 30, 9, 25));
    EXPECT_NE(at(b, 2, 6, 27), at(a, 2, 6, 27));

    // OK stores the settings the New lines showed.
    EXPECT_DOUBLE_EQ(plant.loop[1].p, 10.0 / (14.5 * 0.8));
    EXPECT_DOUBLE_EQ(plant.loop[1].i, 10.0);
    EXPECT_DOUBLE_EQ(plant.loop[1].d, 0.0);
    EXPECT_DOUBLE_EQ(lambda, 12.5);
}

TEST_F(Headless, FirstOrderBandUnitsShownAndStored) {
    firstorder();
    plant.loop[1].mode = 0;
    keys({KEY_F1, KEY_ENTER});
    tuneother();
    ASSERT_EQ(helpvisits().size(), 1u);
    EXPECT_EQ(at(helpvisits()[0], 2, 9, 25), "New Proportional: 256.000");
    EXPECT_EQ(at(helpvisits()[0], 2, 10, 25), "New Integral    :   0.167");
    EXPECT_DOUBLE_EQ(plant.loop[1].p, 256.0);
    EXPECT_DOUBLE_EQ(plant.loop[1].i, 10.0 / 60.0);
}

TEST_F(Headless, ReCalculateEndsTheEditAndEscStoresNothing) {
    firstorder();
    const auto before = image();
    // The button (flags 128: no frame) sits at window cell (2, 1). A script keeps the click
    // in order with the keys.
    const int x = (kCol + 6) * 8 + 4, y = (kRow + 1) * 14 + 7;
    std::string err;
    ASSERT_TRUE(pc::headless_load_script("key Space\nkey Ctrl-Home\ntype 12.5\nclick " +
                                             std::to_string(x) + " " + std::to_string(y) +
                                             "\nkey F1\nkey Esc\n",
                                         &err))
        << err;
    tuneother();
    ASSERT_EQ(helpvisits().size(), 1u);
    EXPECT_EQ(at(helpvisits()[0], 35, 3, 27), "Settle Time       :  50.000");
    EXPECT_EQ(image(), before);
}

TEST_F(Headless, FirstOrderWithoutFiniteGainKeepsTheOldTuning) {
    firstorder();
    plant.loop[1].cv[55] = 46.0; // flat valve table where it works: no process gain
    plant.loop[1].p = 0.32;
    const double oldi = plant.loop[1].i;
    keys({KEY_F1, KEY_ENTER});
    tuneother();
    ASSERT_EQ(helpvisits().size(), 1u);
    EXPECT_EQ(at(helpvisits()[0], 2, 9, 26), "New Proportional: old kept");
    EXPECT_EQ(at(helpvisits()[0], 2, 10, 26), "New Integral    : old kept");
    EXPECT_EQ(at(helpvisits()[0], 2, 4, 27), "Process Gain      :   0.000");
    // No half tuning: without a gain the old one is kept whole.
    EXPECT_EQ(plant.loop[1].p, 0.32);
    EXPECT_DOUBLE_EQ(plant.loop[1].i, oldi);
}

TEST_F(Headless, LevelLinesVariationsAndLambda) {
    level();
    keys({KEY_F1});
    tabs(1);
    retype("5."); // setpoint variation
    keys({KEY_F1, KEY_SHIFT_TAB});
    retype("10."); // lambda
    keys({KEY_F1, KEY_ENTER});
    tunelevel();
    ASSERT_EQ(helpvisits().size(), 3u);
    const HelpVisit& a = helpvisits()[0];
    EXPECT_EQ(at(a, 2, 0, 15), "Lambda:  813.48");
    EXPECT_EQ(at(a, 2, 1, 25), "Setpoint Variation: 10.00");
    EXPECT_EQ(at(a, 2, 2, 21), "Load Variation: 10.00");
    EXPECT_EQ(at(a, 32, 1, 13), " ReCalculate ");
    // The level's real gain: 1/300 level units per second per percent of output.
    EXPECT_EQ(at(a, 2, 4, 25), "Suggested Lambda: 813.483");
    EXPECT_EQ(at(a, 2, 5, 28), "Tau               : 1627.967");
    EXPECT_EQ(at(a, 35, 5, 28), "Settle Time       : 4880.900");
    EXPECT_EQ(at(a, 2, 6, 28), "Setpoint Cut-Off  : 5111.266");
    EXPECT_EQ(at(a, 35, 6, 28), "Load Cut-Off      : 5117.550");
    EXPECT_EQ(at(a, 2, 7, 30), "Time to OverFlow  :   180 secs");
    EXPECT_EQ(at(a, 35, 7, 30), "Time to Empty     :   120 secs");
    EXPECT_EQ(at(a, 2, 9, 25), "New Proportional:   0.736");
    EXPECT_EQ(at(a, 2, 10, 26), "New Integral    : 1627.967");

    const HelpVisit& b = helpvisits()[1];
    EXPECT_EQ(at(b, 2, 4, 25), "Suggested Lambda: 405.740");
    for (int row : {5, 6, 7, 9, 10, 11})
        EXPECT_EQ(b.rows[kRow + row], a.rows[kRow + row]);

    const HelpVisit& c = helpvisits()[2];
    EXPECT_EQ(at(c, 2, 5, 27), "Tau               :  21.000");
    EXPECT_EQ(at(c, 35, 5, 27), "Settle Time       :  60.000");
    EXPECT_EQ(at(c, 2, 9, 25), "New Proportional:  52.066");

    EXPECT_NEAR(plant.loop[0].p, 21.0 / (121.0 / 300), 1e-9);
    EXPECT_DOUBLE_EQ(plant.loop[0].i, 21.0);
    EXPECT_DOUBLE_EQ(alv, 5.0);

    // Reopening starts again from a tenth of the level range and a load of 10.
    helpvisits().clear();
    keys({KEY_F1, KEY_ESC});
    tunelevel();
    ASSERT_EQ(helpvisits().size(), 1u);
    EXPECT_EQ(at(helpvisits()[0], 2, 1, 25), "Setpoint Variation: 10.00");
    EXPECT_EQ(at(helpvisits()[0], 2, 2, 21), "Load Variation: 10.00");
}

TEST_F(Headless, LevelLoadVariationAndBandUnits) {
    level();
    plant.loop[0].mode = 0;
    tabs(2);
    retype("20."); // load variation
    keys({KEY_F1, KEY_ENTER});
    tunelevel();
    ASSERT_EQ(helpvisits().size(), 1u);
    EXPECT_EQ(at(helpvisits()[0], 2, 4, 25), "Suggested Lambda: 405.740");
    EXPECT_EQ(at(helpvisits()[0], 2, 9, 25), "New Proportional: 135.831");
    EXPECT_EQ(at(helpvisits()[0], 2, 10, 25), "New Integral    :  27.133");
    EXPECT_NEAR(plant.loop[0].p, 135.831, 5e-4);
    EXPECT_DOUBLE_EQ(umax, 20.0);
}

TEST_F(Headless, LevelValveWithoutSlopeStoresOnlyFiniteSettings) {
    level();
    for (double& v : plant.loop[0].cv)
        v = 50.0; // a valve that passes the same at every output: kp 0
    plant.loop[0].p = 0.3;
    plant.loop[0].i = 5.0;
    keys({KEY_F1, KEY_ENTER});
    tunelevel();
    ASSERT_EQ(helpvisits().size(), 1u);
    EXPECT_EQ(at(helpvisits()[0], 2, 4, 27), "Suggested Lambda: undefined");
    EXPECT_EQ(at(helpvisits()[0], 2, 0, 15), "Lambda:    0.00");
    EXPECT_TRUE(std::isfinite(plant.loop[0].p));
    EXPECT_TRUE(std::isfinite(plant.loop[0].i));
    EXPECT_EQ(plant.loop[0].p, 0.3);
}

TEST_F(Headless, LevelVariationWiderThanItsFieldOffersTheFieldsLargest) {
    // A level range of 999.99 gives a variation of 99.999, which "__.__" cannot hold; the field
    // offers 99.99, and passing through it without typing keeps a suggestion close to the first.
    level();
    plant.loop[0].pvhi = 999.99;
    tabs(1);
    keys({KEY_F1, KEY_SPACE, KEY_ENTER, KEY_F1, KEY_ESC});
    tunelevel();
    ASSERT_EQ(helpvisits().size(), 2u);
    EXPECT_EQ(at(helpvisits()[0], 2, 1, 25), "Setpoint Variation: 99.99");
    EXPECT_EQ(at(helpvisits()[0], 2, 4, 25), "Suggested Lambda: 813.483");
    EXPECT_EQ(at(helpvisits()[1], 2, 4, 25), "Suggested Lambda: 813.410");
    EXPECT_DOUBLE_EQ(alv, 99.99);
}
