// The valve between a controller and its process: backlash on the way in,
// stiction on the way out. Each loop keeps its own stiction count.
#pragma once

#include <cmath>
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

// std::abs(trunc16(x)), from |x| where that lies in the 16-bit range (the whole
// part of |x| is that of x): one comparison and one conversion on the usual path.
inline int magnitude16(double x) {
    const double m = std::fabs(x);
    return m < 32767.0 ? static_cast<int>(m) : std::abs(trunc16(x));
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
        hold = reverses && magnitude16(move) < l.backlash;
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
    if (magnitude16(l.dout) < l.stiction && count < 2) {
        ++count;
        return true;
    }
    count = 0;
    return false;
}

} // namespace korval
