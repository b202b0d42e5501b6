// The sdl host driven live under Xvfb with real X input from xdotool: the demo program logs
// the PC codes and screen pixels it receives, and the window's own pixels are read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../common/files.h"
#include "../common/test_dir.h"
#include "../common/tools.h"

namespace fs = std::filesystem;

namespace {

using testutil::have;
using testutil::read_file;

// Where xvfb-run starts looking for a free display. Tests run in parallel, and two runs that
// start looking at the same number can both pick it; starting from the process id spreads them.
std::string xvfb_first_display() {
    return std::to_string(100 + getpid() % 800);
}

// Runs `body` (shell, with $wid the demo's window and $pid its process) under a fresh Xvfb,
// after the demo has started and shown its window. Writes the demo's exit status to rc.txt.
// Returns false when the run itself could not be set up (the reason is in out.txt).
bool run_live(const fs::path& dir, const std::string& body) {
    std::ofstream(dir / "drive.sh")
        << "cd '" << dir.string()
        << "' || exit 9\n"
           "KORVAL_VIDEO=sdl KORVAL_DEMO_LOG=log.txt timeout 30 '" PLATFORM_DEMO "' & pid=$!\n"
           "wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^KORVAL$' | head -n 1)\n"
           "[ -n \"$wid\" ] || { echo 'no window'; kill $pid; exit 9; }\n"
           "for i in $(seq 100); do grep -q ready log.txt 2>/dev/null && break; sleep 0.05; done\n"
           "xdotool windowfocus --sync $wid\n"
           "XWIN='" XWIN "'\n"
           // Waits (at most 5 s) for a line in the demo's log.
           "waitlog() { for i in $(seq 100); do grep -q \"$1\" log.txt && return; sleep 0.05; "
           "done; }\n"
           // Reads window pixels until they are the expected ones (at most 5 s), keeps the last.
           "pixels() { want=\"$1\"; shift; for i in $(seq 100); do\n"
           "  got=$(\"$XWIN\" pixel $wid \"$@\" | tr '\\n' ' '); [ \"$got\" = \"$want\" ] && "
           "break; sleep 0.05\n"
           "done; echo \"$got\" >> pixels.txt; }\n"
        << body << "\nwait $pid; echo $? > rc.txt\n";
    // Leak checking is off for the child: the desktop libraries SDL loads keep one-time
    // allocations to the end, and a cut connection leaves SDL unstopped on purpose.
    std::string cmd = "cd '" + dir.string() + "' && ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -n " +
                      xvfb_first_display() +
                      " -s '-screen 0 1600x1200x24' "
                      "sh drive.sh > out.txt 2>&1";
    return std::system(cmd.c_str()) == 0 && fs::exists(dir / "rc.txt");
}

// A new directory, removed when the test ends.
fs::path fresh_dir(const std::string& tag) {
    return testutil::test_dir("korval_live_" + tag);
}

#define SKIP_WITHOUT_X()                                                                           \
    if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";                            \
    if (!have("xdotool")) GTEST_SKIP() << "xdotool is not installed";                              \
    if (std::string(XWIN).empty()) GTEST_SKIP() << "built without Xlib"

TEST(SdlLive, RealKeysClicksAndTheWindowPicture) {
    SKIP_WITHOUT_X();
    fs::path dir = fresh_dir("input");
    // Window (100, 200) of 1280x960 is screen pixel (50, 73); its far corner the screen's.
    // Widened to 1400x960 the picture keeps 1280x960 in the middle with bars of 60: window
    // x 30 lies in the left bar (held at screen x 0), window (800, 10) is screen (370, 3).
    // Sampled pixels: the green bar (screen 100, 275), the cyan frame (screen 10, 175),
    // black inside; after widening the bars and the same two, moved right by 60.
    ASSERT_TRUE(run_live(dir,
                         "xdotool getwindowgeometry $wid | grep Geometry > geometry.txt\n"
                         "pixels '00AA00 55FFFF 000000 ' 201 756 20 481 640 100\n"
                         "xdotool key --delay 30 a Return F1 alt+x shift+Tab Left Print\n"
                         "xdotool mousemove --window $wid 100 200 click 1\n"
                         "xdotool mousemove --window $wid 1279 959 click 3\n"
                         "xdotool windowsize --sync $wid 1400 960\n"
                         "xdotool mousemove --window $wid 30 480 click 1\n"
                         "xdotool mousemove --window $wid 800 10 click 1\n"
                         "waitlog 'press 0 370 3'\n"
                         "pixels '000000 55FFFF 00AA00 000000 ' 30 480 80 481 261 756 1399 959\n"
                         "\"$XWIN\" close $wid\n"))
        << read_file(dir / "out.txt");
    EXPECT_EQ(read_file(dir / "rc.txt"), "0\n") << read_file(dir / "out.txt");
    EXPECT_EQ(read_file(dir / "geometry.txt"), "  Geometry: 1280x960\n");
    // Each key exactly once (no text event doubling a key-down), in order; PrtSc is the
    // host's own and writes a screenshot into the current directory instead.
    EXPECT_EQ(read_file(dir / "log.txt"),
              "ready\n"
              "key 0061\nkey 000D\nkey 3B00\nkey 2D00\nkey 0F00\nkey 4B00\n"
              "press 0 50 73\npress 1 639 349\n"
              "press 0 0 175\npress 0 370 3\n"
              "quit\n");
    EXPECT_EQ(read_file(dir / "pixels.txt"),
              "00AA00 55FFFF 000000 \n"          // 1280x960
              "000000 55FFFF 00AA00 000000 \n"); // 1400x960: bar, frame, green, bar
    std::string png = read_file(dir / "korval001.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(uint8_t(png[18]) << 8 | uint8_t(png[19]), 640);
    EXPECT_EQ(uint8_t(png[22]) << 8 | uint8_t(png[23]), 350);
    fs::remove_all(dir);
}

// However the window goes, the program's quit hook runs and it ends normally.
TEST(SdlLive, ClosingTheWindowRunsTheQuitHook) {
    SKIP_WITHOUT_X();
    struct Case {
        const char* how;
        const char* command;
    } cases[] = {
        {"close button", "\"$XWIN\" close $wid"},     // what a window manager sends
        {"destroyed", "xdotool windowclose $wid"},    // another client destroys the window
        {"client killed", "xdotool windowkill $wid"}, // xkill: the X connection is cut
    };
    for (const Case& c : cases) {
        fs::path dir = fresh_dir("close");
        ASSERT_TRUE(run_live(dir, std::string(c.command) + "\n")) << c.how << "\n"
                                                                  << read_file(dir / "out.txt");
        EXPECT_EQ(read_file(dir / "log.txt"), "ready\nquit\n") << c.how << "\n"
                                                               << read_file(dir / "out.txt");
        EXPECT_EQ(read_file(dir / "rc.txt"), "0\n") << c.how << "\n" << read_file(dir / "out.txt");
        fs::remove_all(dir);
    }
}

} // namespace
