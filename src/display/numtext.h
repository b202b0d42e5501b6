// The live numbers' text, as "%7.3f" formats it, without the cost of the formatted printer:
// the overview redraws nine of them for every sample.
#pragma once
#include <cstddef>

// Writes `v` as printf's "%7.3f" would (at most 79 characters and the terminator; `out` holds
// at least 80).
void fixed3text(double v, char* out);

// As fixed3text, held to seven characters: a value too wide for them loses decimals, and
// stars stand for one that no seven characters show (only a damaged file holds such values).
void fixed3text7(double v, char* out);
