// What a loop shows: its process's value delayed by the dead time, with
// zero-mean measurement noise, within its range; and the alarms on it.
#pragma once

#include <cmath>
#include <cstdint>

#include "sim/plant.h"
#include "sim/random.h"
#include "sim/stepstate.h"

namespace korval {

// Uniform noise within +-peak. (rand + 0.5) / 16384 - 1 takes 32768 values placed
// symmetrically about 0, so the noise has a mean of exactly 0 and never drifts.
inline double noise(double peak) {
    return peak * ((rand() + 0.5) / 16384.0 - 1.0);
}

// v held to the loop's range; a value that is no number (only absurd settings give one)
// reads as the range's low end, or 0 where that is none either.
inline double inrange(double v, const loopdef& l) {
    if (v > l.pvhi) [[unlikely]]
        v = l.pvhi;
    if (v < l.pvlo) [[unlikely]]
        v = l.pvlo;
    if (!std::isfinite(v)) [[unlikely]]
        v = std::isfinite(l.pvlo) ? l.pvlo : 0.0;
    return v;
}

// The process's value `delay` steps ago (the delay line records every step, so a
// changed dead time shows the past at once), plus noise, held to the range.
inline void measure(loopdef& l, loopstate& s) {
    const loopderived& d = s.derived;
    const int32_t mask = delaymax - 1;
    s.history[s.head & mask] = s.process;
    double v = d.delay == 0 ? s.process : s.history[(s.head - d.delay) & mask];
    s.head = (s.head + 1) & mask;
    if (d.noisepeak > 0) v += noise(d.noisepeak);
    v = inrange(v, l);
    l.pv = v;
    s.shown = v;
}

// Alarm flags of a loop from what it shows, against the limits of its settings.
inline void flags(loopdef& l, const loopderived& d) {
    l.loophi = l.pv > d.hilimit ? 1 : 0;
    l.looplo = l.pv < d.lolimit ? 1 : 0;
}

// The level's flags trip the pumps, and a stopped outlet pump leaves no pressure and no flow.
inline void pumptrips() {
    if (plant.loop[0].loophi == 1) plant.pump1 = 0;
    if (plant.loop[0].looplo == 1) plant.pump2 = 0;
    if (plant.pump2 == 0) {
        for (int k = 1; k <= 2; ++k) {
            loopstate& s = stepnow.loop[k];
            loopdef& l = plant.loop[k];
            // None, read as the low end of a range that starts above it.
            double v = 0.0;
            if (v < l.pvlo) v = l.pvlo;
            if (v > l.pvhi) v = l.pvhi;
            l.pv = v;
            s.process = 0.0;
            s.shown = v;
            s.history[(s.head - 1) & (delaymax - 1)] = 0.0;
        }
    }
}

// Alarm flags of plant.loop[n] (a loop number outside 0..2 has none), then the pump trips.
inline void alarms(int16_t n) {
    if (n >= 0 && n <= 2) flags(plant.loop[n], stepnow.loop[n].derived);
    pumptrips();
}

} // namespace korval
