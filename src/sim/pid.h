// Controller, actuator effects and alarms of one loop, each stage on its own.
// plantsim (process.h) runs them for the plant; these serve single records.
// Each plant loop keeps its own hidden state (state.h); a record outside the
// plant shares one spare set of it.
#pragma once

#include <cstdint>

#include "sim/plant.h"

// Input stage: backlash, process model, dead time, noise, limits, alarms.
void pidinput(loopdef* loop);
// Velocity-form PID of a loop in AUTO; ends with the output stage.
void pidcalc(loopdef* loop);
// Stiction, acting direction and output limits.
void pidoutput(loopdef* loop);
// Alarm flags of plant.loop[n] and the pump trips of the level loop.
void checkalarms(int16_t n);
