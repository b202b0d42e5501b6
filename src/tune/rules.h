// Published tuning rules for a first-order-plus-dead-time or an integrating-plus-dead-time
// model: lambda, SIMC, AMIGO, Ziegler-Nichols reaction curve and Cohen-Coon.
#pragma once
#include <vector>

#include "sim/model.h"

namespace korval {

// Ideal-form settings Kc (1 + 1/(Ti s) + Td s): Kc in % output per PV unit, Ti and Td in
// seconds. Td 0 for PI.
struct pidsettings {
    double kc = 0.0, ti = 0.0, td = 0.0;
};

struct rulerow {
    const char* name;   // "Lambda", "SIMC", "AMIGO", "Z-N", "Cohen-Coon"
    bool pid = false;   // the rule's PID line (else PI)
    bool valid = false; // false: the rule's needs fail ("n/a")
    pidsettings s;
    bool needsdeadtime = false; // n/a only because the model has no dead time
};

// The rows for model m with closed-loop time constant `lambda`: for a first-order model
// Lambda PI, SIMC PI, AMIGO PI, Z-N PI and PID, Cohen-Coon PI and PID; for an integrating
// model Lambda, SIMC and Z-N, PI each. A model with no finite, non-zero gain makes every row
// n/a. SIMC takes the tight choice tau_c = theta, or lambda when there is no dead time.
std::vector<rulerow> tuningrules(const processmodel& m, double lambda);

} // namespace korval
