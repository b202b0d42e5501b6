// Values a loop's settings give, worked out once per change of the settings.
// Dialogs and file reads write the records directly, so every step compares the
// settings with the ones the values came from: a stale value cannot survive.
#pragma once

#include <bit>
#include <cstdint>

#include "sim/plant.h"
#include "sim/stepstate.h"

namespace korval {

// Works out every value of `d` from `l` and the controller rate.
void derive(loopderived& d, const loopdef& l, double tloop);

// Points the sine's phasor of `s` exactly at counter c of a cycle of `steps` steps.
void aimwave(loopstate& s, double c, double steps);

inline bool samebits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline bool samesettings(const loopsettings& s, const loopdef& l, double tloop) {
    // Bits, not values: -0 and NaN settings are kept apart too. One compare and
    // branch a field: the check runs for every loop in every step and almost
    // always finds nothing changed, so each branch is predicted.
    return samebits(s.tloop, tloop) && samebits(s.proctc, l.proctc) &&
           samebits(s.procdb, l.procdb) && samebits(s.pvhi, l.pvhi) && samebits(s.pvlo, l.pvlo) &&
           samebits(s.wnoise, l.wnoise) && samebits(s.period, l.period) && samebits(s.p, l.p) &&
           samebits(s.i, l.i) && samebits(s.d, l.d) && s.mode == l.mode && s.hialm == l.hialm &&
           s.loalm == l.loalm;
}

// The derived values of `l`, worked out again first if any setting changed.
inline const loopderived& derivedof(loopderived& d, const loopdef& l, double tloop) {
    if (!(d.valid && samesettings(d.from, l, tloop))) derive(d, l, tloop);
    return d;
}

} // namespace korval
