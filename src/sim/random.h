// The program's own pseudo-random generator, the same sequence on every host.
#pragma once

#include <cstdint>

namespace korval {
constexpr int randmax = 32767;
void srand(std::uint32_t seed);
// Next value in 0..32767.
int rand();
} // namespace korval
