// The trend view's scale labels on a started program: they read the scale the traces are
// drawn on, 0 at the bottom, whatever the lower range limits are.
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

TEST(Scales, LabelsReadTheSpanTheTracesAreDrawnOn) {
    start();
    struct Case {
        double pvlo, pvhi, polo, pohi;
        const char* pv[3];
        const char* po[3];
    } cases[] = {
        {0, 200, 0, 100, {"200", "100", "  0"}, {"100", " 50", "  0"}},
        {20, 80, 10, 90, {" 60", " 30", "  0"}, {" 80", " 40", "  0"}},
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
        // A trace at the span lies on the row of the top label, one at 0 on the bottom one.
        EXPECT_EQ(trendrow(l.pvscale, l.pvscale), otop + 15);
        EXPECT_EQ(trendrow(0.0, l.pvscale), obottom - 30);
    }
}
