// Texts that name a process model on the screen: the "Model:" line of the AutoTune dialogs,
// the units of a loop's process value, and simulated times.
#pragma once
#include <string>

#include "sim/model.h"

// Whole seconds as "hh:mm:ss" (hours may take four digits), past 9999:59:59 in days
// ("416d 16:40", "1000d 07h"), ten characters at most; negative or NaN as 0.
std::string hms(double seconds);
// "Model: configured" or "Model: identified at hh:mm:ss" for the selected loop, as AutoTune
// will use it.
std::string modelline();
// Engineering unit of loop n's process value: "in", "PSI" or "GPM".
const char* pvunit(int n);
