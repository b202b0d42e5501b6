// The model and lambda AutoTune would start from for the selected loop, for tools that offer
// other rules on the same model.
#pragma once
#include "sim/model.h"

namespace korval {

struct tuningbasis {
    processmodel model;
    double lambda = 0.0;     // AutoTune's suggested lambda, seconds
    bool identified = false; // the model came from a bump test
};

// Computes AutoTune's starting values (the tuning state of lambda.h is overwritten, as every
// AutoTune call does) and returns them as a model.
tuningbasis autotunebasis();

} // namespace korval
