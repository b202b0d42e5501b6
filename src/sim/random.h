// The program's own pseudo-random generator, the same sequence on every host.
#pragma once

#include <cstdint>

namespace korval {
constexpr int randmax = 32767;

// Generator state; inline so the noise of a plant step needs no call.
inline std::uint32_t randstate = 1;

inline void srand(std::uint32_t seed) {
    randstate = seed;
}

// Next value in 0..32767: a linear congruential generator that gives the same sequence on
// every host, 15 good bits per call.
inline int rand() {
    randstate = randstate * 1103515245u + 12345u;
    return static_cast<int>((randstate / 65536u) % 32768u);
}
} // namespace korval
