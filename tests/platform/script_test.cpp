/*
 * Tests the scripts that drive a program without a person at the keyboard: how a text becomes
 * commands, and when a running program receives each one. The parsing tests call the parser
 * directly, while the run tests play the program themselves: they start the headless host, install
 * any hooks, load a script, then alternate host_wait with reads of the keyboard, mouse or clock.
 * That order matters, because a script advances inside host_wait and the tests count what each
 * wait delivers. The last tests run the platform demo as a child process and compare the files it
 * leaves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "../common/files.h"
#include "../common/test_dir.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/script.h"
#include "platform/video.h"

namespace fs = std::filesystem;

namespace {

using testutil::read_file;

// A new directory, removed when the test ends.
fs::path temp_dir(const char* tag) {
    return testutil::test_dir(std::string("korval_") + tag);
}

// Plain keys give their character code. Keys without one give the PC scan code in the high byte
// and zero in the low byte, so F1, scan code 0x3B, is 0x3B00. Names ignore case ("enter" is 13),
// but a single character keeps its own: "Z" is not "z". A UTF-8 character is turned into its code
// page 437 byte, and a name that is not known gives -1.
TEST(ScriptKeys, NamesGiveTheirCodes) {
    struct Case {
        const char* name;
        int code;
    } cases[] = {
        {"a", 'a'},
        {"Z", 'Z'},
        {"#", '#'},
        {"Enter", 13},
        {"Esc", 27},
        {"Tab", 9},
        {"Shift-Tab", 0x0F00},
        {"Space", 32},
        {"Backspace", 8},
        {"Up", 0x4800},
        {"Down", 0x5000},
        {"Left", 0x4B00},
        {"Right", 0x4D00},
        {"Home", 0x4700},
        {"End", 0x4F00},
        {"PgUp", 0x4900},
        {"PgDn", 0x5100},
        {"Ins", 0x5200},
        {"Del", 0x5300},
        {"F1", 0x3B00},
        {"F10", 0x4400},
        {"Alt-A", 0x1E00},
        {"Alt-X", 0x2D00},
        {"Alt-G", 0x2200},
        {"Alt-V", 0x2F00},
        {"Alt-Z", 0x2C00},
        {"Ctrl-Left", 0x7300},
        {"Ctrl-Right", 0x7400},
        {"Ctrl-Home", 0x7700},
        {"Ctrl-End", 0x7500},
        {"Ctrl-PgUp", 0x8400},
        {"Ctrl-PgDn", 0x7600},
        {"enter", 13},
        {"\xc3\xa9", 0x82}, // é
        {"F11", -1},
        {"F0", -1},
        {"Alt-1", -1},
        {"Ctrl-A", -1},
        {"Return", -1},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::script_key_code(c.name), c.code) << c.name;
}

TEST(ScriptParse, EveryCommand) {
    const std::string text = "# a comment\n"
                             "\n"
                             "key F1\n"
                             "type a b \n"
                             "click 10 20\n"
                             "click 10 20 right\n"
                             "press 1 2 middle\n"
                             "release 3 4\n"
                             "move 639 479\n"
                             "wait 1.25\n"
                             "shot out dir/screen.png\n"
                             "text screen.txt\r\n"
                             "score  grades/run 1.csv \n";
    std::vector<pc::ScriptCommand> cmds;
    std::string err;
    ASSERT_TRUE(pc::parse_script(text, "s", &cmds, &err)) << err;
    ASSERT_EQ(cmds.size(), 11u);
    EXPECT_EQ(cmds[0].kind, pc::ScriptCommand::Key);
    EXPECT_EQ(cmds[0].keys, std::vector<int>{0x3B00});
    EXPECT_EQ(cmds[0].line, 3);
    EXPECT_EQ(cmds[1].kind, pc::ScriptCommand::Type);
    // The blank before the line end is part of what is typed, unlike the trailing blanks of a
    // path.
    EXPECT_EQ(cmds[1].keys, (std::vector<int>{'a', ' ', 'b', ' '}));
    EXPECT_EQ(cmds[2].kind, pc::ScriptCommand::Click);
    EXPECT_EQ(cmds[2].x, 10);
    EXPECT_EQ(cmds[2].y, 20);
    // Buttons are numbered 0 left, 1 right, 2 middle, and a click that names none means the left
    // one.
    EXPECT_EQ(cmds[2].button, 0);
    EXPECT_EQ(cmds[3].button, 1);
    EXPECT_EQ(cmds[4].kind, pc::ScriptCommand::Press);
    EXPECT_EQ(cmds[4].button, 2);
    EXPECT_EQ(cmds[5].kind, pc::ScriptCommand::Release);
    EXPECT_EQ(cmds[6].kind, pc::ScriptCommand::Move);
    EXPECT_EQ(cmds[7].kind, pc::ScriptCommand::Wait);
    // Seconds in the script become whole microseconds: 1.25 gives 1250000.
    EXPECT_EQ(cmds[7].usec, 1250000u);
    EXPECT_EQ(cmds[8].kind, pc::ScriptCommand::Shot);
    EXPECT_EQ(cmds[8].path, "out dir/screen.png");
    EXPECT_EQ(cmds[9].kind, pc::ScriptCommand::Text);
    // The line ended in \r\n, so a script saved with DOS line ends must not leave a carriage
    // return in the file name.
    EXPECT_EQ(cmds[9].path, "screen.txt");
    EXPECT_EQ(cmds[10].kind, pc::ScriptCommand::Score);
    EXPECT_EQ(cmds[10].path, " grades/run 1.csv"); // one separator taken, trailing blanks dropped
}

// Covers missing and surplus arguments, coordinates off the screen (x stops at 639) and unknown
// words. "nan" and "inf" are listed because the standard number parsers accept them, so a wait has
// to refuse them separately.
TEST(ScriptParse, MalformedLinesAreNamed) {
    const char* bad[] = {
        "clik 1 2",      "key",        "key Foo",     "key a b",      "type",          "click 1",
        "click 1 2 3 4", "click -1 2", "click 640 0", "click 1 2 up", "move 1 2 left", "wait",
        "wait -1",       "wait 1s",    "wait nan",    "wait inf",     "shot",          "text   ",
        "type \x01",     "score",      "score  ",
    };
    for (const char* line : bad) {
        std::vector<pc::ScriptCommand> cmds;
        std::string err;
        std::string text = std::string("key a\n# fine\n") + line + "\nkey b\n";
        EXPECT_FALSE(pc::parse_script(text, "my.script", &cmds, &err)) << line;
        EXPECT_NE(err.find("my.script:3:"), std::string::npos) << err;
        // The message quotes the line as written, trailing blanks included.
        EXPECT_NE(err.find(line), std::string::npos) << err;
    }
}

// Two conditions must both hold before the next line is taken: the program calls host_wait, and it
// has read the keys given so far. Each step below meets one without the other and expects the
// count of lines to stand still.
TEST(ScriptRun, LinesAreTakenOnlyWhenTheProgramWaitsWithEarlierInputRead) {
    pc::headless_start();
    ASSERT_TRUE(pc::headless_load_script("key a\ntype bc\nkey F2\n", nullptr));
    EXPECT_FALSE(pc::kb_hit()); // polling alone takes no line
    EXPECT_EQ(pc::headless_script_lines_taken(), 0);
    pc::host_wait();
    EXPECT_EQ(pc::headless_script_lines_taken(), 1);
    EXPECT_TRUE(pc::kb_hit());
    // Gives the next wait a time to wake at, since the unread 'a' keeps the script from supplying
    // anything new.
    pc::host_wake_after(1000);
    pc::host_wait();
    EXPECT_EQ(pc::headless_script_lines_taken(), 1); // 'a' is unread still
    EXPECT_EQ(pc::kb_getch(), 'a');
    EXPECT_FALSE(pc::kb_hit()); // read, but the program has not waited yet
    EXPECT_EQ(pc::headless_script_lines_taken(), 1);
    pc::host_wait();
    EXPECT_EQ(pc::headless_script_lines_taken(), 2);
    EXPECT_EQ(pc::kb_getch(), 'b');
    EXPECT_EQ(pc::kb_getch(), 'c');
    // An empty keyboard buffer reads as -1, which keeps it apart from the 0 that announces an
    // extended key.
    EXPECT_EQ(pc::kb_getch(), -1);
    pc::host_wait();
    // F2 has the code 0x3C00 and arrives in two reads, first 0 and then the scan code 0x3C.
    EXPECT_EQ(pc::kb_getch(), 0);
    EXPECT_EQ(pc::kb_getch(), 0x3C);
    EXPECT_TRUE(pc::headless_script_done());
}

// For tests whose waits can run past the last line: the host then calls the quit hook, and this
// one lets the test carry on.
void ignore_quit() {}

TEST(ScriptRun, ABusyProgramTakesALinePerPassOfItsLoop) {
    // A loop that never sleeps (its wake-up always due) still waits once per pass.
    pc::headless_start();
    pc::host_set_quit_hook(ignore_quit);
    ASSERT_TRUE(pc::headless_load_script("key a\nkey b\nkey c\n", nullptr));
    std::string got;
    for (int pass = 0; pass < 4; ++pass) {
        // Pending keys are read before the wait, so every wait finds its earlier input consumed.
        // The first pass reads nothing and its wait brings 'a'; the second reads 'a' and its wait
        // brings 'b'; the fourth reads 'c', which gives "|a|b|c|".
        while (pc::kb_hit())
            got += char(pc::kb_getch());
        pc::host_wake_after(0);
        pc::host_wait();
        got += '|';
    }
    EXPECT_EQ(got, "|a|b|c|");
}

// A wait moves the clock to whichever comes first, the program's wake-up time or the end of the
// script's wait: here 25000, then 2500000. The wake-up time serves one wait only, and the wait
// that reaches the end also takes the key line after it.
TEST(ScriptRun, WaitMovesTheVirtualClockOnlyThroughHostWait) {
    pc::headless_start();
    ASSERT_TRUE(pc::headless_load_script("wait 2.5\nkey x\n", nullptr));
    EXPECT_FALSE(pc::kb_hit());
    EXPECT_FALSE(pc::kb_hit());
    EXPECT_EQ(pc::usec_now64(), 0u); // polling alone never moves time
    pc::host_wake_after(25000);
    pc::host_wait();
    EXPECT_EQ(pc::usec_now64(), 25000u); // woken when the program asked
    EXPECT_FALSE(pc::kb_hit());
    pc::host_wait(); // no wake-up time: straight to the end of the wait
    EXPECT_EQ(pc::usec_now64(), 2500000u);
    EXPECT_TRUE(pc::kb_hit());
    EXPECT_EQ(pc::kb_getch(), 'x');
}

TEST(ScriptRun, BusyProgramStillSeesTimeMove) {
    pc::headless_start();
    ASSERT_TRUE(pc::headless_load_script("wait 0.0105\n", nullptr));
    pc::kb_hit();
    int waits = 0;
    // The limit makes a clock that stands still fail the test instead of hanging it.
    while (!pc::headless_script_done() && waits < 100) {
        pc::host_wake_after(0);
        pc::host_wait();
        ++waits;
    }
    EXPECT_EQ(pc::usec_now64(), 10500u);
    EXPECT_EQ(waits, 11); // 1 ms per busy wait, the last one cut at the wait's end
}

// The quit hook takes no arguments, so its count lives in a global, and the test clears it before
// use.
int quit_count = 0;
void count_quit() {
    ++quit_count;
}

// The first wait brings the key, the loop reads it, and the second wait finds nothing left in the
// script and calls the hook. Hence at most two waits.
TEST(ScriptRun, EndOfScriptCallsTheQuitHook) {
    pc::headless_start();
    quit_count = 0;
    pc::host_set_quit_hook(count_quit);
    ASSERT_TRUE(pc::headless_load_script("key q\n", nullptr));
    int waits = 0;
    while (quit_count == 0 && waits < 10) {
        while (pc::kb_hit())
            pc::kb_getch();
        pc::host_wait();
        ++waits;
    }
    EXPECT_EQ(quit_count, 1);
    EXPECT_LE(waits, 2);
}

TEST(ScriptRun, MouseCommandsReachTheDriverOneAtATime) {
    pc::headless_start();
    pc::video_set_mode(0x10);
    int n;
    pc::mouse_reset(&n);
    ASSERT_TRUE(pc::headless_load_script("move 5 6\nclick 100 50\npress 7 8 right\n", nullptr));
    pc::host_wait();
    int x, y, b, count;
    // Asking for the mouse state counts as reading the move, which frees the script to go on at
    // the next wait.
    pc::mouse_get(&x, &y, &b);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(pc::headless_script_lines_taken(), 1);
    pc::host_wait(); // the move was read: the click comes now
    EXPECT_EQ(pc::headless_script_lines_taken(), 2);
    pc::mouse_press_info(0, &count, &x, &y);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // One click line holds both the press and the release, so both counts are 1 after a single
    // wait.
    pc::mouse_release_info(0, &count, &x, &y);
    EXPECT_EQ(count, 1);
    pc::host_wait();
    // The argument is a button number but the result is a mask of the buttons held: button 1 is
    // bit 1, so the value is 2.
    EXPECT_EQ(pc::mouse_press_info(1, &count, &x, &y), 2); // right button held
    EXPECT_EQ(count, 1);
}

// Unread keys hold the script back, but an unread mouse event does so for one wait only. Otherwise
// a program that never looks at the mouse would stall the script for good.
TEST(ScriptRun, UnreadMouseEventPassesWhenTheProgramWaitsTwice) {
    pc::headless_start();
    ASSERT_TRUE(pc::headless_load_script("click 1 1\nkey k\n", nullptr));
    pc::host_wait(); // the click is new: the program gets a chance to look
    EXPECT_FALSE(pc::kb_hit());
    pc::host_wait(); // it waited again instead: the script goes on
    EXPECT_TRUE(pc::kb_hit());
}

TEST(ScriptRun, ShotAndTextWriteTheScreen) {
    fs::path dir = temp_dir("shot");
    pc::headless_start();
    pc::video_set_mode(0x10);
    // No glyph is passed, so the text file has to come from the character codes of the cells. The
    // codes are from page 437 and must come out as UTF-8: 0xC4 as a line piece, 0x01 as a face.
    pc::video_put_cell(0, 0, 0xC4, 0x07, nullptr, 8, 14);
    pc::video_put_cell(1, 0, 'K', 0x07, nullptr, 8, 14);
    pc::video_put_cell(79, 24, 0x01, 0x07, nullptr, 8, 14);
    std::string script =
        "shot " + (dir / "s.png").string() + "\ntext " + (dir / "s.txt").string() + "\n";
    ASSERT_TRUE(pc::headless_load_script(script, nullptr));
    pc::host_set_quit_hook(ignore_quit);
    // One wait carries out both lines, since neither gives the program anything to read.
    pc::host_wait();
    std::string png = read_file(dir / "s.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // PNG stores numbers with the high byte first. The width is at offset 16 and the height at 20,
    // after the 8-byte signature and the length and name of the first chunk. The size check above
    // keeps these reads inside the string.
    auto be32 = [&](size_t at) {
        return (uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) |
               (uint8_t(png[at + 2]) << 8) | uint8_t(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 640);
    EXPECT_EQ(be32(20), 350);
    std::string txt = read_file(dir / "s.txt");
    std::vector<std::string> lines;
    std::stringstream ss(txt);
    for (std::string l; std::getline(ss, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0].substr(0, 4), "\xe2\x94\x80K");                 // ─K
    // The face takes three bytes in UTF-8, and as it was put in column 79, the last one, it must
    // end its line.
    EXPECT_EQ(lines[24].substr(lines[24].size() - 3), "\xe2\x98\xba"); // ☺
    fs::remove_all(dir);
}

std::vector<std::string> scored;
bool score_ok = true;
// The result tells the host whether the file was written; score_ok lets a test play a program that
// fails.
bool record_score(const std::string& path) {
    scored.push_back(path);
    return score_ok;
}

// A score line gives the program nothing to read, so the same wait goes on to the line after it.
// The second score comes only once 'x' has been read.
TEST(ScriptRun, ScoreHandsItsFileToTheProgramsHookInOrder) {
    pc::headless_start();
    scored.clear();
    score_ok = true;
    pc::host_set_score_hook(record_score);
    pc::host_set_quit_hook(ignore_quit); // the script's end would end the test
    ASSERT_TRUE(pc::headless_load_script("score a.csv\nkey x\nscore b.csv\n", nullptr));
    pc::host_wait();
    EXPECT_EQ(scored, std::vector<std::string>{"a.csv"}); // taken with the key after it
    EXPECT_EQ(pc::kb_getch(), 'x');
    pc::host_wait();
    EXPECT_EQ(scored, (std::vector<std::string>{"a.csv", "b.csv"}));
    EXPECT_TRUE(pc::headless_script_done());
}

// EXPECT_EXIT runs each block in a child process, so the hook and the score_ok value set there do
// not reach later tests. The expected text is matched as a pattern against what the child writes
// to stderr.
TEST(ScriptRunDeathTest, ScoreThatCannotBeWrittenOrHasNoHookStopsWithStatus2) {
    EXPECT_EXIT(
        {
            pc::headless_start();
            score_ok = false;
            pc::host_set_score_hook(record_score);
            pc::headless_load_script("score /nowhere/x.csv\n", nullptr);
            pc::host_wait();
        },
        ::testing::ExitedWithCode(2), "script:1: cannot write /nowhere/x.csv");
    EXPECT_EXIT(
        {
            pc::headless_start();
            pc::headless_load_script("key a\nscore x.csv\n", nullptr);
            pc::host_wait();
            pc::kb_getch();
            pc::host_wait();
        },
        ::testing::ExitedWithCode(2), "script:2: this program keeps no scores");
}

TEST(ScriptRunDeathTest, MalformedScriptFileStopsWithStatus2) {
    fs::path dir = temp_dir("bad");
    { std::ofstream(dir / "bad.txt") << "key a\nwiggle 3\n"; }
    std::string path = (dir / "bad.txt").string();
    // The environment is changed in the child only, so later tests do not inherit the script. The
    // pattern names just the end of the path, because the directory differs from run to run.
    EXPECT_EXIT(
        {
            setenv("KORVAL_VIDEO", "headless", 1);
            setenv("KORVAL_SCRIPT", path.c_str(), 1);
            pc::host_start();
        },
        ::testing::ExitedWithCode(2), "bad.txt:2: unknown command: wiggle 3");
    fs::remove_all(dir);
}

// Runs the demo inside dir, so the relative paths in the script and out.txt land there. The
// wrapper follows the variable settings on the command line, so it may begin with further settings
// and the demo inherits them all. Returns the exit status, or -1 if the shell did not exit
// normally.
int run_demo(const fs::path& dir, const std::string& script, const std::string& video,
             const std::string& wrapper = "") {
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the shell starts.
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = "cd '" + dir.string() + "' && KORVAL_VIDEO=" + video +
                      " KORVAL_SCRIPT=script.txt " + wrapper +
                      " '" PLATFORM_DEMO "' > out.txt 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Between the two shots the demo gets F1, which draws nothing, and '!', which adds a cell, so the
// pictures must differ. There is no Esc: the end of the script calls the demo's quit hook, and it
// leaves its loop with status 0.
const char* kDemoScript = "type Hello\n"
                          "click 100 100\n"
                          "wait 0.5\n"
                          "press 200 120\n"
                          "release 200 120\n"
                          "shot a.png\n"
                          "text a.txt\n"
                          "key F1\n"
                          "type !\n"
                          "shot b.png\n";

TEST(ScriptRun, SameScriptGivesIdenticalScreens) {
    fs::path one = temp_dir("det1"), two = temp_dir("det2");
    ASSERT_EQ(run_demo(one, kDemoScript, "headless"), 0) << read_file(one / "out.txt");
    ASSERT_EQ(run_demo(two, kDemoScript, "headless"), 0) << read_file(two / "out.txt");
    for (const char* f : {"a.png", "b.png", "a.txt"}) {
        std::string x = read_file(one / f);
        // Two empty files would compare equal, so each must have content before the comparison
        // means anything.
        ASSERT_FALSE(x.empty()) << f;
        EXPECT_EQ(x, read_file(two / f)) << f;
    }
    EXPECT_NE(read_file(one / "a.png"), read_file(one / "b.png")); // the '!' shows
    std::string txt = read_file(one / "a.txt");
    EXPECT_NE(txt.find("Hello"), std::string::npos);
    fs::remove_all(one);
    fs::remove_all(two);
}

TEST(SdlHost, SmokeUnderXvfb) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    // The display search starts at 100 to 899, picked by process id (12345 gives 445), so that
    // parallel runs seldom start at the same number; -a moves on if it is taken.
    fs::path dir = temp_dir("sdl");
    // The desktop bus and GL libraries SDL loads keep one-time allocations to the end; in a
    // sanitizer build those would fail the run, so leak checking is off for this child only.
    int rc = run_demo(dir, "type Hi\nclick 320 100\nwait 0.2\nshot sdl.png\nkey Esc\n", "sdl",
                      "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -n " +
                          std::to_string(100 + getpid() % 800) + " -s '-screen 0 1600x1200x24'");
    ASSERT_EQ(rc, 0) << read_file(dir / "out.txt");
    std::string png = read_file(dir / "sdl.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Two low bytes are enough for these sizes: 640 is 0x0280 and 350 is 0x015E. The shot has the
    // size of the PC screen, whatever the size of the window.
    EXPECT_EQ(uint8_t(png[18]) << 8 | uint8_t(png[19]), 640);
    EXPECT_EQ(uint8_t(png[22]) << 8 | uint8_t(png[23]), 350);
    fs::remove_all(dir);
}

} // namespace
