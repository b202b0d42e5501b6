// How a run ends: Alt-X while the plant runs and logs, input that ends while a window is
// open, and the two start-up failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {
// A log of 400 points under the offered name korval.log, started in the SIMULATION dialog:
// focus down to the log box (index 15), tick it, on to the points field and type 0400.
const std::string kStartLog = clickbutton(14, 18) +
                              [] {
                                  std::string s;
                                  for (int k = 0; k < 15; ++k)
                                      s += "key Down\n";
                                  return s;
                              }() +
                              "key Space\nkey Down\nkey Space\nkey Ctrl-Home\ntype 0400\n"
                              "key Enter\nkey Enter\n";

struct Log {
    bool ok = false; // header through [Data], every line ended by CR LF
    std::vector<std::string> rows;
};
Log readlog(const std::string& text) {
    Log log;
    std::stringstream s(text);
    std::string line;
    bool data = false;
    while (std::getline(s, line)) {
        if (line.empty() || line.back() != '\r') return log;
        line.pop_back();
        if (data) log.rows.push_back(line);
        if (line == "[Data]") data = true;
    }
    log.ok = data && s.eof() && (text.empty() || text.back() == '\n');
    return log;
}

} // namespace

TEST(Exit, AltXWhileRunningAndLoggingEndsTheRunWithTheLogComplete) {
    KorvalRun run = runkorval(kStartLog + "text logging.txt\nkey Space\nwait 2\nkey Alt-X\n"
                                          "text never.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(cells(run.text("logging.txt")[2], 2, 13), "Logging:  400");
    const Log log = readlog(run.file("korval.log"));
    ASSERT_TRUE(log.ok);
    // About two seconds at 40 steps a second, well short of the 400 asked for.
    EXPECT_GE(log.rows.size(), 70u);
    EXPECT_LT(log.rows.size(), 100u);
    for (const std::string& r : log.rows)
        EXPECT_EQ(std::count(r.begin(), r.end(), ','), 8) << r;
    // Nothing after Alt-X was done: the run ended there, running and grayed as it was.
    EXPECT_TRUE(run.file("never.txt").empty());
}

TEST(Quit, InputEndingWhileAWindowIsOpenEndsTheRunAsExit) {
    struct Case {
        const char* what;
        std::string open;
        const char* title;
    } cases[] = {
        {"help", "key F1\n", "[ GENERAL HELP ]"},
        {"About", clickbutton(51, 22), "[ ABOUT ]"},
        {"valve table", "key Alt-V\n", "[ CURRENT VALVE CURVE ]"},
        {"Loop", clickbutton(2, 18), "[ LOOP ]"},
        {"Setup", clickbutton(14, 18), "[ SIMULATION ]"},
        {"message box",
         clickbutton(14, 20) + "type NOPE.DAT\nkey Shift-Tab\nkey Shift-Tab\nkey Enter\n",
         "[MESSAGE]"},
    };
    for (const Case& c : cases) {
        // A log is open and has rows when the input runs out inside the window.
        KorvalRun run =
            runkorval(kStartLog + "key Space\nwait 0.5\nkey Space\n" + c.open + "text open.txt\n");
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.out;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_TRUE(shows(run.text("open.txt"), c.title)) << c.what;
        const Log log = readlog(run.file("korval.log"));
        EXPECT_TRUE(log.ok) << c.what;
        EXPECT_GT(log.rows.size(), 10u) << c.what;
    }
}

TEST(Startup, WithoutMouseOrDisplayItSaysSoAndEndsWithStatusOne) {
    struct Case {
        std::vector<std::string> env;
        const char* line;
    } cases[] = {
        {{"KORVAL_MOUSE=none"}, "This program requires a Mouse to operate"},
        // The window host with no X display to open.
        {{"KORVAL_VIDEO=sdl", "SDL_VIDEODRIVER=x11", "DISPLAY="},
         "This program requires a VGA display to operate"},
        // No desktop at all: SDL's own fallbacks draw nowhere and count as no display.
        {{"KORVAL_VIDEO=sdl", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=/tmp"},
         "This program requires a VGA display to operate"},
        {{"KORVAL_VIDEO=sdl", "SDL_VIDEODRIVER=offscreen"},
         "This program requires a VGA display to operate"},
        // Without even a runtime directory the libraries SDL tries complain on their own;
        // none of that reaches the terminal.
        {{"KORVAL_VIDEO=sdl", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="},
         "This program requires a VGA display to operate"},
    };
    for (const Case& c : cases) {
        KorvalRun run = runkorval("text a.txt\n", {}, {}, c.env);
        EXPECT_EQ(run.status, 1) << c.line;
        // A whole line: the shell's prompt comes on a line of its own.
        EXPECT_EQ(run.out, std::string(c.line) + "\n");
        EXPECT_TRUE(run.file("a.txt").empty()) << c.line;
    }
}
