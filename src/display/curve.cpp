// The valve table window: cv[0..99] of the selected loop in five columns of twenty.
#include "display/curve.h"

#include <cstdio>

#include "sim/globals.h"
#include "sim/plant.h"
#include "toolkit/events.h"
#include "toolkit/windows.h"

void showcurve() {
    const int n = (curloop >= 0 && curloop <= 2) ? curloop : 0;
    Window w = w_open(2, 2, 60, 20);
    w_umessage(w, "[ CURRENT VALVE CURVE ]");
    w_lmessage(w, "[Press Any Key]");
    for (int i = 0; i < 100; ++i) {
        char text[48];
        std::snprintf(text, sizeof text, "%7.3f", plant.loop[n].cv[i]);
        w_putsat(w, 2 + 10 * (i / 20), i % 20, text);
    }
    s_waitkey();
    w_close(w);
}
