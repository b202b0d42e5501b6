// The LOOP dialog (setpoint, process value, output, AUTO/MANL) and the LIMITS dialog (ranges
// and alarm limits) of the selected loop.
#pragma once
#include "sim/plant.h"

void altprocess(loopdef* loop);
void altlimits(loopdef* loop);
