// SCORE (Alt-S) and the script command `score FILE` in the real program: the dialog opens
// stopped or running (the plant steps on behind it), names the response and its figures, and
// agrees with the score file of the same moment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/fonts.h"

namespace {
// PIC2000, its setpoint to 70 in the LOOP dialog, then the simulation started.
const std::string kPressureStep =
    "key F3\nclick 28 273\nkey Space\nkey Ctrl-Home\ntype 70.\nkey Enter\nkey Enter\n"
    "key Space\n";

// The dialog's row that begins with `label` (inside its frame), or "".
std::string rowof(const std::vector<std::string>& rows, const std::string& label) {
    for (const std::string& r : rows) {
        const std::size_t at = r.find("│  " + label);
        if (at != std::string::npos) return r.substr(at + std::string("│  ").size());
    }
    return "";
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string x; std::getline(s, x, ',');)
        f.push_back(x);
    if (!line.empty() && line.back() == ',') f.push_back("");
    return f;
}
} // namespace

TEST(Score, OpensStoppedWithNothingMeasuredYet) {
    KorvalRun run = runkorval("key Alt-S\ntext a.txt\nkey Esc\ntext b.txt\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto t = run.text("a.txt");
    EXPECT_NE(t[3].find("[ SCORE LIC1000 ]"), std::string::npos) << t[3];
    EXPECT_NE(rowof(t, "Started by:").find("nothing yet"), std::string::npos);
    EXPECT_EQ(rowof(run.text("b.txt"), "Started by:"), ""); // Esc closed it
}

TEST(Score, F1ShowsItsHelpStoppedOrRunningAndEscGoesBackToIt) {
    for (const std::string start : {"", "key Space\n"}) {
        KorvalRun run =
            runkorval(start + "key Alt-S\nkey F1\ntext h.txt\nkey Esc\ntext s.txt\nkey Esc\n");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(shows(run.text("h.txt"), "[ SCORE HELP ]")) << start;
        EXPECT_TRUE(shows(run.text("h.txt"), "Settling Time: until the PV stays"));
        EXPECT_NE(rowof(run.text("s.txt"), "Started by:"), "") << start; // SCORE again
    }
}

namespace {
// Whether the pixels of cell (col, row) show `text` drawn with the 8x14 ROM font in colour fg
// on bg, one character a cell.
bool drawsat(const Shot& shot, int col, int row, const std::string& text, int fg, int bg) {
    const uint8_t* font = pc::rom_font(14);
    for (std::size_t n = 0; n < text.size(); ++n)
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool set = font[static_cast<unsigned char>(text[n]) * 14 + y] & (0x80 >> x);
                if (shot.at((col + static_cast<int>(n)) * 8 + x, row * 14 + y) != (set ? fg : bg))
                    return false;
            }
    return true;
}
} // namespace

TEST(Score, ItsHelpPageWhileRunningLeavesTheStatusRowsShowingTheTimesAsTheyAre) {
    // The page lies over the status rows while the plant steps on behind SCORE; once it has
    // closed, the two times on the screen are those the rows hold (blue on light grey).
    KorvalRun run = runkorval("key Space\nwait 2\nkey Alt-S\nwait 1\nkey F1\nwait 30\nkey Esc\n"
                              "text a.txt\nshot a.png\nkey Esc\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto t = run.text("a.txt");
    const Shot shot = readshot(run.dir + "/a.png");
    ASSERT_TRUE(shot.ok());
    for (int row : {1, 2}) {
        const std::string time = cells(t[row], 69, 8);
        EXPECT_NE(time, "00:00:00") << row; // the plant ran while the page was open
        EXPECT_TRUE(drawsat(shot, 69, row, time, 1, 7)) << row << ": " << time;
    }
}

TEST(Score, OpensWhileRunningAndThePlantStepsOnBehindIt) {
    KorvalRun run =
        runkorval(kPressureStep + "wait 3\nkey Alt-S\ntext a.txt\nwait 10\n"
                                  "text b.txt\nkey Enter\nwait 1\ntext c.txt\nshot c.png\n");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto a = run.text("a.txt"), b = run.text("b.txt"), c = run.text("c.txt");
    EXPECT_NE(a[3].find("[ SCORE PIC2000 ]"), std::string::npos) << a[3];
    EXPECT_NE(rowof(a, "Started by:").find("setpoint change"), std::string::npos);
    EXPECT_NE(rowof(a, "At:").find("00:00:00 (0.00 s)"), std::string::npos);
    for (const char* label : {"IAE:", "ISE:", "Overshoot:", "Rise Time:", "Settling Time:",
                              "Peak Deviation:", "Recovery Time:", "Valve Travel:", "Settled:"})
        EXPECT_NE(rowof(a, label), "") << label;
    // Thirty seconds in the pressure is still on its way; a hundred later it has settled.
    EXPECT_NE(rowof(a, "Settling Time:").find("not settled yet"), std::string::npos);
    EXPECT_NE(rowof(a, "Settled:").find("not yet"), std::string::npos);
    EXPECT_NE(rowof(b, "Settling Time:").find(" s "), std::string::npos)
        << rowof(b, "Settling Time:");
    EXPECT_NE(rowof(b, "Settled:").find("yes"), std::string::npos);
    EXPECT_NE(rowof(a, "Peak Deviation:").find("n/a"), std::string::npos);
    EXPECT_NE(rowof(a, "Measured for:"), rowof(b, "Measured for:"));
    EXPECT_NE(a[2], b[2]); // the simulation time went on
    // Closed, the program keeps running and the trend is whole again.
    EXPECT_EQ(rowof(c, "IAE:"), "");
    EXPECT_NE(b[2], c[2]);
    const Shot shot = readshot(run.dir + "/c.png");
    ASSERT_TRUE(shot.ok());
    // The green PV trace reaches the right of the plot, which lay under the dialog while the
    // samples for it were taken.
    EXPECT_GT(shot.count(450, 60, 560, 240, 2), 30);
}

TEST(Score, TheScoreFileAgreesWithTheDialog) {
    KorvalRun run = runkorval(kPressureStep + "wait 12\nkey Space\nscore s.csv\nkey Alt-S\n"
                                              "text a.txt\nkey Esc\nscore s.csv\n");
    ASSERT_EQ(run.status, 0) << run.out;
    std::stringstream csv(run.file("s.csv"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(csv, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 7u); // the header, then three lines per call, the header only once
    EXPECT_EQ(lines[0],
              "time_s,tag,start,iae,ise,overshoot_pct,rise_s,settle_s,peak_dev,recovery_s,travel");
    EXPECT_EQ(lines[1].substr(lines[1].find(',')), ",LIC1000,none,,,,,,,,");
    EXPECT_EQ(lines[2], lines[5]); // stopped between: nothing changed
    const auto f = split(lines[2]);
    ASSERT_EQ(f.size(), 11u) << lines[2];
    EXPECT_EQ(f[1], "PIC2000");
    EXPECT_EQ(f[2], "setpoint");
    EXPECT_EQ(f[8], ""); // peak deviation and recovery belong to a load
    EXPECT_EQ(f[9], "");
    // The dialog shows the same figures to three decimals (two for percents and seconds).
    const auto t = run.text("a.txt");
    auto shown = [&](const std::string& label) {
        std::stringstream s(rowof(t, label).substr(16));
        double v = 0;
        s >> v;
        return v;
    };
    EXPECT_NEAR(shown("IAE:"), std::atof(f[3].c_str()), 0.0006);
    EXPECT_NEAR(shown("Overshoot:"), std::atof(f[5].c_str()), 0.006);
    EXPECT_NEAR(shown("Rise Time:"), std::atof(f[6].c_str()), 0.006);
    EXPECT_NEAR(shown("Valve Travel:"), std::atof(f[10].c_str()), 0.006);
    EXPECT_GT(std::atof(f[5].c_str()), 1.0); // the default pressure tuning overshoots
}
