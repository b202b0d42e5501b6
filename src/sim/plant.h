// Plant, loop and valve records, their defaults, and the valve tables.
#pragma once

#include <cstdint>

// One control loop. Settings are edited in the dialogs; state is kept by the simulation;
// every field is carried by a configuration file.
struct loopdef {
    double sp;        // setpoint, engineering units
    double pv;        // process value, held to pvlo..pvhi
    double po;        // output (valve signal), percent, held to polo..pohi
    double sphi;      // setpoint range, high end
    double splo;      // setpoint range, low end
    double pvhi;      // process value range, high end
    double pvlo;      // process value range, low end
    double pohi;      // output high limit
    double polo;      // output low limit
    double p;         // proportional band % (mode 0) or gain (mode 1)
    double i;         // reset, min per repeat (mode 0) or integral time, s (mode 1)
    double d;         // rate, min (mode 0) or derivative time, s (mode 1)
    double dband;     // deadband about the setpoint, engineering units
    double dout;      // output change the controller computed this step
    double pdlast;    // proportional-plus-derivative term of the last step
    double pvlast;    // process value at the last controller step
    double procgain;  // process gain: carried in files, read by nothing
    double proctc;    // process time constant, seconds
    double procdb;    // process dead time, seconds
    double lastpo;    // output before its latest change
    double lastsp;    // setpoint before its latest change
    double actgain;   // carried in files, read by nothing
    double backlash;  // valve backlash, percent of output
    double stiction;  // valve stiction, percent of output
    double wnoise;    // white noise, percent of the process value range
    double amplitude; // amplitude of the added sine wave
    double period;    // period of the added sine wave, seconds
    int16_t swave;    // 1: a sine wave is added to the process value
    int16_t podir;    // direction of the latest output move: 1 up, 0 down
    int16_t status;   // 1 AUTO (the controller drives po), 0 MANL (the user sets it)
    int16_t mode;     // units of p, i, d: 0 band and minutes, 1 gain and seconds
    int16_t valve;    // valve characteristic, index into vlv (0 quick-open .. 4 user)
    int16_t id;       // loop number 0, 1, 2; picks the process model
    int16_t loalm;    // low alarm limit, percent of the process value range
    int16_t hialm;    // high alarm limit, percent of the process value range
    int16_t loophi;   // 1 while the high alarm is active
    int16_t looplo;   // 1 while the low alarm is active
    int16_t opnormal; // 1 direct acting (more output opens the valve), 0 reverse
    double cv[102];   // valve table: % of range passed at output k (0..100); 101 repeats 100
    double spscale;   // setpoint span of the trend plot, sphi - splo
    double pvscale;   // process value span of the trend plot, pvhi - pvlo
    double poscale;   // output span of the trend plot, pohi - polo
    int16_t plotx;    // x pixel of the loop's next trend sample
    int16_t gbuffndx; // next free index of the loop's trend buffer (even)
};

// The whole plant: timing, the tank and its pumps, the three loops.
struct plantdef {
    double tloop;      // simulated seconds per step; also the controllers' sample time
    double timefac;    // least real seconds between two steps
    int16_t zoom;      // a trend sample every zoom steps (1..9)
    int16_t pump1;     // tank inlet pump: 1 running, 0 stopped
    int16_t pump2;     // tank outlet pump: 1 running, 0 stopped
    double tankmaxvol; // tank capacity, gallons
    double tanknowvol; // liquid in the tank, gallons
    loopdef loop[3];   // the three loops, indexed by loop number (0 level, 1 pressure, 2 flow)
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
// the three loops, the plant, the valve tables, the hidden step state, each
// loop's history and identified model (none), and finally the pseudo-random generator seeded with
// `seed` (the caller picks the calendar time or KORVAL_SEED).
void initsim(std::uint32_t seed);

// What a level of l.pv means in a tank of `capacity` gallons: the level's range spans the tank,
// empty at pvlo. Not held to the tank, and not finite for a range of none.
inline double tankcontents(const loopdef& l, double capacity) {
    return (l.pv - l.pvlo) / (l.pvhi - l.pvlo) * capacity;
}

// The tank of `p` filled to what level l shows, held to its capacity (a level typed beyond its
// range fills it only so far, as the plant step holds it). A range that gives no number (none,
// or one too small to divide by) leaves the contents as they are.
void filltank(plantdef& p, const loopdef& l);

// After the tank's capacity or the level's range changed: the contents stay, but what does not
// fit runs over, and the level shows what is there (pvlo + contents / capacity x level range,
// as at start-up). A tank of no capacity, or a level range of none, leaves both as they are.
void fittank();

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
