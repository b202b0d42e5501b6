// The real program in a window under Xvfb (no window manager), driven by xdotool: quick
// clicks as a touchpad tap sends them, and Alt-Enter's full screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../common/files.h"
#include "../common/tempdir.h"
#include "../common/tools.h"
#include "harness.h"
#include "platform/video.h"
#include "sim/image.h"
#include "sim/plant.h"

namespace {
using testutil::have;
using testutil::read_file;

// Runs korval in a window on a fresh 1600x1200 Xvfb in `dir`, then `body` (shell, with $wid the
// window), then Alt-X. Returns the program's exit status, -1 when the run could not be set up.
int runlive(const std::string& dir, const std::string& body) {
    std::ofstream(dir + "/drive.sh")
        << "cd '" << dir
        << "' || exit 9\n"
           "KORVAL_VIDEO=sdl timeout 60 '" KORVAL_BINARY "' & pid=$!\n"
           "wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^KORVAL$' | head -n 1)\n"
           "[ -n \"$wid\" ] || { echo 'no window'; kill $pid; exit 9; }\n"
           "sleep 1\n"
           "xdotool windowfocus --sync $wid\n"
           // Waits (at most 5 s) for a file to appear.
           "waitfile() { for i in $(seq 100); do [ -e \"$1\" ] && return; sleep 0.05; done; }\n"
        << body << "\nxdotool key alt+x\nwait $pid; echo $? > rc.txt\n";
    const std::string cmd = "cd '" + dir + "' && ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -n " +
                            std::to_string(100 + getpid() % 800) +
                            " -s '-screen 0 1600x1200x24' sh drive.sh > out.txt 2>&1";
    if (std::system(cmd.c_str()) != 0) return -1;
    const std::string rc = read_file(dir + "/rc.txt");
    return rc.empty() ? -1 : std::atoi(rc.c_str());
}

// A press and release together at window position (x, y), as a touchpad tap sends them.
std::string tap(int x, int y) {
    return "xdotool mousemove --window $wid " + std::to_string(x) + " " + std::to_string(y) +
           " click 1\nsleep 0.5\n";
}

#define SKIP_WITHOUT_X()                                                                           \
    if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";                            \
    if (!have("xdotool")) GTEST_SKIP() << "xdotool is not installed"
} // namespace

TEST(Live, QuickClicksOnTheButtonsOfTheReadAndSaveBoxes) {
    SKIP_WITHOUT_X();
    // The 1280x960 window shows screen pixel (x, y) at window (2x, 960y/350).
    const auto at = [](int x, int y) { return tap(2 * x + 1, y * 960 / 350 + 1); };
    initsim(1);
    plant.loop[0].sp = 77.0;
    std::vector<uint8_t> img(imagesize);
    encodeimage(img.data());
    const testutil::TempDir made("korval_live");
    const std::string dir = made.str();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/SRC.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(img.data()), std::streamsize(img.size()));
    // Read (132, 301): the box opens with its name field in editing; the name, then a tap on
    // OK (216, 287). A second Read box goes with a tap on CANCEL (320, 287). Save (132, 329):
    // the name, then a tap on the WRITE FILE box's OK (272, 259).
    const int rc =
        runlive(dir, at(132, 301) + "xdotool type SRC.dat\nsleep 0.5\n" + at(216, 287) +
                         at(132, 301) + at(320, 287) + at(132, 329) +
                         "xdotool type OUT\nsleep 0.5\n" + at(272, 259) + "waitfile OUT.dat\n");
    ASSERT_EQ(rc, 0) << read_file(dir + "/out.txt");
    const std::string out = read_file(dir + "/OUT.dat");
    ASSERT_EQ(out.size(), imagesize) << read_file(dir + "/out.txt");
    plantdef p{};
    vlvdef user{};
    decodeimage(p, user, reinterpret_cast<const uint8_t*>(out.data()), out.size());
    EXPECT_EQ(p.loop[0].sp, 77.0); // SRC.dat was read, and the CANCEL tap changed nothing
}

TEST(Live, AltEnterWithoutAWindowManagerFillsTheDisplayAndClicksFollow) {
    SKIP_WITHOUT_X();
    if (std::string(XWIN).empty()) GTEST_SKIP() << "built without Xlib";
    // The picture the window should show: the start screen as the headless host draws it.
    KorvalRun start = runkorval("shot start.png\n");
    ASSERT_EQ(start.status, 0) << start.out;
    const Shot s = readshot(start.dir + "/start.png");
    ASSERT_TRUE(s.ok());
    // Screen points near the picture's four corners, in the plant picture, the tank's liquid
    // and two buttons (away from the clock and the pointer), each at its place in a 1600x1200
    // full screen: x 2.5 times, y 1200/350.
    const int points[][2] = {{2, 2},     {637, 2},   {2, 347},  {637, 347},
                             {100, 150}, {280, 220}, {26, 268}, {424, 326}};
    std::string xy, want;
    for (const auto& p : points) {
        xy += " " + std::to_string(p[0] * 5 / 2 + 1) + " " + std::to_string(p[1] * 1200 / 350 + 1);
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "%06X", pc::kPalette[s.at(p[0], p[1]) & 15]);
        want += std::string(rgb) + " ";
    }
    const testutil::TempDir made("korval_live");
    const std::string dir = made.str();
    ASSERT_FALSE(dir.empty());
    // Alt-Enter; the window's place and what it shows; a tap on Save where the full-screen
    // picture has it, a name and two Enters; Alt-Enter back.
    const int rc =
        runlive(dir, "xdotool key alt+Return\nsleep 1\n"
                     "xdotool getwindowgeometry $wid | grep -v Window > full.txt\n"
                     "'" XWIN "' pixel $wid" +
                         xy + " | tr '\\n' ' ' > pixels.txt\n" +
                         tap(132 * 5 / 2 + 1, 329 * 1200 / 350 + 1) +
                         "xdotool type FULL\nxdotool key Return Return\nwaitfile FULL.dat\n"
                         "xdotool key alt+Return\nsleep 1\n"
                         "xdotool getwindowgeometry $wid | grep -v Window > back.txt\n");
    ASSERT_EQ(rc, 0) << read_file(dir + "/out.txt");
    EXPECT_EQ(read_file(dir + "/full.txt"), "  Position: 0,0 (screen: 0)\n  Geometry: 1600x1200\n");
    EXPECT_EQ(read_file(dir + "/pixels.txt"), want);
    EXPECT_EQ(read_file(dir + "/FULL.dat").size(), imagesize);
    EXPECT_EQ(read_file(dir + "/back.txt"),
              "  Position: 160,120 (screen: 0)\n  Geometry: 1280x960\n");
}
