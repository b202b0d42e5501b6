// The SIMULATION dialog, the USER-DEFINED VALVE CURVE dialog and the Reset command.
#pragma once
#include "sim/plant.h"

// 1 when the selected loop's valve is user-defined as the dialog closes (OK or CANCEL).
int altsimulation(plantdef* plant);
// 1 after OK (the user curve vlv[4] changed), 0 after Esc or CANCEL.
int altvalvecurve(loopdef* loop);
// Reset: the built-in loops, then default.dat over them; in an exercise the plant it was
// given instead (files/config.h).
void altdefault(plantdef* plant);
