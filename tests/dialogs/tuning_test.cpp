/*
 * Runs the tuning and setup dialogs from queued keys and checks what they show and store. Each
 * dialog test sets up a loop record and queues its keys before calling the dialog, which reads
 * them until Enter or Esc ends it. Display checks read the screen rows recorded when F1 is
 * pressed; storage checks read the record afterwards. The units test calls the conversion
 * directly, with no dialog.
 */
#include "dialogs/tuning.h"

#include "dialogs/setup.h"
#include "fixture.h"

using namespace dlgtest;

namespace {
// Rows of the four TUNING fields on the screen (window view at column 25, row 11).
constexpr int kCol = 27, kRow = 12;
} // namespace

TEST_F(Headless, TuningLabelsFollowTheUnitSystem) {
    struct Case {
        int16_t mode;
        const char* p;
        const char* i;
        const char* d;
    };
    // Both cases store the same numbers, so only the labels may differ: showing a loop must not
    // convert it.
    const Case cases[] = {
        {0, "Proportional Band (%):   50.000", "Reset (Min/Repeat):       2.000",
         "Rate (Minutes):           0.500"},
        {1, "Proportional (Kc)    :   50.000", "Integral (seconds)   :    2.000",
         "Derivative (seconds) :    0.500"},
    };
    for (const auto& c : cases) {
        loopdef& l = plant.loop[1];
        l.mode = c.mode;
        l.p = 50.0;
        l.i = 2.0;
        l.d = 0.5;
        l.dband = 1.5;
        // Visits accumulate, so without this the second case would find two and fail the size
        // check.
        helpvisits().clear();
        keys({KEY_F1, KEY_ESC});
        alttuning(&l);
        ASSERT_EQ(helpvisits().size(), 1u);
        EXPECT_EQ(helpvisits()[0].page, 3);
        const auto& rows = helpvisits()[0].rows;
        EXPECT_NE(rows[kRow - 2].find("[ TUNING ]"), std::string::npos);
        EXPECT_EQ(rows[kRow].substr(kCol, 31), c.p);
        EXPECT_EQ(rows[kRow + 1].substr(kCol, 31), c.i);
        EXPECT_EQ(rows[kRow + 2].substr(kCol, 31), c.d);
        // One character shorter than the rows above, because the deadband shows two decimals, not
        // three.
        EXPECT_EQ(rows[kRow + 3].substr(kCol, 30), "Controller Deadband  :    1.50");
    }
}

TEST_F(Headless, TuningOkStoresOnlyWhatIsTyped) {
    loopdef& l = plant.loop[2];
    l.mode = 0;
    // With three decimals this shows as 1.235, and the 0.0004 below as 0.000, so reading the field
    // text back on Enter would lose digits.
    l.p = 1.23456;
    l.i = 0.0004;
    l.d = 12.5;
    l.dband = 0.126;
    keys({KEY_ENTER});
    alttuning(&l);
    // Nothing edited: each setting stays as stored, whatever the field could show of it.
    EXPECT_EQ(l.p, 1.23456);
    EXPECT_EQ(l.i, 0.0004);
    EXPECT_EQ(l.d, 12.5);
    EXPECT_EQ(l.dband, 0.126);
    EXPECT_EQ(l.mode, 0);

    // Typed values go in as typed, with no unit conversion.
    retype("80.");
    tabs(1);
    retype("3.5");
    // Two tabs step over the derivative field to the deadband.
    tabs(2);
    retype("2.");
    keys({KEY_ENTER});
    alttuning(&l);
    EXPECT_DOUBLE_EQ(l.p, 80.0);
    EXPECT_DOUBLE_EQ(l.i, 3.5);
    EXPECT_DOUBLE_EQ(l.dband, 2.0);
}

TEST_F(Headless, TuningEscLeavesTheRecordUnchanged) {
    plant.loop[0].p = 1.23456;
    const auto before = image();
    retype("80.");
    tabs(3);
    retype("2.");
    keys({KEY_ESC});
    alttuning(&plant.loop[0]);
    EXPECT_EQ(image(), before);
}

TEST(Units, ConversionBothWays) {
    loopdef l{};
    l.mode = 0;
    l.p = 50.0;
    l.i = 2.0;
    l.d = 0.5;
    convertunits(&l, 1);
    EXPECT_EQ(l.mode, 1);
    // 100 / 50 gives 2, and minutes become seconds: 2 * 60 = 120 and 0.5 * 60 = 30.
    EXPECT_DOUBLE_EQ(l.p, 2.0);
    EXPECT_DOUBLE_EQ(l.i, 120.0);
    EXPECT_DOUBLE_EQ(l.d, 30.0);
    convertunits(&l, 1); // already there: nothing changes
    EXPECT_DOUBLE_EQ(l.i, 120.0);
    convertunits(&l, 0);
    EXPECT_DOUBLE_EQ(l.p, 50.0);
    EXPECT_DOUBLE_EQ(l.i, 2.0);
    EXPECT_DOUBLE_EQ(l.d, 0.5);

    l.d = 0.1;
    convertunits(&l, 1);
    EXPECT_DOUBLE_EQ(l.d, 6.0);
    // A proportional setting of 0 means no proportional action either way, and stays 0.
    l.p = 0.0;
    convertunits(&l, 0);
    // The 100 / p rule cannot apply here, as dividing by zero would give infinity.
    EXPECT_EQ(l.p, 0.0);
}

TEST_F(Headless, TuningShowsGainAfterTheSetupSwitchesUnits) {
    curloop = 1;
    loopdef& l = plant.loop[1];
    l.mode = 0;
    l.p = 50.0;
    l.i = 0.5;
    l.d = 0.1;
    tabs(14); // "Use %/ENG UNITS"
    keys({KEY_SPACE, KEY_ENTER});
    EXPECT_EQ(altsimulation(&plant), 0);
    // Queued only once the setup dialog has returned, so that these keys reach the tuning dialog.
    keys({KEY_F1, KEY_ESC});
    alttuning(&l);
    ASSERT_EQ(helpvisits().size(), 1u);
    const auto& rows = helpvisits()[0].rows;
    EXPECT_EQ(rows[kRow].substr(kCol, 31), "Proportional (Kc)    :    2.000");
    EXPECT_EQ(rows[kRow + 1].substr(kCol, 31), "Integral (seconds)   :   30.000");
    EXPECT_EQ(rows[kRow + 2].substr(kCol, 31), "Derivative (seconds) :    6.000");
}
