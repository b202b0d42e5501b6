/*
 * Defines the run's shared globals; those without an initializer start at zero or empty.
 */
#include "sim/globals.h"

int16_t curloop;
int16_t curview = 1;
int16_t simulate;
int16_t lockout;
int16_t exercise;
int16_t logdata;
int16_t numlogpts;
int16_t ctrlogpts;
char logfname[fnamesize];
char fname[fnamesize] = "Default";
uint64_t clkcnt;
double elapsed;
double relapsed;
uint32_t sim_time;
