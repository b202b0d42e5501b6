#include "sim/process.h"

#include <cmath>

#include "sim/pid.h"
#include "sim/plant.h"

namespace {
double lastvol;  // tank contents before this step's balance

const double pi = 4 * std::atan(1.0);

// Per-step sine change of a loop; advances its counter c, which wraps to `wrapto`.
// A period of 0 (or one that makes the angle step overflow) adds nothing.
inline double sine(const loopdef& l, double& c, double wrapto) {
    const double x = korval::round(plant.tloop * 360 / l.period);
    double s = std::sin(((pi * c) / 180) * x);
    if (!std::isfinite(s)) s = 0.0;
    s = l.amplitude * (s / 14.125);
    c += 1;
    if (c > 360) c = wrapto;
    return s;
}

// First-order lag of 4 * proctc steps towards target. A time constant of 0 means
// no lag: the value reaches its target in one step.
inline double lag(double target, double pv, double proctc) {
    const double steps = proctc * 4;
    if (steps == 0) return target - pv;
    return (target - pv) / steps;
}
}  // namespace

double delta0() {
    loopdef& F = plant.loop[2];
    loopdef& P = plant.loop[1];
    loopdef& L = plant.loop[0];
    const double spanf = F.pvhi - F.pvlo;
    const double tloop = plant.tloop;

    lastvol = plant.tanknowvol;
    double inflow = cvplain(L, L.po) / 100 * spanf / 60 * tloop;
    double recirc = cvmirror(P, P.po) / 100 * spanf / 60 / 2 * tloop;
    double outflow = cvplain(F, F.po) / 100 * spanf / 60 * tloop;
    if (plant.pump1 == 0) inflow = 0;
    if (plant.pump2 == 0) {
        outflow = 0;
        recirc = 0;
    }
    plant.tanknowvol += inflow;
    if (outflow < 0) plant.tanknowvol += recirc;
    plant.tanknowvol -= outflow;
    if (plant.tanknowvol > plant.tankmaxvol) plant.tanknowvol = plant.tankmaxvol;
    if (plant.tanknowvol < 0) plant.tanknowvol = 0;
    // Flows that cancelled as infinities leave the tank as it was.
    if (!std::isfinite(plant.tanknowvol)) plant.tanknowvol = lastvol;

    // A tank of no capacity has no level to change.
    double delta = 0.0;
    if (plant.tankmaxvol != 0) delta = (plant.tanknowvol - lastvol) / plant.tankmaxvol * (L.pvhi - L.pvlo);
    if (L.swave != 0) delta = sine(L, deg0, 1) + delta;
    return delta;
}

double delta1() {
    loopdef& P = plant.loop[1];
    const double span = P.pvhi - P.pvlo;
    const double target = cvinterp(P, P.po) / 100 * span;
    double delta = lag(target, P.pv, P.proctc);
    // The outlet pump loses suction on a nearly empty tank.
    if (plant.loop[0].pv < 0.1 * plant.loop[0].pvhi) delta = -5.0;
    if (P.swave != 0) delta = sine(P, deg1, 0) + delta;
    // Dead-headed pump: the flow valve is shut while the outlet pump runs.
    if (plant.loop[2].po == 0 && plant.pump2 == 1) delta = 10.0;
    return delta;
}

double delta2() {
    loopdef& F = plant.loop[2];
    loopdef& P = plant.loop[1];
    const double span = F.pvhi - F.pvlo;
    double target = cvinterp(F, F.po) / 100 * span;
    target -= cvmirror(P, P.po) / 100 * span / 2;
    double delta = lag(target, F.pv, F.proctc);
    if (F.swave != 0) delta = sine(F, deg2, 1) + delta;
    return delta;
}

void plantsim() {
    for (loopdef& l : plant.loop) {
        pidinput(&l);
        if (l.status != 0) pidcalc(&l);
    }
}
