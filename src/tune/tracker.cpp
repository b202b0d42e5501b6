#include "tune/tracker.h"

#include <cmath>

namespace korval {

responsetracker responses;

namespace {
// A change smaller than this share of its span is a dialog writing back a rounded value, not
// a step the user made.
constexpr double kLeastChange = 1e-4;

bool changed(double was, double now, double hi, double lo) {
    const double span = std::fabs(hi - lo);
    const double least = std::isfinite(span) ? kLeastChange * span : 0.0;
    return std::fabs(now - was) > least; // false when either value is not a number
}

// The load a loop's output puts on the loops it moves: PIC2000's valve is the recirculation.
responsesource loadfrom(int loop) {
    switch (loop) {
    case 0:
        return responsesource::levelvalve;
    case 1:
        return responsesource::recirculation;
    default:
        return responsesource::flowvalve;
    }
}

// Whether loop m's output, changed from `was` to what it is now, moves loop n's process at
// once, as the plant couples them. A stopped inlet pump leaves the level valve nothing to
// pass; a stopped outlet pump leaves no outflow, flow or pressure for any output to move.
bool moves(const plantdef& plant, int m, double was, int n) {
    if (m == 0 && plant.pump1 == 0) return false;
    if (m == n) return n == 0 || plant.pump2 != 0;
    if (plant.pump2 == 0) return false;
    const loopdef& f = plant.loop[2];
    if (n == 0 && m == 2) return true; // the flow valve drains the tank
    if (n == 2 && m == 1) return true; // the recirculation takes from the flow
    // ... and returns to the tank only where the flow range's top lies below none.
    if (n == 0 && m == 1) return cvplain(f, f.po) / 100 * f.pvhi < 0;
    // A shut flow valve dead-heads the pump that makes the pressure.
    if (n == 1 && m == 2) return was == 0 || f.po == 0;
    // The level valve reaches the flow only from an empty tank, and the pressure only through
    // the level, later.
    if (n == 2 && m == 0) return plant.pump1 != 0 && plant.tanknowvol <= 0;
    return false;
}

// Whether the inlet pump switched on or off moves loop n's process at once: the level's, and
// the flow's from an empty tank. (The outlet pump moves every loop's.)
bool inletmoves(const plantdef& plant, int n) {
    return n == 0 || (n == 2 && plant.pump2 != 0 && plant.tanknowvol <= 0);
}
} // namespace

const char* responsesourcetext(responsesource s) {
    switch (s) {
    case responsesource::setpoint:
        return "setpoint change";
    case responsesource::output:
        return "output step";
    case responsesource::levelvalve:
        return "load: LIC1000 output";
    case responsesource::recirculation:
        return "load: PIC2000 output"; // its valve is the recirculation
    case responsesource::flowvalve:
        return "load: FIC3000 output";
    case responsesource::inletpump:
        return "load: inlet pump";
    case responsesource::outletpump:
        return "load: outlet pump";
    case responsesource::pvset:
        return "load: process value set";
    case responsesource::none:
        break;
    }
    return "";
}

responsetracker::look responsetracker::lookat(const plantdef& plant) {
    look k{};
    for (int n = 0; n < 3; ++n) {
        k.sp[n] = plant.loop[n].sp;
        k.pv[n] = plant.loop[n].pv;
        k.po[n] = plant.loop[n].po;
        k.status[n] = plant.loop[n].status;
    }
    k.pump1 = plant.pump1;
    k.pump2 = plant.pump2;
    return k;
}

void responsetracker::watch(const plantdef& plant) {
    forget();
    last_ = lookat(plant);
    watching_ = true;
}

void responsetracker::forget() {
    for (loopstate& l : loops_)
        l = loopstate{};
    watching_ = false;
}

void responsetracker::start(const plantdef& plant, int n, responsestart kind, responsesource s) {
    const loopdef& l = plant.loop[n];
    // A setpoint changed in AUTO is measured from the setpoint before; one that a switch to AUTO
    // brings is measured from the PV, where the controller's own setpoint stood.
    const double from = last_.status[n] != 0 ? last_.sp[n] : NAN;
    // The output as the last step left it, so that an output step counts in the travel.
    loops_[n].meter.start(kind, t0_, before_.sp[n], before_.pv[n], last_.po[n], l.pvhi - l.pvlo,
                          from);
    loops_[n].source = loops_[n].meter.active() ? s : responsesource::none;
    started_[n] = true;
}

void responsetracker::beforestep(const plantdef& plant, double t) {
    if (!watching_) watch(plant);
    before_ = lookat(plant);
    t0_ = t;
    for (int n = 0; n < 3; ++n) {
        started_[n] = false;
        const loopdef& l = plant.loop[n];
        if (l.status != 0) {
            // Switching to AUTO away from the setpoint steps the controller's setpoint too.
            const bool toauto = last_.status[n] == 0 && changed(l.pv, l.sp, l.sphi, l.splo);
            if (changed(last_.sp[n], l.sp, l.sphi, l.splo) || toauto)
                start(plant, n, responsestart::setpoint, responsesource::setpoint);
        } else if (changed(last_.po[n], l.po, l.pohi, l.polo)) {
            start(plant, n, responsestart::output, responsesource::output);
        }
    }
    // A load is a change a controlled loop must recover from: an output that moves its process
    // (its own first), or its process value set by hand. A loop in MANL has no controller to
    // recover, and a loop the change cannot reach has nothing to recover from: their last
    // responses go on.
    for (int n = 0; n < 3; ++n) {
        const loopdef& l = plant.loop[n];
        if (started_[n] || l.status == 0) continue;
        for (int k = 0; k < 3 && !started_[n]; ++k) {
            const int m = (n + k) % 3;
            const loopdef& o = plant.loop[m];
            if (changed(last_.po[m], o.po, o.pohi, o.polo) && moves(plant, m, last_.po[m], n))
                start(plant, n, responsestart::load, loadfrom(m));
        }
        if (!started_[n] && changed(last_.pv[n], l.pv, l.pvhi, l.pvlo))
            start(plant, n, responsestart::load, responsesource::pvset);
    }
}

void responsetracker::afterstep(const plantdef& plant, double t) {
    if (!watching_) return;
    // Pumps change between steps (a click) or within one (an alarm trip); either is a load.
    const bool inlet = plant.pump1 != last_.pump1, outlet = plant.pump2 != last_.pump2;
    for (int n = 0; n < 3; ++n) {
        const loopdef& l = plant.loop[n];
        const bool byinlet = inlet && inletmoves(plant, n);
        if (!started_[n] && l.status != 0 && (byinlet || outlet))
            start(plant, n, responsestart::load,
                  byinlet ? responsesource::inletpump : responsesource::outletpump);
        loops_[n].meter.add(t, l.sp, l.pv, l.po);
    }
    last_ = lookat(plant);
}

} // namespace korval
