/*
 * Defines the shared plant and valve curves, gives them their start-up values and keeps derived
 * data in step with them. Two derivations matter: each loop's valve table is interpolated from a
 * curve, and tank contents and level are converted into each other. initsim runs the whole
 * start-up in a fixed order, because initplant reads loop 0's level and range, each loop's valve
 * and direction, and, through loadcv, the curves.
 */
#include "sim/plant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/globals.h"
#include "sim/history.h"
#include "sim/model.h"
#include "sim/random.h"
#include "sim/state.h"

plantdef plant;
vlvdef vlv[5];
double deg0, deg1, deg2;

const char* const looptags[3] = {"LIC1000", "PIC2000", "FIC3000"};
const char* const loopunits[3] = {"Inches", "PSI", "GPM"};

// Trailing spaces pad each name to the same 19 characters.
const char* const valvenames[5] = {"Quick-Open Valve   ", "Linear Valve       ",
                                   "Parabolic Valve    ", "Equal-Percent Valve",
                                   "User-Defined Valve "};

void initloop(int16_t n, loopdef* loop) {
    // The default tables below have three entries, so any other n would index outside them.
    if (n < 0 || n > 2) return;
    static constexpr double sp[3] = {100.0, 50.0, 250.0};
    static constexpr double pv[3] = {50.0, 0.0, 0.0};
    static constexpr double hi[3] = {200.0, 100.0, 500.0};
    static constexpr double p[3] = {0.3, 0.32, 0.12};
    static constexpr double i[3] = {5.0, 6.0, 6.0};
    static constexpr double tc[3] = {4.0, 2.0, 8.0};
    static constexpr int16_t opnormal[3] = {1, 0, 1};

    loopdef& l = *loop;
    l.id = n;
    l.hialm = 90;
    l.loalm = 10;
    l.loophi = 0;
    l.looplo = 0;
    l.po = 0.0;
    l.splo = 0.0;
    l.pvlo = 0.0;
    l.pohi = 100.0;
    l.polo = 0.0;
    l.d = 0.0;
    l.dband = 0.0;
    l.pdlast = 0.0;
    l.dout = 0.0;
    l.pvlast = 0.0;
    l.procgain = 2.0;
    l.procdb = 0.0;
    l.status = 1;
    l.lastpo = 0.0;
    l.lastsp = 0.0;
    l.actgain = 0.0;
    l.backlash = 0.0;
    l.stiction = 0.0;
    l.wnoise = 0.0;
    l.valve = 1;
    l.mode = 1;
    l.swave = 0;
    l.amplitude = 1.0;
    l.period = 20.0;
    l.sp = sp[n];
    l.pv = pv[n];
    l.sphi = hi[n];
    l.pvhi = hi[n];
    l.p = p[n];
    l.i = i[n];
    l.proctc = tc[n];
    l.opnormal = opnormal[n];
    // The spans are derived, so they come after the limits they are taken from.
    l.spscale = l.sphi - l.splo;
    l.pvscale = l.pvhi - l.pvlo;
    l.poscale = l.pohi - l.polo;
}

void initvalve() {
    vlv[0] = {12.08, 24.17, 36.0, 50.14, 64.45, 76.25, 83.78, 90.0, 94.86, 97.67};
    vlv[1] = {5.0, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0, 90.0};
    vlv[2] = {2.08, 4.17, 10.0, 17.14, 25.45, 36.25, 47.78, 60.0, 72.86, 86.67};
    vlv[3] = {1.0, 2.0, 4.0, 7.27, 13.33, 21.67, 30.0, 42.86, 58.33, 77.55};
    vlv[4] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
}

void initplant() {
    plant.tloop = 0.25;
    plant.timefac = 0.025;
    plant.zoom = 2;
    plant.pump1 = 1;
    plant.pump2 = 1;
    plant.tankmaxvol = 1000.0;
    // Needs the capacity set just above and loop 0's defaults: a level of 50 in 0..200 is a
    // quarter of 1000 gallons, so 250.
    plant.tanknowvol = tankcontents(plant.loop[0], plant.tankmaxvol);
    for (loopdef& loop : plant.loop)
        loadcv(&loop);
}

void filltank(plantdef& p, const loopdef& l) {
    const double vol = tankcontents(l, p.tankmaxvol);
    // A level of 250 in 0..200 would mean 1250 gallons and is held to 1000. The inner max keeps
    // the clamp's bounds in order when the capacity is negative.
    if (std::isfinite(vol)) p.tanknowvol = std::clamp(vol, 0.0, std::max(p.tankmaxvol, 0.0));
}

// Runs opposite to filltank: here the contents decide the level.
void fittank() {
    const double cap = plant.tankmaxvol;
    loopdef& l = plant.loop[0];
    const double range = l.pvhi - l.pvlo;
    // Written as !(cap > 0.0) so that a NaN capacity is turned away too.
    if (!(cap > 0.0) || !std::isfinite(cap) || range == 0.0 || !std::isfinite(range)) return;
    // Contents that are no number (only a damaged value can be) start from an empty tank.
    if (std::isnan(plant.tanknowvol)) plant.tanknowvol = 0.0;
    // With 250 gallons and the capacity cut to 200, 50 run over and the level reads pvhi. The
    // level's bounds below are sorted because a range may run backwards, and std::clamp needs low
    // before high.
    plant.tanknowvol = std::clamp(plant.tanknowvol, 0.0, cap);
    // The step reads a level written from outside as the process's new value.
    l.pv = std::clamp(l.pvlo + plant.tanknowvol / cap * range, std::min(l.pvlo, l.pvhi),
                      std::max(l.pvlo, l.pvhi));
}

void initsim(std::uint32_t seed) {
    curview = 1;
    logdata = 0;
    numlogpts = 0;
    ctrlogpts = 0;
    simulate = 0;
    sim_time = 0;
    clkcnt = 0;
    elapsed = 0.0;
    relapsed = 0.0;
    deg0 = 0.0;
    deg1 = 0.0;
    deg2 = 0.0;
    curloop = 0;
    lockout = 0;
    exercise = 0;
    logfname[0] = '\0';
    initvalve();
    std::strcpy(fname, "Default");
    for (int16_t n = 0; n < 3; ++n)
        initloop(n, &plant.loop[n]);
    initplant();
    resetstepstate();
    // A fresh plant has no past: no recorded steps and no model a bump test found.
    korval::clearhistory();
    korval::clearidentified();
    korval::srand(seed);
}

void loadcv(loopdef* loop) {
    if (loop->valve < 0 || loop->valve > 4) return;
    const vlvdef& v = vlv[loop->valve];
    const double pts[10] = {v.p5, v.p10, v.p20, v.p30, v.p40, v.p50, v.p60, v.p70, v.p80, v.p90};
    static constexpr int at[10] = {5, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    double* cv = loop->cv;
    // Known positions in ascending order; the gaps between them are filled linearly.
    int known[12];
    // Twelve positions at most: both ends and the ten curve points.
    int nk = 0;
    if (loop->opnormal != 0) {
        cv[0] = 0.0;
        cv[100] = 100.0;
        // Lets cvinterp read entry r + 1 at full output, where the slope is then 0.
        cv[101] = 100.0;
        known[nk++] = 0;
        for (int j = 0; j < 10; ++j) {
            cv[at[j]] = pts[j];
            known[nk++] = at[j];
        }
        known[nk++] = 100;
    } else {
        // Output k opens a reverse-acting valve 100 - k percent.
        cv[0] = 100.0;
        cv[100] = 0.0;
        cv[101] = 0.0;
        known[nk++] = 0;
        // Counting down keeps known ascending: the 90 percent point lands at output 10, the 5
        // percent point at 95.
        for (int j = 9; j >= 0; --j) {
            cv[100 - at[j]] = pts[j];
            known[nk++] = 100 - at[j];
        }
        known[nk++] = 100;
    }
    for (int g = 0; g + 1 < nk; ++g) {
        const int a = known[g];
        const int b = known[g + 1];
        for (int k = a + 1; k < b; ++k) {
            // Quick-open, direct acting, between 24.17 at 10 and 36.0 at 20: entry 15 is 5 * 1.183
            // + 24.17 = 30.085.
            cv[k] = (k - a) * ((cv[b] - cv[a]) / (b - a)) + cv[a];
            // Points near the largest numbers (a damaged file's user curve) overflow their
            // difference; weighted the other way the line stays within them.
            if (!std::isfinite(cv[k])) {
                const double w = static_cast<double>(k - a) / (b - a);
                cv[k] = cv[a] * (1 - w) + cv[b] * w;
                // Still no number when an end point is itself infinite or NaN; the entries between
                // then read 0.
                if (!std::isfinite(cv[k])) cv[k] = 0.0;
            }
        }
    }
}
