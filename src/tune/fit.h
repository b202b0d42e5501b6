// Least-squares fit of a process model to a bump test: first order plus dead time for the
// pressure and flow loops, integrator plus dead time for the level. The dead time is searched
// over whole samples; for each, the time constant by a golden-section search and the gain
// and baseline by linear least squares, keeping the best.
#pragma once
#include <cstddef>
#include <vector>

#include "sim/model.h"
#include "tune/stepwindow.h"

namespace korval {

enum class fitstatus { ok, nostep, toosmall, tooshort };

struct fitresult {
    fitstatus status = fitstatus::nostep;
    processmodel model;
    double rmspct = 0.0;           // RMS of the residual, % of the PV range
    std::size_t samples = 0;       // samples the fit used
    std::vector<double> response;  // the model's PV at each sample (empty unless ok)
};

// `dt` is the sample interval (the controller rate); `pvrange` the PV span. The response
// must move the PV by at least 0.5 % of its range and clearly more than the noise before the
// step; a first-order response must run at least 1.5 time constants past its dead time and
// an integrating one 10 samples, else the fit is too short.
fitresult fitmodel(const fitdata& d, modelkind kind, double dt, double pvrange);

// The model's time constant from the fraction of the way to its target that one step of
// `dt` covers, and back: the plant's lag moves dt / tau of the distance per step.
inline double tauofstep(double a, double dt) { return dt / a; }
inline double stepoftau(double tau, double dt) { return dt / tau; }

}  // namespace korval
