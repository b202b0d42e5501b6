// The trend view's scale labels on a started program: they read the scale the traces are
// drawn on, the range's low end at the bottom.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../common/font8x8.h"
#include "app/app.h"
#include "display/gwin.h"
#include "display/trend.h"
#include "platform/fonts.h"
#include "platform/video.h"
#include "sim/globals.h"
#include "sim/plant.h"
#include "started.h"

namespace {
int at(int x, int y) {
    return apptest::pixel(x, y);
}

// Text of n characters in the 8x8 font at (x, y) in colour c; '?' for an unknown cell.
std::string readtext(int x, int y, int n, int c) {
    return testutil::read8x8(at, pc::video_width(), pc::video_height(), x, y, n, c);
}

void start() {
    apptest::start_program();
}
} // namespace

TEST(Scales, LabelsReadTheRangeTheTracesAreDrawnOn) {
    start();
    struct Case {
        double pvlo, pvhi, polo, pohi;
        const char* pv[3];
        const char* po[3];
    } cases[] = {
        {0, 200, 0, 100, {"200", "100", "  0"}, {"100", " 50", "  0"}},
        {20, 80, 10, 90, {" 80", " 50", " 20"}, {" 90", " 50", " 10"}},
        {0, 1500, 0, 100, {"1500", "750", "  0"}, {"100", " 50", "  0"}},
    };
    const int ym = ((obottom - 30) - (otop + 15)) / 2 + otop + 15;
    for (const Case& c : cases) {
        loopdef& l = plant.loop[0];
        l.pvlo = c.pvlo, l.pvhi = c.pvhi, l.polo = c.polo, l.pohi = c.pohi;
        rescale(&l);
        curview = 0;
        clrgwin();
        showgraph();
        const int rows[3] = {otop + 15, ym, obottom - 30};
        for (int k = 0; k < 3; ++k) {
            const int n = static_cast<int>(std::string(c.pv[k]).size());
            EXPECT_EQ(readtext(oleft + 30 - 8 * n, rows[k], n, 10), c.pv[k])
                << c.pvhi << " row " << k;
            EXPECT_EQ(readtext(oright - 60, rows[k], 3, 9), c.po[k]) << c.pohi << " row " << k;
        }
        // A trace at the range's top lies on the row of the top label, one at its low end on
        // the bottom one.
        EXPECT_EQ(trendrow(l.pvhi, l.pvlo, l.pvscale), otop + 15);
        EXPECT_EQ(trendrow(l.pvlo, l.pvlo, l.pvscale), obottom - 30);
    }
}

TEST(Scales, TimeLabelsGoPastSixteenBitsAndTakeTenthsWhenFast) {
    start();
    // Each label is zoom x rate x 40 i simulated seconds; 9 x 999.99 x 40 runs past 32767
    // from the first label on (they all read 32767 when held to 16 bits).
    const struct {
        double tloop;
        int16_t zoom;
        const char* first;
        const char* last;
    } cases[] = {{0.25, 2, " 20", "120"},
                 {999.99, 9, "359996", "2159978"},
                 {0.01, 2, "0.8", "4.8"}, // tenths: whole seconds read 0 1 2 3 4 4
                 {0.05, 1, "  2", " 12"}, // whole seconds stay whole
                 {0.25, 1, " 10", " 60"}};
    for (const auto& c : cases) {
        plant.tloop = c.tloop;
        plant.zoom = c.zoom;
        curview = 0;
        clrgwin();
        showgraph();
        const int n1 = static_cast<int>(std::string(c.first).size());
        const int n6 = static_cast<int>(std::string(c.last).size());
        EXPECT_EQ(readtext(oleft + 19 + 80, obottom - 24, n1, 11), c.first) << c.tloop;
        EXPECT_EQ(readtext(oleft + 19 + 480, obottom - 24, n6, 11), c.last) << c.tloop;
    }
}

// Labels of ranges no dialog types (a damaged file's) stay left of the frame inside the
// picture: "-32768" ran over the window's border.
TEST(Scales, LabelsOfHugeRangesStayInsideThePicture) {
    start();
    const std::vector<uint8_t> before = apptest::screen();
    const double ranges[][2] = {{-1e300, 1e300}, {-5e7, -1e6}, {0, 1e300}, {-40000, 0}};
    for (const auto& r : ranges) {
        loopdef& l = plant.loop[0];
        l.pvlo = r[0], l.pvhi = r[1];
        rescale(&l);
        curview = 0;
        clrgwin();
        showgraph();
        const std::vector<uint8_t> after = apptest::screen();
        for (int y = otop; y < obottom; ++y)
            for (int x = 0; x < oleft - 2; ++x)
                ASSERT_EQ(int{after[y * 640 + x]}, int{before[y * 640 + x]})
                    << r[0] << ".." << r[1] << " at " << x << "," << y;
    }
}

// The click readout above the frame: three numbers of seven characters side by side; a wider
// one (a damaged file's) ran over the next.
TEST(Scales, TheReadoutHoldsEachNumberToItsPlace) {
    start();
    curview = 0;
    clrgwin();
    showgraph();
    plant.loop[0].gbuffndx = 2;
    spbuffv[0] = 1e300;
    pvbuffv[0] = -12345.678;
    pobuffv[0] = 50.0;
    trendreadout(oleft + 30);
    const int y = otop + 15 - 8 - 4;
    EXPECT_EQ(readtext(56, y, 7, 14), "*******");
    EXPECT_EQ(readtext(168, y, 7, 2), " -12346");
    EXPECT_EQ(readtext(280, y, 7, 9), " 50.000");
}

// A new range drawn over the old scale, as LIMITS's OK and Read do (the plot cleared, the frame
// drawn again), shows what a fresh view of that range shows: no pixel of an old label stays.
TEST(Scales, ANewRangeLeavesNothingOfTheOldLabels) {
    start();
    struct Case {
        double pvhi, pohi; // before; 0 and 0 low ends throughout
        double newpvhi, newpohi;
    } cases[] = {
        {200, 100, 200, 80},  // "100" above the output scale becomes " 80"
        {200, 300, 200, 100}, // its middle "150" becomes " 50"
        {200, 100, 80, 100},  // the PV's "200" and "100" become " 80" and " 40"
        // Ranges only a file gives (Read after Read): "2500" and "1250" read "2200" and
        // "1100" under "200" and "100", with the title "PV" half over the old one; the
        // output's "1000" read "1000" under "100".
        {2500, 100, 200, 100},
        {200, 1000, 200, 100},
    };
    for (const Case& c : cases) {
        loopdef& l = plant.loop[0];
        l.pvlo = l.polo = 0;
        l.pvhi = c.pvhi, l.pohi = c.pohi;
        rescale(&l);
        curview = 0;
        clrgwin();
        showgraph();
        l.pvhi = c.newpvhi, l.pohi = c.newpohi;
        rescale(&l);
        clrgbuff();
        clrplot();
        showgraph();
        const std::vector<uint8_t> over = apptest::screen();
        clrgwin();
        showgraph();
        const std::vector<uint8_t> fresh = apptest::screen();
        for (int y = otop; y < obottom; ++y)
            for (int x = oleft; x <= oright; ++x)
                ASSERT_EQ(int{over[y * 640 + x]}, int{fresh[y * 640 + x]})
                    << c.pohi << " to " << c.newpohi << ", PV " << c.pvhi << " to " << c.newpvhi
                    << ", at " << x << "," << y;
    }
}

// A four-character label reaches into the main window's margin left of the view, which no view
// repaints: what it leaves there is only its own ink while it shows, and nothing once a narrower
// scale (Read, LIMITS, another loop) or the overview replaces it. Black notches stayed beside
// every label row, over the overview too.
TEST(Scales, WideLabelsLeaveTheMarginAsItWas) {
    start();
    const std::vector<uint8_t> before = apptest::screen();
    const struct {
        double pvhi, newpvhi;
    } cases[] = {{2500, 200}, {1000, 100}, {1500, 1500}, {200, 2500}};
    auto margin_is = [&](const char* when, double from, double to, bool ink) {
        const std::vector<uint8_t> after = apptest::screen();
        for (int y = otop; y < obottom; ++y)
            for (int x = 0; x < oleft; ++x) {
                const int now = after[y * 640 + x];
                if (ink && now == 10) continue;
                ASSERT_EQ(now, int{before[y * 640 + x]})
                    << when << ", PV " << from << " to " << to << ", at " << x << "," << y;
            }
    };
    for (const auto& c : cases) {
        loopdef& l = plant.loop[0];
        l.pvlo = 0;
        l.pvhi = c.pvhi;
        rescale(&l);
        curview = 0;
        clrgwin();
        showgraph();
        margin_is("first scale", c.pvhi, c.newpvhi, true);
        l.pvhi = c.newpvhi;
        rescale(&l);
        clrgbuff();
        clrplot();
        showgraph();
        margin_is("scale drawn over it", c.pvhi, c.newpvhi, true);
        curview = 1;
        clrgwin();
        showgraph();
        margin_is("overview", c.pvhi, c.newpvhi, false);
    }
}
