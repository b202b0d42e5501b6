// The program's screens, run headless from scripts: start-up, command line, help, About,
// the valve table, running the plant, the trend view and the overview's hot spots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "sim/plant.h"
#include "sim/process.h"

namespace {
// Pixel edges of the graphics area: cell column 1, row 4, 78 x 14 cells of 8 x 14 pixels.
constexpr int oleft = 8, otop = 56, oright = 632, obottom = 252;

std::string fmt(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Pixel at the centre of a main-window button given by its interior column and row.
// The row of a trend value on the plot (0 at the bottom, the span at the top).
int trendrow(double v, double span) {
    const double bottom = obottom - 30, height = bottom - (otop + 15);
    return static_cast<int>(bottom - height * (v / span));
}

struct Buttons {
    const char* label;
    int col, row;
};
const Buttons kAlways[] = {
    {" Loop  ", 2, 18},   {"Tuning ", 2, 20},   {"Limits ", 2, 22},  {" Read  ", 14, 20},
    {" Save  ", 14, 22},  {"LIC1000", 26, 18},  {"PIC2000", 26, 20}, {"FIC3000", 26, 22},
    {"OVERVIEW", 38, 18}, {" GRAPH  ", 38, 20}, {"Str/Stp", 51, 18}, {" Reset ", 51, 20},
    {" About ", 51, 22},  {" Help  ", 63, 18},  {" Exit  ", 63, 20},
};

std::string at(const std::vector<std::string>& rows, int col, int row, int n) {
    return cells(rows[row], col, n);
}
} // namespace

TEST(Startup, StatusRowsTitleAndButtons) {
    KorvalRun run = runkorval("text start.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    auto t = run.text("start.txt");
    EXPECT_NE(t[0].find("[ KORVAL v2.2 ]"), std::string::npos) << t[0];
    EXPECT_EQ(at(t, 2, 1, 13), "File: Default");
    EXPECT_EQ(at(t, 2, 2, 20), std::string(20, ' ')); // no logging
    EXPECT_EQ(at(t, 51, 1, 26), "      Real Time:  00:00:00");
    EXPECT_EQ(at(t, 51, 2, 26), "Simulation Time:  00:00:00");
    for (const Buttons& b : kAlways)
        EXPECT_EQ(at(t, b.col + 1, b.row + 1, int(std::string(b.label).size())), b.label)
            << b.label;
    EXPECT_EQ(at(t, 15, 19, 7), " Setup ");
    EXPECT_EQ(at(t, 39, 23, 8), "AutoTune");
}

TEST(Startup, OverviewWithTheDefaultNumbers) {
    KorvalRun run = runkorval("shot start.png\n");
    ASSERT_EQ(run.status, 0) << run.out;
    Shot s = readshot(run.dir + "/start.png");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.read(oleft + 240, otop + 1, 9, 15), " 1000 GAL");
    struct Num {
        int x, y, color;
        const char* text;
    } nums[] = {
        {oleft + 120, otop + 80, 14, "100.000"},  {oleft + 120, otop + 100, 2, " 50.000"},
        {oleft + 120, otop + 120, 9, "  0.000"},  {oright - 160, otop + 20, 14, " 50.000"},
        {oright - 160, otop + 40, 2, "  0.000"},  {oright - 160, otop + 60, 9, "  0.000"},
        {oright - 80, otop + 100, 14, "250.000"}, {oright - 80, otop + 120, 2, "  0.000"},
        {oright - 80, otop + 140, 9, "  0.000"},  {oleft + 120, otop + 60, 15, "LIC1000"},
        {oright - 160, otop + 1, 15, "PIC2000"},
    };
    for (const Num& n : nums)
        EXPECT_EQ(s.read(n.x, n.y, 7, n.color), n.text) << n.text;
    // The pressure loop's number box reaches the first column of the FIC3000 tag and clears
    // its top pixel, as the layout has it.
    EXPECT_EQ(s.read(oright - 72, otop + 80, 6, 15), "IC3000");
    EXPECT_EQ(s.count(oright - 80, otop + 81, oright - 80, otop + 87, 15), 1);
    // The tank: 250 of 1000 gallons, level 50 of 0..200; the liquid's top row obottom - 55.
    EXPECT_EQ(s.at(oleft + 200, obottom - 185), 15);
    EXPECT_EQ(s.at(oleft + 350, obottom - 10), 15);
    EXPECT_EQ(s.count(oleft + 201, obottom - 55, oleft + 349, obottom - 11, 2), 149 * 45);
    EXPECT_EQ(s.count(oleft + 201, obottom - 184, oleft + 349, obottom - 56, 2), 0);
    // Pumps and valves running / in AUTO: green.
    EXPECT_EQ(s.at(oleft + 40 + 10, otop + 47), 2);
    EXPECT_EQ(s.at(oright - 253 + 10, obottom - 18), 2);
    EXPECT_EQ(s.at(oleft + 140 - 8, otop + 40), 2);
    EXPECT_EQ(s.at(oright - 190 - 8, otop + 40), 2);
    EXPECT_EQ(s.at(oright - 100 - 8, obottom - 25), 2);
    // No alarm text.
    EXPECT_EQ(s.count(oleft + 130, obottom - 150, oleft + 193, obottom - 143, 4), 0);
}

TEST(CommandLine, LockoutHidesSetupAndAutoTune) {
    for (const char* sw : {"/L", "/l"}) {
        KorvalRun run = runkorval("text a.txt\nkey Alt-A\ntext b.txt\n", {sw});
        ASSERT_EQ(run.status, 0) << run.out;
        auto t = run.text("a.txt");
        EXPECT_EQ(at(t, 15, 19, 7), "       ") << sw;
        EXPECT_EQ(at(t, 39, 23, 8), "        ") << sw;
        for (const Buttons& b : kAlways)
            EXPECT_EQ(at(t, b.col + 1, b.row + 1, int(std::string(b.label).size())), b.label);
        EXPECT_EQ(run.text("b.txt"), t) << sw;
    }
}

TEST(CommandLine, OtherSwitchesAndMissingFilesAreIgnored) {
    KorvalRun run = runkorval("text a.txt\n", {"/q", "nosuch.dat", "/"});
    ASSERT_EQ(run.status, 0) << run.out;
    auto t = run.text("a.txt");
    EXPECT_EQ(at(t, 2, 1, 14), "File: Default ");
    EXPECT_EQ(at(t, 15, 19, 7), " Setup ");
}

TEST(CommandLine, HelpSwitchPrintsTheOptionsAndEndsWithStatusZeroWithoutADisplay) {
    const std::string text =
        "Korval Command Line Options\n\nkorval <filename> /L /H /X\n\nwhere: \n\n"
        "       <filename> is a previously saved configuration file to be loaded\n"
        "       /L will remove the setup and autotune buttons from korval\n"
        "       /H will display this message\n"
        "       /X exercise mode: hides the process dynamics and the valve curve\n";
    // Headless, and in a window host with no display to open at all: the text is all there
    // is, and the script never runs.
    for (auto args : {std::vector<std::string>{"/H"}, {"/h"}, {"nosuch.dat", "/H", "/L"}}) {
        for (std::vector<std::string> env : {std::vector<std::string>{},
                                             {"KORVAL_VIDEO=sdl", "DISPLAY=", "WAYLAND_DISPLAY=",
                                              "XDG_RUNTIME_DIR=", "SDL_VIDEODRIVER=x11"}}) {
            KorvalRun run = runkorval("text a.txt\n", args, {}, env);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, text);
            EXPECT_EQ(run.file("a.txt"), "");
        }
    }
}

TEST(Help, F1ShowsTheGeneralPageAndEscClosesIt) {
    KorvalRun run = runkorval("text before.txt\nkey F1\ntext help.txt\nkey Esc\ntext after.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    auto h = run.text("help.txt");
    EXPECT_NE(h[1].find("[ GENERAL HELP ]"), std::string::npos) << h[1];
    const std::string first =
        " After starting the program, the overview screen is visible, showing";
    const std::string last =
        " A lo alarm for the level loop will turn off the output pump to the tank";
    EXPECT_EQ(at(h, 3, 3, 71), first + std::string(71 - first.size(), ' '));
    EXPECT_EQ(at(h, 3, 16, 72), last);
    EXPECT_EQ(at(h, 3, 17, 71), std::string(71, ' '));
    EXPECT_NE(at(h, 33, 20, 10).find("  OK  "), std::string::npos); // framed, shadowed button
    EXPECT_EQ(run.text("after.txt"), run.text("before.txt"));
}

TEST(Help, KeysAfterF1ReachThePageAndClicksOutsideAreConfined) {
    // Each line reaches the program once it waits again: the first Esc is the page's, the
    // click on the Exit button is held inside the next page, the last Esc closes that one.
    KorvalRun run = runkorval("key F1\ntext help.txt\nkey Esc\ntext closed.txt\nkey F1\n" +
                              clickbutton(63, 20) + "text still.txt\nkey Esc\ntext after.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.text("help.txt")[1].find("[ GENERAL HELP ]"), std::string::npos);
    EXPECT_EQ(run.text("closed.txt")[1].find("[ GENERAL HELP ]"), std::string::npos);
    EXPECT_NE(run.text("still.txt")[1].find("[ GENERAL HELP ]"), std::string::npos);
    EXPECT_EQ(run.text("after.txt")[1].find("[ GENERAL HELP ]"), std::string::npos);
}

// The pages open with their OK focused: Space presses it, as in every dialog, and the window
// beneath (the main window, or the dialog whose F1 opened the page) is as it was.
TEST(Help, SpaceOnTheFocusedOkClosesThePages) {
    struct Case {
        const char* name;
        std::string beneath, open, title;
        int row;
    } cases[] = {
        {"general help", "", "key F1\n", "[ GENERAL HELP ]", 1},
        {"a dialog's help", clickbutton(2, 18), "key F1\n", "[ LOOP HELP ]", 1},
        {"about", "", clickbutton(51, 22), "[ ABOUT ]", 9},
    };
    for (const Case& c : cases) {
        KorvalRun run = runkorval(c.beneath + "text before.txt\n" + c.open +
                                  "text page.txt\nkey Space\ntext after.txt\n");
        ASSERT_EQ(run.status, 0) << c.name << run.out;
        EXPECT_NE(run.text("page.txt")[c.row].find(c.title), std::string::npos) << c.name;
        EXPECT_EQ(run.text("after.txt"), run.text("before.txt")) << c.name;
    }
}

TEST(About, ShowsTheBoxUntilEnter) {
    KorvalRun run = runkorval(clickbutton(51, 22) + "text about.txt\nkey Enter\ntext after.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    auto a = run.text("about.txt");
    EXPECT_NE(a[9].find("[ ABOUT ]"), std::string::npos) << a[9];
    EXPECT_EQ(at(a, 16, 11, 38), "                KORVAL                ");
    EXPECT_EQ(at(a, 16, 12, 38), "                 by                   ");
    EXPECT_NE(at(a, 29, 18, 10).find("  OK  "), std::string::npos);
    EXPECT_EQ(run.text("after.txt")[9].find("[ ABOUT ]"), std::string::npos);
}

TEST(ValveTable, AltVListsTheSelectedLoopsTable) {
    initsim(1);
    for (int loop = 0; loop < 3; ++loop) {
        const char* select[] = {"", "key F3\n", "key F4\n"};
        KorvalRun run = runkorval(std::string(select[loop]) +
                                  "key Alt-V\ntext cv.txt\nkey x\ntext after.txt\n");
        ASSERT_EQ(run.status, 0) << run.out;
        auto t = run.text("cv.txt");
        EXPECT_NE(t[1].find("[ CURRENT VALVE CURVE ]"), std::string::npos);
        EXPECT_NE(t[22].find("[Press Any Key]"), std::string::npos);
        for (int i : {0, 19, 20, 45, 77, 99})
            EXPECT_EQ(at(t, 4 + 10 * (i / 20), 2 + i % 20, 7), fmt("%7.3f", plant.loop[loop].cv[i]))
                << "loop " << loop << " entry " << i;
        EXPECT_EQ(run.text("after.txt")[1].find("CURRENT VALVE CURVE"), std::string::npos);
    }
}

TEST(Running, SpaceWaitSpaceAdvancesTheTimesAndThePlant) {
    KorvalRun run = runkorval(
        "key Space\nwait 10\nkey Space\ntext run.txt\nshot run.png\nwait 5\ntext later.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    auto t = run.text("run.txt");
    // The times show the last idle call before the stop, a moment short of 10 s.
    const std::string real = at(t, 69, 1, 8);
    EXPECT_TRUE(real == "00:00:09" || real == "00:00:10") << real;
    const std::string sim = at(t, 69, 2, 8);
    // At most 40 steps of 0.25 s per second: up to 100 simulated seconds.
    EXPECT_GE(sim, "00:01:35");
    EXPECT_LE(sim, "00:01:40");
    EXPECT_EQ(run.text("later.txt"), t); // stopped: nothing moves

    // The numbers shown are those of the plant after the steps taken (the overview shows
    // the values of its last sample, taken before the step that followed it).
    Shot s = readshot(run.dir + "/run.png");
    const std::string pv = s.read(oleft + 120, otop + 100, 7, 2);
    EXPECT_NE(pv, " 50.000");
    const int seconds = std::stoi(sim.substr(3, 2)) * 60 + std::stoi(sim.substr(6, 2));
    initsim(1);
    int matched = -1;
    for (int step = 1; step <= 4 * seconds + 4; ++step) {
        plantsim();
        if (step >= 4 * seconds - 4 && fmt("%7.3f", plant.loop[0].pv) == pv) matched = step;
    }
    EXPECT_GT(matched, 0) << "level " << pv << " is not the plant's at " << sim;
    // The level bar follows: liquid top row from the level shown.
    const double f = std::atof(pv.c_str()) / 200.0;
    const int top = static_cast<int>((obottom - 11) - 173 * f);
    EXPECT_EQ(s.at(oleft + 250, top), 2);
    EXPECT_EQ(s.at(oleft + 250, top - 2), 0);
}

TEST(TrendView, LabelsOfTheLevelLoop) {
    KorvalRun run = runkorval("key Alt-G\nshot trend.png\ntext trend.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    Shot s = readshot(run.dir + "/trend.png");
    const int ym = ((obottom - 30) - (otop + 15)) / 2 + otop + 15;
    EXPECT_EQ(s.read(oleft + 6, otop + 15, 3, 10), "200");
    EXPECT_EQ(s.read(oleft + 6, ym, 3, 10), "100");
    EXPECT_EQ(s.read(oleft + 6, obottom - 30, 3, 10), "  0");
    EXPECT_EQ(s.read(oleft + 6, otop + 3, 2, 10), "PV");
    EXPECT_EQ(s.read(oright - 60, otop + 15, 3, 9), "100");
    EXPECT_EQ(s.read(oright - 60, ym, 3, 9), " 50");
    EXPECT_EQ(s.read(oright - 60, obottom - 30, 3, 9), "  0");
    EXPECT_EQ(s.read(oright - 60, otop + 3, 2, 9), "PO");
    const char* times[] = {" 20", " 40", " 60", " 80", "100", "120"};
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(s.read(oleft + 19 + 80 * i, obottom - 24, 3, 11), times[i - 1]) << i;
    // The frame and the 27 ticks.
    EXPECT_EQ(s.count(oleft + 30, otop + 14, oright - 60, otop + 14, 11),
              oright - 60 - oleft - 30 + 1);
    EXPECT_EQ(s.count(oleft + 31, obottom - 27, oright - 61, obottom - 27, 11), 27);
    EXPECT_EQ(s.count(oleft + 31, otop + 15, oright - 61, obottom - 30, 2), 0); // no samples yet
    // The overview is gone, the GRAPH view is the one now grayed.
    EXPECT_EQ(s.count(oleft + 201, obottom - 55, oleft + 349, obottom - 31, 2), 0);
}

TEST(TrendView, ATraceBeyondItsSpanStaysInsideTheGraphicsArea) {
    // A setpoint of 250 on a span of 200 lies above the plot: drawn there, never over the
    // status rows, where its line outlived the switch to the overview.
    KorvalRun run = runkorval("click 36 273\nkey Space\ntype 250\nkey Enter\nkey Enter\n"
                              "key Alt-G\nkey Space\nwait 5\nkey Space\nshot g.png\n"
                              "key Alt-O\nshot o.png\n");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* name : {"/g.png", "/o.png"}) {
        Shot s = readshot(run.dir + name);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s.count(oleft, 14, oright, otop - 1, 14), 0) << name; // no yellow up there
    }
}

TEST(TrendView, ScrollsAndTheReadoutShowsTheClickedColumn) {
    // 300 samples (600 steps at 40 a second) scroll the traces 33 times.
    KorvalRun run = runkorval("key Alt-G\nkey Space\nwait 15\nkey Space\nshot a.png\n"
                              "click 201 150\nshot b.png\nclick 20 150\nshot c.png\n");
    ASSERT_EQ(run.status, 0) << run.out;
    Shot a = readshot(run.dir + "/a.png");
    const int x0 = oleft + 31, xlast = oleft + 31 + 2 * 265;
    // The setpoint trace spans the plot from the first to the 266th point, no further.
    EXPECT_EQ(a.at(x0, trendrow(100, 200)), 14);
    EXPECT_EQ(a.at(xlast, trendrow(100, 200)), 14);
    EXPECT_EQ(a.count(xlast + 1, otop + 15, oright - 61, obottom - 30, 14), 0);
    // After scrolling the first point is no longer the level of the first sample (50), and
    // the erased traces leave one process-value line per column.
    EXPECT_NE(a.at(x0, trendrow(50, 200)), 2);
    for (int x = x0 + 20; x < xlast; x += 37) {
        int first = -1, last = -1;
        for (int y = otop + 15; y <= obottom - 30; ++y)
            if (a.at(x, y) == 2) {
                if (first < 0) first = y;
                last = y;
            }
        EXPECT_GE(first, 0) << x;
        EXPECT_LE(last - first, 6) << x;
    }

    Shot b = readshot(run.dir + "/b.png");
    const int y = otop + 3;
    EXPECT_EQ(b.read(56, y, 7, 14), "100.000");
    const std::string pv = b.read(168, y, 7, 2), po = b.read(280, y, 7, 9);
    ASSERT_EQ(pv.find('?'), std::string::npos) << pv;
    ASSERT_EQ(po.find('?'), std::string::npos) << po;
    const int row = trendrow(std::atof(pv.c_str()), 200);
    bool near = false;
    for (int dy = -1; dy <= 1; ++dy)
        near = near || b.at(201, row + dy) == 2;
    EXPECT_TRUE(near) << "pv " << pv << " is not on the trace at column 201 (row " << row << ")";
    const int porow = trendrow(std::atof(po.c_str()), 100);
    near = false;
    for (int dy = -1; dy <= 1; ++dy)
        near = near || b.at(201, porow + dy) == 9 || b.at(201, porow + dy) == 2;
    EXPECT_TRUE(near) << "po " << po;

    // Left of the frame: the first stored pair.
    Shot c = readshot(run.dir + "/c.png");
    EXPECT_EQ(c.read(56, y, 7, 14), "100.000");
    const std::string pv0 = c.read(168, y, 7, 2);
    const int row0 = trendrow(std::atof(pv0.c_str()), 200);
    near = false;
    for (int dy = -1; dy <= 1; ++dy)
        near = near || c.at(x0, row0 + dy) == 2;
    EXPECT_TRUE(near) << pv0;
}

TEST(Overview, HotSpotsToggleOnlyInsideTheirSquares) {
    struct Spot {
        int x, y, px, py;
    } spots[] = {
        {oleft + 30, otop + 47, oleft + 50, otop + 47},           // inlet pump, left edge
        {oright - 263, obottom - 18, oright - 243, obottom - 18}, // outlet pump
        {oleft + 130, otop + 40, oleft + 132, otop + 40},         // level valve
        {oright - 200, otop + 40, oright - 198, otop + 40},       // pressure valve
        {oright - 110, obottom - 25, oright - 108, obottom - 25}, // flow valve
    };
    for (const Spot& sp : spots) {
        const std::string edge =
            "click " + std::to_string(sp.x) + " " + std::to_string(sp.y) + "\n";
        const std::string in =
            "click " + std::to_string(sp.x + 1) + " " + std::to_string(sp.y) + "\n";
        KorvalRun run =
            runkorval(edge + "shot edge.png\n" + in + "shot in.png\n" + in + "shot back.png\n");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(readshot(run.dir + "/edge.png").at(sp.px, sp.py), 2) << sp.x;
        EXPECT_EQ(readshot(run.dir + "/in.png").at(sp.px, sp.py), 4) << sp.x;
        EXPECT_EQ(readshot(run.dir + "/back.png").at(sp.px, sp.py), 2) << sp.x;
    }
}

TEST(Running, CommandsRefusedWhileRunning) {
    KorvalRun run =
        runkorval("key Space\nwait 1\nkey F1\nkey Alt-V\n" + clickbutton(51, 22) +
                  clickbutton(2, 18) + clickbutton(2, 20) + clickbutton(2, 22) +
                  "key Esc\nwait 1\ntext run.txt\nkey F3\nkey Alt-G\nwait 1\nshot graph.png\n"
                  "key Space\ntext stop.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    auto t = run.text("run.txt");
    for (const std::string& row : t) {
        EXPECT_EQ(row.find("HELP"), std::string::npos) << row;
        EXPECT_EQ(row.find("VALVE CURVE"), std::string::npos) << row;
        EXPECT_EQ(row.find("ABOUT"), std::string::npos) << row;
        EXPECT_EQ(row.find("[ LOOP ]"), std::string::npos) << row;
        EXPECT_EQ(row.find("[ TUNING ]"), std::string::npos) << row;
        EXPECT_EQ(row.find("[ LIMITS ]"), std::string::npos) << row;
    }
    EXPECT_GE(at(t, 69, 2, 8), "00:00:19"); // still running after the refused commands
    // F3 and Alt-G act while running: the trend view of the pressure loop (range 0..100).
    Shot g = readshot(run.dir + "/graph.png");
    EXPECT_EQ(g.read(oleft + 6, otop + 15, 3, 10), "100");
    EXPECT_EQ(g.read(oleft + 6, obottom - 30, 3, 10), "  0");
    // Running: the selected loop's button, GRAPH and the refused commands are grayed;
    // Str/Stp and the other loop buttons stay normal.
    struct B {
        int col, row, color;
    } buttons[] = {
        {26, 20, 7}, {26, 18, 1}, {26, 22, 1}, {38, 20, 7}, {38, 18, 1}, {51, 18, 1},
        {2, 18, 7},  {14, 20, 7}, {51, 22, 7}, {63, 18, 7}, {63, 20, 7}, {38, 22, 7},
    };
    for (const B& b : buttons)
        EXPECT_EQ(g.at((b.col + 1) * 8, (b.row + 1) * 14), b.color) << b.col << "," << b.row;
}

TEST(Commands, LoopButtonOpensItsDialogWhenStopped) {
    KorvalRun run = runkorval(clickbutton(2, 18) + "text loop.txt\nkey Esc\ntext after.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    bool shown = false;
    for (const std::string& row : run.text("loop.txt"))
        shown = shown || row.find("[ LOOP ]") != std::string::npos;
    EXPECT_TRUE(shown);
    for (const std::string& row : run.text("after.txt"))
        EXPECT_EQ(row.find("[ LOOP ]"), std::string::npos);
}

// The dialog buttons from the keyboard: each key opens its dialog when stopped, none while the
// plant runs, and Setup's not under /L, which takes its button away.
TEST(Commands, AltKeysOpenTheDialogButtonsDialogs) {
    const struct {
        const char* key;
        const char* title;
    } keys[] = {{"Alt-L", "[ LOOP ]"},       {"Alt-U", "[ TUNING ]"}, {"Alt-M", "[ LIMITS ]"},
                {"Alt-E", "[ SIMULATION ]"}, {"Alt-R", "Dir: "},      {"Alt-W", "[ WRITE FILE ]"}};
    for (const auto& k : keys) {
        const std::string key = std::string("key ") + k.key + "\n";
        KorvalRun run = runkorval(key + "text open.txt\nkey Esc\nkey Esc\nkey Space\n" + key +
                                  "text running.txt\nkey Space\n");
        ASSERT_EQ(run.status, 0) << k.key << run.out;
        EXPECT_TRUE(shows(run.text("open.txt"), k.title)) << k.key;
        EXPECT_FALSE(shows(run.text("running.txt"), k.title)) << k.key;
    }
    KorvalRun locked = runkorval("key Alt-E\ntext e.txt\n", {"/L"});
    ASSERT_EQ(locked.status, 0) << locked.out;
    EXPECT_FALSE(shows(locked.text("e.txt"), "[ SIMULATION ]"));
}

TEST(Commands, EscAndUnknownCodesDoNothing) {
    KorvalRun run = runkorval(
        "text a.txt\nshot first.png\nkey Esc\nshot a.png\nkey q\nkey F9\ntext b.txt\nshot b.png\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.text("b.txt"), run.text("a.txt"));
    EXPECT_EQ(run.file("b.png"), run.file("a.png"));
    // A script's first line comes when the program first waits, after the pointer's first
    // report: an event, so the highlight rule has grayed the selected loop's button as well
    // as OVERVIEW. Normal buttons are blue, grayed ones light grey.
    Shot first = readshot(run.dir + "/first.png"), after = readshot(run.dir + "/a.png");
    const int licx = 27 * 8, licy = 19 * 14, ovx = 39 * 8 + 2, grx = 39 * 8 + 2, gry = 21 * 14;
    EXPECT_EQ(first.at(licx, licy), 7);
    EXPECT_EQ(after.at(licx, licy), 7);
    EXPECT_EQ(first.at(ovx, licy), 7);
    EXPECT_EQ(after.at(ovx, licy), 7);
    EXPECT_EQ(after.at(grx, gry), 1);
}

TEST(TrendView, SwitchingLoopsLeavesNothingOfTheOtherLoopsTraces) {
    // The level loop's output sits at 100 of 100, on the plot's top row, for most of the
    // run; the pressure loop's traces stay well inside the plot.
    KorvalRun run = runkorval("key Alt-G\nkey Space\nwait 15\nkey Space\nshot level.png\n"
                              "key F3\nshot pressure.png\n");
    ASSERT_EQ(run.status, 0) << run.out;
    Shot level = readshot(run.dir + "/level.png"), pressure = readshot(run.dir + "/pressure.png");
    const int width = oright - 61 - (oleft + 31) + 1;
    ASSERT_GT(level.count(oleft + 31, otop + 15, oright - 61, otop + 15, 9), width / 2);
    EXPECT_EQ(pressure.count(oleft + 31, otop + 15, oright - 61, otop + 15, 0), width);
    EXPECT_EQ(pressure.count(oleft + 31, obottom - 30, oright - 61, obottom - 30, 0), width);
    EXPECT_EQ(pressure.read(oleft + 6, otop + 15, 3, 10), "100");
}

TEST(Help, OverTheTrendViewThePageShowsNoneOfTheGraphics) {
    // The view switch clears the graphics area; nothing of that may show through the page's
    // rows later, not even on the pixel row just below the area.
    KorvalRun run = runkorval("key Alt-G\nkey F1\nshot help.png\n");
    ASSERT_EQ(run.status, 0) << run.out;
    Shot s = readshot(run.dir + "/help.png");
    for (int y = obottom - 1; y <= obottom + 1; ++y)
        EXPECT_EQ(s.count(24, y, 600, y, 7), 577) << y;
}

TEST(Dialogs, ButtonRowsAreWholeWhereverTheFocusIs) {
    // LOOP, TUNING and LIMITS (which keeps its 25 columns): after each Tab round the whole
    // dialog, the three frames and the shadow row beneath them are whole.
    const std::string top = "┌──────┐┌──────┐┌──────┐▄", face = "│  OK  ││CANCEL││ HELP │█",
                      bottom = "└──────┘└──────┘└──────┘█";
    struct Case {
        const char* name;
        std::string open;
        int tabs, col, row;
        bool shadowrow;
    } cases[] = {
        {"loop", clickbutton(2, 18), 7, 16, 17, false},
        {"tuning", clickbutton(2, 20), 7, 28, 16, true},
        {"limits", clickbutton(2, 22), 11, 25, 19, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = c.open;
        for (int k = 0; k <= c.tabs; ++k)
            script += "text t" + std::to_string(k) + ".txt\nkey Tab\n";
        KorvalRun run = runkorval(script);
        ASSERT_EQ(run.status, 0) << run.out;
        for (int k = 0; k <= c.tabs; ++k) {
            SCOPED_TRACE(k);
            auto t = run.text("t" + std::to_string(k) + ".txt");
            EXPECT_EQ(at(t, c.col, c.row, 25), top);
            EXPECT_EQ(at(t, c.col, c.row + 1, 25), face);
            EXPECT_EQ(at(t, c.col, c.row + 2, 25), bottom);
            if (c.shadowrow) {
                EXPECT_EQ(at(t, c.col, c.row + 3, 25), " ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀");
            }
        }
        // LIMITS: the window's sides stay where they were, around 25 columns.
        if (std::string(c.name) == "limits") {
            auto t = run.text("t0.txt");
            EXPECT_EQ(at(t, 24, 12, 1), "│");
            EXPECT_EQ(at(t, 50, 12, 1), "│");
        }
    }
}

TEST(Help, FromInsideADialogItLeavesWhatWasUnderItAsItWas) {
    // Over the overview and over the trend plot: the screen after the page is the screen
    // before it, pixel for pixel.
    for (const std::string view : {"", "key Alt-G\nkey Space\nwait 2\nkey Space\n"}) {
        KorvalRun run = runkorval(
            view + clickbutton(2, 18) +
            "shot before.png\nkey F1\nshot help.png\n"
            "key Esc\nshot after.png\nkey Esc\n" +
            clickbutton(2, 20) +
            "shot tbefore.png\nclick 384 245\nshot thelp.png\nkey Enter\nshot tafter.png\n");
        ASSERT_EQ(run.status, 0) << run.out;
        const auto same = [&](const char* a, const char* b) {
            const std::string x = run.file(a);
            return !x.empty() && x == run.file(b);
        };
        EXPECT_FALSE(same("help.png", "before.png"));
        EXPECT_TRUE(same("after.png", "before.png")) << view;
        EXPECT_FALSE(same("thelp.png", "tbefore.png")); // the HELP button shows the page too
        EXPECT_TRUE(same("tafter.png", "tbefore.png")) << view;
    }
}

TEST(TrendView, TheReadoutBelongsToTheLoopShown) {
    // A readout of the level loop, then F3: nothing of it stays above the pressure plot
    // until the plot is clicked again, which reads the pressure loop's setpoint of 50.
    KorvalRun run =
        runkorval("key Alt-G\nkey Space\nwait 3\nkey Space\nclick 60 150\nshot level.png\n"
                  "key F3\nshot switched.png\nclick 60 150\nshot pressure.png\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const int y = otop + 3;
    EXPECT_EQ(readshot(run.dir + "/level.png").read(56, y, 7, 14), "100.000");
    const Shot s = readshot(run.dir + "/switched.png");
    ASSERT_TRUE(s.ok());
    for (int c : {14, 2, 9})
        EXPECT_EQ(s.count(oleft + 31, otop, oright - 61, otop + 13, c), 0) << c;
    EXPECT_EQ(readshot(run.dir + "/pressure.png").read(56, y, 7, 14), " 50.000");
}

TEST(TrendReadout, AColumnPastTheTraceReadsItsNewestSample) {
    // The plot's last columns and a click right of a trace still growing read 0.000 for a
    // setpoint, PV and output that never were (the entries past the newest sample).
    const std::string run20 = "key Alt-G\nkey Space\nwait 20\nkey Space\n";
    KorvalRun run = runkorval(run20 + "click 568 150\nshot a.png\nclick 570 150\nshot b.png\n" +
                              "key Space\nwait 0.5\nkey Space\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const Shot a = readshot(run.dir + "/a.png"), b = readshot(run.dir + "/b.png");
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    // SP in yellow, seven characters from x = 56 above the plot.
    const std::string newest = a.read(56, 59, 7, 14);
    EXPECT_EQ(newest, "100.000");
    EXPECT_EQ(b.read(56, 59, 7, 14), newest);
    KorvalRun early = runkorval("key Alt-G\nkey Space\nwait 3\nkey Space\nclick 400 150\n"
                                "shot c.png\n");
    ASSERT_EQ(early.status, 0) << early.out;
    const Shot c = readshot(early.dir + "/c.png");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.read(56, 59, 7, 14), "100.000");
}

TEST(Dragging, TheFileBoxUncoversTheViewAsItWasDrawn) {
    // The Read box opens at cells 19..50 x 4..22; dragged by its top border 15 columns right
    // it uncovers columns 19..33 of the graphics area, which must show the view again.
    const std::string drag =
        "click 132 301\npress 200 63\nmove 260 91\nmove 320 63\nrelease 320 63\nshot moved.png\n";
    // The third view holds a click readout above the plot: the box covered its PV value. In
    // the fourth the traces ran on after the click: the readout keeps the values it read.
    const char* views[] = {
        "", "key Alt-G\nkey Space\nwait 20\nkey Space\n",
        "key Alt-G\nkey Space\nwait 20\nkey Space\nclick 200 150\n",
        "key Alt-G\nkey Space\nwait 20\nkey Space\nclick 200 150\nkey Space\nwait 20\nkey Space\n"};
    for (const char* view : views) {
        SCOPED_TRACE(view);
        KorvalRun run = runkorval(std::string(view) + "shot plain.png\n" + drag);
        ASSERT_EQ(run.status, 0) << run.out;
        const Shot plain = readshot(run.dir + "/plain.png"),
                   moved = readshot(run.dir + "/moved.png");
        ASSERT_TRUE(plain.ok() && moved.ok());
        int differ = 0, drawn = 0;
        for (int y = otop; y < obottom; ++y)
            for (int x = 19 * 8; x < 34 * 8; ++x) {
                differ += plain.at(x, y) != moved.at(x, y);
                drawn += plain.at(x, y) != 0;
            }
        EXPECT_GT(drawn, 200); // the region holds some of the picture
        EXPECT_EQ(differ, 0);
        // The box itself is drawn over the view where it now lies: its light grey inside (left of
        // the pointer).
        EXPECT_EQ(moved.count(35 * 8, 5 * 14, 40 * 8 - 1, 6 * 14 - 1, 7), 5 * 8 * 14);
    }
}

TEST(ReadBox, AMessageAfterItClosesShowsOverTheWholeView) {
    // "File Not Found!" comes after the box has closed: the view around the message is whole.
    KorvalRun run = runkorval("shot plain.png\nkey Alt-R\ntype nosuch\nkey Enter\nclick 216 287\n"
                              "text message.txt\nshot message.png\n");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(shows(run.text("message.txt"), "File Not Found!"));
    const Shot plain = readshot(run.dir + "/plain.png"),
               message = readshot(run.dir + "/message.png");
    ASSERT_TRUE(plain.ok() && message.ok());
    int differ = 0;
    for (int y = otop; y < obottom; ++y)
        for (int x = oleft; x < oright; ++x) {
            const bool bybox = x >= 30 * 8 && x < 53 * 8 && y >= 9 * 14 && y < 17 * 14;
            differ += !bybox && plain.at(x, y) != message.at(x, y);
        }
    EXPECT_EQ(differ, 0);
}

TEST(Overview, StoppedItsNumbersAreThePlantsAsItStands) {
    // The numbers are drawn with each trend sample, before its step; a stop draws them again,
    // so they read as the Loop dialog does.
    KorvalRun run = runkorval("key Alt-L\nkey Space\ntype 120\nkey Enter\nkey Enter\nkey Space\n"
                              "wait 10\nkey Space\nshot stopped.png\nkey Alt-L\ntext loop.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto rows = run.text("loop.txt");
    double pv = -1.0;
    for (const std::string& r : rows)
        if (r.find("Process Value:") != std::string::npos)
            pv = std::atof(r.substr(r.find("Process Value:") + 14).c_str());
    EXPECT_GT(pv, 51.0); // the level has moved
    EXPECT_EQ(readshot(run.dir + "/stopped.png").read(oleft + 120, otop + 100, 7, 2),
              fmt("%7.3f", pv));
}
