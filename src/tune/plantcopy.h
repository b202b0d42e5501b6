// Everything a plant step reads and writes, saved so that the plant can be run ahead in
// memory and put back exactly as it was. The one place that knows what the plant's state is.
#pragma once
#include <memory>

#include "sim/state.h"

namespace korval {

// A saved plant (records, valve curves, sine counters, generator and the step's hidden
// state: delay lines, stiction counts). Held on the heap: the delay lines are large.
class plantcopy {
  public:
    plantcopy() : s_(std::make_unique<simsnapshot>(sim_save())) {}
    const simsnapshot& snapshot() const { return *s_; }

  private:
    std::unique_ptr<simsnapshot> s_;
};

inline plantcopy saveplant() {
    return plantcopy();
}
inline void restoreplant(const plantcopy& c) {
    sim_restore(c.snapshot());
}

} // namespace korval
