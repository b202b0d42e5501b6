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

int16_t trendrow(double v, double lo, double span) {
    const double bottom = obottom - 30;
    const double top = otop + 15;
    const double height = bottom - top;
    // A zero span would divide by zero: such a trace lies on the bottom row.
    double ratio = span != 0.0 ? (v - lo) / span : 0.0;
    if (!std::isfinite(ratio)) ratio = 0.0;
    // A value beyond its range (a setpoint typed past it) runs along the plot's edge: drawn
    // past it, it wrote over the frame.
    if (ratio > 1.0) ratio = 1.0;
    if (ratio < 0.0) ratio = 0.0;
    return static_cast<int16_t>(bottom - height * ratio);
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
        // Each trace from the low end of its range, the setpoint on the PV's scale beside it
        // (counted from 0, a raised range put a PV inside it off the plot; on its own span, a
        // setpoint limit below the PV's drew SP 100 where the PV scale reads 133).
        spbuff[b + k + 1] = trendrow(loop.sp, loop.pvlo, loop.pvscale);
        pvbuff[b + k + 1] = trendrow(loop.pv, loop.pvlo, loop.pvscale);
        pobuff[b + k + 1] = trendrow(loop.po, loop.polo, loop.poscale);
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
