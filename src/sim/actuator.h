// The valve between a controller and its process: backlash on the way in,
// stiction on the way out. Each loop keeps its own stiction count.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "sim/plant.h"

namespace korval {

// Fraction dropped, taken as a 16-bit integer. Values beyond the 16-bit range
// saturate and NaN gives 0, so no conversion is ever undefined.
inline int trunc16(double x) {
    if (x > -32768.0 && x < 32767.0) return static_cast<int>(x);
    if (x >= 32767.0) return 32767;
    if (x <= -32768.0) return -32768;
    return 0;
}

// AUTO only: a move smaller than the backlash that reverses the previous one
// leaves the process where it is for this step. Records the move's direction.
inline bool backlashholds(loopdef& l) {
    if (l.status == 0) return false;
    const double move = l.po - l.lastpo;
    const bool up = move > 0;
    const bool down = move < 0;
    bool hold = false;
    if (l.backlash > 0) {
        const bool reverses = (up && l.podir == 0) || (down && l.podir == 1);
        hold = reverses && std::abs(trunc16(move)) < l.backlash;
    }
    // 1 up, 0 down, unchanged without a move; worked out rather than branched on, as
    // noise makes the direction of each move random.
    const int keep = !(up | down);
    l.podir = static_cast<int16_t>(up + keep * l.podir);
    return hold;
}

// Of a run of changes below the stiction limit the first two are held back and
// the third passes; a change at or above the limit always passes.
inline bool stictionholds(const loopdef& l, int16_t& count) {
    if (!(l.stiction > 0)) return false;
    if (std::abs(trunc16(l.dout)) < l.stiction && count < 2) {
        ++count;
        return true;
    }
    count = 0;
    return false;
}

} // namespace korval
