#include "sim/history.h"

#include <cmath>

#include "sim/plant.h"

namespace korval {

loophistory history[3];

void loophistory::add(const histsample& s) {
    if (count_ == kHistorySteps) {
        // The oldest sample goes; the move into the one after it, made in MANL, goes with it.
        const histsample& next = buf_[(head_ + 1) % kHistorySteps];
        const double move = std::fabs(next.po - buf_[head_].po);
        if (next.status == 0 && move > lost_) lost_ = move;
    }
    buf_[head_] = s;
    head_ = (head_ + 1) % kHistorySteps;
    if (count_ < kHistorySteps) ++count_;
}

void recordhistory(double t) {
    const auto pumps =
        static_cast<int16_t>((plant.pump1 != 0 ? 1 : 0) | (plant.pump2 != 0 ? 2 : 0));
    for (int n = 0; n < 3; ++n) {
        const loopdef& l = plant.loop[n];
        history[n].add({t, l.sp, l.pv, l.po, l.status, pumps});
    }
}

void clearhistory() {
    for (auto& h : history)
        h.clear();
}

} // namespace korval
