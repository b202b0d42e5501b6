// Least-squares fit of a process model to a bump test: first order plus dead time for the
// pressure and flow loops, integrator plus dead time for the level. The dead time is searched
// over whole samples; for each, the time constant by a golden-section search and the gain
// and baseline by linear least squares, keeping the best.
#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

#include "sim/model.h"
#include "tune/stepwindow.h"

namespace korval {

enum class fitstatus { ok, nostep, toosmall, tooshort };

struct fitresult {
    fitstatus status = fitstatus::nostep;
    processmodel model;
    double rmspct = 0.0;          // RMS of the residual, % of the PV range
    std::size_t samples = 0;      // samples the fit used
    std::vector<double> response; // the model's PV at each sample (empty unless ok)
    // A lag's PV was clearly on the move before the step (its slope there three standard
    // errors from zero), by a tenth of the response or more over the response's length: the
    // fit took it at rest.
    bool premoving = false;
    // A level's gain the data cannot settle: fitted with and without a drift before the step
    // (which the samples there are too few or too noisy to show), the gains lie a fifth apart
    // and neither fit misses by ten times as much as the other.
    bool unsure = false;
    // The misfit, 0.02 % of the range or more, is no noise: neighbouring residuals are alike
    // (something else moved the PV too, a sine added to it say).
    bool patterned = false;
};

// `dt` is the sample interval (the controller rate); `pvrange` the PV span. The response
// must move the PV by at least 0.5 % of its range and clearly more than the noise before the
// step (a level's noise is its spread about the line it followed there, and a clear ramp is
// followed on past the step); a first-order response must run at least 1.5 time constants
// past its dead time and an integrating one 10 samples, else the fit is too short.
fitresult fitmodel(const fitdata& d, modelkind kind, double dt, double pvrange);

// The model's time constant from the fraction of the way to its target that one step of
// `dt` covers, and back, as the plant's lag does it: dt / tau of the distance per step, in
// sub-steps of at most 0.25 s when the controller rate is slower.
inline double lagsubsteps(double dt) {
    return dt > 0.25 ? std::ceil(dt / 0.25) : 1.0;
}
inline double stepoftau(double tau, double dt) {
    const double n = lagsubsteps(dt), a = dt / n / tau;
    if (n == 1.0) return a;
    return a < 1.0 ? 1.0 - std::pow(1.0 - a, n) : 1.0;
}
inline double tauofstep(double a, double dt) {
    const double n = lagsubsteps(dt);
    if (n == 1.0) return dt / a;
    return dt / n / (1.0 - std::pow(1.0 - a, 1.0 / n));
}

} // namespace korval
