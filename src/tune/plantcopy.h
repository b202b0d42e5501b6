// Everything a plant step reads and writes, saved so that the plant can be run ahead in
// memory and put back exactly as it was. The one place that knows what the plant's state is.
#pragma once
#include <cstdint>

#include "sim/plant.h"

namespace korval {

struct plantcopy {
    plantdef plant;
    vlvdef vlv[5];
    double deg[3];
    std::uint32_t rand;
    int16_t indb, dbcnt, nomove_db, sticcnt;
};

plantcopy saveplant();
void restoreplant(const plantcopy& c);

}  // namespace korval
