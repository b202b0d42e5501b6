// Clearing the trend plot and the graphics area on a started program: what they must remove
// and what they must leave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app/app.h"
#include "display/gwin.h"
#include "display/trend.h"
#include "platform/video.h"
#include "sim/globals.h"
#include "sim/plant.h"
#include "started.h"

namespace {
class Clears : public ::testing::Test {
  protected:
    void SetUp() override { apptest::start_program(); }
    static int at(int x, int y) { return apptest::pixel(x, y); }
    // Pixels in the rectangle (inclusive) that are not colour c.
    static int other(int left, int top, int right, int bottom, int c) {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += at(x, y) != c;
        return n;
    }
    static std::vector<int> row(int y) {
        std::vector<int> r;
        for (int x = 0; x < pc::video_width(); ++x)
            r.push_back(at(x, y));
        return r;
    }
};
} // namespace

TEST_F(Clears, PlotClearRemovesTracesOnItsTopAndBottomRows) {
    curview = 0;
    clrgwin();
    showgraph();
    // Level setpoint at 0 (bottom row), process value at the span (top row), output between.
    plant.loop[0].sp = 0.0;
    plant.loop[0].pv = plant.loop[0].pvscale;
    plant.loop[0].po = 50.0;
    for (int n = 0; n < 20; ++n)
        updgbuff(&plant);
    updplot();
    const int left = oleft + 31, right = oleft + 31 + 2 * 19;
    ASSERT_EQ(other(left, obottom - 30, right, obottom - 30, 14), 0);
    ASSERT_EQ(other(left, otop + 15, right, otop + 15, 2), 0);
    clrplot();
    EXPECT_EQ(other(oleft + 31, otop + 15, oright - 61, obottom - 30, 0), 0);
    // The frame around it stays.
    EXPECT_EQ(other(oleft + 30, otop + 14, oright - 60, otop + 14, 11), 0);
    EXPECT_EQ(other(oleft + 30, obottom - 29, oright - 60, obottom - 29, 11), 0);
    EXPECT_EQ(other(oleft + 30, otop + 15, oleft + 30, obottom - 30, 11), 0);
    EXPECT_EQ(other(oright - 60, otop + 15, oright - 60, obottom - 30, 11), 0);
}

TEST_F(Clears, AreaClearTakesTheOutletPipesEndButNotTheButtonBarRow) {
    // The overview's outlet pipe runs to oright, one column past the area.
    ASSERT_EQ(at(oright, obottom - 25), 15);
    const std::vector<int> below = row(obottom);
    ASSERT_NE(below[100], 0); // the main window's cells, not the black area
    clrgwin();
    EXPECT_EQ(other(oleft, otop, oright, obottom - 1, 0), 0);
    EXPECT_EQ(row(obottom), below);
}
