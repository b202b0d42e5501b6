// The velocity-form PID of one loop and its output stage.
#pragma once

#include <cmath>

#include "sim/actuator.h"
#include "sim/plant.h"
#include "sim/stepstate.h"

namespace korval {

// Stiction, acting direction and output limits.
inline void output(loopdef& l, loopstate& s) {
    // A change that overflowed is dropped rather than driving the output to NaN.
    if (!std::isfinite(l.dout)) [[unlikely]]
        l.dout = 0.0;
    if (!stictionholds(l, s.stickcount)) {
        if (l.status != 0 && l.dout != 0 && l.po != l.pohi) l.lastpo = l.po;
        if (l.opnormal != 0)
            l.po = l.po + l.dout;
        else
            l.po = l.po - l.dout;
    }
    if (l.status != 0) l.dout = 0.0; // a held-back change is dropped, not saved
    if (l.po > l.pohi) [[unlikely]]
        l.po = l.pohi;
    if (l.po < l.polo) [[unlikely]]
        l.po = l.polo;
}

// Derivative on the process value, a deadband about the setpoint, and the
// factors of s.derived (which must belong to this loop's settings).
inline void calc(loopdef& l, loopstate& s) {
    if (l.mode == 0 || l.mode == 1) {
        const loopderived& d = s.derived;
        const double acterr = l.sp - l.pv;
        double err = acterr;
        if (l.dband > 0) {
            if (magnitude16(acterr) > l.dband)
                err = acterr > 0 ? acterr - l.dband : acterr + l.dband;
            else
                err = 0.0;
        }
        double pdnew = err - (l.pv - l.pvlast) * d.drvgn;
        // An overflowed term would poison every later step through pdlast.
        if (!std::isfinite(pdnew)) [[unlikely]]
            pdnew = 0.0;
        l.pvlast = l.pv;
        const double out1 = pdnew - l.pdlast;
        l.pdlast = pdnew;
        const double out2 = l.i == 0 ? err : d.intgn * err + out1;
        if (d.hasgain) l.dout = d.gain * out2;
    }
    output(l, s);
}

} // namespace korval
