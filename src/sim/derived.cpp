#include "sim/derived.h"

#include <cmath>

namespace korval {

namespace {

const double pi = 4 * std::atan(1.0);

// The first-order lag moves (target - value) / divisor per step. The process is
// worked out in sub-steps of at most 0.25 s, so that a time constant means the
// same number of seconds at every controller rate (at 0.25 s and below it is one
// sub-step: divisor = time constant / rate). A time constant shorter than a
// sub-step, 0 or nonsense reaches the target in one step.
double lagdivisor(double proctc, double tloop) {
    double divisor;
    const double substeps = tloop > 0.25 ? std::ceil(tloop / 0.25) : 1.0;
    if (substeps == 1.0) {
        divisor = proctc / tloop;
    } else {
        const double a = tloop / substeps / proctc;
        divisor = a < 1 ? 1 / (1 - std::pow(1 - a, substeps)) : 1.0;
    }
    return divisor >= 1 ? divisor : 1.0;
}

// Dead time in whole steps, the nearest to procdb seconds; anything a damaged
// file can hold (negative, NaN, huge) lands inside the delay line.
int delaysteps(double procdb, double tloop) {
    if (!(procdb > 0 && tloop > 0)) return 0;
    const double q = procdb / tloop;
    if (!(q < delaymax - 1)) return delaymax - 1;
    return static_cast<int>(round(q));
}

// 1 / x where multiplying by it gives exactly the bits dividing by x does: x a
// power of two (then both are the same real number, rounded the same way); else 0.
double exactreciprocal(double x) {
    int exponent;
    if (!(std::isfinite(x) && x > 0 && std::frexp(x, &exponent) == 0.5)) return 0.0;
    return 1 / x;
}

double finite(double x) {
    return std::isfinite(x) ? x : 0.0;
}

} // namespace

void aimwave(loopstate& s, double c, double steps) {
    const double angle = 2 * pi * (c + 0.5) / steps;
    s.wavecos = std::cos(angle);
    s.wavesin = std::sin(angle);
    s.wavesteps = steps;
}

void derive(loopderived& d, const loopdef& l, double tloop) {
    d.from = {tloop, l.proctc, l.procdb, l.pvhi, l.pvlo,  l.wnoise, l.period,
              l.p,   l.i,      l.d,      l.mode, l.hialm, l.loalm};
    d.valid = true;

    d.lagdivisor = lagdivisor(l.proctc, tloop);
    d.lagfactor = exactreciprocal(d.lagdivisor);
    d.timescale = finite(tloop / 0.25);
    d.delay = delaysteps(l.procdb, tloop);

    const double span = l.pvhi - l.pvlo;
    // Half of wnoise percent of the range either way.
    d.noisepeak = l.wnoise > 0 ? finite(std::fabs(span) * l.wnoise / 200) : 0.0;

    // A wave needs at least two steps per cycle to be a wave at all.
    const double steps = l.period > 0 && tloop > 0 ? l.period / tloop : 0.0;
    if (steps >= 2 && std::isfinite(steps)) {
        d.sinesteps = steps;
        d.sinegain = 2 * std::sin(pi / steps);
        d.sinecos = std::cos(2 * pi / steps);
        d.sinesin = std::sin(2 * pi / steps);
    } else {
        d.sinesteps = 0;
        d.sinegain = 0;
        d.sinecos = 1;
        d.sinesin = 0;
    }

    // d = 0 and i = 0 (the usual cases) give exactly 0; a factor that overflowed
    // (a controller rate of 0 or nearly) acts as no factor at all.
    d.drvgn = l.d == 0 ? 0.0 : finite(l.mode == 0 ? l.d * 60 / tloop : l.d / tloop);
    d.intgn = l.i == 0 ? 0.0 : finite(l.mode == 0 ? tloop / (l.i * 60) : tloop / l.i);
    d.pinverse = 1 / l.p;
    // A proportional band in percent (mode 0) or a gain; a band as (1 / p) * 100, the order
    // whose rounding the output has always had.
    d.hasgain = l.p != 0;
    d.gain = l.mode == 0 ? d.pinverse * 100 : l.p;

    // Percent of the range, measured from its low end.
    d.hilimit = l.pvlo + l.hialm / 100.0 * span;
    d.lolimit = l.pvlo + l.loalm / 100.0 * span;
}

} // namespace korval
