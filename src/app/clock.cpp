// The simulation clock, the idle tick that paces the plant, run/stop and the time reset.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "dialogs/cover.h"
#include "dialogs/modeltext.h"
#include "dialogs/score.h"
#include "display/gwin.h"
#include "display/overview.h"
#include "display/trend.h"
#include "files/datalog.h"
#include "platform/host.h"
#include "sim/globals.h"
#include "sim/history.h"
#include "sim/plant.h"
#include "sim/process.h"
#include "toolkit/windows.h"
#include "tune/tracker.h"

namespace {
uclock_t start_time = 0;
int bufcnt = 50; // so the first step of the run takes a trend sample
uclock_t now_time = 0;
// The real time shown while running, in microseconds: summed from differences of the 32-bit
// clock, which wraps after 71 minutes (the time read straight from it went back to 0 then).
// The clock is read at every tick while running, far more often than it wraps.
uint64_t realus = 0;
uclock_t reallast = 0;

// What each time field last showed, so an unchanged time is not written again: the whole
// seconds it was formatted from (the text depends on nothing else) and the text.
struct ShownTime {
    double seconds = -1.0;
    std::string text;
};
ShownTime shown_elapsed, shown_relapsed;

void showtime(int row, double t, ShownTime& shown, bool force) {
    // Formatting costs more than a fast step; within the same second nothing changes.
    const double whole = std::isfinite(t) ? std::trunc(t) : 0.0;
    if (whole == shown.seconds && !force) return;
    std::string text = timetext(t);
    shown.seconds = whole;
    if (text == shown.text && !force) return;
    // Padded to the longest time, ten characters: a shorter one (the clock restarted after
    // 100 h) would leave the old one's last digits beside it.
    std::string field = text;
    field.resize(std::max<std::size_t>(field.size(), 10), ' ');
    w_putsat(mainwin, 68, row, field.c_str());
    shown.text = text;
}

// The step interval in microseconds; a negative or non-finite rate steps at once, and so does
// one that Setup shows as 0.000 (below half a millisecond: only a damaged file holds one), as
// 0 does: asked to wake a microsecond later, a headless run crawled through a million passes
// a virtual second.
double interval_us() {
    const double us = plant.timefac * 1000000.0;
    return (std::isfinite(us) && us >= 500.0) ? us : 0.0;
}

// SCORE's figures are worked out from the whole response: at most ten times a real second,
// so a fast plant (simulation rate 0) keeps its pace behind the dialog.
void refreshscore() {
    static uclock_t last = 0;
    const uclock_t now = usec_clock();
    if (!scoreopen() || now - last < 100000u) return;
    last = now;
    scorerefresh();
}

// Tells the host when the next step is due so that waiting between steps costs no CPU.
void schedule_wake() {
    if (simulate != 1) {
        pc::host_wake_after(-1);
        return;
    }
    const double us = interval_us();
    if (us <= 0.0) {
        pc::host_wake_after(0);
        return;
    }
    // A step is taken once strictly more than the interval has passed since start_time.
    const uclock_t since = usec_clock() - start_time;
    double due = us + 1.0 - static_cast<double>(since);
    // Real Time goes on between slow steps (a simulation rate of seconds): a wake-up at each
    // of its whole seconds, where the status row changes.
    const double tosecond = 1000000.0 - static_cast<double>(realus % 1000000u);
    if (tosecond < due) due = tosecond;
    pc::host_wake_after(due <= 0.0 ? 0 : static_cast<int64_t>(std::ceil(due)));
}
} // namespace

void showtimes(bool force) {
    showtime(1, elapsed, shown_elapsed, force);
    showtime(0, relapsed, shown_relapsed, force);
}

uclock_t (*clocksource)() = pc::usec_now;

uclock_t usec_clock() {
    return clocksource();
}

uclock_t idle_start_time() {
    return start_time;
}
int idle_bufcnt() {
    return bufcnt;
}

std::string timetext(double t) {
    // The same text as the dialogs give a simulated time: a step Identify names reads as the
    // status row did when it was made.
    return hms(t);
}

void idlefunc(long, long) {
    if (simulate == 0) {
        pc::host_wake_after(-1);
        return;
    }
    now_time = usec_clock();
    realus += static_cast<uclock_t>(now_time - reallast);
    reallast = now_time;
    relapsed = static_cast<double>(realus / 1000000u);
    if (now_time == start_time) {
        schedule_wake();
        return;
    }
    const uclock_t elap = now_time - start_time;
    elapsed = clkcnt * plant.tloop;
    if (interval_us() < static_cast<double>(elap)) {
        clkcnt += 1;
        bufcnt += 1;
        const bool sample = bufcnt >= plant.zoom;
        if (sample) {
            updgbuff(&plant);
            // SCORE or the TOOLS menu covers the view: the samples are drawn when it closes.
            if (!viewcovered()) {
                if (curview == 0)
                    updplot();
                else
                    updoview(&plant);
            }
            bufcnt = 0;
        }
        // The step runs from the time before it to clkcnt steps; responses see both ends.
        korval::responses.beforestep(plant, static_cast<double>(clkcnt - 1) * plant.tloop);
        plantsim();
        korval::responses.afterstep(plant, static_cast<double>(clkcnt) * plant.tloop);
        korval::recordhistory(clkcnt * plant.tloop);
        if (sample) refreshscore();
        logstep(); // one log row and the countdown, or the footer when all rows are written
        start_time = usec_clock();
    }
    showtimes(false);
    schedule_wake();
}

void togglesim() {
    simulate = simulate == 0 ? 1 : 0;
    const uclock_t now = usec_clock();
    sim_time = now - static_cast<uclock_t>(sim_time);
    if (simulate == 0) realus += static_cast<uclock_t>(now - reallast);
    reallast = now;
    // The overview's numbers are drawn with each trend sample, before its step: stopped, they
    // show the plant as it stands, as the dialogs do, not as it stood a sample ago.
    if (simulate == 0 && curview == 1 && !viewcovered()) updoview(&plant);
    schedule_wake();
}

void resetsimtime() {
    // Responses are timed in simulated time: a new time scale starts them afresh once the
    // command that reset the time has finished (see the main loop).
    korval::responses.forget();
    clkcnt = 0;
    elapsed = 0.0;
    sim_time = 0;
    relapsed = 0.0;
    realus = 0;
    reallast = usec_clock();
    clrgbuff();
    korval::clearhistory();
    clrplot();
    showmain();
}
