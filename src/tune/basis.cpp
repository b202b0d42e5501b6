/*
 * Runs the selected loop's tuning, then packs the globals it leaves into a model.
 */
#include "tune/basis.h"

#include "sim/globals.h"
#include "sim/plant.h"
#include "tune/lambda.h"

namespace korval {

tuningbasis autotunebasis() {
    tuningbasis b;
    b.identified = usingidentified();
    // Same fallback as selectedindex() in lambda.cpp, so both pick one loop.
    const int n = curloop >= 0 && curloop <= 2 ? curloop : 0;
    if (plant.loop[n].id == 0) {
        leveltuning();
        b.model = {modelkind::integrating, kp, 0.0, tunedeadtime()};
        // leveltuning never sets suglambda, which may hold another loop's value.
        b.lambda = agglambda;
    } else {
        othertuning();
        b.model = {modelkind::firstorder, kp, tau, tunedeadtime()};
        b.lambda = suglambda;
    }
    return b;
}

} // namespace korval
