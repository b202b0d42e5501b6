// Status rows of the main window, the message box and the colour scheme.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "display/gwin.h"
#include "files/datalog.h"
#include "sim/globals.h"
#include "toolkit/events.h"
#include "toolkit/settings.h"
#include "toolkit/windows.h"

namespace {
constexpr size_t kNameRoom = 43; // columns 7 .. 49 of the first status row
}

void showmain() {
    w_putsat(mainwin, 1, 0, "File: ");
    // The name may be longer than its 12 columns (a path): everything up to the time labels
    // at column 50 is cleared, so a shorter name never shows the tail of a longer one, and a
    // name too long for those 43 columns shows its end (the file's own name) after "...".
    w_putsat(mainwin, 7, 0, std::string(kNameRoom, ' ').c_str());
    std::string name(fname);
    if (name.size() > kNameRoom) name = "..." + name.substr(name.size() - (kNameRoom - 3));
    w_putsat(mainwin, 7, 0, name.c_str());
    // The 20 blanks first, so no word of an earlier state stays beside the counter.
    w_putsat(mainwin, 1, 1, "                    ");
    if (logdata == 1) {
        w_putsat(mainwin, 1, 1, "Logging: ");
        w_putsat(mainwin, 10, 1, logcounttext().c_str());
    } else if (logstopped == 1) {
        // A log that a failed write ended early says so where its countdown was.
        w_putsat(mainwin, 1, 1, "Logging: stopped");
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
    const int shown = d_change(D_WDISPLAY, 0);
    Window w = w_open(40 - wlen / 2, 11, wlen, 3);
    d_change(D_WDISPLAY, shown);
    if (w == nullptr) return;
    auto saved = g_save_all(w);
    w_on(w);
    w_umessage(w, "[MESSAGE]");
    w_lmessage(w, "[Press Any Key]");
    w_putsat(w, 1, 1, text.c_str());
    s_waitkey();
    w_close(w);
    if (saved != nullptr) {
        g_restore(saved);
        g_free(saved);
    }
}

void setupcolor() {
    d_colorset(7, 0x71, 0x79, 0x7E, 0x1E, 0x17, 0);
    d_setblink(0);
    d_change(D_BSHADOWCOLOR, 0x78);
    d_change(D_CHKHLCOLOR, 0x7E);
    d_change(D_CHKFOCUSCOLOR, 0x7E);
    d_change(D_CHKXCOLOR, 0x7E);
    d_change(D_CHKXFCOLOR, 0x7E);
}
