// Trend buffers: samples of all three loops as screen points and raw values.
#include "display/trend.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "display/gwin.h"
#include "sim/plant.h"

int16_t spbuff[kTrendEntries], pvbuff[kTrendEntries], pobuff[kTrendEntries];
int16_t spbuffo[kTrendEntries], pvbuffo[kTrendEntries], pobuffo[kTrendEntries];
double spbuffv[kTrendEntries], pvbuffv[kTrendEntries], pobuffv[kTrendEntries];
int16_t wrapped = 0;

namespace {
// Block of a loop; an id outside 0..2 (a damaged configuration) falls back to the index.
int blockof(const loopdef& loop, int index) {
    int id = loop.id;
    if (id < 0 || id > 2) id = index;
    return id * kTrendBlock;
}
} // namespace

int16_t trendrow(double v, double span) {
    const double bottom = obottom - 30;
    const double height = bottom - (otop + 15);
    // A zero span would divide by zero: such a trace lies on the bottom row. Rows far off
    // the screen are held within 16 bits so the truncation stays defined.
    double ratio = span != 0.0 ? v / span : 0.0;
    if (!std::isfinite(ratio)) ratio = 0.0;
    double y = bottom - height * ratio;
    if (y > 32767.0) y = 32767.0;
    if (y < -32768.0) y = -32768.0;
    return static_cast<int16_t>(y);
}

void clrgbuff() {
    for (auto& loop : plant.loop) {
        loop.gbuffndx = 0;
        loop.plotx = static_cast<int16_t>(oleft + 31);
    }
}

void rescale(loopdef* loop) {
    loop->spscale = loop->sphi - loop->splo;
    loop->pvscale = loop->pvhi - loop->pvlo;
    loop->poscale = loop->pohi - loop->polo;
}

void shiftgbuff(int n) {
    if (n < 0 || n > 2) return;
    const int b = n * kTrendBlock;
    std::memcpy(spbuffo + b, spbuff + b, kTrendBlock * sizeof(int16_t));
    std::memcpy(pvbuffo + b, pvbuff + b, kTrendBlock * sizeof(int16_t));
    std::memcpy(pobuffo + b, pobuff + b, kTrendBlock * sizeof(int16_t));
    // One sample to the left: the row of every point (the odd entries; the columns stay) and
    // both entries of every stored value. Buffer by buffer, so each is one quick pass.
    for (int16_t* trace : {spbuff + b, pvbuff + b, pobuff + b})
        for (int i = 1; i + 2 < kTrendBlock; i += 2)
            trace[i] = trace[i + 2];
    for (double* values : {spbuffv + b, pvbuffv + b, pobuffv + b})
        std::memmove(values, values + 2, (kTrendBlock - 2) * sizeof(double));
    plant.loop[n].gbuffndx -= 2;
    plant.loop[n].plotx -= 2;
}

void updgbuff(plantdef* p) {
    for (int i = 0; i < 3; ++i) {
        loopdef& loop = p->loop[i];
        // A position that does not fit the block (a configuration from elsewhere) restarts
        // the trace instead of writing outside it.
        if (loop.gbuffndx < 0 || loop.gbuffndx > kTrendBlock - 2 || (loop.gbuffndx & 1)) {
            loop.gbuffndx = 0;
            loop.plotx = static_cast<int16_t>(oleft + 31);
        }
        const int b = blockof(loop, i);
        const int k = loop.gbuffndx;
        spbuffv[b + k] = spbuffv[b + k + 1] = loop.sp;
        pvbuffv[b + k] = pvbuffv[b + k + 1] = loop.pv;
        pobuffv[b + k] = pobuffv[b + k + 1] = loop.po;
        spbuff[b + k + 1] = trendrow(loop.sp, loop.spscale);
        pvbuff[b + k + 1] = trendrow(loop.pv, loop.pvscale);
        pobuff[b + k + 1] = trendrow(loop.po, loop.poscale);
        spbuff[b + k] = pvbuff[b + k] = pobuff[b + k] = loop.plotx;
        loop.plotx += 2;
        loop.gbuffndx += 2;
        wrapped = 0;
        // The last pair must stay inside the block even in an area wider than planned.
        if (loop.plotx > oright - 61 || loop.gbuffndx > kTrendBlock - 2) {
            wrapped = 1;
            shiftgbuff(i);
        }
    }
}
