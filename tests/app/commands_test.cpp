// The command table on a started program: refusals while running and with /L, keys typed
// ahead of a page, and the end of the run by Exit or by the host's quit request.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../common/files.h"
#include "../common/test_dir.h"
#include "app/app.h"
#include "files/datalog.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/video.h"
#include "sim/globals.h"
#include "started.h"
#include "toolkit/events.h"

namespace {
using apptest::screen;

using testutil::read_file;

// A headless host whose input has run out would end the program as Exit does, with status 0,
// which would let a stuck test pass; here it fails loudly instead.
void inputranout() {
    std::fputs("the program waited for input that never came\n", stderr);
    std::_Exit(3);
}

// Starts the program in a fresh directory (or, with `here`, the current one); returns the
// fresh one, which goes when the test ends.
std::string start(std::vector<std::string> args = {}, bool guard = true, bool here = false) {
    const std::string made = here ? std::string() : testutil::test_dir("korval_cmd");
    if (!here && (made.empty() || chdir(made.c_str()) != 0)) return {};
    setenv("KORVAL_VIDEO", "headless", 1);
    unsetenv("KORVAL_SCRIPT");
    setenv("KORVAL_SEED", "1", 1);
    args.insert(args.begin(), "korval");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(startup(static_cast<int>(args.size()), argv.data()), -1);
    if (guard) pc::host_set_quit_hook(inputranout);
    return made;
}

bool loadscript(const std::string& text) {
    std::string error;
    const bool ok = pc::headless_load_script(text, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

// Starts a data log of `points` rows under `name`, as the set-up dialog's OK does.
void startlog(const char* name, int points) {
    std::snprintf(logfname, sizeof logfname, "%s", name);
    numlogpts = static_cast<decltype(numlogpts)>(points);
    logdata = 1;
    writeheader();
    ASSERT_NE(lfp, nullptr);
}

// Rows after "[Data]", each ended by CR LF.
int logrows(const std::string& text) {
    const size_t data = text.find("[Data]\r\n");
    if (data == std::string::npos) return -1;
    int rows = 0;
    for (size_t i = data + 8; i < text.size(); ++i)
        rows += text[i] == '\n';
    return rows;
}

bool rowsshow(const std::string& dump, const char* text) {
    return dump.find(text) != std::string::npos;
}
} // namespace

TEST(Commands, RefusedWhileRunningLeaveTheScreenAlone) {
    start();
    togglesim();
    ASSERT_EQ(simulate, 1);
    struct Case {
        uint16_t code;
        const char* what;
    } cases[] = {
        {BTN_LOOP, "Loop"}, {BTN_TUNING, "Tuning"}, {BTN_LIMITS, "Limits"},  {BTN_SETUP, "Setup"},
        {BTN_READ, "Read"}, {BTN_SAVE, "Save"},     {BTN_RESET, "Reset"},    {BTN_ABOUT, "About"},
        {KEY_F1, "Help"},   {KEY_ALT_V, "Alt-V"},   {KEY_ALT_A, "AutoTune"},
    };
    const std::vector<uint8_t> before = screen();
    for (const Case& c : cases) {
        EXPECT_FALSE(dispatch(c.code)) << c.what;
        EXPECT_EQ(simulate, 1) << c.what;
    }
    EXPECT_EQ(screen(), before);
    // Loop and view switches, run/stop and Exit still act.
    for (uint16_t code : {KEY_F3, KEY_ALT_G, BTN_OVERVIEW, KEY_F2, KEY_ALT_X})
        EXPECT_TRUE(dispatch(code)) << code;
    EXPECT_TRUE(dispatch(KEY_SPACE));
    EXPECT_EQ(simulate, 0);
}

TEST(Commands, AltGAndAltOSwitchTheViewWhileRunningToo) {
    start();
    togglesim();
    ASSERT_EQ(curview, 1);
    EXPECT_TRUE(dispatch(KEY_ALT_G));
    EXPECT_EQ(curview, 0);
    EXPECT_TRUE(dispatch(KEY_ALT_O));
    EXPECT_EQ(curview, 1);
    togglesim();
}

TEST(Commands, BeforeTheFirstEventOnlyOverviewIsGrayed) {
    start();
    // Normal buttons are blue (1), grayed ones light grey (7); pixels inside the labels' rows.
    const auto at = testutil::pixel;
    EXPECT_EQ(at(39 * 8 + 2, 19 * 14), 7); // OVERVIEW
    EXPECT_EQ(at(27 * 8, 19 * 14), 1);     // LIC1000
    EXPECT_EQ(at(39 * 8 + 2, 21 * 14), 1); // GRAPH
}

TEST(Commands, LockoutRefusesSetupAndAutoTuneWhenStopped) {
    start({"/L"});
    ASSERT_EQ(lockout, 1);
    const std::vector<uint8_t> before = screen();
    EXPECT_FALSE(dispatch(BTN_SETUP));
    EXPECT_FALSE(dispatch(KEY_ALT_A));
    EXPECT_EQ(screen(), before);
}

namespace {
struct PageCase {
    uint16_t code;
    const char* title;
};
class TypedAhead : public ::testing::TestWithParam<PageCase> {};
} // namespace

// Each page in a process of its own: a started program cannot be started again.
TEST_P(TypedAhead, KeysWaitingWhenThePageOpensAreDropped) {
    // The keys wait before the page opens; the script's lines come only once they have been
    // read or dropped, so the dump shows whether the page survived them.
    const PageCase c = GetParam();
    const std::string dir = start();
    for (int key : {KEY_ESC, KEY_ENTER, int('x'), KEY_ESC})
        pc::headless_key(key);
    ASSERT_TRUE(loadscript("wait 0.05\ntext page.txt\nkey Enter\n"));
    EXPECT_TRUE(dispatch(c.code));
    EXPECT_TRUE(pc::headless_script_done());
    EXPECT_TRUE(rowsshow(read_file(dir + "/page.txt"), c.title));
    EXPECT_FALSE(k_ready()); // nothing typed ahead is left for the main window either
}
INSTANTIATE_TEST_SUITE_P(Pages, TypedAhead,
                         ::testing::Values(PageCase{KEY_F1, "[ GENERAL HELP ]"},
                                           PageCase{BTN_ABOUT, "[ ABOUT ]"}));

TEST(TypeAhead, KeysTypedRightAfterTheSaveClickReachItsNameFieldInOrder) {
    // Everything arrives before the program looks: the click on Save, the name, Enter to
    // end the edit, Enter for OK and Alt-X.
    const std::string dir = start();
    pc::headless_mouse(124, 329, 1);
    pc::headless_mouse(124, 329, 0);
    for (int key : {int('T'), int('R'), int('I'), int('A'), int('L'), int('1'), KEY_ENTER,
                    KEY_ENTER, KEY_ALT_X})
        pc::headless_key(key);
    mainloop();
    EXPECT_EQ(read_file(dir + "/TRIAL1.dat").size(), 3364u);
    EXPECT_NE(access((dir + "/RIAL1.dat").c_str(), F_OK), 0);
    finishrun();
}

TEST(Exit, AltXWhileLoggingClosesTheLogAndTheWindows) {
    const std::string dir = start();
    startlog("exit.log", 1000);
    togglesim();
    ASSERT_TRUE(loadscript("wait 1\nkey Alt-X\n"));
    mainloop();
    EXPECT_EQ(simulate, 1); // Alt-X acts while running
    EXPECT_GT(ctrlogpts, 20);
    EXPECT_LT(ctrlogpts, 1000);
    finishrun();
    EXPECT_EQ(lfp, nullptr);
    EXPECT_EQ(logrows(read_file(dir + "/exit.log")), ctrlogpts);
    EXPECT_EQ(pc::video_get_mode(), 3); // the screen the program found
}

namespace {
// Checked as the process ends: the run must have ended as Exit ends it.
void endedasexit() {
    if (lfp != nullptr) std::_Exit(4);            // log still open
    if (pc::video_get_mode() != 3) std::_Exit(5); // windows not closed
    std::FILE* f = std::fopen("ended", "wb");
    if (f) std::fclose(f);
}

// Opens a window by `code` with a log open and no more input: the host asks the program to
// quit while it waits inside the window.
void quitinside(uint16_t code, const char* message) {
    start({}, false, true);
    startlog("quit.log", 100);
    std::atexit(endedasexit);
    if (message)
        waitmessage(message);
    else
        dispatch(code);
    std::_Exit(6); // the window returned: nobody ended the run
}
} // namespace

TEST(Quit, InputEndingInsideAWindowEndsTheRunAsExit) {
    struct Case {
        uint16_t code;
        const char* message;
        const char* what;
    } cases[] = {
        {KEY_F1, nullptr, "help page"},       {BTN_ABOUT, nullptr, "About"},
        {KEY_ALT_V, nullptr, "valve table"},  {BTN_LOOP, nullptr, "Loop dialog"},
        {BTN_SETUP, nullptr, "Setup dialog"}, {0, "File Not Found!", "message box"},
    };
    for (const Case& c : cases) {
        const std::string made = testutil::test_dir("korval_quit");
        ASSERT_FALSE(made.empty());
        ASSERT_EQ(chdir(made.c_str()), 0);
        EXPECT_EXIT(quitinside(c.code, c.message), ::testing::ExitedWithCode(0), "") << c.what;
        EXPECT_EQ(access("ended", F_OK), 0) << c.what;
        EXPECT_EQ(logrows(read_file("quit.log")), 0) << c.what; // header complete, no rows
    }
}
