// Trend history of the three loops and the trend view drawn from it.
#pragma once
#include <cstdint>

#include "sim/plant.h"

constexpr int kTrendEntries = 1800; // three blocks of 600, one per loop
constexpr int kTrendBlock = 600;

// Point blocks: (x, y) pairs ready for drawpoly.
extern int16_t spbuff[kTrendEntries], pvbuff[kTrendEntries], pobuff[kTrendEntries];
// Copies taken just before a scroll, used to erase the polylines on screen.
extern int16_t spbuffo[kTrendEntries], pvbuffo[kTrendEntries], pobuffo[kTrendEntries];
// Raw values, each sample stored at both indexes of its point.
extern double spbuffv[kTrendEntries], pvbuffv[kTrendEntries], pobuffv[kTrendEntries];
// 1 when the latest updgbuff scrolled the blocks.
extern int16_t wrapped;

void clrgbuff();
void updgbuff(plantdef* plant);
void shiftgbuff(int n);
void rescale(loopdef* loop);
// Pixel row of value v in the range from lo over span: bottom of the plot for lo, top for
// lo + span, held to the plot beyond them.
int16_t trendrow(double v, double lo, double span);

void showgraph();
// The graphics half of showgraph: the trend or the overview, drawn over what is there.
void drawview();
void drawframe();
void updplot();
void clrplot();
void clrgwin();
// The trend branch of mcur: the values stored for pixel column x, shown above the plot.
void trendreadout(int x);
