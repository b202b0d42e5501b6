#include "dialogs/loop.h"

#include "dialogs/dialog.h"
#include "display/trend.h"
#include "sim/globals.h"

void altprocess(loopdef* loop) {
    loopdef& l = *loop;
    Dialog dlg(15, 10, 29, 10, "[ LOOP ]");
    Field sp = dlg.field("Process Setpoint: ", "___.___", "999.999", 36);
    dlg.setfloat(sp, l.sp);
    Field pv = dlg.field("Process Value:    ", "___.___", "999.999", 36);
    dlg.setfloat(pv, l.pv);
    Field po = dlg.field("Process Output:   ", "___.___", "999.999", 36);
    dlg.setfloat(po, l.po);
    dlg.addfield(sp, 2, 1);
    dlg.addfield(pv, 2, 2);
    dlg.addfield(po, 2, 3);
    Control autob = dlg.addradio(" AUTO ", 10, 5, 1);
    Control manl = dlg.addradio(" MANL ", 10, 6, 1);
    dlg.addokrow(3, 8, 8);
    if (l.status != 0)
        dlg.mark(autob, true);
    else
        dlg.mark(manl, true);

    // HELP (index 7) stays out of keyboard reach: F1 or a click shows the page.
    if (dlg.run(6, 2) != KEY_ENTER) return;

    // OK stores only what the user edited; a value the field cannot show (a negative one, or
    // one with more decimals) stays as it was unless the user typed over it.
    const double nsp = dlg.real(sp, l.sp);
    if (nsp != l.sp) {
        l.lastsp = l.sp;
        l.sp = nsp;
    }
    if (dlg.edited(pv)) {
        l.pv = f_getfloat(pv);
        if (l.id == 0) filltank(plant, l);
    }
    const double npo = dlg.real(po, l.po);
    if (npo != l.po) {
        l.lastpo = l.po;
        l.po = npo;
        l.podir = 1;
        if (dlg.marked(manl)) l.dout = 1.0;
    }
    // The choice shown is AUTO for every status but 0; a status left as shown stays as stored.
    if (dlg.marked(autob) != (l.status != 0)) l.status = dlg.marked(autob) ? 1 : 0;
}

void altlimits(loopdef* loop) {
    loopdef& l = *loop;
    Dialog dlg(25, 11, 25, 11, "[ LIMITS ]");
    struct Row {
        const char* label;
        double* value;
    };
    const Row rows[6] = {{"SP High Limit: ", &l.sphi}, {"SP Low Limit:  ", &l.splo},
                         {"PV High Limit: ", &l.pvhi}, {"PV Low Limit:  ", &l.pvlo},
                         {"PO High Limit: ", &l.pohi}, {"PO Low Limit:  ", &l.polo}};
    Field fr[6];
    for (int n = 0; n < 6; ++n) {
        fr[n] = dlg.field(rows[n].label, "___.__", "999.99", 36);
        dlg.setfloat(fr[n], *rows[n].value);
    }
    Field hi = dlg.field("Loop HI Alarm (%): ", "__", "99", 4);
    dlg.setint(hi, l.hialm, 1);
    Field lo = dlg.field("Loop LO Alarm (%): ", "__", "99", 4);
    dlg.setint(lo, l.loalm, 1);
    for (int n = 0; n < 6; ++n)
        dlg.addfield(fr[n], 2, static_cast<int16_t>(n));
    dlg.addfield(hi, 2, 6);
    dlg.addfield(lo, 2, 7);
    // A framed, shadowed button starts two columns left of its column and is eight columns
    // wide before its shadow; three of them in the window's 25 columns stand eight apart from
    // column 2, each frame over its left neighbour's shadow and none over another frame.
    dlg.addokrow(2, 9, 8);

    if (dlg.run(10, 4) != KEY_ENTER) return;

    const double pvhi = l.pvhi, pvlo = l.pvlo;
    for (int n = 0; n < 6; ++n)
        *rows[n].value = dlg.real(fr[n], *rows[n].value);
    // The tank's contents stay; the level shows them in its new range.
    if (l.id == 0 && &l == &plant.loop[0] && (l.pvhi != pvhi || l.pvlo != pvlo)) fittank();
    l.hialm = dlg.integer(hi, l.hialm);
    l.loalm = dlg.integer(lo, l.loalm);
    clrgbuff();
    if (curview == 0) clrplot();
    rescale(loop);
}
