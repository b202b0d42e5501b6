// The score file a script asks for with `score FILE`: one CSV line per loop with the figures
// of the response it is in, below a header line written when the file is new.
#pragma once
#include <string>

#include "tune/tracker.h"

// The header line, without its line end.
extern const char* const scoreheader;

// One line (without its line end) for a loop's response at simulated time `now`. A figure that
// does not apply to what started the response, or that it has not reached yet, is an empty
// field; which of the two follows from the start column (setpoint and output responses have
// overshoot, rise and settling time; a load has peak deviation and recovery time).
std::string scoreline(double now, const char* tag, const korval::responsefigures& f);

// Appends the three loops' lines, with the header first when the file is empty or new. The
// lines reach the file whole or not at all; false when it cannot be written (or is not a plain
// file: a FIFO is refused rather than waited on).
bool appendscores(const char* path, double now, const korval::responsetracker& tracker);
