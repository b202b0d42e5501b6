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

// Nonzero where the bits of a and b differ.
inline std::uint64_t bitdiff(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) ^ std::bit_cast<std::uint64_t>(b);
}

inline bool samesettings(const loopsettings& s, const loopdef& l, double tloop) {
    // Bits, not values: -0 and NaN settings are kept apart too. The differences
    // are gathered into one word and tested once: the check runs for every loop
    // in every step, and almost always finds nothing changed.
    const std::uint64_t diff = bitdiff(s.tloop, tloop) | bitdiff(s.proctc, l.proctc) |
                               bitdiff(s.procdb, l.procdb) | bitdiff(s.pvhi, l.pvhi) |
                               bitdiff(s.pvlo, l.pvlo) | bitdiff(s.wnoise, l.wnoise) |
                               bitdiff(s.period, l.period) | bitdiff(s.p, l.p) | bitdiff(s.i, l.i) |
                               bitdiff(s.d, l.d) | static_cast<std::uint16_t>(s.mode ^ l.mode) |
                               static_cast<std::uint16_t>(s.hialm ^ l.hialm) |
                               static_cast<std::uint16_t>(s.loalm ^ l.loalm);
    return diff == 0;
}

// The derived values of `l`, worked out again first if any setting changed.
inline const loopderived& derivedof(loopderived& d, const loopdef& l, double tloop) {
    if (!(d.valid && samesettings(d.from, l, tloop))) derive(d, l, tloop);
    return d;
}

} // namespace korval
