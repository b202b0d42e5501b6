// One plant step in four stages per loop: actuator (backlash), process model,
// measurement (dead time, noise, limits, alarms), controller. Loops run in
// order 0, 1, 2, so a model sees lower-numbered loops already moved this step.
// Guards and limits that almost never act are marked [[unlikely]]: their code then
// lies off the straight path, and a step runs through with fewer taken branches.
#include <cmath>

#include "sim/actuator.h"
#include "sim/controller.h"
#include "sim/measure.h"
#include "sim/models.h"
#include "sim/pid.h"
#include "sim/plant.h"
#include "sim/process.h"
#include "sim/stepsync.h"

namespace {
using namespace korval;

// The model a loop's number selects; a number outside 0..2 has none. Kept out of
// line: the plant's own loops call their models directly (ownmodel), and inlining
// all three into every loop would multiply the step's code for a case never taken.
[[gnu::noinline]] double model(int16_t id) {
    switch (id) {
    case 0:
        return level();
    case 1:
        return pressure();
    case 2:
        return flow();
    default:
        return 0.0;
    }
}

// Plant loop n's model when the record carries its own number, as it always does.
template <int n> inline double ownmodel(const loopdef& l) {
    if (l.id != n) return model(l.id);
    if constexpr (n == 0) return level();
    if constexpr (n == 1) return pressure();
    if constexpr (n == 2) return flow();
}

// Input stage of the record l with the hidden state s of slot `slot` (3: a record
// outside the plant); modelof(l) gives its process's change this step.
template <class Model> inline void input(loopdef& l, loopstate& s, int slot, Model modelof) {
    const bool hold = backlashholds(l);
    // Backlash holds the valve where it stood before the move. A lag then stays where it is
    // for the step; the tank still takes in what that valve passes, and its level follows
    // the tank: holding the level instead would part it from the contents for good.
    const bool tank = hold && slot == 0 && l.id == 0;
    double delta = tank ? level(l.lastpo) : modelof(l);
    // A model that overflowed (only absurd settings do) moves nothing this step.
    if (!std::isfinite(delta)) [[unlikely]]
        delta = 0.0;
    double x = s.process;
    if (!hold || tank) x += delta;
    s.process = inrange(x, l);
    measure(l, s);
    l.lastsp = l.sp;
    // The flags belong to the loop the record's number names; mostly its own.
    if (slot < 3 && l.id == slot)
        flags(l, s.derived);
    else if (l.id >= 0 && l.id <= 2)
        flags(plant.loop[l.id], stepnow.loop[l.id].derived);
    pumptrips();
}

// A record handed in from outside: the plant's slots must be current for the
// models, and the record's own slot for its settings.
loopstate& prepare(loopdef* loop, int slot) {
    syncplant();
    loopstate& s = stepnow.loop[slot];
    sync(s, *loop);
    return s;
}

template <int n> inline void loopstep() {
    loopdef& l = plant.loop[n];
    loopstate& s = stepnow.loop[n];
    input(l, s, n, ownmodel<n>);
    if (l.status != 0) calc(l, s);
}

} // namespace

void plantsim() {
    syncplant();
    // Written out loop by loop, so each loop's stages work on a record at a known place.
    loopstep<0>();
    loopstep<1>();
    loopstep<2>();
}

void pidinput(loopdef* loop) {
    const int slot = slotof(loop);
    input(*loop, prepare(loop, slot), slot, [](const loopdef& l) { return model(l.id); });
}

void pidcalc(loopdef* loop) {
    calc(*loop, prepare(loop, slotof(loop)));
}

void pidoutput(loopdef* loop) {
    output(*loop, prepare(loop, slotof(loop)));
}

void checkalarms(int16_t n) {
    syncplant();
    alarms(n);
}

double delta0() {
    syncplant();
    return level();
}

double delta1() {
    syncplant();
    return pressure();
}

double delta2() {
    syncplant();
    return flow();
}
