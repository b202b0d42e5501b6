// The COMPARE TUNINGS dialog: the settings of several tuning rules for the model AutoTune
// would use, each previewed on a copy of the plant; OK writes the chosen row into the loop.
#pragma once
#include <string>

#include "tune/preview.h"
#include "tune/rules.h"

constexpr int kHelpCompare = 12;

void altcompare();

// One row as the dialog shows it: rule, PI/PID, the settings in the unit system `mode` of
// the loop (0 band %, reset and rate in minutes; 1 gain and seconds) and the preview.
std::string comparerow(const korval::rulerow& r, const korval::previewfigures& f, int16_t mode);
// The two heading lines over the rows, for that unit system.
std::string compareheading(int line, int16_t mode);
// A row's settings in the loop's unit system, as AutoTune converts them.
korval::pidsettings inunits(const korval::pidsettings& s, int16_t mode);
