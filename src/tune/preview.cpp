#include "tune/preview.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "sim/plant.h"
#include "sim/process.h"
#include "tune/plantcopy.h"
#include "tune/response.h"

namespace korval {

namespace {

// Puts the plant back however the preview ends.
struct restorer {
    plantcopy saved = saveplant();
    ~restorer() { restoreplant(saved); }
};

// Steps the plant until loop l has stayed within `band` of its setpoint for `hold` seconds
// and for half as long as it took to get there, as the figures count a response settled;
// feeds each step to m. True when it rested so.
bool rununtil(int n, double band, double hold, responsemeter* m, double* end = nullptr) {
    const loopdef& l = plant.loop[n];
    const double dt = plant.tloop;
    // Twenty times the rest it has to show, within the bounds of a step count.
    const double want = std::ceil(20.0 * hold / dt);
    const int most =
        static_cast<int>(std::clamp(want, double(kPreviewMinSteps), double(kPreviewMaxSteps)));
    double t = 0.0, lastout = 0.0;
    for (int k = 0; k < most; ++k) {
        plantsim();
        t += dt;
        if (end) *end = t;
        if (m) m->add(t, l.sp, l.pv, l.po);
        if (!(std::fabs(l.sp - l.pv) <= band)) lastout = t;
        // The band was reached somewhere in the step after the last one outside it.
        if (t - lastout >= hold && heldinband(lastout + dt, t) && k >= 10) return true;
    }
    return false;
}

// Runs on from time t of m's response, for at most `hold` seconds more, until m counts it
// settled: the figures' band is 2 % of the move from where the PV rested, for a step of 10 %
// of range no wider than the rest band, and a hair inside it when a sticking valve left the PV
// resting off its setpoint; the rest is then shown an instant before the figures count it.
responsefigures settledfigures(int n, double t, double hold, responsemeter& m) {
    const loopdef& l = plant.loop[n];
    const double dt = plant.tloop;
    responsefigures f = m.figures();
    const int more = static_cast<int>(std::ceil(hold / dt));
    const int every = std::max(1, more / 20);
    for (int k = 1; !f.has_settle && k <= more; ++k) {
        plantsim();
        t += dt;
        m.add(t, l.sp, l.pv, l.po);
        if (k % every == 0 || k == more) f = m.figures();
    }
    return f;
}

bool finite(std::initializer_list<double> v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// The tuning in the loop, in gain and seconds, entering AUTO without a kick.
void puttuning(loopdef& l, const pidsettings& s) {
    l.mode = 1;
    l.p = s.kc;
    l.i = s.ti;
    l.d = s.td;
    if (l.status == 0) {
        l.status = 1;
        l.pvlast = l.pv;
        l.pdlast = l.sp - l.pv;
        l.dout = 0.0;
    }
}

} // namespace

previewfigures previewtuning(int n, const pidsettings& s, double scale) {
    previewfigures f;
    if (n < 0 || n > 2 || !(plant.tloop > 0.0) || !std::isfinite(plant.tloop)) return f;
    restorer guard;
    for (loopdef& l : plant.loop) {
        l.wnoise = 0.0;
        l.swave = 0;
    }
    loopdef& l = plant.loop[n];
    puttuning(l, s);
    const double range = std::fabs(l.pvhi - l.pvlo);
    const double hold = 2.0 * (std::isfinite(scale) && scale > 0.0 ? scale : 10.0);
    // Each run ends on a band tighter than the load figures' own and as tight as the setpoint
    // figures' (2 % of a 10 % step), so that the integrals are complete and no late excursion
    // out of the 2 % band goes unseen.
    const double rest_band = 0.002 * range;
    f.valid = true;
    f.rested = rununtil(n, rest_band, hold, nullptr); // to rest at the setpoint
    if (!f.rested) return f; // a step from anywhere else would measure nothing
    const plantcopy rest = saveplant();

    // The setpoint steps the way that gives the output the more room: a rising setpoint
    // raises a direct-acting loop's output and lowers a reverse-acting one's. A step that
    // would leave the setpoint or PV range goes the other way.
    const bool roomup = l.pohi - l.po >= l.po - l.polo;
    double step = kPreviewStep * range * ((roomup == (l.opnormal != 0)) ? 1.0 : -1.0);
    const double top = std::min(l.sphi, l.pvhi), bottom = std::max(l.splo, l.pvlo);
    if (l.sp + step > top || l.sp + step < bottom) step = -step;
    l.lastsp = l.sp;
    l.sp += step;
    responsemeter m;
    m.start(responsestart::setpoint, 0.0, l.sp, l.pv, l.po, range);
    double spend = 0.0;
    const bool sprest = rununtil(n, rest_band, hold, &m, &spend);
    const responsefigures sp = sprest ? settledfigures(n, spend, hold, m) : m.figures();
    if (sprest && sp.has_settle && finite({sp.overshoot_pct, sp.settle_s, sp.iae})) {
        f.settled = true;
        f.overshoot = sp.overshoot_pct;
        f.settle = sp.settle_s;
        f.iae = sp.iae;
    }

    // Load step from the same rest: the output jumps away from its nearer limit.
    restoreplant(rest);
    const double jump =
        kPreviewStep * std::fabs(l.pohi - l.polo) * (l.po > (l.pohi + l.polo) / 2 ? -1.0 : 1.0);
    l.lastpo = l.po;
    l.po += jump;
    responsemeter ml;
    ml.start(responsestart::load, 0.0, l.sp, l.pv, l.po, range);
    const bool loadrest = rununtil(n, rest_band, hold, &ml);
    const responsefigures ld = ml.figures();
    if (loadrest && ld.has_recovery && finite({ld.peak_dev, ld.iae})) {
        f.recovered = true;
        f.peak = ld.peak_dev;
        f.loadiae = ld.iae;
    }
    return f;
}

std::vector<previewfigures> previewrules(int n, const std::vector<rulerow>& rows, double scale) {
    std::vector<previewfigures> out;
    for (const rulerow& r : rows)
        out.push_back(r.valid ? previewtuning(n, r.s, scale) : previewfigures{});
    return out;
}

} // namespace korval
