/*
 * Copies the plant's global state into a plantcopy and writes it back; both functions must cover
 * the same globals, or a run ahead would leave its changes to an omitted one in the live plant.
 */
#include "tune/plantcopy.h"

#include <cstring>

#include "sim/pid.h"
#include "sim/random.h"

namespace korval {

plantcopy saveplant() {
    plantcopy c;
    std::memcpy(&c.plant, &plant, sizeof plant);
    std::memcpy(c.vlv, vlv, sizeof vlv);
    c.deg[0] = deg0;
    c.deg[1] = deg1;
    c.deg[2] = deg2;
    c.rand = randstate;
    c.indb = indb;
    c.dbcnt = dbcnt;
    c.nomove_db = nomove_db;
    c.sticcnt = sticcnt;
    return c;
}

void restoreplant(const plantcopy& c) {
    std::memcpy(&plant, &c.plant, sizeof plant);
    std::memcpy(vlv, c.vlv, sizeof vlv);
    deg0 = c.deg[0];
    deg1 = c.deg[1];
    deg2 = c.deg[2];
    randstate = c.rand;
    indb = c.indb;
    dbcnt = c.dbcnt;
    nomove_db = c.nomove_db;
    sticcnt = c.sticcnt;
}

}  // namespace korval
