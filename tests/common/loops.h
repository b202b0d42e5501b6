// Loop set-ups that several tests tune and step.
#pragma once
#include "sim/globals.h"
#include "sim/plant.h"

namespace testutil {

// The pressure loop, made the current one, as a first-order process in mode 1: time constant
// 10 s, dead time 2 s, and a valve passing 30 % at 25 % output and 70 % at 75 %.
inline void firstorder() {
    curloop = 1;
    loopdef& l = plant.loop[1];
    l.proctc = 10.0;
    l.procdb = 2.0;
    l.cv[25] = 30.0;
    l.cv[75] = 70.0;
    l.mode = 1;
}

} // namespace testutil
