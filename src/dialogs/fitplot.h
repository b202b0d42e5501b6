// The small plot of a bump test inside a dialog: the recorded PV, the fitted model's response
// and the output, drawn with the graphics library over a block of the window's cells.
#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/windows.h"

struct fitplotdata {
    std::vector<double> t, pv, model, po; // model may be empty (no fit)
    double pvlo = 0.0, pvhi = 100.0;      // PV scale (the loop's range is the fallback)
    double polo = 0.0, pohi = 100.0;
};

// Draws into cells col..col+cols-1, row..row+rows-1 of window w (black, framed, traces in the
// program's colours: PV green, model light magenta, output light blue, legend below).
void drawfitplot(Window w, int16_t col, int16_t row, int16_t cols, int16_t rows,
                 const fitplotdata& d);
// Paints the plot's block in the colour of the window's empty cell left of it, so that what
// the cells show again (a page opened over them, the window closing) is not the plot.
void clearfitplot(Window w, int16_t col, int16_t row, int16_t cols, int16_t rows);
