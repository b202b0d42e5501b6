#include "tune/response.h"

#include <algorithm>
#include <cmath>

namespace korval {

const char* responsestartname(responsestart s) {
    switch (s) {
    case responsestart::setpoint:
        return "setpoint";
    case responsestart::output:
        return "output";
    case responsestart::load:
        return "load";
    case responsestart::none:
        break;
    }
    return "none";
}

void responsemeter::clear() {
    *this = responsemeter{};
}

void responsemeter::start(responsestart kind, double t0, double sp, double pv, double po,
                          double pvrange, double from) {
    clear();
    if (kind == responsestart::none || !std::isfinite(t0) || !std::isfinite(sp) ||
        !std::isfinite(pv) || !std::isfinite(po))
        return;
    kind_ = kind;
    t0_ = lastt_ = t0;
    y0_ = pv;
    // A loop still moving when its setpoint changed is measured against the step the user made,
    // not the rest of the way from wherever the PV stood: 2 in left of a 20 in step made a
    // 17 in overshoot read 841 %.
    from_ = kind == responsestart::setpoint && std::isfinite(from) ? from : pv;
    target_ = sp;
    lastpo_ = po;
    band_ = std::isfinite(pvrange) ? 0.02 * std::fabs(pvrange) : 0.0;
    peak_ = std::fabs(sp - pv);
    // The moment of the change is the record's first point: crossings before the first step
    // are measured from it.
    last_ = {t0, pv, sp - pv};
    kept_.reserve(1024);
    kept_.push_back(last_);
}

void responsemeter::add(double t, double sp, double pv, double po) {
    if (!active() || !std::isfinite(t) || !std::isfinite(sp) || !std::isfinite(pv) ||
        !std::isfinite(po))
        return;
    const double dt = t > lastt_ ? t - lastt_ : 0.0;
    const double err = sp - pv;
    iae_ += std::fabs(err) * dt;
    ise_ += err * err * dt;
    travel_ += std::fabs(po - lastpo_);
    peak_ = std::max(peak_, std::fabs(err));
    lastt_ = t;
    lastpo_ = po;
    last_ = {t, pv, err};
    ++count_;
    if (++skipped_ < stride_) return;
    skipped_ = 0;
    if (kept_.size() >= maxkept) {
        // Keep the even points (the change itself among them) and thin what follows alike.
        std::size_t j = 0;
        for (std::size_t i = 0; i < kept_.size(); i += 2)
            kept_[j++] = kept_[i];
        kept_.resize(j);
        stride_ *= 2;
    }
    kept_.push_back(last_);
}

namespace {
// Time at which a quantity going from a (at ta) to b (at tb) passes level, a and b on
// either side of it.
double crossing(double ta, double a, double tb, double b, double level) {
    return b == a ? tb : ta + (tb - ta) * (level - a) / (b - a);
}
} // namespace

responsefigures responsemeter::figures() const {
    responsefigures f;
    if (!active()) return f;
    std::vector<sample> pts = kept_;
    if (pts.back().t != last_.t) pts.push_back(last_); // the newest step was thinned out
    const std::size_t n = pts.size();

    f.start = kind_;
    f.t0 = t0_;
    f.duration = last_.t - t0_;
    f.y0 = y0_;
    f.from = from_;
    f.iae = iae_;
    f.ise = ise_;
    f.travel = travel_;
    f.peak_dev = peak_;

    if (kind_ == responsestart::load) {
        f.yfinal = last_.pv;
        // Last point outside the band; the change itself may already lie inside it.
        std::size_t k = n;
        for (std::size_t i = n; i-- > 0;)
            if (std::fabs(pts[i].err) > band_) {
                k = i;
                break;
            }
        if (k + 1 < n)
            f.recovery_s = crossing(pts[k].t, std::fabs(pts[k].err), pts[k + 1].t,
                                    std::fabs(pts[k + 1].err), band_) -
                           t0_;
        // k == n: it never left the band (recovery_s stays 0).
        f.has_recovery = k != n - 1 && heldinband(f.recovery_s, f.duration);
        f.settled = f.has_recovery;
        return f;
    }

    f.yfinal = kind_ == responsestart::setpoint ? target_ : last_.pv;
    const double change = f.yfinal - from_;
    if (!(std::fabs(change) > 0.0) || !std::isfinite(change)) return f; // nothing to measure

    // Progress of the response as a fraction of its change: 0 at the start, 1 at the end.
    auto progress = [&](const sample& s) { return (s.pv - from_) / change; };
    double peak = 0.0, t10 = -1.0;
    // A PV already part of the way when its setpoint changed rises from the moment of the
    // change (t10 stayed -1: a rise time of the clock's time plus one second).
    const double start = progress(pts[0]);
    if (start >= 0.1) t10 = pts[0].t;
    if (start >= 0.9) {
        f.has_rise = true;
        f.rise_s = 0.0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        const double a = progress(pts[i - 1]), b = progress(pts[i]);
        peak = std::max(peak, b);
        if (t10 < 0.0 && a < 0.1 && b >= 0.1) t10 = crossing(pts[i - 1].t, a, pts[i].t, b, 0.1);
        if (!f.has_rise && a < 0.9 && b >= 0.9) {
            f.has_rise = true;
            f.rise_s = crossing(pts[i - 1].t, a, pts[i].t, b, 0.9) - t10;
        }
    }
    f.overshoot_pct = std::max(0.0, peak - 1.0) * 100.0;

    const double band = 0.02 * std::fabs(change);
    std::size_t k = 0; // the change itself is always outside the band
    for (std::size_t i = n; i-- > 0;)
        if (std::fabs(pts[i].pv - f.yfinal) > band) {
            k = i;
            break;
        }
    if (k + 1 < n) {
        f.settle_s = crossing(pts[k].t, std::fabs(pts[k].pv - f.yfinal), pts[k + 1].t,
                              std::fabs(pts[k + 1].pv - f.yfinal), band) -
                     t0_;
        // The end of an output step is only known from where the PV has got to, so it counts
        // as settled once it has held within the band for at least the second half of the
        // record.
        f.has_settle = kind_ == responsestart::output ? f.settle_s <= f.duration / 2
                                                      : heldinband(f.settle_s, f.duration);
    }
    // Nor is its rise: 90 % of a change still growing would be a figure that grows with it.
    if (kind_ == responsestart::output && !f.has_settle) f.has_rise = false;
    f.settled = f.has_settle;
    return f;
}

} // namespace korval
