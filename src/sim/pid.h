// Controller, actuator effects and alarms of one loop.
#pragma once

#include <cstdint>

#include "sim/plant.h"

// One instance shared by all three loops: a dead-time period started by one loop
// freezes every loop, and the stiction count runs across the loops in AUTO.
extern int16_t indb;      // 1 while a dead-time period runs
extern int16_t dbcnt;     // steps left in the period
extern int16_t nomove_db; // 1 while the dead time freezes the process values
extern int16_t sticcnt;   // consecutive changes held back by stiction

// Clears the shared state above (program start).
void resetpidstate();

// Input stage: backlash, dead time, noise, process model, limits, alarms.
void pidinput(loopdef* loop);
// Velocity-form PID of a loop in AUTO; ends with the output stage.
void pidcalc(loopdef* loop);
// Stiction, acting direction and output limits.
void pidoutput(loopdef* loop);
// Alarm flags of plant.loop[n] and the pump trips of the level loop.
void checkalarms(int16_t n);
