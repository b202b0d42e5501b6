// Lambda tuning: PI settings and closed-loop figures from a loop's process model, for the
// first-order loops (pressure, flow) and for the integrating tank level loop.
// Pure arithmetic on `plant` and `curloop`; the dialogs that show it live in dialogs/.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/plant.h"

// The tuning state; every auto-tune call recomputes it from the selected loop.
extern double lambda; // lambda under evaluation, seconds
extern double tau;    // first order: process time constant; level: integral time
extern double kp;     // first order: PV units per % output; level: level units per s per %
extern double settle; // settling time
extern double newp, newi, newd;   // proposed settings, in the loop's unit system once shown
extern double spcutoff, ldcutoff; // setpoint and load cut-off periods, seconds
extern double npm, ngm;           // nominal phase margin (degrees) and gain margin
extern double pcf, gcf;           // phase and gain crossover frequencies, degrees per second
extern double agglambda;          // first order: aggressive lambda; level: suggested lambda
extern double suglambda;          // first order: suggested lambda
extern double alv;                // level: allowed level variation
extern double umax;               // level: assumed load change
extern double overflw, underflw;  // level: seconds to overflow / to run empty

// The model the results come from: the one a bump test identified for the selected loop when
// there is one and `useidentified` is set (the default), else the loop's configured settings.
extern bool useidentified;
bool usingidentified();
// The dead time of that model, seconds.
double tunedeadtime();

// First-order loops (the selected loop, plant.loop[curloop]).
void othertuning(); // starting values, then otherpid
void otherpid();    // every result from lambda

// Level loop (selected loop L; the flow loop is always plant.loop[2]).
void leveltuning();  // starting values, kp and the suggested lambda, then levelpid
void levelpid();     // the results that follow lambda, alv and umax
void levelsuggest(); // agglambda from alv, umax and kp

// One line of a result block: window cell and text (never longer than its place allows).
struct tuneline {
    int16_t col;
    int16_t row;
    std::string text;
    int16_t room; // cells the line may take: up to the next line on its row or the edge
};

// The result block of each dialog, followed by the new-and-old lines (rows 9 to 11).
// Writing the new-and-old lines converts newp, newi and newd in place to percent band and
// minutes when the selected loop's mode is 0, so every call must follow a fresh computation.
std::vector<tuneline> otherblock();
std::vector<tuneline> levelblock();
std::vector<tuneline> newoldblock();

// Bits of putnewtuning's result: which settings kept the old value.
enum : unsigned { keptp = 1, kepti = 2, keptd = 4 };
// Copies newp, newi and newd into the selected loop's p, i and d, all three or none: a gain
// or integral time that is not finite and positive (a zero divisor in the formulas, a lambda
// of 0) would poison the controller or, an integral time of 0, leave it integral alone on the
// whole error every step, and then the loop keeps its whole old tuning; the returned bits say
// so.
unsigned putnewtuning();

// Formats "<label><value with %W.Pf><suffix>" for a place of at most `room` characters.
// A non-finite value shows "undefined"; a value too wide for the place falls back to
// scientific notation with as many digits as fit.
std::string tunefmt(const char* label, double value, int width, int prec, const char* suffix,
                    int room);
