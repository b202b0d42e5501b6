/*
 * Copies the whole state of the plant step out and back by value, and starts its hidden part
 * afresh from the records. Save and restore must cover the same parts, or a restored run would
 * drift from the saved one.
 */
#include "sim/state.h"

#include <algorithm>
#include <iterator>

#include "sim/random.h"
#include "sim/stepsync.h"

namespace korval {
stepstate stepnow;

void adopt(loopstate& s, double pv) {
    s.process = pv;
    s.shown = pv;
    std::fill(std::begin(s.history), std::end(s.history), pv);
}
} // namespace korval

simsnapshot sim_save() {
    simsnapshot s;
    s.plant = plant;
    std::copy(std::begin(vlv), std::end(vlv), std::begin(s.vlv));
    s.deg0 = deg0;
    s.deg1 = deg1;
    s.deg2 = deg2;
    s.randstate = korval::randstate;
    s.step = korval::stepnow;
    return s;
}

void sim_restore(const simsnapshot& s) {
    plant = s.plant;
    std::copy(std::begin(s.vlv), std::end(s.vlv), std::begin(vlv));
    deg0 = s.deg0;
    deg1 = s.deg1;
    deg2 = s.deg2;
    korval::randstate = s.randstate;
    korval::stepnow = s.step;
}

void resetstepstate() {
    using namespace korval;
    for (int n = 0; n < 4; ++n) {
        loopstate& s = stepnow.loop[n];
        s = loopstate{};
        // Slot 3 has no record in the plant, so it starts from 0.0.
        adopt(s, n < 3 ? plant.loop[n].pv : 0.0);
    }
}
