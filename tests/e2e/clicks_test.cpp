// Every button of every box takes a quick click: a script's click is a press and a release in
// the same instant, as a touchpad tap sends them. Each button is clicked with the box just
// open and, where the box has a field, with that field in editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "sim/image.h"
#include "sim/plant.h"

namespace {
struct Box {
    const char* name;
    std::string open;  // opens the box from the main window
    const char* title; // shown while it is open
    bool field;        // its first control is a field that Space puts in editing
};
struct Button {
    const char* box;
    const char* label;
    int x, y;
    const char* after;       // shown after the click ("" : the box is gone)
    const char* edited = ""; // also shown after the click when a field was in editing
};
} // namespace

TEST(QuickClicks, EveryButtonOfEveryBox) {
    const std::string setupuser = "click 132 273\n" + downs(12) + "key Space\nkey Enter\n";
    const Box boxes[] = {
        {"loop", "click 36 273\n", "[ LOOP ]", true},
        {"tuning", "click 36 301\n", "[ TUNING ]", true},
        {"limits", "click 36 329\n", "[ LIMITS ]", true},
        {"setup", "click 132 273\n", "[ SIMULATION ]", true},
        {"curve", setupuser, "[ USER-DEFINED VALVE CURVE ]", true},
        {"level autotune", "key Alt-A\n", "[ LAMBDA-TUNE FOR INTEGRATING SYSTEM ]", true},
        {"flow autotune", "key F4\nkey Alt-A\n", "[ LAMBDA TUNING FOR 1ST ORDER SYSTEM ]", true},
        {"help", "key F1\n", "[ GENERAL HELP ]", false},
        {"about", "click 428 329\n", "[ ABOUT ]", false},
        {"write file", "click 132 329\n", "[ WRITE FILE ]", false}, // opens in editing
        {"read", "click 132 301\n", "Dir:", false},                 // opens in editing
    };
    const Button buttons[] = {
        {"loop", "OK", 160, 259, ""},
        {"loop", "CANCEL", 224, 259, ""},
        {"loop", "HELP", 288, 259, "[ LOOP HELP ]"},
        {"tuning", "OK", 256, 245, ""},
        {"tuning", "CANCEL", 320, 245, ""},
        {"tuning", "HELP", 384, 245, "[ TUNING HELP ]"},
        {"limits", "OK", 232, 287, ""},
        {"limits", "CANCEL", 296, 287, ""},
        {"limits", "HELP", 360, 287, "[ LIMITS HELP ]"},
        {"setup", "OK", 224, 287, ""},
        {"setup", "CANCEL", 304, 287, ""},
        {"setup", "HELP", 384, 287, "[ SETUP HELP ]"},
        {"curve", "OK", 288, 217, ""},
        {"curve", "CANCEL", 368, 217, ""},
        {"level autotune", "OK", 136, 273, ""},
        {"level autotune", "CANCEL", 264, 273, ""},
        {"level autotune", "HELP", 392, 273, "[ AUTOTUNE HELP FOR INTEGRATING LOOPS]"},
        // ReCalculate ends the edit, and the results follow the typed lambda.
        {"level autotune", "ReCalculate", 348, 105, "[ LAMBDA-TUNE FOR INTEGRATING SYSTEM ]",
         "Lambda:   12.00"},
        {"flow autotune", "OK", 136, 273, ""},
        {"flow autotune", "CANCEL", 264, 273, ""},
        {"flow autotune", "HELP", 392, 273, "[ AUTOTUNE HELP FOR 1ST ORDER LOOPS]"},
        {"flow autotune", "ReCalculate", 108, 105, "[ LAMBDA TUNING FOR 1ST ORDER SYSTEM ]",
         "Settle Time       :  48.000"},
        {"help", "OK", 304, 287, ""},
        {"about", "OK", 272, 259, ""},
        {"write file", "OK", 272, 259, ""},
        {"write file", "CANCEL", 348, 259, ""},
        {"read", "OK", 216, 287, "[MESSAGE]"}, // no such file: the message says so
        {"read", "CANCEL", 320, 287, ""},
    };
    for (const Button& b : buttons) {
        const Box* box = nullptr;
        for (const Box& x : boxes)
            if (std::string(x.name) == b.box) box = &x;
        ASSERT_NE(box, nullptr) << b.box;
        for (bool editing : {false, true}) {
            if (editing && !box->field) continue;
            SCOPED_TRACE(std::string(b.box) + " " + b.label + (editing ? " while editing" : ""));
            // In editing, a new value typed: the auto-tune's lambda of 12 gives its settle time.
            const std::string edit = editing ? "key Space\ntype 12\n" : "";
            const std::string name = std::string(b.box) == "write file" ? "type QUICK\n"
                                     : std::string(b.box) == "read"     ? "type NONE.dat\n"
                                                                        : "";
            KorvalRun run =
                runkorval(box->open + "text open.txt\n" + edit + name + "click " +
                          std::to_string(b.x) + " " + std::to_string(b.y) + "\ntext after.txt\n");
            ASSERT_EQ(run.status, 0) << run.out;
            ASSERT_TRUE(shows(run.text("open.txt"), box->title));
            const auto after = run.text("after.txt");
            if (*b.after) {
                EXPECT_TRUE(shows(after, b.after));
            } else {
                EXPECT_FALSE(shows(after, box->title));
            }
            if (editing && *b.edited) {
                EXPECT_TRUE(shows(after, b.edited));
            }
            if (std::string(b.box) == "write file") {
                EXPECT_EQ(run.file("QUICK.dat").size(), std::string(b.label) == "OK" ? 3364u : 0u);
            }
        }
    }
}

TEST(Clicks, OutsideADialogTheyLandOnNothingInsideOnItsEdge) {
    // The Loop dialog's OK button frame lies on its last row (screen rows 266 to 279). A click
    // anywhere in that row presses OK; one a pixel below it, on the main window's Tuning button
    // behind, pressed OK too (the pointer is held to the dialog) and stored the setpoint typed.
    const struct {
        int y;
        bool closes;
    } cases[] = {{266, true}, {279, true}, {280, false}, {301, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        KorvalRun run =
            runkorval("click 36 273\nkey Space\ntype 150\nkey Enter\nclick 150 " +
                      std::to_string(c.y) + "\ntext s.txt\nkey Esc\nkey Esc\n" + save("a"));
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(shows(run.text("s.txt"), "[ LOOP ]"), !c.closes);
        const std::string image = run.file("a.dat");
        ASSERT_EQ(image.size(), imagesize);
        plantdef p{};
        vlvdef user{};
        decodeimage(p, user, reinterpret_cast<const uint8_t*>(image.data()), image.size());
        EXPECT_EQ(p.loop[0].sp, c.closes ? 150.0 : 100.0);
    }
}

TEST(Clicks, AClickOnAPressAnyKeyBoxActsOnNothingBeneath) {
    // The valve table and a message box wait for a key: a click on the Loop button stayed
    // queued behind them and opened LOOP once a key had closed the box (Alt-V, a click on
    // Save, then "default" typed wrote efault.dat).
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {{"the valve table", {}}, {"a message box", {"/X"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KorvalRun run = runkorval("key Alt-V\ntext open.txt\nclick 36 273\ntext shut.txt\n"
                                  "key Esc\ntext after.txt\n",
                                  c.args);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(shows(run.text("open.txt"), "[Press Any Key]"));
        EXPECT_TRUE(shows(run.text("shut.txt"), "[Press Any Key]")); // a click is no key
        EXPECT_FALSE(shows(run.text("after.txt"), "[Press Any Key]"));
        EXPECT_FALSE(shows(run.text("after.txt"), "[ LOOP ]"));
    }
}

TEST(Clicks, AClickOutsideTheReadBoxOnlyClosesIt) {
    // The press that closed the box as Esc stayed queued and went on to what lay beneath:
    // pump 1 of the overview switched off, the Help button opened help, Exit ended the
    // program, and on the trend it wrote the click readout above the plot.
    const std::string trend = "key Alt-G\nkey Space\nwait 2\nkey Space\n";
    const struct {
        const char* what;
        std::string before;
        int x, y;
    } cases[] = {{"pump 1", "", 48, 103},
                 {"Help button", "", 524, 273},
                 {"Exit button", "", 524, 301},
                 {"trend plot", trend, 100, 150}};
    // The focus in the box: its name field, its OK button and its CANCEL button, which read
    // the press themselves (and kept the box open).
    const char* focuses[] = {"", "key Tab\nkey Tab\nkey Tab\nkey Tab\n",
                             "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\n"};
    for (const auto& c : cases)
        for (const char* focus : focuses) {
            SCOPED_TRACE(std::string(c.what) + ", " + focus);
            KorvalRun run =
                runkorval(c.before + "click 132 301\n" + focus + "text open.txt\nclick " +
                          std::to_string(c.x) + " " + std::to_string(c.y) +
                          "\ntext after.txt\nshot after.png\n" + save("a"));
            EXPECT_EQ(run.status, 0) << run.out;
            EXPECT_TRUE(shows(run.text("open.txt"), "files"));
            const std::vector<std::string> after = run.text("after.txt");
            EXPECT_EQ(after.size(), 25u); // none when Exit was taken
            EXPECT_FALSE(shows(after, "files"));
            EXPECT_FALSE(shows(after, "HELP ]"));
            // The readout's band above the plot holds nothing in the setpoint's yellow.
            const Shot shot = readshot(run.dir + "/after.png");
            EXPECT_TRUE(shot.ok() && shot.count(39, 56, 571, 69, 14) == 0);
            const std::string image = run.file("a.dat");
            EXPECT_EQ(image.size(), imagesize);
            if (image.size() != imagesize) continue;
            plantdef p{};
            vlvdef user{};
            decodeimage(p, user, reinterpret_cast<const uint8_t*>(image.data()), image.size());
            EXPECT_EQ(p.pump1, 1);
        }
}
