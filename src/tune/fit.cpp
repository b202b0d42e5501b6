#include "tune/fit.h"

#include <algorithm>
#include <cmath>

namespace korval {

namespace {

struct linfit {
    double y0 = 0.0, slope = 0.0, gain = 0.0;
    double sse = INFINITY;
};

// Least squares of y = y0 + gain * x (+ slope * t when `drift`); y is taken relative to its
// first sample so that the sums do not lose digits to a large level.
linfit regress(const std::vector<double>& y, const std::vector<double>& x,
               const std::vector<double>& t, bool drift) {
    linfit f;
    const std::size_t n = y.size();
    if (n < 3) return f;
    const double base = y[0];
    if (!drift) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const double yy = y[j] - base, xx = x[j];
            sx += xx;
            sy += yy;
            sxx += xx * xx;
            sxy += xx * yy;
            syy += yy * yy;
        }
        const double den = n * sxx - sx * sx;
        if (!(std::fabs(den) > 1e-300)) return f;
        f.gain = (n * sxy - sx * sy) / den;
        const double c = (sy - f.gain * sx) / n;
        double sse = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const double r = y[j] - base - c - f.gain * x[j];
            sse += r * r;
        }
        f.y0 = base + c;
        f.sse = sse;
        return f;
    }
    // Normal equations of (1, t, x), solved by Cramer's rule on centred columns.
    double mt = 0, mx = 0, my = 0;
    for (std::size_t j = 0; j < n; ++j) {
        mt += t[j];
        mx += x[j];
        my += y[j] - base;
    }
    mt /= n;
    mx /= n;
    my /= n;
    double stt = 0, sxx = 0, stx = 0, sty = 0, sxy = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const double tt = t[j] - mt, xx = x[j] - mx, yy = y[j] - base - my;
        stt += tt * tt;
        sxx += xx * xx;
        stx += tt * xx;
        sty += tt * yy;
        sxy += xx * yy;
    }
    const double den = stt * sxx - stx * stx;
    if (!(std::fabs(den) > 1e-300 * (1 + stt * sxx))) return f;
    f.slope = (sty * sxx - sxy * stx) / den;
    f.gain = (sxy * stt - sty * stx) / den;
    const double c = my - f.slope * mt - f.gain * mx;
    double sse = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const double r = y[j] - base - c - f.slope * t[j] - f.gain * x[j];
        sse += r * r;
    }
    f.y0 = base + c;
    f.sse = sse;
    return f;
}

// The unit-gain model response to the output's deviation u from its first value, delayed by
// d samples: a first-order lag covering `a` of its distance per sample, or (a = 0) the
// integral of the input over time.
void response(const std::vector<double>& u, std::size_t d, double a, double dt,
              std::vector<double>& x) {
    const std::size_t n = u.size();
    x.assign(n, 0.0);
    double v = 0.0;
    for (std::size_t j = 1; j < n; ++j) {
        const double in = j >= d ? u[j - d] : 0.0;
        if (a > 0.0)
            v += a * (in - v);
        else
            v += dt * in;
        x[j] = v;
    }
}

// The least-squares line through the samples before the step: pv = my + slope (t - mt),
// with the sum of squares about it.
struct trendline {
    double mt = 0, my = 0, slope = 0, sse = 0, stt = 0;
    std::size_t n = 0;
};
trendline pretrend(const fitdata& d) {
    trendline l;
    l.n = d.step;
    for (std::size_t j = 0; j < l.n; ++j) {
        l.mt += d.t[j];
        l.my += d.pv[j];
    }
    l.mt /= l.n;
    l.my /= l.n;
    double sty = 0;
    for (std::size_t j = 0; j < l.n; ++j) {
        l.stt += (d.t[j] - l.mt) * (d.t[j] - l.mt);
        sty += (d.t[j] - l.mt) * (d.pv[j] - l.my);
    }
    l.slope = l.stt > 0 ? sty / l.stt : 0.0;
    for (std::size_t j = 0; j < l.n; ++j) {
        const double r = d.pv[j] - l.my - l.slope * (d.t[j] - l.mt);
        l.sse += r * r;
    }
    return l;
}

// Whether the PV was already moving before the step: the slope of the samples before it is
// more than three standard errors from zero (and there are ten of them at least). A level's
// fit that took a drift it does not need would trade the gain for it against the noise.
bool drifting(const trendline& l) {
    if (l.n < 10 || !(l.stt > 0)) return false;
    const double se = std::sqrt(l.sse / (l.n - 2) / l.stt);
    return std::fabs(l.slope) > 3.0 * se;
}

// The least-squares fit of y = y0 + gain * x for the unit-gain first-order response x to
// the input u delayed by d, worked out in one pass without storing x: the search calls it
// some fifty times per dead time. `ys` holds y less its first sample, with its sum and sum
// of squares.
struct series {
    std::vector<double> y;
    double sy = 0, syy = 0;
};
linfit lagfit(const series& ys, double base, const std::vector<double>& u, std::size_t d,
              double a) {
    linfit f;
    const std::size_t n = ys.y.size();
    double v = 0.0, sx = 0, sxx = 0, sxy = 0;
    for (std::size_t j = 1; j < n; ++j) {
        v += a * ((j >= d ? u[j - d] : 0.0) - v);
        sx += v;
        sxx += v * v;
        sxy += v * ys.y[j];
    }
    const double cxx = sxx - sx * sx / n, cxy = sxy - sx * ys.sy / n,
                 cyy = ys.syy - ys.sy * ys.sy / n;
    if (!(cxx > 1e-300)) return f;
    f.gain = cxy / cxx;
    f.y0 = base + (ys.sy - f.gain * sx) / n;
    f.sse = std::max(0.0, cyy - f.gain * cxy);
    return f;
}

struct candidate {
    linfit f;
    std::size_t d = 0;
    double a = 0.0;
};

} // namespace

fitresult fitmodel(const fitdata& data, modelkind kind, double dt, double pvrange) {
    fitresult r;
    r.model.kind = kind;
    const std::size_t n = data.pv.size();
    if (n < 3 || data.step == 0 || data.step >= n || data.po.size() != n || data.t.size() != n ||
        !(dt > 0.0) || !std::isfinite(dt)) {
        r.status = fitstatus::nostep;
        return r;
    }
    const double range = std::fabs(pvrange) > 0.0 ? std::fabs(pvrange) : 1.0;

    // Size of the response against the spread before the step. A level is rarely at rest: its
    // spread is taken about the line it was following, so that a ramp is no noise, and a clear
    // ramp (the fit takes it as drift) is followed on to measure the move. A lag has the mean.
    const bool integrating = kind == modelkind::integrating;
    const trendline line = pretrend(data);
    const bool drift = integrating && drifting(line);
    auto trend = [&](std::size_t j, bool sloped) {
        return line.my + (sloped ? line.slope * (data.t[j] - line.mt) : 0.0);
    };
    double prevar = 0.0;
    for (std::size_t j = 0; j < data.step; ++j) {
        const double e = data.pv[j] - trend(j, integrating);
        prevar += e * e;
    }
    const double prestd =
        data.step >= 5 ? std::sqrt(prevar / (data.step - (integrating ? 2 : 1))) : 0.0;
    double span = 0.0;
    for (std::size_t j = data.step; j < n; ++j)
        span = std::max(span, std::fabs(data.pv[j] - trend(j, drift)));
    if (span < 0.005 * range || span < 4.0 * prestd) {
        r.status = fitstatus::toosmall;
        return r;
    }
    if (n - data.step < 10) {
        r.status = fitstatus::tooshort;
        return r;
    }

    // The dead time ends before the response has made 30 % of its largest excursion.
    std::size_t dmax = data.step;
    while (dmax + 1 < n && std::fabs(data.pv[dmax] - trend(dmax, drift)) < 0.3 * span)
        ++dmax;
    dmax = dmax - data.step + 2;

    std::vector<double> u(n), t(n), x;
    for (std::size_t j = 0; j < n; ++j) {
        u[j] = data.po[j] - data.po[0];
        t[j] = data.t[j] - data.t[0];
    }
    const double length = t[n - 1] > dt ? t[n - 1] : dt;

    series ys;
    for (std::size_t j = 0; j < n; ++j) {
        ys.y.push_back(data.pv[j] - data.pv[0]);
        ys.sy += ys.y.back();
        ys.syy += ys.y.back() * ys.y.back();
    }

    candidate best;
    if (integrating) {
        // A level's dead time is searched over every sample that leaves ten of the response
        // (noise can cross the 30 % mark at the step itself), with and without a drift: a
        // ramp before the step that the line through those few samples cannot show against
        // the noise still tilts the whole window, and taken as part of the response it made
        // the gain 60 % too large and the dead time none.
        candidate flat, tilted;
        for (std::size_t d = 0; data.step + d + 10 < n; ++d) {
            response(u, d, 0.0, dt, x);
            const linfit f = regress(data.pv, x, t, false);
            if (f.sse < flat.f.sse) flat = {f, d, 0.0};
            if (data.step < 3) continue;
            const linfit g = regress(data.pv, x, t, true);
            if (g.sse < tilted.f.sse) tilted = {g, d, 0.0};
        }
        // The drift is kept where it lowers the misfit by more than log(n) residual variances
        // (the usual penalty for one more parameter).
        const bool tilt =
            std::isfinite(tilted.f.sse) &&
            (drift || flat.f.sse - tilted.f.sse > std::log(double(n)) * tilted.f.sse / (n - 4));
        best = tilt ? tilted : flat;
        // With no drift the samples before the step could show, the two fits' gains apart by a
        // fifth say the data cannot tell a ramp from the step's effect; unless the fit without
        // the ramp misses by ten times as much (its sum of squares a hundred), which no noise
        // hides: the data then tell it plainly.
        r.unsure = !drift && std::isfinite(tilted.f.sse) && std::isfinite(flat.f.sse) &&
                   std::fabs(flat.f.gain - tilted.f.gain) > 0.2 * std::fabs(best.f.gain) &&
                   flat.f.sse < 100.0 * tilted.f.sse;
    }
    for (std::size_t d = 0; !integrating && d <= dmax && data.step + d < n; ++d) {
        // Golden-section search over the logarithm of the time constant, from one of the
        // lag's sub-steps (shorter lags all reach their target within a sample) to twenty
        // windows long.
        auto cost = [&](double s, linfit& f) {
            f = lagfit(ys, data.pv[0], u, d, std::min(1.0, stepoftau(std::exp(s), dt)));
            return f.sse;
        };
        double lo = std::log(dt / lagsubsteps(dt)), hi = std::log(20.0 * length);
        const double g = (std::sqrt(5.0) - 1.0) / 2.0;
        double s1 = hi - g * (hi - lo), s2 = lo + g * (hi - lo);
        linfit f1, f2;
        double c1 = cost(s1, f1), c2 = cost(s2, f2);
        for (int it = 0; it < 60 && hi - lo > 1e-7; ++it) {
            if (c1 < c2) {
                hi = s2;
                s2 = s1;
                c2 = c1;
                f2 = f1;
                s1 = hi - g * (hi - lo);
                c1 = cost(s1, f1);
            } else {
                lo = s1;
                s1 = s2;
                c1 = c2;
                f1 = f2;
                s2 = lo + g * (hi - lo);
                c2 = cost(s2, f2);
            }
        }
        const bool first = c1 < c2;
        const linfit& f = first ? f1 : f2;
        const double s = first ? s1 : s2;
        if (f.sse < best.f.sse) best = {f, d, std::min(1.0, stepoftau(std::exp(s), dt))};
    }
    if (!std::isfinite(best.f.sse)) {
        r.status = fitstatus::toosmall;
        return r;
    }

    r.model.gain = best.f.gain;
    r.model.theta = best.d * dt;
    r.model.tau = kind == modelkind::firstorder ? tauofstep(best.a, dt) : 0.0;
    const double after = t[n - 1] - t[data.step - 1] - r.model.theta;
    const bool developed = kind == modelkind::firstorder
                               ? after >= 1.5 * r.model.tau && r.model.tau < 10.0 * length
                               : n - data.step > best.d + 10;
    if (!developed) {
        r.status = fitstatus::tooshort;
        return r;
    }
    response(u, best.d, best.a, dt, x);
    if (integrating) {
        // What the fitted ramp itself moved the level by, against the size the step must have:
        // a ramp that ran on past the step (its effect not yet out of the dead time) fits as
        // a gain of none, and a small step in much noise as any gain at all.
        double move = 0.0;
        for (double v : x)
            move = std::max(move, std::fabs(best.f.gain * v));
        if (!(move >= 0.005 * range && move >= 2.0 * prestd)) {
            r = fitresult{};
            r.model.kind = kind;
            r.status = fitstatus::toosmall;
            return r;
        }
    }
    r.response.resize(n);
    for (std::size_t j = 0; j < n; ++j)
        r.response[j] = best.f.y0 + best.f.slope * t[j] + best.f.gain * x[j];
    // From the residuals themselves: the search's sums lose the last digits. Residuals of a
    // right model are the noise, each independent of the one before; a misfit that wanders
    // slowly (a sine added to the PV, another loop's swing) leaves neighbours alike: the
    // Durbin-Watson ratio (wander / sse) falls from about 2 towards 0.
    double sse = 0.0, wander = 0.0, before = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const double e = data.pv[j] - r.response[j];
        sse += e * e;
        if (j > 0) wander += (e - before) * (e - before);
        before = e;
    }
    r.rmspct = std::sqrt(sse / n) / range * 100.0;
    r.patterned = r.rmspct >= 0.02 && wander < 1.0 * sse;
    r.samples = n;
    r.status = fitstatus::ok;
    // A lag still settling from an earlier change (a slow one just after start-up) fits well
    // and wrongly, even in sign.
    r.premoving = !integrating && drifting(line) &&
                  std::fabs(line.slope) * (t[n - 1] - t[data.step - 1]) >= 0.1 * span;
    return r;
}

} // namespace korval
