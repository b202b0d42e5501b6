// What the plant step keeps besides the records, the sine counters and the
// generator: per loop the process's own value, its dead-time delay line, the
// stiction count and the values worked out from the loop's settings. Plain
// values throughout, so a copy is a complete and exact save.
#pragma once

#include <cstdint>

#include "sim/plant.h"

namespace korval {

// Steps a delay line holds. A dead time is held to delaymax - 1 steps (about
// 1024 s at the default controller rate, beyond the set-up dialog's 999.999 s).
constexpr int delaymax = 4096;

// The settings the derived values come from, exactly as they were read.
struct loopsettings {
    double tloop, proctc, procdb, pvhi, pvlo, wnoise, period, p, i, d;
    int16_t mode, hialm, loalm;
};

// Worked out from a loop's settings once per change of them.
struct loopderived {
    loopsettings from{};
    bool valid = false;    // false: nothing worked out yet
    double lagdivisor = 1; // first-order lag: the step moves (target - value) / lagdivisor
    double lagfactor = 1;  // 1 / lagdivisor where that is exact (a power of two), else 0
    double timescale = 1;  // simulated seconds per step over 0.25 s, for per-step rates
    int delay = 0;         // dead time in steps, 0..delaymax - 1
    double noisepeak = 0;  // largest noise either way, engineering units; 0 for none
    double sinesteps = 0;  // steps per sine cycle; 0 for no wave
    double sinegain = 0;   // amplitude of the per-step change for a swing of 1
    double sinecos = 1, sinesin = 0;           // cos and sin of one step's angle, 2 pi / sinesteps
    double drvgn = 0, intgn = 0, pinverse = 0; // controller factors
    bool hasgain = false;                      // p != 0: the controller moves its output at all
    double gain = 0;                 // what the change moves the output by per unit: 100 / p or p
    double hilimit = 0, lolimit = 0; // alarm limits, engineering units
};

struct loopstate {
    double process = 0;     // the process's value, before dead time and noise
    double shown = 0;       // pv as the step last left it
    int16_t stickcount = 0; // consecutive output changes held back by stiction
    int32_t head = 0;       // next slot of the delay line
    // The sine's phasor: cos and sin of 2 pi (c + 1/2) / steps for the counter value
    // wavecounter in a cycle of wavesteps steps, turned by one step's angle each step.
    double wavecounter = -1, wavesteps = 0, wavecos = 1, wavesin = 0;
    loopderived derived;
    double history[delaymax]; // the process's values of the latest steps
};

// Slots 0..2 belong to plant.loop[0..2]; slot 3 serves any loop record outside
// the plant that is handed to the controller stages.
struct stepstate {
    loopstate loop[4];
};

// The one instance the plant step works on.
extern stepstate stepnow;

} // namespace korval
