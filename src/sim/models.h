// The three process models. Each returns the change of its process's value in
// this step, worked out on the processes' own values (stepnow), never on what a
// loop shows after dead time and noise.
#pragma once

#include <cmath>

#include "sim/derived.h"
#include "sim/plant.h"
#include "sim/stepstate.h"

namespace korval {

// Whether the phasor of w was turned for counter c of a cycle of `steps` steps.
inline bool turnedfor(const loopstate& w, double c, double steps) {
    return samebits(c, w.wavecounter) && samebits(steps, w.wavesteps);
}

// Per-step change of a loop's injected sine, advancing its counter c (steps into
// the cycle). The changes add up to amplitude * sin(2 pi t / period): the wave
// repeats every period seconds whatever the controller rate.
// sin((c + 1) w) - sin(c w) = 2 sin(w / 2) cos((c + 1/2) w): the cosine comes from a
// phasor turned by w each step, aimed exactly anew once a cycle and whenever the
// counter or the cycle is not the one it was turned for.
inline double sine(const loopdef& l, const loopderived& d, loopstate& w, double& c) {
    const double steps = d.sinesteps;
    if (steps == 0) return 0.0;
    // The counter the last step left is inside its cycle, so only a counter or
    // cycle changed from outside needs the range check.
    if (!turnedfor(w, c, steps)) {
        if (!(c >= 0 && c < steps)) c = std::isfinite(c) && c > 0 ? std::fmod(c, steps) : 0.0;
        if (!turnedfor(w, c, steps)) aimwave(w, c, steps);
    }
    const double s = l.amplitude * d.sinegain * w.wavecos;
    c += 1;
    if (c >= steps) {
        c -= steps;
        aimwave(w, c, steps);
    } else {
        const double cs = w.wavecos;
        w.wavecos = cs * d.sinecos - w.wavesin * d.sinesin;
        w.wavesin = w.wavesin * d.sinecos + cs * d.sinesin;
    }
    w.wavecounter = c;
    return s;
}

// The first-order lag's move for a gap to its target: gap / lagdivisor, by a
// multiplication where that gives the same bits (a division takes far longer).
inline double lag(double gap, const loopderived& d) {
    return d.lagfactor != 0 ? gap * d.lagfactor : gap / d.lagdivisor;
}

// Tank level (loop 0): the tank integrates inflow and outflow, and the recirculation only
// when the outflow comes out negative (a flow range whose top lies below zero); the level
// follows the contents, its range spanning the tank from empty (pvlo) to full (pvhi). `valve` is
// where the level valve stands: its output, or where backlash holds it.
inline double level(double valve) {
    loopdef& F = plant.loop[2];
    loopdef& P = plant.loop[1];
    loopdef& L = plant.loop[0];
    // Flows are gallons a minute from none: a valve passes its percent of the flow range's
    // top, whatever the range's low end (the flow meter reads no lower).
    const double spanf = F.pvhi;
    const double tloop = plant.tloop;

    const double lastvol = plant.tanknowvol;
    double inflow = cvplain(L, valve) / 100 * spanf / 60 * tloop;
    double outflow = cvplain(F, F.po) / 100 * spanf / 60 * tloop;
    if (plant.pump1 == 0) inflow = 0;
    if (plant.pump2 == 0) outflow = 0; // and no recirculation either
    plant.tanknowvol += inflow;
    if (outflow < 0) plant.tanknowvol += cvmirror(P, P.po) / 100 * spanf / 60 / 2 * tloop;
    plant.tanknowvol -= outflow;
    if (plant.tanknowvol > plant.tankmaxvol) plant.tanknowvol = plant.tankmaxvol;
    if (plant.tanknowvol < 0) plant.tanknowvol = 0;
    // Flows that cancelled as infinities leave the tank as it was; contents that were no
    // number before (a damaged value) start from an empty tank.
    if (!std::isfinite(plant.tanknowvol)) plant.tanknowvol = std::isfinite(lastvol) ? lastvol : 0.0;

    // A tank of no capacity has no level to change.
    double delta = 0.0;
    if (plant.tankmaxvol != 0)
        delta = (plant.tanknowvol - lastvol) / plant.tankmaxvol * (L.pvhi - L.pvlo);
    if (L.swave != 0) delta = sine(L, stepnow.loop[0].derived, stepnow.loop[0], deg0) + delta;
    return delta;
}
inline double level() {
    return level(plant.loop[0].po);
}

// Pressure (loop 1): a first-order lag towards what the recirculation valve gives:
// its percent of the range's top, from none (a gauge reads no lower than its range).
inline double pressure() {
    loopdef& P = plant.loop[1];
    const loopdef& L = plant.loop[0];
    const loopderived& d = stepnow.loop[1].derived;
    const double target = cvinterp(P, P.po) / 100 * P.pvhi;
    double delta = lag(target - stepnow.loop[1].process, d);
    // The outlet pump loses suction on a nearly empty tank (below 10 % of the level range).
    if (stepnow.loop[0].process < L.pvlo + 0.1 * (L.pvhi - L.pvlo)) delta = -5.0 * d.timescale;
    if (P.swave != 0) delta = sine(P, d, stepnow.loop[1], deg1) + delta;
    // Dead-headed pump: the flow valve is shut while the outlet pump runs.
    if (plant.loop[2].po == 0 && plant.pump2 == 1) delta = 10.0 * d.timescale;
    return delta;
}

// Flow (loop 2): a first-order lag towards the outlet valve's flow less what the
// recirculation returns, in gallons a minute from none as the tank takes them.
inline double flow() {
    loopdef& F = plant.loop[2];
    loopdef& P = plant.loop[1];
    const loopderived& d = stepnow.loop[2].derived;
    const double span = F.pvhi;
    double target = cvinterp(F, F.po) / 100 * span;
    target -= cvmirror(P, P.po) / 100 * span / 2;
    // An empty tank delivers no more than flows into it.
    if (plant.tanknowvol <= 0) {
        const loopdef& L = plant.loop[0];
        const double inflow = plant.pump1 == 0 ? 0.0 : cvplain(L, L.po) / 100 * span;
        if (target > inflow) target = inflow;
    }
    double delta = lag(target - stepnow.loop[2].process, d);
    if (F.swave != 0) delta = sine(F, d, stepnow.loop[2], deg2) + delta;
    return delta;
}

} // namespace korval
