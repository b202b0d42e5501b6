// Whether the plant was steady before a bump test: a fit cannot tell the step's effect from
// another loop still settling (the plant's start-up, a setpoint change just made), and such a
// fit can look good and be wrong, even in sign.
#pragma once
#include "tune/fit.h"
#include "tune/stepwindow.h"

namespace korval {

// The loop whose process value drifted most before the step of loop n's window: the means of
// the two halves of the samples before the step (the window's, and at least the last 40) lie
// more than 1 % of its range apart, which noise alone does not do. Loop n itself counts when
// `own` (a self-regulating process should be at rest; a level's own ramp is fitted); the level
// does not count for the pressure and the flow, which it moves only at an empty tank. -1 when
// all were steady, or when fewer than 8 samples lie before the step.
int unsteadyloop(int n, const stepwindow& w, bool own);

// The loop that was moving before the step of loop n's window, as unsteadyloop finds it, or
// else loop n itself when it had been made to move so shortly before the window (within the
// fitted model's dead time and four time constants, a level's dead time) that the process still
// answered where the fit takes it at rest: its setpoint changed in AUTO, it was put in AUTO, or
// its output stepped by 1 % of its range in MANL (up to the window's first sample); or when the
// fit found its PV on the move before the step (r.premoving). -1 when all were steady.
int movingloop(int n, const stepwindow& w, const fitresult& r, double dt);

// Whether the window's process value stood at an end of its range lo..hi (where the plant
// holds it; within a ten-thousandth of the range) for at least 5 % of the samples: there the
// fit sees the limit, not the process.
bool atrangelimit(const fitdata& d, double lo, double hi);

} // namespace korval
