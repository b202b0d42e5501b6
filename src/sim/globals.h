// Program-wide plain globals of the plant and its run (one instance each).
#pragma once

#include <cstddef>
#include <cstdint>

// Room for a full path as the file box and the log functions produce it.
constexpr std::size_t fnamesize = 4096;

extern int16_t curloop;   // selected loop 0..2
extern int16_t curview;   // 0 trend plot, 1 plant overview
extern int16_t simulate;  // 1 while the simulation runs
extern int16_t lockout;   // 1 when started with /L
extern int16_t exercise;  // 1 when started with /X: the process dynamics stay hidden
extern int16_t logdata;   // 1 while a data log is written
extern int16_t numlogpts; // rows to log
extern int16_t ctrlogpts; // rows logged so far
extern char logfname[fnamesize];
extern char fname[fnamesize];
extern uint64_t clkcnt;   // simulation steps since the last time reset (2^32 of them pass in
                          // a few hours of fast mode)
extern double elapsed;    // simulated seconds, clkcnt * plant.tloop
extern double relapsed;   // whole seconds of real running time
extern uint32_t sim_time; // running: microsecond origin; stopped: accumulated microseconds
