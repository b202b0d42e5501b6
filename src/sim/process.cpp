#include "sim/process.h"

#include <cmath>

#include "sim/memo.h"
#include "sim/pid.h"
#include "sim/plant.h"

namespace {
double lastvol; // tank contents before this step's balance

const double pi = 4 * std::atan(1.0);

// sin(angle) / 14.125 of one loop's wave, for the whole counters 0..360 of one
// angle step: the wave repeats them, and sin is by far the dearest part of a step.
struct sinetable {
    double x = 0.0;
    double q[361];
    bool have[361] = {};
};

double sinequotient(double c, double x) {
    double s = std::sin(((pi * c) / 180) * x);
    if (!std::isfinite(s)) s = 0.0;
    return s / 14.125;
}

korval::memo<2> anglestep[3];
sinetable sines[3];

// Per-step sine change of loop n; advances its counter c, which wraps to `wrapto`.
// A period of 0 (or one that makes the angle step overflow) adds nothing.
inline double sine(int n, const loopdef& l, double& c, double wrapto) {
    const double x = anglestep[n].get([](double t, double p) { return korval::round(t * 360 / p); },
                                      plant.tloop, l.period);
    sinetable& st = sines[n];
    double q;
    if (c >= 0 && c <= 360 && c == static_cast<int>(c)) {
        if (std::bit_cast<std::uint64_t>(x) != std::bit_cast<std::uint64_t>(st.x)) {
            st.x = x;
            for (bool& h : st.have)
                h = false;
        }
        const int k = static_cast<int>(c);
        if (!st.have[k]) {
            st.q[k] = sinequotient(c, x);
            st.have[k] = true;
        }
        q = st.q[k];
    } else {
        q = sinequotient(c, x);
    }
    const double s = l.amplitude * q;
    c += 1;
    if (c > 360) c = wrapto;
    return s;
}

// Volume through a valve in one step: percent of range, times the span, per minute.
double pervolume(double pct, double span, double tloop) {
    return pct / 100 * span / 60 * tloop;
}
korval::memo<3> inmemo, outmemo, recircmemo;
korval::memo<2> returnmemo;

// First-order lag of 4 * proctc steps towards target. A time constant of 0 means
// no lag: the value reaches its target in one step.
inline double lag(double target, double pv, double proctc) {
    const double steps = proctc * 4;
    if (steps == 0) return target - pv;
    return (target - pv) / steps;
}
} // namespace

double delta0() {
    loopdef& F = plant.loop[2];
    loopdef& P = plant.loop[1];
    loopdef& L = plant.loop[0];
    const double spanf = F.pvhi - F.pvlo;
    const double tloop = plant.tloop;

    lastvol = plant.tanknowvol;
    double inflow = inmemo.get(pervolume, cvplain(L, L.po), spanf, tloop);
    double recirc = recircmemo.get(
        [](double pct, double span, double t) { return pct / 100 * span / 60 / 2 * t; },
        cvmirror(P, P.po), spanf, tloop);
    double outflow = outmemo.get(pervolume, cvplain(F, F.po), spanf, tloop);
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
    if (plant.tankmaxvol != 0)
        delta = (plant.tanknowvol - lastvol) / plant.tankmaxvol * (L.pvhi - L.pvlo);
    if (L.swave != 0) delta = sine(0, L, deg0, 1) + delta;
    return delta;
}

double delta1() {
    loopdef& P = plant.loop[1];
    const double span = P.pvhi - P.pvlo;
    const double target = cvinterp(P, P.po) / 100 * span;
    double delta = lag(target, P.pv, P.proctc);
    // The outlet pump loses suction on a nearly empty tank.
    if (plant.loop[0].pv < 0.1 * plant.loop[0].pvhi) delta = -5.0;
    if (P.swave != 0) delta = sine(1, P, deg1, 0) + delta;
    // Dead-headed pump: the flow valve is shut while the outlet pump runs.
    if (plant.loop[2].po == 0 && plant.pump2 == 1) delta = 10.0;
    return delta;
}

double delta2() {
    loopdef& F = plant.loop[2];
    loopdef& P = plant.loop[1];
    const double span = F.pvhi - F.pvlo;
    double target = cvinterp(F, F.po) / 100 * span;
    target -= returnmemo.get([](double pct, double s) { return pct / 100 * s / 2; },
                             cvmirror(P, P.po), span);
    double delta = lag(target, F.pv, F.proctc);
    if (F.swave != 0) delta = sine(2, F, deg2, 1) + delta;
    return delta;
}

void plantsim() {
    for (loopdef& l : plant.loop) {
        pidinput(&l);
        if (l.status != 0) pidcalc(&l);
    }
}
