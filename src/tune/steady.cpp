#include "tune/steady.h"

#include <cmath>

#include "sim/history.h"
#include "sim/plant.h"

namespace korval {

namespace {
constexpr double kDriftFraction = 0.01;
constexpr std::size_t kLeastSamples = 8;

double meanpv(const loophistory& h, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += h.at(i).pv;
    return sum / static_cast<double>(to - from);
}
} // namespace

int unsteadyloop(int n, const stepwindow& w, bool own) {
    if (!w.found || w.step <= w.first || w.step - w.first < kLeastSamples) return -1;
    const std::size_t mid = w.first + (w.step - w.first) / 2;
    int worst = -1;
    double most = kDriftFraction; // drift in fractions of the range
    for (int k = 0; k < 3; ++k) {
        if (k == n && !own) continue;
        // Every loop's history is recorded at the same steps, so an index means one time.
        const loophistory& h = history[k];
        if (h.size() < w.step) continue;
        const loopdef& l = plant.loop[k];
        const double range = std::fabs(l.pvhi - l.pvlo);
        const double drift = std::fabs(meanpv(h, mid, w.step) - meanpv(h, w.first, mid));
        if (!(std::isfinite(range) && range > 0.0)) continue;
        if (drift / range > most) {
            most = drift / range;
            worst = k;
        }
    }
    return worst;
}

} // namespace korval
