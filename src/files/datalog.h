// The data log: a key=value header, then one row of the nine loop signals per simulation step.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

struct plantdef;

// The open log file; null when no log is open. Everything reaches it through `writelog`.
extern std::FILE* lfp;
// Rows written to the current log.
extern long logrowswritten;
// Where the header's date and time come from when set (tests); null: the host's calendar.
extern std::time_t (*logclock)();
// 1 once a log has stopped early because a write failed, until the next log starts: the
// status row then shows that the log stopped.
extern int16_t logstopped;

// A name ending in ".csv" makes the log a CSV log (files/csvlog.h): its header names the
// columns, each row starts with the simulated time (carried on, never turned back, through a
// restart of the clock while the log is open), and 0 points logs until the log is
// finished (the set-up's box cleared, or Exit), with no limit on the rows. Either layout
// reaches the file a whole row at a time, each row as it is written.
//
// Opens `logfname` (replacing it) and writes the header through "[Data]"; sets `ctrlogpts` to 0.
// When the file cannot be created, or is no plain file (a FIFO, a device, a directory) or one
// the user may not write, `logdata` goes back to 0 and nothing is written, without a message.
// A header that cannot be written stops the log as a failed row does.
void writeheader();
// Appends one row. When it cannot be written whole (a full disk, a file-size limit) the file
// is cut back to its last whole row and the log stops: closed, `logdata` 0, `logstopped` 1,
// "stopped" on the status row and "Error Writing File!" in a message box.
void writedata();
// Closes the log file; writes nothing.
void writefooter();
// The count on the status row after "Logging: ": rows still to come, "%4d"; for a CSV log of
// 0 points the rows written so far.
std::string logcounttext();
// One step of an open log, as the idle tick does it after the plant step: a row and the
// countdown on the main window's status line while rows remain, else the footer.
void logstep();

// The date and time a header written now carries.
std::tm logtime();
// The header text for a log of `points` rows started at `when`, line ends included.
std::string logheader(const plantdef& p, const std::tm& when, int points);
// One data row of the plant's nine signals, line end included.
std::string logrow(const plantdef& p);
// Appends `text` to the open log with one write: true when all of it got there; otherwise the
// file is cut back to where it ended before and false is returned.
bool writelog(const std::string& text);
