// Brings the hidden step state up to date with the records before a stage runs.
#pragma once

#include "sim/derived.h"
#include "sim/plant.h"
#include "sim/stepstate.h"

namespace korval {

// The process takes the value pv: a pv written from outside the step (a dialog,
// a file, a test) sets the process there, with no past behind it.
void adopt(loopstate& s, double pv);

// Derived values current for the record's settings, and a pv written from outside adopted.
inline void sync(loopstate& s, const loopdef& l) {
    derivedof(s.derived, l, plant.tloop);
    if (!samebits(l.pv, s.shown)) adopt(s, l.pv);
}

inline void syncplant() {
    for (int n = 0; n < 3; ++n)
        sync(stepnow.loop[n], plant.loop[n]);
}

// Slot of a loop record: its place in the plant, or 3 for a record outside it.
inline int slotof(const loopdef* l) {
    for (int n = 0; n < 3; ++n)
        if (l == &plant.loop[n]) return n;
    return 3;
}

} // namespace korval
