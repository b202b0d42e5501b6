#include "dialogs/setup.h"

#include <cmath>
#include <cstring>

#include "dialogs/dialog.h"
#include "dialogs/tuning.h"
#include "display/shell.h"
#include "display/trend.h"
#include "files/config.h"
#include "files/datalog.h"
#include "sim/globals.h"
#include "sim/model.h"
#include "sim/stepstate.h"

namespace {
// What the controller rate can carry, held where the user sees it when Setup opens again. A
// dead time past the delay line acted as its last step, and a sine period of two steps or less
// drew no wave at all (at two, each step lands on a zero crossing): the period is held to the
// shortest of the field's tenths that is more than two steps.
void holdtorate(plantdef& pl) {
    const double longest = (korval::delaymax - 1) * pl.tloop;
    double shortest = std::floor(2 * pl.tloop * 10 + 1e-9) / 10 + 0.1;
    if (!(shortest / pl.tloop > 2)) shortest += 0.1; // rounded a hair under
    for (loopdef& l : pl.loop) {
        if (l.procdb > longest) l.procdb = longest;
        if (l.swave != 0 && l.period < shortest) l.period = shortest; // a wave that is on
    }
}

Field realfield(Dialog& dlg, const char* label, const char* mask, const char* picture, double v) {
    Field f = dlg.field(label, mask, picture, 36);
    dlg.setfloat(f, v);
    return f;
}

// A value an exercise keeps from the learner: five stars in a field that takes no edit.
Field hiddenfield(Dialog& dlg, const char* label) {
    Field f = dlg.field(label, "_____", "XXXXX", 1);
    f_setbuffer(f, "*****");
    f_protect(f, 1);
    return f;
}

// The process dynamics: a real field, or the stars of an exercise.
Field dynamicsfield(Dialog& dlg, const char* label, const char* mask, const char* picture,
                    double v) {
    return exercise == 1 ? hiddenfield(dlg, label) : realfield(dlg, label, mask, picture, v);
}
} // namespace

int altsimulation(plantdef* p) {
    plantdef& pl = *p;
    loopdef& l = pl.loop[curloop >= 0 && curloop <= 2 ? curloop : 0];
    Dialog dlg(10, 7, 60, 15, "[ SIMULATION ]");

    const bool hidden = exercise == 1;
    Field tc = dynamicsfield(dlg, "Time Constant:   ", "___.___", "999.999", l.proctc);
    Field db = dynamicsfield(dlg, "Deadtime:        ", "___.___", "999.999", l.procdb);
    Field rate = realfield(dlg, "Controller Rate: ", "___.__", "999.99", pl.tloop);
    Field simrate = realfield(dlg, "Simulation Rate:   ", "_.___", "9.999", pl.timefac);
    Field zoom = dlg.field("Zoom Factor:          ", "_", "9", 36);
    dlg.setint(zoom, pl.zoom, 0);
    Field back = realfield(dlg, "Backlash (%):     ", "__.__", "99.99", l.backlash);
    Field stic = realfield(dlg, "Stiction (%):     ", "__.__", "99.99", l.stiction);
    Field noise = realfield(dlg, "White Noise (%):  ", "__.__", "99.99", l.wnoise);
    Field pts = dlg.field("Number Points to Log: ", "____", "9999", 4);
    dlg.setint(pts, numlogpts, 0);
    Field name = dlg.field("Log Filename: ", "____________", "XXXXXXXXXXXX", 1);
    // The name offered is korval.log, but a log in progress shows its own and keeps it: the
    // rows go on to that file whatever the field says.
    const bool logging = logdata == 1;
    if (!logging) std::strcpy(logfname, "korval.log");
    f_setbuffer(name, logfname);
    if (logging) f_protect(name, 1);
    Field amp = realfield(dlg, "Amplitude:        ", "__.__", "99.99", l.amplitude);
    Field per = realfield(dlg, "Period (secs):    ", "___._", "99.99", l.period);
    Field tank = dynamicsfield(dlg, "Tank Capacity Gal: ", "____._", "9999.9", pl.tankmaxvol);

    dlg.addfield(tc, 2, 0);
    dlg.addfield(db, 2, 1);
    dlg.addfield(rate, 2, 2);
    dlg.addfield(simrate, 2, 3);
    dlg.addfield(zoom, 32, 0);
    dlg.addfield(back, 32, 1);
    dlg.addfield(stic, 32, 2);
    dlg.addfield(noise, 32, 3);
    Control valve[5];
    for (int16_t n = 0; n < 5; ++n)
        valve[n] = dlg.addradio(valvenames[n], 2, 4 + n, 2);
    Control pband = dlg.addradio("Use %PBAND", 32, 4, 3);
    Control eng = dlg.addradio("Use %/ENG UNITS", 32, 5, 3);
    Control logbox = dlg.addcheckbox("Log Data to Disk", 32, 6);
    dlg.addfield(pts, 32, 7);
    dlg.addfield(name, 32, 8);
    Control sine = dlg.addcheckbox("Add SineWave to PV", 2, 9);
    dlg.addfield(amp, 2, 10);
    dlg.addfield(per, 2, 11);
    dlg.addokrow(16, 13, 10);
    dlg.addfield(tank, 32, 10);
    // An exercise's valve is part of the process the learner has to find out: none is ticked,
    // and none can be picked (nor the user curve's points opened after OK).
    if (hidden)
        for (Control c : valve)
            c_change(c, CI_DISABLED, 1, 1);
    else if (l.valve >= 0 && l.valve <= 4)
        dlg.mark(valve[l.valve], true);
    dlg.mark(l.mode == 0 ? pband : eng, true);
    if (logdata != 0) dlg.mark(logbox, true);
    if (l.swave != 0) dlg.mark(sine, true);

    if (dlg.run(24, 5) == KEY_ENTER) {
        // Only what was edited is stored; a value a field cannot show stays as it was. An
        // exercise's hidden values are never stored.
        if (!hidden) {
            l.proctc = dlg.real(tc, l.proctc);
            l.procdb = dlg.real(db, l.procdb);
        }
        double ntloop = dlg.real(rate, pl.tloop);
        // A rate of 0 let no time pass: the plant stood still with the clock at 00:00:00.
        if (dlg.edited(rate) && !(ntloop >= 0.01)) ntloop = 0.01;
        if (ntloop != pl.tloop) {
            pl.tloop = ntloop;
            shell.resetsimtime();
        }
        const double ntimefac = dlg.real(simrate, pl.timefac);
        if (ntimefac != pl.timefac) {
            pl.timefac = ntimefac;
            shell.resetsimtime();
        }
        if (dlg.edited(zoom)) {
            const int16_t oldzoom = pl.zoom;
            pl.zoom = f_getint(zoom);
            if (pl.zoom < 1) pl.zoom = 1;
            if (pl.zoom > 9) pl.zoom = 9;
            if (pl.zoom != oldzoom) shell.resetsimtime();
        }
        l.backlash = dlg.real(back, l.backlash);
        l.stiction = dlg.real(stic, l.stiction);
        l.wnoise = dlg.real(noise, l.wnoise);
        l.amplitude = dlg.real(amp, l.amplitude);
        l.period = dlg.real(per, l.period);
        if (!hidden) {
            const double cap = dlg.real(tank, pl.tankmaxvol);
            if (cap != pl.tankmaxvol) {
                pl.tankmaxvol = cap;
                // What the tank holds stays; the level shows it in the new tank. Left as it
                // was, a smaller tank read empty on the next step and tripped the outlet.
                fittank();
            }
        }

        int16_t nvalve = l.valve;
        for (int16_t n = 0; n < 5 && !hidden; ++n)
            if (dlg.marked(valve[n])) nvalve = n;
        if (nvalve != l.valve) {
            l.valve = nvalve;
            if (nvalve < 4) loadcv(&l);
        }
        // Shown as "Use %PBAND" only for mode 0; a choice left as shown changes nothing.
        if (dlg.marked(pband) && l.mode != 0)
            convertunits(&l, 0);
        else if (dlg.marked(eng) && l.mode == 0)
            convertunits(&l, 1);

        const bool logticked = dlg.marked(logbox);
        if (dlg.marked(sine) != (l.swave != 0)) l.swave = dlg.marked(sine) ? 1 : 0;
        if (pl.tloop >= 0.01 && pl.tloop < 1000) holdtorate(pl); // a rate the field takes
        numlogpts = dlg.integer(pts, numlogpts);
        if (numlogpts < 0) numlogpts = 0; // an unreadable count logs nothing
        // The name field is blank-filled to its twelve places; the blanks are not the name's.
        fieldtext(name, logfname, sizeof logfname);
        if (logticked && logdata == 0) {
            logdata = 1;
            writeheader();
        } else if (!logticked && logdata == 1) {
            logdata = 0;
            writefooter();
        }
    }
    return l.valve == 4 && !hidden ? 1 : 0;
}

int altvalvecurve(loopdef*) {
    Dialog dlg(25, 3, 35, 17, "[ USER-DEFINED VALVE CURVE ]", false);
    vlvdef& u = vlv[4];
    double* const pts[10] = {&u.p5,  &u.p10, &u.p20, &u.p30, &u.p40,
                             &u.p50, &u.p60, &u.p70, &u.p80, &u.p90};
    static const char* const labels[10] = {
        "% Range at 5% Open:  ", "% Range at 10% Open: ", "% Range at 20% Open: ",
        "% Range at 30% Open: ", "% Range at 40% Open: ", "% Range at 50% Open: ",
        "% Range at 60% Open: ", "% Range at 70% Open: ", "% Range at 80% Open: ",
        "% Range at 90% Open: "};
    Field f[10];
    for (int n = 0; n < 10; ++n)
        f[n] = realfield(dlg, labels[n], "___.__", "999.99", *pts[n]);
    for (int16_t n = 0; n < 10; ++n)
        dlg.addfield(f[n], 2, 1 + n);
    dlg.addbutton("  OK  ", 9, 12, KEY_ENTER);
    dlg.addbutton("CANCEL", 19, 12, KEY_ESC);
    if (dlg.run(11, 0) != KEY_ENTER) return 0;
    for (int n = 0; n < 10; ++n)
        *pts[n] = dlg.real(f[n], *pts[n]);
    return 1;
}

void altdefault(plantdef* p) {
    simulate = 0;
    for (int16_t n = 0; n < 3; ++n) {
        initloop(n, &p->loop[n]);
        loadcv(&p->loop[n]);
    }
    // The tank holds what the level's default shows, as at start-up. Left as it was, the level
    // stayed that far from the contents for good: a full tank read 139.7 in, under the high
    // alarm it could then never reach.
    filltank(*p, p->loop[0]);
    std::strcpy(fname, "Default");
    korval::clearidentified();
    shell.resetsimtime();
    // An exercise goes back to the plant it was given, its hidden process with it.
    if (exercise != 1 || !restoreexerciseplant()) loadcmdfile("default.dat");
    clrgbuff();
    clrgwin();
    if (curview == 0) clrplot();
    showgraph();
}
