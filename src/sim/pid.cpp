#include "sim/pid.h"

#include <cmath>
#include <cstdlib>

#include "sim/process.h"
#include "sim/random.h"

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
    if (x >= 32767.0) return 32767;
    if (x <= -32768.0) return -32768;
    if (x != x) return 0;
    return static_cast<int>(x);
}
} // namespace

void pidinput(loopdef* loop) {
    loopdef& l = *loop;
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
        const int32_t w = static_cast<int16_t>(trunc16((l.pvhi - l.pvlo) * (l.wnoise / 100) * 10));
        const int32_t r = korval::rand() * w / 32768;
        const int32_t h = w / 2;
        const int32_t dev = std::abs(r - h); // r - h when h < r, else h - r
        l.pv += 0.1 * dev;
    }

    // An id outside 0..2 has no process model: its value does not move.
    double deltapv = 0.0;
    switch (l.id) {
    case 0:
        deltapv = delta0();
        break;
    case 1:
        deltapv = delta1();
        break;
    case 2:
        deltapv = delta2();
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

    checkalarms(l.id);
}

void pidcalc(loopdef* loop) {
    loopdef& l = *loop;
    if (l.mode == 0 || l.mode == 1) {
        const double tloop = plant.tloop;
        // The divisions below depend on settings only, so they run beside the step's
        // own chain of arithmetic rather than in it.
        // d = 0 (the usual case) gives exactly 0 without the division.
        double drvgn = l.d == 0 ? 0.0 : l.mode == 0 ? l.d * 60 / tloop : l.d / tloop;
        // A controller rate of 0 (or one so small the factor overflows) gives no derivative.
        if (!std::isfinite(drvgn)) drvgn = 0.0;
        double intgn = l.i == 0 ? 0.0 : l.mode == 0 ? tloop / (l.i * 60) : tloop / l.i;
        if (!std::isfinite(intgn)) intgn = 0.0;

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
        if (l.p != 0) l.dout = l.mode == 0 ? (1 / l.p) * 100 * out2 : l.p * out2;
    }
    pidoutput(loop);
}

void pidoutput(loopdef* loop) {
    loopdef& l = *loop;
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

namespace {
// a / 100.0 for the alarm limits the dialog can give, divided once; the plant
// step then needs no division for its alarms.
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
} // namespace

void checkalarms(int16_t n) {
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
