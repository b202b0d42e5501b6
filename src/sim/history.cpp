#include "sim/history.h"

#include "sim/plant.h"

namespace korval {

loophistory history[3];

void loophistory::add(const histsample& s) {
    buf_[head_] = s;
    head_ = (head_ + 1) % kHistorySteps;
    if (count_ < kHistorySteps) ++count_;
}

void recordhistory(double t) {
    for (int n = 0; n < 3; ++n) {
        const loopdef& l = plant.loop[n];
        history[n].add({t, l.sp, l.pv, l.po, l.status});
    }
}

void clearhistory() {
    for (auto& h : history)
        h.clear();
}

} // namespace korval
