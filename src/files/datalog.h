// The data log: a key=value header, then one row of the nine loop signals per simulation step.
#pragma once
#include <cstdio>
#include <ctime>

// The open log file; null when no log is open.
extern std::FILE* lfp;
// Where the header's date and time come from when set (tests); null: the host's calendar.
extern std::time_t (*logclock)();

// Opens `logfname` (replacing it) and writes the header through "[Data]"; sets `ctrlogpts` to 0.
// When the file cannot be created, `logdata` goes back to 0 and nothing is written.
void writeheader();
// Appends one row. A failed write (a full disk) closes the file and sets `ctrlogpts` one short
// of `numlogpts`, so the caller's count completes the log and the next step ends it.
void writedata();
// Closes the log file; writes nothing.
void writefooter();
// One step of an open log, as the idle tick does it after the plant step: a row and the
// countdown on the main window's status line while rows remain, else the footer.
void logstep();
