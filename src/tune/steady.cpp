#include "tune/steady.h"

#include <algorithm>
#include <cmath>

#include "sim/history.h"
#include "sim/plant.h"

namespace korval {

namespace {
constexpr double kDriftFraction = 0.01;
constexpr std::size_t kLeastSamples = 8;
constexpr std::size_t kLookBack = 40;

double meanpv(const loophistory& h, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += h.at(i).pv;
    return sum / static_cast<double>(to - from);
}
} // namespace

int unsteadyloop(int n, const stepwindow& w, bool own) {
    if (!w.found || w.step <= w.first) return -1;
    // The samples just before the step: the window's own, or at least kLookBack of them where
    // the window starts late (an output that moved in AUTO just before MANL ends it there).
    const std::size_t from = w.step - std::min(w.step, std::max(w.step - w.first, kLookBack));
    if (w.step - from < kLeastSamples) return -1;
    const std::size_t mid = from + (w.step - from) / 2;
    int worst = -1;
    double most = kDriftFraction; // drift in fractions of the range
    for (int k = 0; k < 3; ++k) {
        if (k == n && !own) continue;
        // The level moves the pressure and the flow only once the tank runs nearly dry.
        if (k == 0 && n != 0) continue;
        // Every loop's history is recorded at the same steps, so an index means one time.
        const loophistory& h = history[k];
        if (h.size() < w.step) continue;
        const loopdef& l = plant.loop[k];
        const double range = std::fabs(l.pvhi - l.pvlo);
        const double drift = std::fabs(meanpv(h, mid, w.step) - meanpv(h, from, mid));
        if (!(std::isfinite(range) && range > 0.0)) continue;
        if (drift / range > most) {
            most = drift / range;
            worst = k;
        }
    }
    return worst;
}

int movingloop(int n, const stepwindow& w, const fitresult& r, double dt) {
    if (n < 0 || n > 2) return -1;
    const loopdef& l = plant.loop[n];
    const int other = unsteadyloop(n, w, l.id != 0);
    if (other >= 0 || r.status != fitstatus::ok || !w.found) return other;
    if (r.premoving) return n;
    const loophistory& h = history[n];
    if (w.first >= h.size() || !(dt > 0.0)) return -1;
    // A level's earlier move only changed the ramp the fit follows, once its dead time passed.
    const bool lag = r.model.kind == modelkind::firstorder;
    const double answers = lag ? r.model.theta + 4.0 * r.model.tau : r.model.theta;
    const double samples = std::ceil(answers / dt);
    const std::size_t reach =
        samples < static_cast<double>(w.first) ? static_cast<std::size_t>(samples) : w.first;
    // What the loop was made to do there: a setpoint changed in AUTO, a switch to AUTO, or an
    // output stepped in MANL. Not the output's own wander in AUTO, which noise keeps up for good.
    const double size = kStepFraction * std::fabs(l.pohi - l.polo);
    for (std::size_t i = std::max<std::size_t>(w.first + 1 - reach, 1); reach > 0 && i <= w.first;
         ++i) {
        const histsample& a = h.at(i - 1);
        const histsample& b = h.at(i);
        if (b.status != 0 && a.status != 0 && !(b.sp == a.sp)) return n;
        if (b.status != 0 && a.status == 0) return n; // put in AUTO, the controller then acts
        if (b.status == 0 && std::fabs(b.po - a.po) >= size) return n;
    }
    return -1;
}

bool atrangelimit(const fitdata& d, double lo, double hi) {
    if (d.pv.empty()) return false;
    // Within a ten-thousandth of the range: an empty tank's level can rest a rounding above 0.
    const double near = std::isfinite(hi - lo) ? 1e-4 * std::fabs(hi - lo) : 0.0;
    std::size_t held = 0;
    for (double v : d.pv)
        if (std::fabs(v - lo) <= near || std::fabs(v - hi) <= near) ++held;
    return held * 20 >= d.pv.size();
}

} // namespace korval
