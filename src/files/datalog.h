// The data log: a key=value header, then one row of the nine loop signals per simulation step.
#pragma once
#include <cstdio>
#include <ctime>
#include <string>

// The open log file; null when no log is open.
extern std::FILE* lfp;
// Rows written to the current log.
extern long logrowswritten;
// Where the header's date and time come from when set (tests); null: the host's calendar.
extern std::time_t (*logclock)();

// A name ending in ".csv" makes the log a CSV log (files/csvlog.h): its header names the
// columns, each row starts with the simulated time, every row is flushed, and 0 points logs
// until the log is finished (the set-up's box cleared, or Exit), with no limit on the rows.
//
// Opens `logfname` (replacing it) and writes the header through "[Data]"; sets `ctrlogpts` to 0.
// When the file cannot be created, `logdata` goes back to 0 and nothing is written.
void writeheader();
// Appends one row. A failed write (a full disk) closes the file and sets `ctrlogpts` one short
// of `numlogpts`, so the caller's count completes the log and the next step ends it.
void writedata();
// Closes the log file; writes nothing.
void writefooter();
// The count on the status row after "Logging: ": rows still to come, "%4d"; for a CSV log of
// 0 points the rows written so far.
std::string logcounttext();
// One step of an open log, as the idle tick does it after the plant step: a row and the
// countdown on the main window's status line while rows remain, else the footer.
void logstep();
