// One plant step: the controller stages of each loop, the alarms, the process
// models and plantsim that runs them. They share one file so that the step
// compiles as one piece, with each loop's record at a known address.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "sim/memo.h"
#include "sim/pid.h"
#include "sim/plant.h"
#include "sim/process.h"
#include "sim/random.h"

// The stages are forced inline so that plantsim runs without calls and each
// loop's stages see its record at a fixed address.
#define KORVAL_STAGE [[gnu::always_inline]] inline

int16_t indb;
int16_t dbcnt;
int16_t nomove_db;
int16_t sticcnt;

void resetpidstate() {
    indb = 0;
    dbcnt = 0;
    nomove_db = 0;
    sticcnt = 0;
}

namespace {

// Fraction dropped, taken as a 16-bit integer. Values beyond the 16-bit range
// saturate and NaN gives 0, so no conversion is ever undefined.
inline int trunc16(double x) {
    if (x > -32768.0 && x < 32767.0) return static_cast<int>(x);
    if (x >= 32767.0) return 32767;
    if (x <= -32768.0) return -32768;
    return 0;
}

// ---- process models ----

double lastvol; // tank contents before this step's balance

const double pi = 4 * std::atan(1.0);

double sinequotient(double c, double x) {
    double s = std::sin(((pi * c) / 180) * x);
    if (!std::isfinite(s)) s = 0.0;
    return s / 14.125;
}

// sin(angle) / 14.125 of one loop's wave, for the whole counters 0..360 of one
// angle step: the wave repeats them, and sin is by far the dearest part of a step.
// A new angle step fills the table anew (361 sines, once per change of settings).
struct sinetable {
    bool filled = false;
    double x = 0.0;
    double q[361];

    const double* of(double step) {
        if (!filled || std::bit_cast<std::uint64_t>(step) != std::bit_cast<std::uint64_t>(x)) {
            x = step;
            for (int k = 0; k <= 360; ++k)
                q[k] = sinequotient(k, step);
            filled = true;
        }
        return q;
    }
};
sinetable sines[3];

// Per-step sine change of loop n; advances its counter c, which wraps to `wrapto`.
// A period of 0 (or one that makes the angle step overflow) adds nothing.
KORVAL_STAGE double sine(int n, const loopdef& l, double& c, double wrapto) {
    const double x = korval::round(plant.tloop * 360 / l.period);
    double q;
    if (c >= 0 && c <= 360 && c == static_cast<int>(c))
        q = sines[n].of(x)[static_cast<int>(c)];
    else
        q = sinequotient(c, x); // a counter the wave itself never sets
    const double s = l.amplitude * q;
    c += 1;
    if (c > 360) c = wrapto;
    return s;
}

// Volume through a valve in one step: percent of range, times the span, per minute.
double pervolume(double pct, double span, double tloop) {
    return pct / 100 * span / 60 * tloop;
}
// The valve tables change the flows only when an output crosses a whole percent,
// so the last volumes are kept; a repeat skips two divisions in the tank's chain.
korval::memo<3> inmemo, outmemo;
korval::memo<2> returnmemo;

// First-order lag of 4 * proctc steps towards target. A time constant of 0 means
// no lag: the value reaches its target in one step.
inline double lag(double target, double pv, double proctc) {
    const double steps = proctc * 4;
    if (steps == 0) return target - pv;
    return (target - pv) / steps;
}

KORVAL_STAGE double level() {
    loopdef& F = plant.loop[2];
    loopdef& P = plant.loop[1];
    loopdef& L = plant.loop[0];
    const double spanf = F.pvhi - F.pvlo;
    const double tloop = plant.tloop;

    lastvol = plant.tanknowvol;
    double inflow = inmemo.get(pervolume, cvplain(L, L.po), spanf, tloop);
    double outflow = outmemo.get(pervolume, cvplain(F, F.po), spanf, tloop);
    if (plant.pump1 == 0) inflow = 0;
    if (plant.pump2 == 0) outflow = 0; // and no recirculation either
    plant.tanknowvol += inflow;
    // Only a negative outflow lets the recirculation into the tank: worked out only then.
    if (outflow < 0) plant.tanknowvol += cvmirror(P, P.po) / 100 * spanf / 60 / 2 * tloop;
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

// Where a first-order loop's valve drives its process value: percent of range
// times the span, from the loop's output and settings alone.
inline double valvetarget(const loopdef& l) {
    return cvinterp(l, l.po) / 100 * (l.pvhi - l.pvlo);
}

// plantsim works the pressure and flow targets out before any loop runs, so their
// rounding, table look-up and division overlap the loops before them. Nothing in
// a step changes a table or a range, so a target stays right while its loop's
// output has the same bits; otherwise (loop numbers mixed up in a damaged record)
// the model works it out again. Outside plantsim none is kept.
struct earlytarget {
    bool valid = false;
    std::uint64_t po = 0;
    double target = 0.0;
};
earlytarget early[3];

inline double targetof(const loopdef& l, const earlytarget& e) {
    if (e.valid && e.po == std::bit_cast<std::uint64_t>(l.po)) return e.target;
    return valvetarget(l);
}

KORVAL_STAGE double pressure() {
    loopdef& P = plant.loop[1];
    const double target = targetof(P, early[1]);
    double delta = lag(target, P.pv, P.proctc);
    // The outlet pump loses suction on a nearly empty tank.
    if (plant.loop[0].pv < 0.1 * plant.loop[0].pvhi) delta = -5.0;
    if (P.swave != 0) delta = sine(1, P, deg1, 0) + delta;
    // Dead-headed pump: the flow valve is shut while the outlet pump runs.
    if (plant.loop[2].po == 0 && plant.pump2 == 1) delta = 10.0;
    return delta;
}

KORVAL_STAGE double flow() {
    loopdef& F = plant.loop[2];
    loopdef& P = plant.loop[1];
    const double span = F.pvhi - F.pvlo;
    double target = targetof(F, early[2]);
    target -= returnmemo.get([](double pct, double s) { return pct / 100 * s / 2; },
                             cvmirror(P, P.po), span);
    double delta = lag(target, F.pv, F.proctc);
    if (F.swave != 0) delta = sine(2, F, deg2, 1) + delta;
    return delta;
}

// ---- controller ----

// What a loop's settings give, kept with the settings they came from. Settings
// change only between steps, so a step finds these here instead of dividing again.
struct loopmemos {
    korval::memo<3> noise;   // noise band in whole units: pvhi, pvlo, wnoise
    korval::memo<3> drvgn;   // derivative factor: mode, d, tloop
    korval::memo<3> intgn;   // integral factor: mode, tloop, i
    korval::memo<1> inverse; // 1 / p for the proportional band
};
// One set per plant loop, and one for records outside the plant.
loopmemos memos[4];
loopmemos& spare = memos[3];

// a / 100.0 for the alarm limits the dialog can give, divided once.
struct percents {
    double q[101];
    constexpr percents() : q() {
        for (int a = 0; a <= 100; ++a)
            q[a] = a / 100.0;
    }
};
constexpr percents percent;

inline double fraction(int16_t a) {
    return a >= 0 && a <= 100 ? percent.q[a] : a / 100.0;
}

KORVAL_STAGE void alarms(int16_t n) {
    // A loop number outside 0..2 has no flags to set; the pump trips still run.
    if (n >= 0 && n <= 2) {
        loopdef& l = plant.loop[n];
        const double span = l.pvhi - l.pvlo;
        l.loophi = l.pv > fraction(l.hialm) * span ? 1 : 0;
        l.looplo = l.pv < fraction(l.loalm) * span ? 1 : 0;
    }
    if (plant.loop[0].loophi == 1) plant.pump1 = 0;
    if (plant.loop[0].looplo == 1) plant.pump2 = 0;
    if (plant.pump2 == 0) {
        plant.loop[1].pv = 0.0;
        plant.loop[2].pv = 0.0;
    }
}

KORVAL_STAGE void input(loopdef& l, loopmemos& m) {
    bool hold = false;

    if (l.status != 0) {
        const double move = l.po - l.lastpo;
        const bool up = move > 0;
        const bool down = move < 0;
        if (l.backlash > 0) {
            // Without branches: with noise on, the direction of the move is a coin toss.
            const bool reverses = (up & (l.podir == 0)) | (down & (l.podir == 1));
            hold = reverses & (std::abs(trunc16(move)) < l.backlash);
        }
        l.podir = up ? int16_t{1} : down ? int16_t{0} : l.podir;
    }

    if (l.procdb > 0) {
        if (indb == 0) {
            bool start = false;
            if (l.status != 0) {
                start = trunc16(l.sp - l.lastsp) != 0;
            } else if (trunc16(l.po - l.lastpo) != 0) {
                l.lastpo = l.po;
                start = true;
            }
            if (start) {
                // Whole seconds of dead time converted to steps. With a controller rate of 0
                // simulated time stands still: the count saturates at 32767 steps.
                dbcnt = static_cast<int16_t>(trunc16(trunc16(l.procdb) * (1 / plant.tloop)));
                indb = 1;
                nomove_db = 1;
            }
        }
        if (indb != 0) {
            if (dbcnt > 0) --dbcnt;
            if (dbcnt <= 0) {
                indb = 0;
                nomove_db = 0;
            }
        }
    }
    if (indb == 0) l.lastsp = l.sp;

    if (l.wnoise > 0) {
        const int32_t w = static_cast<int32_t>(m.noise.get(
            [](double hi, double lo, double wn) {
                return static_cast<double>(static_cast<int16_t>(trunc16((hi - lo) * (wn / 100) * 10)));
            },
            l.pvhi, l.pvlo, l.wnoise));
        const int32_t r = korval::rand() * w / 32768;
        const int32_t h = w / 2;
        const int32_t dev = std::abs(r - h); // r - h when h < r, else h - r
        l.pv += 0.1 * dev;
    }

    // An id outside 0..2 has no process model: its value does not move.
    double deltapv = 0.0;
    switch (l.id) {
    case 0:
        deltapv = level();
        break;
    case 1:
        deltapv = pressure();
        break;
    case 2:
        deltapv = flow();
        break;
    default:
        break;
    }
    // A model that overflowed (only absurd settings do) moves nothing this step.
    if (!std::isfinite(deltapv)) deltapv = 0.0;

    if (!hold && nomove_db == 0) l.pv += deltapv;

    if (l.pv > l.pvhi) l.pv = l.pvhi;
    if (l.pv < l.pvlo) l.pv = l.pvlo;
    if (!std::isfinite(l.pv)) l.pv = std::isfinite(l.pvlo) ? l.pvlo : 0.0;

    alarms(l.id);
}

KORVAL_STAGE void output(loopdef& l) {
    // A change that overflowed is dropped rather than driving the output to NaN.
    if (!std::isfinite(l.dout)) l.dout = 0.0;

    bool held = false;
    if (l.stiction > 0) {
        if (std::abs(trunc16(l.dout)) < l.stiction && sticcnt < 2) {
            held = true;
            ++sticcnt;
        } else {
            sticcnt = 0;
        }
    }
    if (!held) {
        if (l.status != 0 && l.dout != 0 && l.po != l.pohi) l.lastpo = l.po;
        if (l.opnormal != 0)
            l.po = l.po + l.dout;
        else
            l.po = l.po - l.dout;
    }
    if (l.status != 0) l.dout = 0.0;

    if (l.po > l.pohi) l.po = l.pohi;
    if (l.po < l.polo) l.po = l.polo;
}

// A factor that overflowed (a controller rate of 0 or nearly) acts as no factor at all.
inline double finite(double x) {
    return std::isfinite(x) ? x : 0.0;
}

KORVAL_STAGE void calc(loopdef& l, loopmemos& m) {
    if (l.mode == 0 || l.mode == 1) {
        const double tloop = plant.tloop;
        // d = 0 (the usual case) gives exactly 0 without the division.
        const double drvgn =
            l.d == 0 ? 0.0
                     : m.drvgn.get(
                           [](double mode, double d, double t) {
                               return finite(mode == 0 ? d * 60 / t : d / t);
                           },
                           l.mode, l.d, tloop);
        const double intgn =
            l.i == 0 ? 0.0
                     : m.intgn.get(
                           [](double mode, double t, double i) {
                               return finite(mode == 0 ? t / (i * 60) : t / i);
                           },
                           l.mode, tloop, l.i);

        const double acterr = l.sp - l.pv;
        double err = acterr;
        if (l.dband > 0) {
            if (std::abs(trunc16(acterr)) > l.dband)
                err = acterr > 0 ? acterr - l.dband : acterr + l.dband;
            else
                err = 0.0;
        }

        double pdnew = err - (l.pv - l.pvlast) * drvgn;
        // An overflowed term would poison every later step through pdlast.
        if (!std::isfinite(pdnew)) pdnew = 0.0;
        l.pvlast = l.pv;
        const double out1 = pdnew - l.pdlast;
        l.pdlast = pdnew;

        const double out2 = l.i == 0 ? err : intgn * err + out1;
        if (l.p != 0)
            l.dout = l.mode == 0 ? m.inverse.get([](double p) { return 1 / p; }, l.p) * 100 * out2
                                 : l.p * out2;
    }
    output(l);
}

} // namespace

void pidinput(loopdef* loop) {
    input(*loop, spare);
}

void pidcalc(loopdef* loop) {
    calc(*loop, spare);
}

void pidoutput(loopdef* loop) {
    output(*loop);
}

void checkalarms(int16_t n) {
    alarms(n);
}

double delta0() {
    return level();
}

double delta1() {
    return pressure();
}

double delta2() {
    return flow();
}

namespace {
template <int n> KORVAL_STAGE void loopstep() {
    loopdef& l = plant.loop[n];
    input(l, memos[n]);
    if (l.status != 0) calc(l, memos[n]);
}
} // namespace

void plantsim() {
    for (int n = 1; n <= 2; ++n) {
        const loopdef& l = plant.loop[n];
        early[n] = {true, std::bit_cast<std::uint64_t>(l.po), valvetarget(l)};
    }
    // Written out, so each loop's stages see their record and memos at fixed addresses.
    loopstep<0>();
    loopstep<1>();
    loopstep<2>();
    early[1].valid = false;
    early[2].valid = false;
}
