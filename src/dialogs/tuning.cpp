#include "dialogs/tuning.h"

#include "dialogs/dialog.h"

void convertunits(loopdef* loop, int16_t mode) {
    loopdef& l = *loop;
    if (mode == l.mode) return;
    l.mode = mode;
    // A setting of 0 has no counterpart in the other system; the controller reads 0 as no
    // proportional action in either, so it stays 0.
    if (l.p != 0.0) l.p = 100.0 / l.p;
    if (mode == 0) {
        l.i = l.i / 60.0;
        l.d = l.d / 60.0;
    } else {
        l.i = l.i * 60.0;
        l.d = l.d * 60.0;
    }
}

void alttuning(loopdef* loop) {
    loopdef& l = *loop;
    const bool band = l.mode == 0;
    Dialog dlg(25, 11, 35, 9, "[ TUNING ]");
    Field p = dlg.field(band ? "Proportional Band (%): " : "Proportional (Kc)    : ", "____.___",
                        "9999.999", 36);
    dlg.setfloat(p, l.p);
    Field i = dlg.field(band ? "Reset (Min/Repeat):    " : "Integral (seconds)   : ", "____.___",
                        "9999.999", 36);
    dlg.setfloat(i, l.i);
    Field d = dlg.field(band ? "Rate (Minutes):        " : "Derivative (seconds) : ", "____.___",
                        "9999.999", 36);
    dlg.setfloat(d, l.d);
    Field db = dlg.field("Controller Deadband  :  ", "___.__", "999.99", 36);
    dlg.setfloat(db, l.dband);
    dlg.addfield(p, 2, 1);
    dlg.addfield(i, 2, 2);
    dlg.addfield(d, 2, 3);
    dlg.addfield(db, 2, 4);
    dlg.addokrow(5, 6, 8);

    if (dlg.run(6, 3) != KEY_ENTER) return;
    // Only what was edited: a setting the field cannot show stays as it is.
    l.p = dlg.real(p, l.p);
    l.i = dlg.real(i, l.i);
    l.d = dlg.real(d, l.d);
    l.dband = dlg.real(db, l.dband);
}
