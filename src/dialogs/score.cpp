/*
 * Turns a loop's response figures into fixed-width text rows and shows them in a dialog that can
 * be refreshed while it is open. showscore picks the loop, opens the window and publishes its
 * handle in a file-level variable; scorerefresh redraws through that handle and does nothing when
 * it is null. scorelines holds the formatting and needs no window. The handle must be set before
 * the dialog runs and reset before its window goes.
 */
#include "dialogs/score.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dialogs/cover.h"
#include "dialogs/dialog.h"
#include "sim/globals.h"
#include "sim/plant.h"

using korval::responsefigures;
using korval::responsestart;

namespace {
constexpr int kWidth = 44; // text columns inside the dialog
Window open = nullptr;
// Fixed when the dialog opens, so a refresh keeps to the loop named in the title even if curloop
// changes.
int openloop = 0;

// Cuts longer text as well as filling shorter, so a new row wipes what the old one left and stays
// inside the window.
std::string padded(std::string s) {
    s.resize(kWidth, ' ');
    return s;
}

// The label takes 16 columns, leaving 28 of the 44 for the value.
std::string row(const char* label, const std::string& value) {
    char text[96];
    std::snprintf(text, sizeof text, "%-16s%s", label, value.c_str());
    return padded(text);
}

std::string number(double v, const char* unit, int decimals = 3) {
    if (!std::isfinite(v)) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, v, unit);
    return text;
}

// Simulated time as hh:mm:ss and seconds.
std::string when(double t) {
    if (!std::isfinite(t) || t < 0.0) t = 0.0;
    // The cap keeps the conversion in range, since casting a double too large for long long is
    // undefined.
    const long long n = static_cast<long long>(std::min(t, 9.0e15));
    char hms[48], text[96];
    std::snprintf(hms, sizeof hms, "%02lld:%02lld:%02lld", n / 3600, (n % 3600) / 60, n % 60);
    // Late in a long run the seconds lose their decimals, then go, before the row cuts them.
    constexpr std::size_t room = kWidth - 16;
    // 3725.5 gives "01:02:05 (3725.50 s)". At a billion seconds this form takes 30 characters, two
    // over the room, and the one without decimals takes 27.
    std::snprintf(text, sizeof text, "%s (%.2f s)", hms, t);
    if (std::strlen(text) > room) std::snprintf(text, sizeof text, "%s (%.0f s)", hms, t);
    if (std::strlen(text) > room) return hms;
    return text;
}
} // namespace

std::vector<std::string> scorelines(int n, const korval::responsetracker& tracker) {
    const int loop = n >= 0 && n <= 2 ? n : 0;
    const responsefigures f = tracker.figures(loop);
    const std::string unit = loopunits[loop];
    std::vector<std::string> rows;
    if (f.start == responsestart::none) {
        rows.push_back(row("Started by:", "nothing yet"));
        rows.push_back(padded("A setpoint change in AUTO, an output step in"));
        rows.push_back(padded("MANL or a load change starts a response once"));
        rows.push_back(padded("the simulation runs."));
        // Filled up to the twelve rows a started response gives, so a refresh overwrites each row
        // shown before.
        while (rows.size() < 12)
            rows.push_back(padded(""));
        return rows;
    }
    // Overshoot, rise and settling are shown for setpoint and output steps, peak deviation and
    // recovery for load changes; the other group reads n/a, so rows keep their places.
    const bool step = f.start != responsestart::load;
    const std::string na = "n/a", notyet = "not reached yet";
    rows.push_back(row("Started by:", korval::responsesourcetext(tracker.source(loop))));
    rows.push_back(row("At:", when(f.t0)));
    rows.push_back(row("Measured for:", number(f.duration, "s", 2)));
    rows.push_back(row("IAE:", number(f.iae, (unit + "*s").c_str())));
    rows.push_back(row("ISE:", number(f.ise, (unit + "^2*s").c_str())));
    rows.push_back(row("Overshoot:", step ? number(f.overshoot_pct, "%", 2) : na));
    rows.push_back(row("Rise Time:", !step ? na : f.has_rise ? number(f.rise_s, "s", 2) : notyet));
    rows.push_back(row("Settling Time:", !step          ? na
                                         : f.has_settle ? number(f.settle_s, "s", 2)
                                                        : "not settled yet"));
    rows.push_back(row("Peak Deviation:", step ? na : number(f.peak_dev, unit.c_str())));
    rows.push_back(row("Recovery Time:", step             ? na
                                         : f.has_recovery ? number(f.recovery_s, "s", 2)
                                                          : "not recovered yet"));
    rows.push_back(row("Valve Travel:", number(f.travel, "%", 2)));
    rows.push_back(row("Settled:", f.settled ? "yes" : "not yet"));
    return rows;
}

bool scoreopen() {
    return open != nullptr;
}

void scorerefresh() {
    if (open == nullptr) return;
    const std::vector<std::string> rows = scorelines(openloop, korval::responses);
    for (std::size_t r = 0; r < rows.size(); ++r)
        w_putsat(open, 2, static_cast<int16_t>(r), rows[r].c_str());
}

void showscore() {
    openloop = curloop >= 0 && curloop <= 2 ? curloop : 0;
    const std::string title = std::string("[ SCORE ") + looptags[openloop] + " ]";
    // Declared before the dialog, so it is destroyed after the dialog's window has closed.
    const viewcover cover;
    // Below the status rows, so the running times stay in sight.
    Dialog dlg(16, 4, 50, 15, title.c_str());
    dlg.addbutton("  OK  ", 21, 13, KEY_ENTER);
    open = dlg.win();
    // Fills the rows before the loop starts, and must follow the assignment of open, without which
    // it returns at once.
    scorerefresh();
    dlg.run(0, kHelpScore);
    // Reset while dlg still exists, so no refresh can write to a window its destructor has freed.
    open = nullptr;
}
