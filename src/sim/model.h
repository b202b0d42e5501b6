// The process model a bump test identified for each loop, kept until the next identification,
// a Read or a Reset. AutoTune and the tuning comparison use it in place of the configured one.
#pragma once
#include <cstdint>

namespace korval {

enum class modelkind : int16_t { firstorder = 0, integrating = 1 };

struct processmodel {
    modelkind kind = modelkind::firstorder;
    double gain = 0.0;  // first order: PV units per % output; integrating: PV units/s per %
    double tau = 0.0;   // time constant, seconds (first order only)
    double theta = 0.0; // dead time, seconds
};

struct identifiedmodel {
    bool valid = false;
    processmodel model;
    double at = 0.0; // simulated time of the identification, seconds
};

extern identifiedmodel identified[3];
void clearidentified();

} // namespace korval
