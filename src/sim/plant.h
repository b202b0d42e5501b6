// Plant, loop and valve records, their defaults, and the valve tables.
#pragma once

#include <cstdint>

struct loopdef {
    double sp;
    double pv;
    double po;
    double sphi;
    double splo;
    double pvhi;
    double pvlo;
    double pohi;
    double polo;
    double p;
    double i;
    double d;
    double dband;
    double dout;
    double pdlast;
    double pvlast;
    double procgain;
    double proctc;
    double procdb;
    double lastpo;
    double lastsp;
    double actgain;
    double backlash;
    double stiction;
    double wnoise;
    double amplitude;
    double period;
    int16_t swave;
    int16_t podir;
    int16_t status;
    int16_t mode;
    int16_t valve;
    int16_t id;
    int16_t loalm;
    int16_t hialm;
    int16_t loophi;
    int16_t looplo;
    int16_t opnormal;
    double cv[102];
    double spscale;
    double pvscale;
    double poscale;
    int16_t plotx;
    int16_t gbuffndx;
};

struct plantdef {
    double tloop;
    double timefac;
    int16_t zoom;
    int16_t pump1;
    int16_t pump2;
    double tankmaxvol;
    double tanknowvol;
    loopdef loop[3];
};

// Percent of range passed at 5, 10, 20, ..., 90 percent open.
struct vlvdef {
    double p5;
    double p10;
    double p20;
    double p30;
    double p40;
    double p50;
    double p60;
    double p70;
    double p80;
    double p90;
};

extern plantdef plant;
extern vlvdef vlv[5];           // 0 quick-open, 1 linear, 2 parabolic, 3 equal-percent, 4 user
extern double deg0, deg1, deg2; // sine-wave step counters of loops 0, 1, 2

// Names of the five characteristics as the program shows them, indexed like `valve`.
extern const char* const valvenames[5];
// Tags of the three loops, indexed like `plant.loop`, and the units of their process values.
extern const char* const looptags[3];
extern const char* const loopunits[3];

// Defaults of loop type n (0 level, 1 pressure, 2 flow); other n leave the record alone.
// podir, cv, plotx and gbuffndx are not touched.
void initloop(int16_t n, loopdef* loop);
// The five valve curves; the user curve starts all zero.
void initvalve();
// Plant-wide defaults (timing, pumps, tank) after the three loops have theirs,
// then each loop's valve table from its valve and opnormal.
void initplant();
// Simulation half of program start-up: the plain globals, valve curves, fname,
// the three loops, the plant, the valve tables, the hidden step state and
// finally the pseudo-random generator seeded with `seed` (the caller picks the
// calendar time or KORVAL_SEED).
void initsim(std::uint32_t seed);

// Rebuilds loop->cv from vlv[loop->valve] and loop->opnormal. A valve number outside
// 0..4 (only a damaged file can carry one) leaves the table as it is.
void loadcv(loopdef* loop);

namespace korval {
// Nearest integer, halves to even: x + 2^52 stored as a double, then 2^52 taken off.
// Exact for 0 <= x < 2^52; a negative x can come back as a half (-0.5).
inline double round(double x) {
    const double t = x + 4503599627370496.0;
    return t - 4503599627370496.0;
}

// Index of a valve table for output po: round(po) as an integer, held to 0..100.
// frac is po - r inside the table and 0 when po lay beyond either end (or was NaN),
// so an output past the end reads the end entry instead of extrapolating.
inline int cvindex(double po, double& frac) {
    const double rr = round(po);
    if (rr > -1.0 && rr < 101.0) {
        const int r = static_cast<int>(rr); // -0.5 truncates to 0
        frac = po - r;
        return r;
    }
    frac = 0.0;
    return rr >= 101.0 ? 100 : 0;
}
} // namespace korval

// Lookups of a loop's valve table at output po, with r = round(po) as an integer.
// An output whose r falls outside 0..100 reads the end of the table it went past
// (entry 0 or 100, no slope), so no index ever leaves the 102 entries.
inline double cvplain(const loopdef& loop, double po) { // cv[r]
    double frac;
    return loop.cv[korval::cvindex(po, frac)];
}
inline double cvmirror(const loopdef& loop, double po) { // cv[100 - r]
    double frac;
    return loop.cv[100 - korval::cvindex(po, frac)];
}
inline double cvinterp(const loopdef& loop, double po) { // (po - r) * (cv[r+1] - cv[r]) + cv[r]
    double frac;
    const int r = korval::cvindex(po, frac);
    return frac * (loop.cv[r + 1] - loop.cv[r]) + loop.cv[r];
}
