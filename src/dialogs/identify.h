// The IDENTIFY dialog: a process model fitted to the selected loop's last bump test (or to a
// window of its history the user types), shown with its figures and a plot; OK keeps it as
// the loop's identified model.
#pragma once
#include <string>
#include <vector>

#include "sim/model.h"
#include "tune/fit.h"

// Help page of the dialog (showhelp).
constexpr int kHelpIdentify = 11;

void altidentify();

// What the dialog shows for a fit of loop n: its figure lines, or the reason it has none
// (`typed`: the window was typed, not found); under a fit or a refusal, a warning when the PV
// stood at a limit of its range (`atlimit`), else when loop `unsteady` (0..2) was still moving
// before the step; before those, when a pump the PV answers was off in the window (`pumpoff`).
// `clipped`: the history was full and had let go what the fit needed (the last step made in MANL,
// or the start of a response found to reach back to its oldest sample), so the reason says so.
// `fewbefore`: the history held too few samples before the step to tell whether the PV was at rest
// (a bump made as soon as a plant was read), said after the moving loop's warning, in its place.
std::vector<std::string> identifylines(int n, const korval::fitresult& r, bool typed = false,
                                       int unsteady = -1, bool atlimit = false,
                                       bool clipped = false, bool pumpoff = false,
                                       bool fewbefore = false);
