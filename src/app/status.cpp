// Status rows of the main window, the message box and the colour scheme.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "display/gwin.h"
#include "sim/globals.h"
#include "toolkit/events.h"
#include "toolkit/settings.h"
#include "toolkit/windows.h"

void showmain() {
    w_putsat(mainwin, 1, 0, "File: ");
    w_putsat(mainwin, 7, 0, "            ");
    // A name longer than the field is written in full as far as the row reaches; the toolkit
    // would refuse text running past the window's edge and write nothing at all.
    std::string name(fname);
    if (name.size() > 71) name.resize(71);
    w_putsat(mainwin, 7, 0, name.c_str());
    if (logdata == 1) {
        w_putsat(mainwin, 1, 1, "Logging: ");
        char count[16];
        std::snprintf(count, sizeof count, "%4d", numlogpts - ctrlogpts);
        w_putsat(mainwin, 10, 1, count);
    } else {
        w_putsat(mainwin, 1, 1, "                    ");
    }
    w_putsat(mainwin, 50, 0, "      Real Time:");
    w_putsat(mainwin, 50, 1, "Simulation Time:");
    showtimes(true);
}

int messagewidth(int length) {
    int wlen = length + 2;
    if (wlen < 17) wlen = 18;
    return wlen;
}

void waitmessage(const char* str) {
    if (str == nullptr) str = "";
    // A longer message is cut so that the box, its border and shadow stay on the screen.
    std::string text(str);
    if (text.size() > 74) text.resize(74);
    const int wlen = messagewidth(static_cast<int>(text.size()));
    const int shown = d_change(21, 0);
    Window w = w_open(40 - wlen / 2, 11, wlen, 3);
    d_change(21, shown);
    if (w == nullptr) return;
    auto saved = g_save_all(w);
    w_on(w);
    w_umessage(w, "[MESSAGE]");
    w_lmessage(w, "[Press Any Key]");
    w_putsat(w, 1, 1, text.c_str());
    k_getkey();
    w_close(w);
    if (saved != nullptr) {
        g_restore(saved);
        g_free(saved);
    }
}

void setupcolor() {
    d_colorset(7, 0x71, 0x79, 0x7E, 0x1E, 0x17, 0);
    d_setblink(0);
    d_change(68, 0x78);
    d_change(70, 0x7E);
    d_change(71, 0x7E);
    d_change(72, 0x7E);
    d_change(73, 0x7E);
}
