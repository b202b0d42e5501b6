// Everything the plant step reads and writes, as one copyable value: save it,
// run plantsim ahead (with other tunings, say) and restore it, and the plant
// carries on bit for bit as if the run ahead had never happened.
#pragma once

#include <cstdint>

#include "sim/plant.h"
#include "sim/stepstate.h"

// About 133 KB (mostly the four delay lines): keep many of them on the heap.
struct simsnapshot {
    plantdef plant;
    vlvdef vlv[5];
    double deg0, deg1, deg2;
    std::uint32_t randstate; // korval::randstate
    korval::stepstate step;  // the step's hidden state (stepstate.h)
};

// A copy of plant, vlv, deg0..deg2, the generator and the hidden step state.
simsnapshot sim_save();
// Puts every part of a saved copy back.
void sim_restore(const simsnapshot& s);

// Starts the hidden step state afresh from the records as they are now (each
// loop's process at its pv, delay lines full of it, no stiction count, nothing
// derived yet). Program start calls it after the records have their defaults.
void resetstepstate();
