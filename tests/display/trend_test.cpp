// Trend buffers: scaling, sampling, scrolling and restarts on the program's 624 x 196 area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/gwin.h"
#include "display/trend.h"
#include "sim/plant.h"

namespace {
class TrendBuffers : public ::testing::Test {
  protected:
    void SetUp() override {
        oleft = 8;
        otop = 56;
        oright = 632;
        obottom = 252;
        initsim(1);
        clrgbuff();
    }
    // Distinct values per sample so shifted data can be told apart.
    void sample(int n) {
        for (int s = 0; s < n; ++s) {
            ++count;
            for (int i = 0; i < 3; ++i) {
                plant.loop[i].sp = count + 0.25 * i;
                plant.loop[i].pv = count / 2.0 + i;
                plant.loop[i].po = count % 100;
            }
            updgbuff(&plant);
        }
    }
    int count = 0;
};
} // namespace

TEST(TrendRow, MapsTheRangesLowEndToBottomAndItsTopToTop) {
    oleft = 8, otop = 56, oright = 632, obottom = 252; // plot rows 222 (low) .. 71 (top)
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double v, lo, span;
        int row;
    } cases[] = {
        {0, 0, 200, 222},   {200, 0, 200, 71}, {100, 0, 200, 146}, // halfway: obottom - 106
        {20, 20, 80, 222},  {100, 20, 80, 71}, // a raised range: its low end on the bottom row
        {90, 20, 80, 89},                      // (it drew 90 of 20..100 above the plot)
        {250, 0, 200, 71},                     // beyond the range: along the plot's top edge
        {-20, 0, 200, 222}, {1e12, 0, 1, 71},  {-1e12, 0, 1, 222},
        {50, 0, -100, 222}, // a reversed range: below its low end
        {5, 0, 0, 222},     {0, 0, 0, 222},    {nan, 0, 100, 222}, // no span, no number
    };
    for (const Case& c : cases)
        EXPECT_EQ(trendrow(c.v, c.lo, c.span), c.row)
            << "v=" << c.v << " lo=" << c.lo << " span=" << c.span;
}

TEST_F(TrendBuffers, FirstSampleStartsEveryTrace) {
    sample(1);
    for (int i = 0; i < 3; ++i) {
        const int b = 600 * i;
        const loopdef& loop = plant.loop[i];
        EXPECT_EQ(loop.gbuffndx, 2);
        EXPECT_EQ(loop.plotx, oleft + 33);
        for (const int16_t* blk : {spbuff + b, pvbuff + b, pobuff + b})
            EXPECT_EQ(blk[0], oleft + 31);
        // The setpoint on the PV's scale.
        EXPECT_EQ(spbuff[b + 1], trendrow(loop.sp, loop.pvlo, loop.pvscale));
        EXPECT_EQ(pvbuff[b + 1], trendrow(loop.pv, loop.pvlo, loop.pvscale));
        EXPECT_EQ(pobuff[b + 1], trendrow(loop.po, loop.polo, loop.poscale));
        EXPECT_DOUBLE_EQ(spbuffv[b], loop.sp);
        EXPECT_DOUBLE_EQ(spbuffv[b + 1], loop.sp);
        EXPECT_DOUBLE_EQ(pvbuffv[b + 1], loop.pv);
        EXPECT_DOUBLE_EQ(pobuffv[b + 1], loop.po);
    }
    EXPECT_EQ(wrapped, 0);
}

TEST_F(TrendBuffers, ScrollsOnThe267thSample) {
    sample(266);
    EXPECT_EQ(wrapped, 0);
    EXPECT_EQ(plant.loop[0].gbuffndx, 532);
    EXPECT_EQ(plant.loop[0].plotx, oleft + 563);
    const int16_t y1 = spbuff[3]; // y of the second point, before the scroll
    sample(1);                    // written at x = oleft + 563
    EXPECT_EQ(wrapped, 1);
    for (int i = 0; i < 3; ++i) {
        const int b = 600 * i;
        EXPECT_EQ(plant.loop[i].gbuffndx, 532);
        EXPECT_EQ(plant.loop[i].plotx, oleft + 563);
        EXPECT_EQ(plant.loop[i].plotx, oleft + 31 + plant.loop[i].gbuffndx);
        // The copy holds the points as they were before the shift, the new one included.
        EXPECT_EQ(spbuffo[b + 532], oleft + 563);
        EXPECT_EQ(spbuffo[b + 3], spbuff[b + 1]);
        // x positions stay; the newest sample is the last drawn point.
        EXPECT_EQ(spbuff[b + 530], oleft + 561);
        EXPECT_EQ(spbuff[b + 531],
                  trendrow(plant.loop[i].sp, plant.loop[i].pvlo, plant.loop[i].pvscale));
        EXPECT_DOUBLE_EQ(spbuffv[b + 530], plant.loop[i].sp);
        EXPECT_DOUBLE_EQ(spbuffv[b + 531], plant.loop[i].sp);
        EXPECT_DOUBLE_EQ(spbuffv[b + 0], 2 + 0.25 * i); // the first sample was dropped
        EXPECT_DOUBLE_EQ(pvbuffv[b + 1], 1.0 + i);
    }
    EXPECT_EQ(spbuff[1], y1);
    // Steady scrolling: every further sample scrolls again and keeps the length.
    sample(40);
    EXPECT_EQ(wrapped, 1);
    EXPECT_EQ(plant.loop[2].gbuffndx, 532);
    EXPECT_DOUBLE_EQ(spbuffv[1200 + 530], plant.loop[2].sp);
    EXPECT_DOUBLE_EQ(spbuffv[1200], 42 + 0.5);
}

TEST_F(TrendBuffers, RestartKeepsOlderValuesBeyondTheEnd) {
    sample(10);
    const double tenth = spbuffv[18];
    clrgbuff();
    for (const loopdef& loop : plant.loop) {
        EXPECT_EQ(loop.gbuffndx, 0);
        EXPECT_EQ(loop.plotx, oleft + 31);
    }
    sample(3);
    EXPECT_DOUBLE_EQ(spbuffv[18], tenth);
    EXPECT_DOUBLE_EQ(spbuffv[4], plant.loop[0].sp);
}

TEST_F(TrendBuffers, PositionOutsideTheBlockRestartsTheTrace) {
    // A configuration written elsewhere may carry any position.
    for (int16_t bad : {int16_t(-4), int16_t(599), int16_t(600), int16_t(3000), int16_t(7)}) {
        plant.loop[1].gbuffndx = bad;
        plant.loop[1].plotx = 1234;
        sample(1);
        EXPECT_EQ(plant.loop[1].gbuffndx, 2) << bad;
        EXPECT_EQ(plant.loop[1].plotx, oleft + 33) << bad;
        EXPECT_EQ(pvbuff[600], oleft + 31) << bad;
    }
}

TEST_F(TrendBuffers, WiderAreaStillScrollsInsideTheBlock) {
    oright = 2000; // more than 300 points would fit: the block limit scrolls instead
    clrgbuff();
    sample(320);
    EXPECT_EQ(wrapped, 1);
    EXPECT_LE(plant.loop[0].gbuffndx, 598);
}

TEST_F(TrendBuffers, RescaleTakesTheSpans) {
    loopdef& loop = plant.loop[0];
    loop.sphi = 80, loop.splo = 20, loop.pvhi = 10, loop.pvlo = 30, loop.pohi = 100, loop.polo = 0;
    rescale(&loop);
    EXPECT_DOUBLE_EQ(loop.spscale, 60);
    EXPECT_DOUBLE_EQ(loop.pvscale, -20);
    EXPECT_DOUBLE_EQ(loop.poscale, 100);
}
