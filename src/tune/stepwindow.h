// Where a bump test lies in a loop's history: the last output step made in MANL, or the
// samples between two times the user typed; and the samples of that window for the fit.
#pragma once
#include <cstddef>
#include <vector>

#include "sim/history.h"

namespace korval {

// An output change counts as a step from this fraction of the output range on.
constexpr double kStepFraction = 0.01;

struct stepwindow {
    bool found = false;
    std::size_t first = 0, last = 0; // history indexes, both included
    std::size_t step = 0;            // first sample that carries the new output
};

// The last change of at least 1 % of `porange` between two samples, made with the loop in
// MANL. The window starts with the samples before it (at most a quarter of the samples
// after it and never more than 400, back to an earlier change of that size) and ends before
// the loop went back to AUTO, or with the newest sample.
stepwindow laststep(const loophistory& h, double porange);

// The samples from time t0 to t1 (either order); its step is the first sample whose output
// lies at least 1 % of `porange` from the window's first output. Not found when the window
// holds fewer than two samples or no such output.
stepwindow typedwindow(const loophistory& h, double t0, double t1, double porange);

// The samples of a window as plain series.
struct fitdata {
    std::vector<double> t, pv, po;
    std::size_t step = 0; // index into the series
};
fitdata windowdata(const loophistory& h, const stepwindow& w);

// Whether a pump of `pumps` (bit 0 the inlet, bit 1 the outlet) stood stopped at any sample of
// the window: the PV then followed the pump and not the valve.
bool pumpstopped(const loophistory& h, const stepwindow& w, int pumps);
// Whether a pump of `pumps` started or stopped within the window.
bool pumpswitched(const loophistory& h, const stepwindow& w, int pumps);

} // namespace korval
