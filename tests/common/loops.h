// Loop set-ups that several tests tune and step.
#pragma once
#include "sim/globals.h"
#include "sim/plant.h"

namespace testutil {

// The pressure loop, made the current one, as a first-order process in mode 1: time constant
// 10 s, dead time 2 s, working at 50 % output (50 PSI) on a valve that passes 46 % at 45 % output
// and 54 % at 55 %: 0.8 % of the range per % there.
inline void firstorder() {
    curloop = 1;
    loopdef& l = plant.loop[1];
    l.proctc = 10.0;
    l.procdb = 2.0;
    l.po = 50.0;
    l.pv = 50.0;
    l.cv[45] = 46.0;
    l.cv[55] = 54.0;
    l.mode = 1;
}

} // namespace testutil
