// The CSV layout of the data log, for a log name ending in ".csv": a header row naming the
// columns, then per sample the simulated time and each loop's SP, PV, PO and mode. '.' as the
// decimal point whatever the locale, LF line ends, no footer.
#pragma once
#include <cstdio>
#include <string>

#include "sim/plant.h"

// True for a name ending in ".csv", in any case.
bool csvlogname(const char* name);
// "time_s,LIC1000_SP,LIC1000_PV,LIC1000_PO,LIC1000_MODE,..." and the line end.
std::string csvheader();
// One row of the plant at simulated time t, with its line end.
std::string csvrow(const plantdef& plant, double t);
