// The program layer: start-up, main loop, command table, clock and idle tick, status rows,
// message box, help pages and About.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"

// Start-up and main loop; returns the process exit status.
int korval_main(int argc, char* argv[]);
// The three stages of korval_main: start-up (-1 to go on, else the exit status), the main
// loop until Exit, and the end (log footer, mouse and windows closed, host stopped).
int startup(int argc, char* argv[]);
void mainloop();
// One pass of the main loop: polls, and either waits or reads and dispatches one event.
// Returns the event read, or `key` unchanged when there was none.
uint16_t mainpass(uint16_t key);
void finishrun();
void initall();
// Connects the program's services to the hooks that features call.
void installshell();

// Clock and idle tick.
using uclock_t = pc::uclock_t;
uclock_t usec_clock();
// Where usec_clock reads the time: the platform clock; tests may put their own.
extern uclock_t (*clocksource)();
void idlefunc(long keycount, long eventcount);
void togglesim();
void resetsimtime();
// Writes the simulated time (row 1) and the real running time (row 0); unless forced, a
// field is written only when its text changed.
void showtimes(bool force);
// Whole seconds of t as "hh:mm:ss" (hours may take four digits), past 9999:59:59 in days
// ("416d 16:40", "1000d 07h"), ten characters at most; negative or NaN as 0.
std::string timetext(double t);
// State of the idle tick, for tests: the end of the previous step and the steps since the
// last trend sample.
uclock_t idle_start_time();
int idle_bufcnt();

// Status rows, message box, colours.
void showmain();
void waitmessage(const char* str);
void setupcolor();
// Width of the message box for a message of `length` characters.
int messagewidth(int length);

// Help pages and About.
void showhelp(int helpid);
void showabout();
// Line `row` (1..15) of help page `helpid` (1..7, and 11 Identify and 12 Compare tunings of
// the TOOLS menu), padded to its width; empty otherwise.
std::string helpline(int helpid, int row);
const char* helptitle(int helpid);
// Line `row` (1..5) of the About box, 38 characters.
std::string aboutline(int row);

// Command table and button bar.
void createbuttons();
// Dispatches one event code; returns true when it was acted on (false: refused or none).
bool dispatch(uint16_t key);
void highlight();
// The state before the first event: only OVERVIEW grayed.
void grayoverview();
