/*
 * Holds one identified model per loop, all invalid until set.
 */
#include "sim/model.h"

namespace korval {

identifiedmodel identified[3];

// Overwriting with a default record drops the valid flag and old parameters together.
void clearidentified() {
    for (auto& m : identified)
        m = identifiedmodel{};
}

} // namespace korval
