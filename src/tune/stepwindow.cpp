/*
 * Finds the stretch of a loop's history that holds an output step, and reads data from it. A
 * window comes either from a search for the newest step made in manual or from a time span given
 * by the caller; both hold sample indexes with first < step <= last. The other functions take that
 * window with the same history, and give an empty or false result when it was not found or runs
 * past the end.
 */
#include "tune/stepwindow.h"

#include <algorithm>
#include <cmath>

namespace korval {

namespace {
constexpr std::size_t kMaxBefore = 400;
}

stepwindow laststep(const loophistory& h, double porange) {
    stepwindow w;
    const double size = kStepFraction * std::fabs(porange);
    if (h.size() < 2 || !(size > 0.0)) return w;
    std::size_t step = 0;
    // Searches from the newest sample back and stops at 1, because each sample is compared with
    // the one before it; step 0 can therefore mean that none was found.
    for (std::size_t i = h.size() - 1; i >= 1; --i) {
        const histsample& s = h.at(i);
        if (s.status == 0 && std::fabs(s.po - h.at(i - 1).po) >= size) {
            step = i;
            break;
        }
    }
    if (step == 0) return w;
    std::size_t last = step;
    while (last + 1 < h.size() && h.at(last + 1).status == 0)
        ++last;
    const std::size_t after = last - step + 1;
    // The samples before the step show where the process stood and where it was heading;
    // the fit is driven by the recorded output, so an output that moved a little there (a
    // loop in AUTO until the step) is no harm. An earlier step ends them.
    const std::size_t most = std::min(kMaxBefore, std::max<std::size_t>(after / 4, 1));
    // With the step at 100 and last at 139, after is 40 and most is 10, so first goes back to 90
    // unless an earlier step stops it.
    std::size_t first = step - 1;
    while (first > 0 && step - first < most &&
           std::fabs(h.at(first).po - h.at(first - 1).po) < size)
        --first;
    w.found = true;
    w.first = first;
    w.last = last;
    w.step = step;
    return w;
}

stepwindow typedwindow(const loophistory& h, double t0, double t1, double porange) {
    stepwindow w;
    if (h.size() < 2 || !std::isfinite(t0) || !std::isfinite(t1)) return w;
    if (t1 < t0) std::swap(t0, t1);
    std::size_t first = h.size(), last = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const double t = h.at(i).t;
        if (t < t0 || t > t1) continue;
        first = std::min(first, i);
        last = i;
    }
    if (first >= h.size() || last <= first) return w;
    const double size = kStepFraction * std::fabs(porange);
    // Measured from the window's first sample, not the previous one, so a gradual move counts too:
    // with size 1, an output rising 0.4 a sample is found at the third sample after first.
    for (std::size_t i = first + 1; i <= last; ++i) {
        if (std::fabs(h.at(i).po - h.at(first).po) >= size && size > 0.0) {
            w.found = true;
            w.first = first;
            w.last = last;
            w.step = i;
            return w;
        }
    }
    return w;
}

fitdata windowdata(const loophistory& h, const stepwindow& w) {
    fitdata d;
    if (!w.found || w.last >= h.size()) return d;
    for (std::size_t i = w.first; i <= w.last; ++i) {
        const histsample& s = h.at(i);
        d.t.push_back(s.t);
        d.pv.push_back(s.pv);
        d.po.push_back(s.po);
    }
    // The copied samples start at 0, so the step's index is shifted to match.
    d.step = w.step - w.first;
    return d;
}

bool pumpstopped(const loophistory& h, const stepwindow& w, int pumps) {
    if (!w.found || w.last >= h.size()) return false;
    for (std::size_t i = w.first; i <= w.last; ++i)
        if ((h.at(i).pumps & pumps) != pumps) return true;
    return false;
}

bool pumpswitched(const loophistory& h, const stepwindow& w, int pumps) {
    if (!w.found || w.last >= h.size()) return false;
    // Compares with the first sample, so a pump that is off throughout counts as stopped above but
    // not as switched here.
    for (std::size_t i = w.first + 1; i <= w.last; ++i)
        if ((h.at(i).pumps & pumps) != (h.at(w.first).pumps & pumps)) return true;
    return false;
}

} // namespace korval
