/*
 * Turns a process model into rows of controller settings, one for each rule and controller form.
 * The gain is reduced to its size and an unusable dead time becomes 0 before the model kind picks
 * the set of formulas. Each result passes through one check that withdraws settings that are not
 * finite. A rule that cannot be applied keeps its place as an invalid row, so the rows and their
 * order depend on the model kind alone.
 */
#include "tune/rules.h"

#include <algorithm>
#include <cmath>

namespace korval {

namespace {

rulerow row(const char* name, bool pid, bool valid, double kc, double ti, double td = 0.0) {
    rulerow r{name, pid, valid, {kc, ti, td}};
    // A rule whose arithmetic does not give finite settings has no row to offer either.
    if (!std::isfinite(kc) || !std::isfinite(ti) || !std::isfinite(td) || !(ti > 0.0))
        r.valid = false;
    // A formula that divided by a dead time of 0 leaves an infinity or NaN here; zeroing keeps it
    // from the caller.
    if (!r.valid) r.s = {};
    return r;
}

std::vector<rulerow> firstorder(double k, double tau, double th, double lam) {
    const double tc = th > 0.0 ? th : lam;
    const bool dead = th > 0.0;
    const double r = th / tau;
    std::vector<rulerow> rows;
    // With k 2, tau 10, th 2 and lam 3, kc is 10 / (2 * 5) = 1 and ti is 10.
    rows.push_back(row("Lambda", false, lam > 0.0, tau / (k * (lam + th)), tau));
    rows.push_back(
        row("SIMC", false, tc + th > 0.0, tau / (k * (tc + th)), std::min(tau, 4.0 * (tc + th))));
    const std::size_t fromdead = 2; // AMIGO, Z-N and Cohen-Coon divide by the dead time
    rows.push_back(
        row("AMIGO", false, dead,
            0.15 / k + (0.35 - th * tau / ((th + tau) * (th + tau))) * tau / (k * th),
            0.35 * th + 13.0 * th * tau * tau / (tau * tau + 12.0 * th * tau + 7.0 * th * th)));
    rows.push_back(row("Z-N", false, dead, 0.9 * tau / (k * th), 3.33 * th));
    rows.push_back(row("Z-N", true, dead, 1.2 * tau / (k * th), 2.0 * th, 0.5 * th));
    rows.push_back(row("Cohen-Coon", false, dead, tau / (k * th) * (0.9 + r / 12.0),
                       th * (30.0 + 3.0 * r) / (9.0 + 20.0 * r)));
    rows.push_back(row("Cohen-Coon", true, dead, tau / (k * th) * (4.0 / 3.0 + r / 4.0),
                       th * (32.0 + 6.0 * r) / (13.0 + 8.0 * r), 4.0 * th / (11.0 + 2.0 * r)));
    // Relies on Lambda and SIMC being pushed first: a row inserted ahead of AMIGO shifts what
    // fromdead points at.
    for (std::size_t i = fromdead; i < rows.size(); ++i)
        rows[i].needsdeadtime = !dead;
    return rows;
}

std::vector<rulerow> integrating(double k, double th, double lam) {
    const double tc = th > 0.0 ? th : lam;
    std::vector<rulerow> rows;
    rows.push_back(row("Lambda", false, lam > 0.0, (2.0 * lam + th) / (k * (lam + th) * (lam + th)),
                       2.0 * lam + th));
    rows.push_back(row("SIMC", false, tc + th > 0.0, 1.0 / (k * (tc + th)), 4.0 * (tc + th)));
    rows.push_back(row("Z-N", false, th > 0.0, 0.9 / (k * th), 3.33 * th));
    rows.back().needsdeadtime = !(th > 0.0);
    return rows;
}

} // namespace

std::vector<rulerow> tuningrules(const processmodel& m, double lambda) {
    // The loop's acting direction carries the sign, so the rules work with |K|.
    const double k = std::fabs(m.gain);
    const double th = std::isfinite(m.theta) && m.theta > 0.0 ? m.theta : 0.0;
    const double lam = std::isfinite(lambda) ? lambda : 0.0;
    std::vector<rulerow> rows;
    if (m.kind == modelkind::integrating)
        rows = integrating(k, th, lam);
    else
        rows = firstorder(k, m.tau, th, lam);
    const bool usable = std::isfinite(k) && k > 0.0 &&
                        (m.kind == modelkind::integrating || (std::isfinite(m.tau) && m.tau > 0.0));
    // Also clears needsdeadtime, since a dead time alone would not make these rows valid.
    if (!usable)
        for (auto& r : rows)
            r = {r.name, r.pid, false, {}, false};
    return rows;
}

} // namespace korval
