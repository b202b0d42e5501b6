#include "sim/random.h"

namespace {
std::uint32_t state = 1;
}

namespace korval {
void srand(std::uint32_t seed) {
    state = seed;
}

// The classic portable linear congruential generator: 15 good bits per call.
int rand() {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state / 65536u) % 32768u);
}
} // namespace korval
