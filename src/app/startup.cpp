// Program start-up, the command line, the main loop and Exit.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "display/gwin.h"
#include "display/overview.h"
#include "display/shell.h"
#include "display/trend.h"
#include "files/config.h"
#include "files/datalog.h"
#include "files/scorefile.h"
#include "platform/host.h"
#include "sim/globals.h"
#include "sim/history.h"
#include "sim/plant.h"
#include "toolkit/toolkit.h"
#include "tune/tracker.h"

namespace {
const char* const kHelpText[] = {
    "Korval Command Line Options\n",
    "\n",
    "korval <filename> /L /H /X\n",
    "\n",
    "where: \n",
    "\n",
    "       <filename> is a previously saved configuration file to be loaded\n",
    "       /L will remove the setup and autotune buttons from korval\n",
    "       /H will display this message\n",
    "       /X exercise mode: hides the process dynamics and the valve curve\n",
};

bool finished = false;

// Footer of an open log, mouse and windows closed: what Exit leaves behind. Done once, even
// when a quit request arrives while the end is already under way.
void finish() {
    if (finished) return;
    finished = true;
    if (logdata == 1) writefooter();
    s_close();
    w_closeall();
}

// The window was closed or a script ran out, perhaps inside a dialog or the message box:
// the program ends as Exit does, from wherever it is, with status 0. A request that comes
// while the end is under way returns and lets that end complete.
void quithook() {
    if (finished) return;
    finish();
    pc::host_stop();
    std::fflush(stdout);
    std::exit(0);
}

// `score FILE` of a script: the responses as they stand after the steps taken so far.
bool scorehook(const std::string& path) {
    return appendscores(path.c_str(), static_cast<double>(clkcnt) * plant.tloop, korval::responses);
}

// 'L', 'H' or 'X' for those switches, 0 for a file name. '/' also starts every absolute path
// here: only "/L", "/H" and "/X" exactly, in either case, are switches; every other argument
// names a file.
int switchletter(const char* arg) {
    const bool two = arg[0] == '/' && arg[1] != '\0' && arg[2] == '\0';
    const int c = two ? std::toupper(static_cast<unsigned char>(arg[1])) : 0;
    return c == 'L' || c == 'H' || c == 'X' ? c : 0;
}

// /H anywhere on the line: the help text, and the run ends there, before any display is
// looked for, so it works on a text console too.
bool askedforhelp(int argc, char* argv[]) {
    for (int a = 1; a < argc; ++a)
        if (switchletter(argv[a]) == 'H') return true;
    return false;
}

// False when the text could not be written (a closed pipe, a full disk), so /H does not
// report success for help nobody got.
bool printhelp() {
    for (const char* line : kHelpText)
        std::fputs(line, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// File names are loaded in order; /L hides Setup and AutoTune, /X starts an exercise. A name
// that does not load changes nothing, but an exercise cannot start without its plant (the
// learner would tune the wrong one unawares): then the message that ends the start, else
// empty.
std::string commandline(int argc, char* argv[]) {
    std::string failed;
    for (int a = 1; a < argc; ++a) {
        const int letter = switchletter(argv[a]);
        if (letter == 'L') {
            lockout = 1;
        } else if (letter == 'X') {
            exercise = 1;
        } else if (letter == 0) {
            bool whole = false;
            const ConfigResult r = readconfig(argv[a], &whole);
            if (r != CONFIG_OK && failed.empty())
                failed = std::string(r == CONFIG_NOT_FOUND ? "Exercise file not found: "
                                                           : "Exercise file cannot be read: ") +
                         argv[a];
            // A short or long file loads as far as it goes; an exercise would then be a plant
            // partly the built-in one under the exercise's name.
            if (r == CONFIG_OK && !whole && failed.empty())
                failed = std::string("Exercise file is not a KORVAL configuration: ") + argv[a];
        }
    }
    return exercise == 1 ? failed : std::string();
}
} // namespace

void installshell() {
    shell.waitmessage = waitmessage;
    shell.showmain = showmain;
    shell.showhelp = showhelp;
    shell.resetsimtime = resetsimtime;
}

void initall() {
    curview = 1;
    logdata = numlogpts = ctrlogpts = simulate = 0;
    sim_time = 0;
    clkcnt = 0;
    deg0 = deg1 = deg2 = 0.0;
    curloop = 0;
    lockout = 0;
    exercise = 0;
    g_init(6);
    setupcolor();
    d_change(D_SYSFAST, 1);
    d_change(D_FCHECK, 1);
    d_change(D_FBEEPERR, 1);
    // Valve curves, fname, loop and plant defaults, valve tables and the generator's seed.
    initsim(pc::host_random_seed());
}

namespace {
// A history cleared with the clock starts with the plant as the command left it (a Read or
// Reset loads its file after the reset): a bump made before the first step then has a sample
// before it, where Identify found no step at all in a plant read and bumped at once.
void startrecord() {
    if (korval::history[0].size() == 0) korval::recordhistory(clkcnt * plant.tloop);
}
} // namespace

int startup(int argc, char* argv[]) {
    // A write into a pipe whose reader has gone or past a file-size limit fails and is
    // handled where it happens; by default either signal would end the program at once.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    if (askedforhelp(argc, argv)) return printhelp() ? 0 : 1;
    installshell();
    pc::host_start();
    pc::host_set_quit_hook(quithook);
    pc::host_set_score_hook(scorehook);
    // Each message is a whole line, so the shell's prompt does not follow it on the same line.
    if (d_vidtype() != 5) {
        std::fputs("This program requires a VGA display to operate\n", stdout);
        std::fflush(stdout);
        pc::host_stop();
        return 1;
    }
    screensettings();
    if (s_open() == -1) {
        std::fputs("This program requires a Mouse to operate\n", stdout);
        std::fflush(stdout);
        pc::host_stop();
        return 1;
    }
    initall();
    openframe();
    loadcmdfile("default.dat");
    const std::string failed = commandline(argc, argv);
    if (!failed.empty()) {
        s_close();
        w_closeall();
        pc::host_stop();
        std::fprintf(stderr, "%s\n", failed.c_str());
        return 1;
    }
    if (exercise == 1) keepexerciseplant();
    initgwin();
    showgraph();
    w_umessage(mainwin, "[ KORVAL v2.2 ]");
    createbuttons();
    d_change(D_WSHADOW, 4);
    d_change(D_WSHADCOLOR, 15);
    grayoverview();
    showmain();
    mcursor();
    k_idle(idlefunc);
    korval::responses.watch(plant);
    startrecord();
    return -1;
}

uint16_t mainpass(uint16_t key) {
    if (!k_ready() && !s_keyready()) {
        // Nothing to do until input arrives or the idle tick's next step is due.
        pc::host_wait();
        return key;
    }
    Mouse_State mstate{};
    key = s_getkey(&mstate);
    dispatch(key);
    // After a time reset the plant as the command left it is what later changes are measured
    // from (a Read or Reset loads its file after the reset).
    if (!korval::responses.watching()) korval::responses.watch(plant);
    startrecord();
    highlight();
    return key;
}

void mainloop() {
    uint16_t key = 0;
    while (key != KEY_ALT_X)
        key = mainpass(key);
}

void finishrun() {
    finish();
    pc::host_stop();
}

int korval_main(int argc, char* argv[]) {
    const int status = startup(argc, argv);
    if (status >= 0) return status;
    mainloop();
    finishrun();
    return 0;
}
