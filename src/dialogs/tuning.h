// The TUNING dialog: the three PID settings and the deadband of the selected loop, labelled in
// the loop's unit system; and the conversion between the two unit systems.
#pragma once
#include <cstdint>

#include "sim/plant.h"

void alttuning(loopdef* loop);
// Converts the loop's p, i and d into unit system `mode` (0 band and minutes, 1 gain and
// seconds) and stores the mode; nothing happens when the loop is already in it.
void convertunits(loopdef* loop, int16_t mode);
