// The TOOLS menu and its dialogs driven with queued keys: what they show, what OK keeps and
// what AutoTune then uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "dialogs/autotune.h"
#include "dialogs/compare.h"
#include "dialogs/identify.h"
#include "dialogs/tools.h"
#include "fixture.h"
#include "sim/history.h"
#include "sim/model.h"
#include "sim/process.h"
#include "tune/lambda.h"
#include "tune/steady.h"

using namespace dlgtest;

namespace {

void steps(int n) {
    for (int k = 0; k < n; ++k) {
        plantsim();
        ++clkcnt;
        korval::recordhistory(clkcnt * plant.tloop);
    }
}

// A bump test of loop n: settled in AUTO, then MANL and an output step of `by` percent.
void bump(int n, double by, int after) {
    steps(2400);
    loopdef& l = plant.loop[n];
    l.status = 0;
    steps(40);
    l.lastpo = l.po;
    l.po += by;
    steps(after);
}

bool shows(const HelpVisit& v, const std::string& text) {
    for (const auto& r : v.rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}
// The screen row that holds `text`, from the text on.
std::string line(const HelpVisit& v, const std::string& text) {
    for (const auto& r : v.rows)
        if (auto p = r.find(text); p != std::string::npos) return r.substr(p);
    return {};
}

TEST_F(Headless, IdentifyShowsTheFitAndOkKeepsIt) {
    const struct {
        int16_t loop;
        const char* title;
        const char* second; // the line after Process Gain
        const char* unit;
    } cases[] = {{1, "[ IDENTIFY PIC2000 ]", "Time Constant :", "PSI/%"},
                 {2, "[ IDENTIFY FIC3000 ]", "Time Constant :", "GPM/%"},
                 {0, "[ IDENTIFY LIC1000 ]", "Integral Rate :", "in/s/%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        initsim(1);
        korval::clearhistory();
        korval::clearidentified();
        curloop = c.loop;
        bump(c.loop, -10.0, 200);
        clkcnt = 4000; // the identification is stamped with the simulated time: 1000 s
        helpvisits().clear();
        keys({KEY_F1, KEY_ENTER});
        altidentify();
        ASSERT_EQ(helpvisits().size(), 1u);
        const HelpVisit& v = helpvisits()[0];
        EXPECT_EQ(v.page, kHelpIdentify);
        EXPECT_TRUE(shows(v, c.title));
        EXPECT_NE(line(v, "Process Gain  :").find(c.unit), std::string::npos)
            << line(v, "Process Gain");
        EXPECT_TRUE(shows(v, c.second));
        EXPECT_TRUE(shows(v, "Dead Time     :"));
        EXPECT_NE(line(v, "Fit Error     :").find("% of range"), std::string::npos);
        EXPECT_TRUE(shows(v, "Samples Used  :"));
        EXPECT_FALSE(shows(v, "still moving")); // the plant had settled
        const auto& m = korval::identified[c.loop];
        ASSERT_TRUE(m.valid);
        EXPECT_DOUBLE_EQ(m.at, 1000.0);
        EXPECT_EQ(m.model.kind,
                  c.loop == 0 ? korval::modelkind::integrating : korval::modelkind::firstorder);
        EXPECT_NE(m.model.gain, 0.0);
    }
}

TEST_F(Headless, IdentifyShowsAndReFitsItsWindowLateInALongRun) {
    // Bump tests after 139 hours and after 34 years of simulated time (minutes and hours of
    // fast mode): the From and To fields held 99999.99 s at most, and ReFit then fitted that
    // empty window. The Step row's time reads as the status row's, in days past 9999:59:59
    // (in hours its last digits fell off the row).
    const struct {
        uint64_t start; // steps already run
        const char *from, *to, *step;
    } cases[] = {
        // The step at 2440 steps in, the window from a little before it to the end.
        {2000000, " 500597.75 ", " 500660.00 ", "Step: 75.0 -> 65.0 % at 139:03:30 "},
        {4300000000, " 1075000597.75 ", " 1075000660.00 ", "Step: 75.0 -> 65.0 % at 12442d 03h "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        initsim(1);
        korval::clearhistory();
        curloop = 2;
        clkcnt = c.start;
        bump(2, -10.0, 200);
        helpvisits().clear();
        keys({KEY_F1, KEY_F2, KEY_F1, KEY_ESC});
        altidentify();
        ASSERT_EQ(helpvisits().size(), 2u);
        for (const HelpVisit& v : helpvisits()) {
            EXPECT_TRUE(shows(v, "Process Gain  :")) << line(v, "Step:");
            const std::string from = line(v, "From (s):"), to = line(v, "To (s):");
            EXPECT_NE(from.find(c.from), std::string::npos) << from;
            EXPECT_NE(to.find(c.to), std::string::npos) << to;
            EXPECT_EQ(line(v, "Step:").substr(0, std::strlen(c.step)), c.step);
        }
    }
}

TEST_F(Headless, IdentifyWarnsOfABumpTestMadeWhileThePlantStillSettled) {
    // Straight after start-up the flow loop still rises and drains the tank: the level's fit
    // looks good and is wrong, so the dialog says what moved.
    initsim(1);
    korval::clearhistory();
    curloop = 0;
    steps(120);
    loopdef& l = plant.loop[0];
    l.status = 0;
    steps(20);
    l.lastpo = l.po;
    l.po += 10.0;
    steps(240);
    helpvisits().clear();
    keys({KEY_F1, KEY_ESC});
    altidentify();
    ASSERT_EQ(helpvisits().size(), 1u);
    const HelpVisit& v = helpvisits()[0];
    EXPECT_TRUE(shows(v, "Process Gain  :"));
    EXPECT_TRUE(shows(v, "was still moving before"));
    EXPECT_TRUE(shows(v, "the step: wait until it settles."));
}

TEST_F(Headless, IdentifySaysWhenAPumpItsPvAnswersWasOffInTheWindow) {
    // A bump test with a pump stopped part way, or from before the test on. The level answers
    // both pumps; the flow the outlet pump at once, and not the inlet pump while the tank
    // still holds enough. A level whose outlet pump stood still throughout follows its valve
    // alone: that fit is sound.
    const struct {
        int loop;
        int16_t plantdef::*pump;
        bool before; // stopped before the loop settled for the test
        double by;   // the output step
        bool note;
    } cases[] = {
        {2, &plantdef::pump2, false, -10, true}, {2, &plantdef::pump1, false, -10, false},
        {2, nullptr, false, -10, false},         {0, &plantdef::pump1, false, -10, true},
        {0, nullptr, false, -10, false},         {0, &plantdef::pump2, false, -10, true},
        {0, &plantdef::pump2, true, 10, false},  {0, &plantdef::pump1, true, -10, true},
        {2, &plantdef::pump2, true, -10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop * 10 +
                     (c.pump == &plantdef::pump1 ? 1
                      : c.pump                   ? 2
                                                 : 0) +
                     (c.before ? 100 : 0));
        initsim(1);
        korval::clearhistory();
        curloop = c.loop;
        if (c.pump && c.before) plant.*c.pump = 0;
        bump(c.loop, c.by, 40);
        if (c.pump) plant.*c.pump = 0;
        steps(160);
        helpvisits().clear();
        keys({KEY_F1, KEY_ESC});
        altidentify();
        ASSERT_EQ(helpvisits().size(), 1u);
        const HelpVisit& v = helpvisits()[0];
        EXPECT_TRUE(shows(v, "Step: ")) << line(v, "Step:");
        EXPECT_EQ(shows(v, "A pump was off in this window:"), c.note);
        EXPECT_EQ(shows(v, "the fit cannot see the valve."), c.note);
    }
}

TEST(IdentifyLines, TheMovingLoopIsNamedUnderAFitOrARefusalButNotWithoutAStep) {
    korval::fitresult r;
    for (korval::fitstatus st : {korval::fitstatus::ok, korval::fitstatus::toosmall,
                                 korval::fitstatus::tooshort, korval::fitstatus::nostep}) {
        r.status = st;
        const auto lines = identifylines(1, r, false, 2);
        const bool named =
            std::find(lines.begin(), lines.end(), "FIC3000 was still moving before") != lines.end();
        EXPECT_EQ(named, st != korval::fitstatus::nostep) << static_cast<int>(st);
        EXPECT_LE(lines.size(), 8u); // the dialog's rows for them
        const auto quiet = identifylines(1, r, false, -1);
        EXPECT_EQ(std::count(quiet.begin(), quiet.end(), "the step: wait until it settles."), 0);
        // A PV held at its range limit says so instead (the same rows), under a fit or a
        // refusal alike.
        const auto held = identifylines(0, r, false, 2, true);
        EXPECT_EQ(std::count(held.begin(), held.end(), "The PV stood at its range limit:"),
                  st != korval::fitstatus::nostep ? 1 : 0);
        EXPECT_EQ(std::count(held.begin(), held.end(), "FIC3000 was still moving before"), 0);
        EXPECT_LE(held.size(), 8u);
        // A pump off in the window comes before both, in the same rows.
        const auto off = identifylines(0, r, false, 2, true, false, true);
        EXPECT_EQ(std::count(off.begin(), off.end(), "A pump was off in this window:"),
                  st != korval::fitstatus::nostep ? 1 : 0);
        EXPECT_EQ(std::count(off.begin(), off.end(), "The PV stood at its range limit:"), 0);
        EXPECT_LE(off.size(), 8u);
    }
}

// A level's gain that the noise leaves unsettled says so under the figures, in the rows the
// moving loop's note takes (which it gives way to), and only under a fit.
TEST(IdentifyLines, AnUnsureGainIsPointedOut) {
    korval::fitresult r;
    r.model.kind = korval::modelkind::integrating;
    r.unsure = true;
    for (korval::fitstatus st : {korval::fitstatus::ok, korval::fitstatus::toosmall}) {
        r.status = st;
        const auto lines = identifylines(0, r, false, -1);
        const bool ok = st == korval::fitstatus::ok;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Gain unsure: a ramp before the"),
                  ok ? 1 : 0);
        EXPECT_LE(lines.size(), 8u);
        const auto moving = identifylines(0, r, false, 1);
        EXPECT_EQ(std::count(moving.begin(), moving.end(), "Gain unsure: a ramp before the"), 0);
        EXPECT_EQ(std::count(moving.begin(), moving.end(), "PIC2000 was still moving before"), 1);
        EXPECT_LE(moving.size(), 8u);
    }
    r.status = korval::fitstatus::ok;
    r.unsure = false;
    const auto sure = identifylines(0, r, false, -1);
    EXPECT_EQ(std::count(sure.begin(), sure.end(), "Gain unsure: a ramp before the"), 0);
}

// A misfit that is not noise says so under a fit, in the same rows, after the other notes.
TEST(IdentifyLines, AMisfitThatIsNotNoiseIsPointedOut) {
    korval::fitresult r;
    r.status = korval::fitstatus::ok;
    r.patterned = true;
    const std::string note = "The misfit is not noise: more";
    const auto lines = identifylines(2, r, false, -1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), note), 1);
    EXPECT_LE(lines.size(), 8u);
    const auto moving = identifylines(2, r, false, 1);
    EXPECT_EQ(std::count(moving.begin(), moving.end(), note), 0);
    r.unsure = true;
    const auto unsure = identifylines(0, r, false, -1);
    EXPECT_EQ(std::count(unsure.begin(), unsure.end(), note), 0);
    EXPECT_LE(unsure.size(), 8u);
    r.unsure = false;
    r.status = korval::fitstatus::toosmall;
    const auto refused = identifylines(2, r, false, -1);
    EXPECT_EQ(std::count(refused.begin(), refused.end(), note), 0);
}

// Too few samples before the step to see the PV at rest: said under a fit or a refusal, in the
// moving loop's rows (which it gives way to), before an unsure gain.
TEST(IdentifyLines, TooFewSamplesBeforeTheStepArePointedOut) {
    korval::fitresult r;
    const std::string note = "Too few samples before the step";
    for (korval::fitstatus st :
         {korval::fitstatus::ok, korval::fitstatus::toosmall, korval::fitstatus::nostep}) {
        r.status = st;
        r.unsure = true;
        const auto few = identifylines(0, r, false, -1, false, false, false, true);
        EXPECT_EQ(std::count(few.begin(), few.end(), note),
                  st != korval::fitstatus::nostep ? 1 : 0);
        EXPECT_EQ(std::count(few.begin(), few.end(), "Gain unsure: a ramp before the"), 0);
        EXPECT_LE(few.size(), 8u);
        const auto moving = identifylines(0, r, false, 2, false, false, false, true);
        EXPECT_EQ(std::count(moving.begin(), moving.end(), note), 0);
        const auto enough = identifylines(0, r, false, -1);
        EXPECT_EQ(std::count(enough.begin(), enough.end(), note), 0);
    }
}

TEST(IdentifyLines, ARangeLimitHeldForAtLeastOneSampleInTwenty) {
    const struct {
        int atlimit; // of 100 samples, at 200 (the others at 150)
        bool held;
    } cases[] = {{0, false}, {4, false}, {5, true}, {60, true}};
    for (const auto& c : cases) {
        korval::fitdata d;
        for (int k = 0; k < 100; ++k)
            d.pv.push_back(k < c.atlimit ? 200.0 : 150.0);
        EXPECT_EQ(korval::atrangelimit(d, 0.0, 200.0), c.held) << c.atlimit;
    }
    EXPECT_FALSE(korval::atrangelimit(korval::fitdata{}, 0.0, 200.0));
    // An empty tank's level resting a rounding above 0 is at the limit too (it went unflagged).
    korval::fitdata empty;
    empty.pv.assign(100, 1.4e-14);
    EXPECT_TRUE(korval::atrangelimit(empty, 0.0, 200.0));
    empty.pv.assign(100, 0.05); // a twentieth of an inch above: a level, not the limit
    EXPECT_FALSE(korval::atrangelimit(empty, 0.0, 200.0));
}

TEST_F(Headless, IdentifySaysWhyItCannotFitAndKeepsNothing) {
    const struct {
        double by;
        int after;
        bool flat; // a valve that hardly changes the flow
        const char* says;
        double tau = 0.0; // the flow's time constant; 0: as built
    } cases[] = {{0.0, 200, false, "No output step of 1 %"},
                 {0.9, 200, false, "No output step of 1 %"}, // below 1 % of the output range
                 {10.0, 15, false, "Response too short"},    // 3.75 s of an 8 s lag
                 {2.0, 200, true, "Response too small"},     // 2 GPM: 0.4 % of the range
                 // A 700 s lag needs 1,050 s after the step, more than the 1,024 s kept: run
                 // longer, as "too short" advised, and the step was gone.
                 {10.0, 4000, false, "Response too long to fit", 700.0},
                 {10.0, 4100, false, "older than the 4096 steps the", 700.0},
                 // A full history that never held a step: the usual advice.
                 {0.0, 4100, false, "made in MANL: nothing to fit."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        initsim(1);
        korval::clearhistory();
        curloop = 2;
        if (c.tau > 0) plant.loop[2].proctc = c.tau;
        if (c.flat)
            for (int k = 0; k <= 101; ++k)
                plant.loop[2].cv[k] = 40.0 + 0.2 * std::min(k, 100);
        bump(2, c.by, c.after);
        // A model identified earlier stays as it was.
        korval::identified[2] = {true, {korval::modelkind::firstorder, 4.0, 7.0, 1.0}, 12.0};
        helpvisits().clear();
        keys({KEY_F1, KEY_ENTER});
        altidentify();
        ASSERT_EQ(helpvisits().size(), 1u);
        EXPECT_TRUE(shows(helpvisits()[0], c.says)) << helpvisits()[0].rows[8];
        EXPECT_FALSE(shows(helpvisits()[0], "Process Gain"));
        EXPECT_DOUBLE_EQ(korval::identified[2].model.gain, 4.0);
        EXPECT_DOUBLE_EQ(korval::identified[2].at, 12.0);
    }
}

TEST_F(Headless, IdentifyFitsATypedWindowAndLastStepGoesBack) {
    curloop = 1;
    bump(1, -10.0, 200); // the step lies at 610 s
    // 300 s to 400 s: the loop rests in AUTO there.
    keys({KEY_SPACE, KEY_CTRL_HOME});
    type("300.");
    keys({KEY_ENTER, KEY_TAB, KEY_SPACE, KEY_CTRL_HOME});
    type("400.");
    keys({KEY_ENTER, KEY_F1, KEY_ALT_L, KEY_F1, KEY_ENTER});
    altidentify();
    ASSERT_EQ(helpvisits().size(), 2u);
    EXPECT_TRUE(shows(helpvisits()[0], "No output step of 1 %"));
    EXPECT_TRUE(shows(helpvisits()[0], "in this window: nothing to fit."));
    EXPECT_TRUE(shows(helpvisits()[0], "To (s):        400."));
    EXPECT_TRUE(shows(helpvisits()[1], "Process Gain  :"));
    EXPECT_TRUE(shows(helpvisits()[1], "Step: "));
    EXPECT_TRUE(korval::identified[1].valid);
}

TEST_F(Headless, ATypedWindowFromTheOldestSampleIsNoLongResponse) {
    // A full history (the step at 610 s, the oldest sample kept near 336 s) and From 0 To 612:
    // the window starts at the oldest sample because it was typed so, and 2 s of an 8 s lag is
    // too short, not too long for the history.
    curloop = 2;
    bump(2, 10.0, 3000);
    keys({KEY_SPACE, KEY_CTRL_HOME});
    type("0.");
    keys({KEY_ENTER, KEY_TAB, KEY_SPACE, KEY_CTRL_HOME});
    type("612.");
    keys({KEY_ENTER, KEY_F1, KEY_ENTER});
    altidentify();
    ASSERT_EQ(helpvisits().size(), 1u);
    EXPECT_TRUE(shows(helpvisits()[0], "Response too short")) << helpvisits()[0].rows[8];
}

// A model of known figures for PIC2000: gain -1 PSI/%, tau 3 s, dead time 0.5 s, found at 75 s.
void knownmodel() {
    curloop = 1;
    korval::identified[1] = {true, {korval::modelkind::firstorder, -1.0, 3.0, 0.5}, 75.0};
}

TEST_F(Headless, AutoTuneNamesItsModelAndSwitchesBack) {
    knownmodel();
    loopdef& l = plant.loop[1];
    l.mode = 1;
    keys({KEY_F1, KEY_ALT_M, KEY_F1, KEY_ALT_M, KEY_F1, KEY_ENTER});
    tuneother();
    ASSERT_EQ(helpvisits().size(), 3u);
    // Window (5, 6): the model line at cell (2, 8).
    auto model = [](const HelpVisit& v) { return v.rows[6 + 8].substr(5 + 2, 30); };
    EXPECT_EQ(model(helpvisits()[0]), "Model: identified at 00:01:15 ");
    EXPECT_TRUE(shows(helpvisits()[0], "Tau               :   3.000"));
    EXPECT_TRUE(shows(helpvisits()[0], "Process Gain      :  -1.000"));
    EXPECT_EQ(model(helpvisits()[1]), "Model: configured             ");
    EXPECT_TRUE(shows(helpvisits()[1], "Tau               :   2.000"));
    EXPECT_EQ(model(helpvisits()[2]), "Model: identified at 00:01:15 ");
    // OK with the identified model: lambda 3 tau, Kc = tau / (|K| (lambda + theta)).
    EXPECT_DOUBLE_EQ(l.p, 3.0 / (1.0 * (9.0 + 0.5)));
    EXPECT_DOUBLE_EQ(l.i, 3.0);
}

TEST_F(Headless, AutoTuneWithoutAnIdentifiedModelSaysConfigured) {
    curloop = 0;
    keys({KEY_F1, KEY_ALT_M, KEY_F1, KEY_ESC});
    tunelevel();
    ASSERT_EQ(helpvisits().size(), 2u);
    for (const auto& v : helpvisits())
        EXPECT_EQ(v.rows[6 + 8].substr(7, 18), "Model: configured ");
}

TEST_F(Headless, CompareShowsEveryRuleAndOkWritesTheChosenRow) {
    const struct {
        int16_t mode;
        int downs; // focus moves from the Lambda field to the row's button
        double kc, ti;
        const char* what;
    } cases[] = {
        // Lambda 9 s (3 tau): Kc = 3 / (1 x 9.5), Ti = 3.
        {1, 0, 3.0 / 9.5, 3.0, "lambda, gain and seconds"},
        // SIMC, tau_c = theta: Kc = 3 / (1 x 1), Ti = min(3, 4) = 3.
        {1, 2, 3.0, 3.0, "SIMC, gain and seconds"},
        // Z-N PI: Kc = 0.9 x 3 / 0.5, Ti = 3.33 x 0.5.
        {0, 4, 0.9 * 3.0 / 0.5, 3.33 * 0.5, "Z-N, band and minutes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        initsim(1);
        knownmodel();
        plant.loop[1].mode = c.mode;
        helpvisits().clear();
        for (int k = 0; k < c.downs; ++k)
            keys({KEY_DOWN});
        if (c.downs > 0) keys({KEY_SPACE});
        keys({KEY_F1, KEY_ENTER});
        altcompare();
        ASSERT_EQ(helpvisits().size(), 1u);
        const HelpVisit& v = helpvisits()[0];
        EXPECT_EQ(v.page, kHelpCompare);
        EXPECT_TRUE(shows(v, "[ COMPARE TUNINGS PIC2000 ]"));
        EXPECT_TRUE(shows(v, "Model: identified at 00:01:15"));
        for (const char* rule : {"Lambda     PI", "SIMC       PI", "AMIGO      PI", "Z-N        PI",
                                 "Z-N        PID", "Cohen-Coon PI", "Cohen-Coon PID"})
            EXPECT_TRUE(shows(v, rule)) << rule;
        EXPECT_TRUE(shows(v, c.mode == 0 ? "PB %  Reset  Rate" : "Kc   Ti s  Td s"));
        const loopdef& l = plant.loop[1];
        EXPECT_NEAR(l.p, c.mode == 0 ? 100.0 / c.kc : c.kc, 1e-9);
        EXPECT_NEAR(l.i, c.mode == 0 ? c.ti / 60.0 : c.ti, 1e-9);
        EXPECT_DOUBLE_EQ(l.d, 0.0);
    }
}

// The typed window and lambda are edited as in every dialog: Home stays within the field, and
// the number typed is shown again in its usual form once the edit ends.
TEST_F(Headless, TypedWindowAndLambdaAreShownAsNumbers) {
    const struct {
        void (*open)();
        std::initializer_list<int> typed;
        const char* shown;
    } cases[] = {
        {altcompare, {KEY_SPACE, '5', '0', KEY_ENTER}, "Lambda (s):   50.00"},
        {altcompare, {KEY_SPACE, '5', '0', KEY_HOME, '8', KEY_ENTER}, "Lambda (s):   80.00"},
        {altidentify, {KEY_SPACE, '1', '2', KEY_ENTER}, "From (s):         12.00"},
        {altidentify, {KEY_SPACE, '1', '2', KEY_HOME, '4', KEY_ENTER}, "From (s):         42.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        initsim(1);
        curloop = 1;
        knownmodel();
        helpvisits().clear();
        keys(c.typed);
        keys({KEY_F1, KEY_ESC});
        c.open();
        ASSERT_EQ(helpvisits().size(), 1u);
        EXPECT_TRUE(shows(helpvisits()[0], c.shown)) << line(helpvisits()[0], "(s):");
    }
}

// The row radios have no label: the focused row's rule name is lit instead, so Space marks the
// row the user sees. Each F1 records which rule names are lit (yellow) at that moment.
std::vector<std::string> litrules;
void recordlit(int) {
    std::string lit;
    const auto rows = screenrows();
    for (const char* rule : {"Lambda     PI", "SIMC       PI", "Z-N        PI"})
        for (int r = 0; r < 25; ++r)
            if (auto c = rows[r].find(rule); c != std::string::npos)
                if ((cellattr(static_cast<int>(c), r) & 0x0F) == 0x0E) lit += rule[0];
    litrules.push_back(lit);
}

TEST_F(Headless, CompareLightsTheRuleWhoseRadioHasTheFocus) {
    curloop = 0;
    korval::identified[0] = {true, {korval::modelkind::integrating, 0.016667, 0.0, 1.0}, 10.0};
    litrules.clear();
    shell.showhelp = recordlit;
    keys({KEY_F1, KEY_TAB, KEY_F1, KEY_TAB, KEY_F1, KEY_TAB, KEY_F1, KEY_SHIFT_TAB, KEY_F1,
          KEY_ESC});
    altcompare();
    EXPECT_EQ(litrules, (std::vector<std::string>{"", "L", "S", "Z", "S"}));
}

TEST_F(Headless, CompareShowsNoInfOrNanForAModelWithoutFigures) {
    const struct {
        const char* what;
        void (*damage)();
    } cases[] = {
        {"a tank of no capacity", [] { plant.tankmaxvol = 0.0; }},
        {"a level range of none", [] { plant.tankmaxvol = 0.0, plant.loop[0].pvhi = 0.0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        initsim(1);
        korval::clearidentified();
        curloop = 0;
        c.damage();
        helpvisits().clear();
        keys({KEY_F1, KEY_ESC});
        altcompare();
        ASSERT_EQ(helpvisits().size(), 1u);
        const HelpVisit& v = helpvisits()[0];
        EXPECT_TRUE(shows(v, "[ COMPARE TUNINGS LIC1000 ]"));
        EXPECT_TRUE(shows(v, "Rate n/a in/s/%")) << line(v, "Rate");
        EXPECT_FALSE(shows(v, "inf"));
        EXPECT_FALSE(shows(v, "nan"));
    }
}

TEST_F(Headless, CompareForTheLevelHasThreeRulesAndEscKeepsTheTuning) {
    curloop = 0;
    korval::identified[0] = {true, {korval::modelkind::integrating, 0.016667, 0.0, 0.0}, 10.0};
    const auto before = image();
    keys({KEY_F1, KEY_ESC});
    altcompare();
    ASSERT_EQ(helpvisits().size(), 1u);
    const HelpVisit& v = helpvisits()[0];
    EXPECT_TRUE(shows(v, "[ COMPARE TUNINGS LIC1000 ]"));
    EXPECT_TRUE(shows(v, "Lambda     PI"));
    EXPECT_TRUE(shows(v, "SIMC       PI"));
    EXPECT_NE(line(v, "Z-N        PI").find("n/a"), std::string::npos); // no dead time
    EXPECT_FALSE(shows(v, "AMIGO"));
    EXPECT_FALSE(shows(v, "Cohen-Coon"));
    EXPECT_EQ(image(), before); // the previews ran on a copy and Esc stored nothing
}

// A model with a twentieth of the pressure's real gain: SIMC's and the Ziegler-Nichols rows'
// settings are far too strong for the plant, whose copy never comes to rest under them; the
// lambda row's still rest. A marked row that did not rest is written all the same: its
// settings are real, and the table has said what they do.
TEST_F(Headless, CompareShowsNoRestForRowsThatNeverRestAndOkWritesThemAsMarked) {
    curloop = 1;
    korval::identified[1] = {true, {korval::modelkind::firstorder, -0.05, 3.0, 0.5}, 75.0};
    plant.loop[1].mode = 1;
    keys({KEY_DOWN, KEY_DOWN, KEY_SPACE, KEY_F1, KEY_ENTER}); // mark SIMC
    altcompare();
    ASSERT_EQ(helpvisits().size(), 1u);
    const HelpVisit& v = helpvisits()[0];
    const struct {
        const char* rule;
        bool rests;
    } rows[] = {{"Lambda     PI ", true},
                {"SIMC       PI ", false},
                {"Z-N        PI ", false},
                {"Z-N        PID", false}};
    for (const auto& r : rows) {
        const std::string row = line(v, r.rule).substr(0, 70);
        SCOPED_TRACE(row);
        ASSERT_EQ(row.size(), 70u);
        const std::string figures = row.substr(35);
        EXPECT_EQ(figures == "       no rest       |   no rest   ", !r.rests);
        EXPECT_EQ(figures.find_first_of("0123456789") != std::string::npos, r.rests);
        EXPECT_NE(row.substr(14, 20).find_first_of("0123456789"), std::string::npos); // settings
    }
    // SIMC with tau_c = theta: Kc = 3 / (0.05 x 1), Ti = 3.
    EXPECT_NEAR(plant.loop[1].p, 60.0, 1e-9);
    EXPECT_NEAR(plant.loop[1].i, 3.0, 1e-9);
}

// OK with no row of settings marked writes nothing and says so: the marked lambda row lost its
// settings to a lambda of 0, or no row has any (a model of no gain).
TEST_F(Headless, CompareOkWithoutSettingsMarkedSaysSoAndKeepsTheTuning) {
    static std::vector<std::string> said;
    const struct {
        double gain;
        bool zerolambda;
        const char* what;
    } cases[] = {{-1.0, true, "lambda 0"}, {0.0, false, "a model of no gain"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        initsim(1);
        shell.waitmessage = [](const char* m) { said.push_back(m); };
        said.clear();
        curloop = 1;
        korval::identified[1] = {true, {korval::modelkind::firstorder, c.gain, 3.0, 0.5}, 75.0};
        const loopdef before = plant.loop[1];
        if (c.zerolambda) retype("0");
        keys({KEY_ENTER});
        altcompare();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0], "Compare: no row with settings marked; the tuning is unchanged");
        EXPECT_EQ(plant.loop[1].p, before.p);
        EXPECT_EQ(plant.loop[1].i, before.i);
        EXPECT_EQ(plant.loop[1].d, before.d);
    }
}

TEST_F(Headless, ToolsMenuOpensTheChosenTool) {
    const struct {
        std::initializer_list<int> pick;
        int16_t lockout;
        int page; // 0: nothing opened
    } cases[] = {
        {{KEY_ENTER}, 0, kHelpIdentify},
        {{KEY_DOWN, KEY_ENTER}, 0, kHelpCompare},
        {{'c'}, 0, kHelpCompare},
        {{'I'}, 0, kHelpIdentify},
        {{KEY_ESC}, 0, 0},
        // Under /L the tuner is shown but cannot be chosen: Down passes it to Score, and on
        // round to Identify.
        {{KEY_DOWN, KEY_DOWN, KEY_ENTER}, 1, kHelpIdentify},
    };
    for (const auto& c : cases) {
        initsim(1);
        lockout = c.lockout;
        helpvisits().clear();
        keys(c.pick);
        if (c.page != 0) keys({KEY_F1, KEY_ESC});
        alttools();
        if (c.page == 0) {
            EXPECT_TRUE(helpvisits().empty());
        } else {
            ASSERT_EQ(helpvisits().size(), 1u) << c.page;
            EXPECT_EQ(helpvisits()[0].page, c.page);
        }
    }
}

TEST(CompareRow, ColumnsStayApartAndUnitsFollowTheLoop) {
    using korval::previewfigures;
    using korval::rulerow;
    const rulerow zn{"Z-N", true, true, {3.0, 4.0, 1.0}};
    previewfigures f;
    f.valid = true;
    f.rested = true;
    f.overshoot = 12.34;
    f.settled = true;
    f.settle = 30.0;
    f.iae = 45.6;
    f.recovered = true;
    f.peak = 1.5;
    f.loadiae = 7.26;
    EXPECT_EQ(comparerow(zn, f, 1),
              "Z-N        PID  3.000   4.00  1.00|  12.3%   30.0   45.6|  1.50    7.3");
    // Band and minutes: 100 / Kc, Ti / 60, Td / 60, the minutes to three decimals (0.07 and
    // 0.02 could not be typed back as the rule's settings).
    EXPECT_EQ(comparerow(zn, f, 0).substr(0, 35), "Z-N        PID 33.333  0.067 0.017|");
    EXPECT_EQ(comparerow({"AMIGO", false, false, {}}, f, 1), "AMIGO      PI     n/a");
    // A row n/a for want of a dead time says so: it gave no reason.
    EXPECT_EQ(comparerow({"AMIGO", false, false, {}, true}, f, 1),
              "AMIGO      PI     n/a: needs a dead time");
    // Figures too large for their columns.
    f.peak = 32.47;
    f.loadiae = 39532.9;
    f.iae = 123456789.0;
    const std::string big = comparerow(zn, f, 1);
    EXPECT_EQ(big.substr(35), "  12.3%   30.0 >99999| 32.47  39533");
    EXPECT_EQ(big.size(), compareheading(1, 1).size());
    // A band of 100 / Kc past every number (Kc near 0, from a damaged range) has none: it read
    // "inf".
    korval::rulerow tiny = zn;
    tiny.s.kc = 2.5e-307;
    const std::string band = comparerow(tiny, f, 0);
    EXPECT_EQ(band.substr(0, 21), "Z-N        PID    n/a");
    EXPECT_EQ(band.find("inf"), std::string::npos) << band;
}

// A response still moving when its preview ended shows "no rest" across its columns, whatever
// figures the run left; the row keeps the heading's width and the settings stay.
TEST(CompareRow, NoRestInPlaceOfTheFiguresOfARunThatNeverRested) {
    const korval::rulerow pi{"SIMC", false, true, {3.0, 4.0, 0.0}};
    const struct {
        bool rested, settled, recovered;
        const char* figures;
    } cases[] = {
        {true, false, true, "       no rest       |  1.50    7.3"},
        {true, true, false, "  12.3%   30.0   45.6|   no rest   "},
        {true, false, false, "       no rest       |   no rest   "},
        {false, false, false, "       no rest       |   no rest   "},
    };
    const std::string heading = compareheading(1, 1);
    for (const auto& c : cases) {
        korval::previewfigures f;
        f.valid = true;
        f.rested = c.rested;
        f.settled = c.settled;
        f.recovered = c.recovered;
        f.overshoot = 12.34;
        f.settle = 30.0;
        f.iae = 45.6;
        f.peak = 1.5;
        f.loadiae = 7.26;
        const std::string row = comparerow(pi, f, 1);
        SCOPED_TRACE(row);
        EXPECT_EQ(row.substr(0, 35), "SIMC       PI   3.000   4.00  0.00|");
        EXPECT_EQ(row.substr(35), c.figures);
        EXPECT_EQ(row.size(), heading.size());
        if (!c.settled) {
            EXPECT_EQ(row.find("no rest"), heading.find(" Settle"));
        }
    }
}

} // namespace
