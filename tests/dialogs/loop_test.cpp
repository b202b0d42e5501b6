#include "dialogs/loop.h"

#include "display/trend.h"
#include "fixture.h"

using namespace dlgtest;

namespace {
// Screen cell of a LOOP window cell (the window's view starts at screen column 15, row 10).
constexpr int kLoopCol = 15, kLoopRow = 10;
} // namespace

TEST_F(Headless, LoopOkWithoutEditsLeavesEveryValueAsStored) {
    // Values the fields cannot show: a negative setpoint (shown as 50.000), more decimals
    // than three, a status other than 0 or 1 (shown as AUTO). OK with nothing edited writes
    // none of them, nor the bookkeeping that a change would set.
    for (int16_t status : {0, 1, 5}) {
        SCOPED_TRACE(status);
        for (int n : {0, 1}) {
            loopdef& l = plant.loop[n];
            l.sp = -50.0;
            l.lastsp = 7.0;
            l.pv = 12.3456;
            l.po = 47.12345;
            l.lastpo = 3.0;
            l.podir = 0;
            l.dout = 0.25;
            l.status = status;
        }
        plant.tanknowvol = 321.0; // not what the level's 12.3456 would give
        const auto before = image();
        for (int n : {0, 1}) {
            keys({KEY_ENTER});
            altprocess(&plant.loop[n]);
        }
        EXPECT_EQ(image(), before);
    }
}

TEST_F(Headless, LoopOutputChangeUnderAutoAndManl) {
    struct Case {
        int16_t status;
        const char* typed; // nullptr: output left alone
        double po, lastpo, dout;
        int16_t podir;
    };
    const Case cases[] = {
        {1, "60.", 60.0, 47.0, 0.25, 1},
        {0, "60.", 60.0, 47.0, 1.0, 1},
        {0, nullptr, 47.0, 3.0, 0.25, 0},
    };
    for (const auto& c : cases) {
        loopdef& l = plant.loop[2];
        l.po = 47.0;
        l.lastpo = 3.0;
        l.podir = 0;
        l.dout = 0.25;
        l.status = c.status;
        const double sp = l.sp;
        if (c.typed) {
            tabs(2);
            retype(c.typed);
        }
        keys({KEY_ENTER});
        altprocess(&l);
        EXPECT_EQ(l.po, c.po);
        EXPECT_EQ(l.lastpo, c.lastpo);
        EXPECT_EQ(l.dout, c.dout);
        EXPECT_EQ(l.podir, c.podir);
        EXPECT_EQ(l.sp, sp);
    }
}

TEST_F(Headless, LoopSelectingManlStoresStatusZero) {
    loopdef& l = plant.loop[1];
    ASSERT_EQ(l.status, 1);
    tabs(4);
    keys({KEY_SPACE, KEY_ENTER});
    altprocess(&l);
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.podir, 0); // nothing else was edited: 0.0 reads back as 0.0
}

TEST_F(Headless, LoopLevelSetsTheTankContents) {
    loopdef& l = plant.loop[0];
    l.pvlo = 0.0;
    l.pvhi = 100.0;
    plant.tankmaxvol = 1000.0;
    tabs(1);
    retype("40.");
    keys({KEY_ENTER});
    altprocess(&l);
    EXPECT_EQ(l.pv, 40.0);
    EXPECT_DOUBLE_EQ(plant.tanknowvol, 400.0);

    // A level beyond the range fills the tank to its capacity and no further; the level
    // itself is stored as typed.
    tabs(1);
    retype("250.");
    keys({KEY_ENTER});
    altprocess(&l);
    EXPECT_EQ(l.pv, 250.0);
    EXPECT_EQ(plant.tanknowvol, 1000.0);

    // The range spans the tank from its low end: 80 in of 50..150 is 300 gallons.
    l.pvlo = 50.0;
    l.pvhi = 150.0;
    tabs(1);
    retype("80.");
    keys({KEY_ENTER});
    altprocess(&l);
    EXPECT_EQ(l.pv, 80.0);
    EXPECT_DOUBLE_EQ(plant.tanknowvol, 300.0);

    // A zero level range gives no relation: the contents stay as they were.
    l.pvhi = l.pvlo;
    plant.tanknowvol = 321.0;
    keys({KEY_ENTER});
    altprocess(&l);
    EXPECT_EQ(plant.tanknowvol, 321.0);

    // Nor does a range too small to divide by with a tank of no capacity (a damaged file's):
    // inf x 0 made the contents no number for good.
    l.pvlo = 0.0;
    l.pvhi = 1e-310;
    plant.tankmaxvol = 0.0;
    tabs(1);
    retype("50.");
    keys({KEY_ENTER});
    altprocess(&l);
    EXPECT_EQ(plant.tanknowvol, 321.0);
}

TEST_F(Headless, LimitsNewLevelRangeShowsTheSameContents) {
    // 250 gallons of 1000 read 50 in on 0..200; on 50..200 the same contents read 87.5 in.
    // The level used to stay where it was, so the full tank read 150 + 50 = 200 only by chance
    // of history, and a range raised from 0 left the top (and its high alarm) out of reach.
    loopdef& l = plant.loop[0];
    ASSERT_EQ(l.pv, 50.0);
    ASSERT_EQ(plant.tanknowvol, 250.0);
    tabs(3);
    retype("50.");
    keys({KEY_ENTER});
    altlimits(&l);
    ASSERT_EQ(l.pvlo, 50.0);
    EXPECT_DOUBLE_EQ(l.pv, 87.5);
    EXPECT_EQ(plant.tanknowvol, 250.0);
    // Another loop's range moves no tank.
    tabs(3);
    retype("20.");
    keys({KEY_ENTER});
    altlimits(&plant.loop[1]);
    ASSERT_EQ(plant.loop[1].pvlo, 20.0);
    EXPECT_DOUBLE_EQ(l.pv, 87.5);
    EXPECT_EQ(plant.tanknowvol, 250.0);
}

TEST_F(Headless, LoopTabFromCancelReturnsToTheSetpointAndHelpIsNeverFocused) {
    loopdef& l = plant.loop[1];
    // Seven Tabs: 0 -> ... -> CANCEL (6) -> back to the setpoint, skipping HELP (7).
    tabs(7);
    retype("75.");
    keys({KEY_ENTER});
    altprocess(&l);
    EXPECT_EQ(l.sp, 75.0);

    // Six Tabs land on CANCEL; Space there cancels.
    const auto before = image();
    tabs(6);
    keys({KEY_SPACE});
    altprocess(&l);
    EXPECT_EQ(image(), before);

    // Shift-Tab from the setpoint goes to CANCEL, not HELP.
    keys({KEY_SHIFT_TAB, KEY_SPACE});
    altprocess(&l);
    EXPECT_EQ(image(), before);
    EXPECT_TRUE(helpvisits().empty());
}

TEST_F(Headless, LoopLayoutAndHelpPage) {
    keys({KEY_F1, KEY_ESC});
    altprocess(&plant.loop[0]);
    ASSERT_EQ(helpvisits().size(), 1u);
    EXPECT_EQ(helpvisits()[0].page, 2);
    const auto& rows = helpvisits()[0].rows;
    EXPECT_NE(rows[kLoopRow - 1].find("[ LOOP ]"), std::string::npos) << rows[kLoopRow - 1];
    EXPECT_EQ(rows[kLoopRow + 1].substr(kLoopCol + 2, 25), "Process Setpoint: 100.000");
    EXPECT_EQ(rows[kLoopRow + 2].substr(kLoopCol + 2, 25), "Process Value:     50.000");
    EXPECT_EQ(rows[kLoopRow + 3].substr(kLoopCol + 2, 25), "Process Output:     0.000");
    EXPECT_NE(rows[kLoopRow + 5].substr(kLoopCol + 10, 9).find("AUTO"), std::string::npos);
    EXPECT_NE(rows[kLoopRow + 6].substr(kLoopCol + 10, 9).find("MANL"), std::string::npos);
    const std::string buttons = rows[kLoopRow + 8];
    EXPECT_NE(buttons.find("OK"), std::string::npos) << buttons;
    EXPECT_NE(buttons.find("CANCEL"), std::string::npos) << buttons;
    EXPECT_NE(buttons.find("HELP"), std::string::npos) << buttons;
}

TEST_F(Headless, LoopAndLimitsEscLeaveTheRecordByteIdentical) {
    plant.loop[1].po = 47.12345; // would change on OK
    const auto before = image();
    // Edits in every kind of control, then Esc.
    retype("12.");
    tabs(2);
    retype("33.");
    tabs(2);
    keys({KEY_SPACE, KEY_ESC});
    altprocess(&plant.loop[1]);
    EXPECT_EQ(image(), before);

    retype("12.");
    tabs(6);
    keys({KEY_SPACE, KEY_CTRL_HOME, '1', KEY_ESC, KEY_ESC}); // Esc ends the edit, then the dialog
    altlimits(&plant.loop[1]);
    EXPECT_EQ(image(), before);
}

TEST_F(Headless, LimitsOkStoresEveryFieldAndRestartsTheTrends) {
    loopdef& l = plant.loop[2];
    for (auto& lp : plant.loop)
        lp.gbuffndx = 7;
    // Two-digit alarm entries fill their field and end the edit themselves.
    // A typed digit in the last place ends the edit, so no value fills its last decimal.
    const char* values[6] = {"450.5", "10.2", "400.", "5.5", "90.", "10."};
    for (const char* v : values) {
        retype(v);
        keys({KEY_TAB});
    }
    keys({KEY_SPACE, KEY_CTRL_HOME, '8', '5', KEY_TAB, KEY_SPACE, KEY_CTRL_HOME, '1', '5',
          KEY_ENTER});
    altlimits(&l);
    EXPECT_DOUBLE_EQ(l.sphi, 450.5);
    EXPECT_DOUBLE_EQ(l.splo, 10.2);
    EXPECT_DOUBLE_EQ(l.pvhi, 400.0);
    EXPECT_DOUBLE_EQ(l.pvlo, 5.5);
    EXPECT_DOUBLE_EQ(l.pohi, 90.0);
    EXPECT_DOUBLE_EQ(l.polo, 10.0);
    EXPECT_EQ(l.hialm, 85);
    EXPECT_EQ(l.loalm, 15);
    EXPECT_DOUBLE_EQ(l.spscale, 440.3);
    EXPECT_DOUBLE_EQ(l.pvscale, 394.5);
    EXPECT_DOUBLE_EQ(l.poscale, 80.0);
    for (auto& lp : plant.loop)
        EXPECT_EQ(lp.gbuffndx, 0);
}

TEST_F(Headless, LimitsOkWithoutChangesStillRestartsTheTrends) {
    for (auto& lp : plant.loop)
        lp.gbuffndx = 9;
    keys({KEY_ENTER});
    altlimits(&plant.loop[0]);
    for (auto& lp : plant.loop)
        EXPECT_EQ(lp.gbuffndx, 0);
    EXPECT_EQ(plant.loop[0].sphi, 200.0);
    EXPECT_EQ(plant.loop[0].hialm, 90);
    EXPECT_EQ(plant.loop[0].loalm, 10);
}

TEST_F(Headless, LimitsLayoutAndFocusOfAllElevenControls) {
    // Ten Tabs reach HELP (index 10), an eleventh wraps to the first field.
    tabs(10);
    keys({KEY_F1});
    tabs(1);
    retype("123.");
    keys({KEY_ENTER});
    altlimits(&plant.loop[1]);
    EXPECT_EQ(plant.loop[1].sphi, 123.0);
    ASSERT_EQ(helpvisits().size(), 1u);
    EXPECT_EQ(helpvisits()[0].page, 4);
    const auto& rows = helpvisits()[0].rows;
    EXPECT_EQ(rows[11].substr(27, 21), "SP High Limit: 100.00");
    EXPECT_EQ(rows[17].substr(27, 21), "Loop HI Alarm (%): 90");
    EXPECT_EQ(rows[18].substr(27, 21), "Loop LO Alarm (%): 10");
    const std::string buttons = rows[20];
    EXPECT_NE(buttons.find("OK"), std::string::npos) << buttons;
    EXPECT_NE(buttons.find("CANCEL"), std::string::npos) << buttons;
    EXPECT_NE(buttons.find("HELP"), std::string::npos) << buttons;
}

TEST_F(Headless, LimitsShowsAnAlarmBeyondItsPlacesAsTheLargestAndKeepsIt) {
    plant.loop[0].hialm = 100; // from a file: the alarm never trips
    keys({KEY_F1, KEY_ENTER});
    altlimits(&plant.loop[0]);
    ASSERT_EQ(helpvisits().size(), 1u);
    EXPECT_EQ(helpvisits()[0].rows[17].substr(27, 21), "Loop HI Alarm (%): 99");
    EXPECT_EQ(plant.loop[0].hialm, 100);
}
