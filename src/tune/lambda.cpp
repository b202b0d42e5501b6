#include "tune/lambda.h"

#include <cmath>
#include <cstdio>

#include "sim/globals.h"
#include "sim/model.h"
#include "sim/plant.h"

bool useidentified = true;

double lambda, tau, kp, settle, newp, newi, newd, spcutoff, ldcutoff, npm, ngm, pcf, gcf, agglambda,
    suglambda, alv, umax, overflw, underflw;

namespace {
const double pi = 4.0 * std::atan(1.0);

int selectedindex() {
    return curloop >= 0 && curloop <= 2 ? curloop : 0;
}
loopdef& selected() {
    return plant.loop[selectedindex()];
}
const korval::processmodel& identifiedmodel() {
    return korval::identified[selectedindex()].model;
}

// The result windows are 70 cells wide; a line may not run into the next line on its row,
// nor past the window, nor beyond 39 characters (its 40-character buffer with the end mark).
constexpr int kWindowWidth = 70;
int room(int col, int nextcol) {
    const int r = (nextcol > 0 ? nextcol - 1 : kWindowWidth) - col;
    return r < 39 ? r : 39;
}

tuneline line(int col, int nextcol, const char* label, double v, int width = 7, int prec = 3,
              const char* suffix = "") {
    const int r = room(col, nextcol);
    return {static_cast<int16_t>(col), 0, tunefmt(label, v, width, prec, suffix, r),
            static_cast<int16_t>(r)};
}
tuneline at(int row, tuneline l) {
    l.row = static_cast<int16_t>(row);
    return l;
}
} // namespace

std::string tunefmt(const char* label, double value, int width, int prec, const char* suffix,
                    int room) {
    const std::string head = label;
    std::string tail = suffix;
    char num[400];
    if (!std::isfinite(value)) {
        // No number to give a unit to: the word alone.
        std::snprintf(num, sizeof num, "%*s", width, "undefined");
        tail.clear();
    } else {
        std::snprintf(num, sizeof num, "%*.*f", width, prec, value);
        // Too wide for its place: scientific notation, dropping digits until it fits.
        for (int p = 3; p >= 0 && head.size() + std::string(num).size() + tail.size() >
                                      static_cast<std::size_t>(room);
             --p)
            std::snprintf(num, sizeof num, "%*.*e", width, p, value);
    }
    std::string out = head + num + tail;
    if (room >= 0 && out.size() > static_cast<std::size_t>(room)) out.resize(room);
    return out;
}

bool usingidentified() {
    return useidentified && korval::identified[selectedindex()].valid;
}

double tunedeadtime() {
    return usingidentified() ? identifiedmodel().theta : selected().procdb;
}

void othertuning() {
    const double t = usingidentified() ? identifiedmodel().tau : selected().proctc;
    tau = t;
    // Three time constants, but never below two dead times: nearer the dead time a lambda
    // closes the loop slower than itself and overshoots (at one dead time by some 30 % and
    // 3 %).
    const double theta = tunedeadtime();
    suglambda = 3.0 * t < 2.0 * theta ? 2.0 * theta : 3.0 * t;
    lambda = suglambda;
    agglambda = t;
    otherpid();
}

// Slope of a valve table around output po (percent of range per percent of output),
// over the whole percents within 5 either side that the table holds.
double tableslope(const loopdef& l, double po) {
    double r = korval::round(po);
    if (!(r >= 0.0)) r = 0.0;
    if (r > 100.0) r = 100.0;
    const int lo = r >= 5.0 ? static_cast<int>(r) - 5 : 0;
    const int hi = r <= 95.0 ? static_cast<int>(r) + 5 : 100;
    return (l.cv[hi] - l.cv[lo]) / (hi - lo);
}

// The valve's slope where the loop works: about its output, unless the loop stands at a
// limit (at start-up, or saturated), where it is not working and the slope there says nothing
// of where it will (an equal-percent valve's is a tenth of its working one at 0 %): then the
// table's mean slope over mid travel, 25 % to 75 %. At a limit means an output within half a
// percent of its end (the table reads its last entry over the last half percent, so a loop
// asking for more stops there) or a process value held at an end of its range.
double workingslope(const loopdef& l) {
    const double lo = std::max(l.polo, 0.0), hi = std::min(l.pohi, 100.0);
    // Within a ten-thousandth of the range: an empty tank's level can rest a rounding above 0.
    const double near = 1e-4 * std::fabs(l.pvhi - l.pvlo);
    const bool pvheld = l.pv <= l.pvlo + near || l.pv >= l.pvhi - near;
    if (l.po > lo + 0.5 && l.po < hi - 0.5 && !pvheld) return tableslope(l, l.po);
    return (l.cv[75] - l.cv[25]) / 50.0;
}

void otherpid() {
    const loopdef& l = selected();
    const double theta = tunedeadtime();
    const double theta1 = theta == 0.0 ? 1.0 : theta;
    settle = 4.0 * lambda;
    // Slope of the valve table where the loop works (percent of range per percent of output;
    // an equal-percent valve's grows several times over along its travel), in the loop's own
    // units, from none to the range's top as the process runs: the error the controller
    // works on.
    kp = workingslope(l) * l.pvhi / 100.0;
    if (usingidentified()) kp = identifiedmodel().gain;
    newi = tau;
    newp = std::fabs(tau / ((theta + lambda) * kp));
    newd = 0.0;
    spcutoff = 2.0 * pi * lambda;
    ldcutoff = 2.0 * pi * (theta + lambda);
    gcf = 180.0 / (pi * (theta + lambda));
    pcf = 90.0 / theta1;
    npm = (180.0 / pi) * (pi / 2.0 - 1.0 / (1.0 + lambda / theta1));
    ngm = (pi / 2.0) * (1.0 + lambda / theta1);
}

void leveltuning() {
    const loopdef& l = selected();
    const loopdef& f = plant.loop[2];
    alv = (l.pvhi - l.pvlo) * 0.1;
    umax = 10.0;
    // The level's integrating gain, level units per second per percent of output: one
    // percent more output lets the valve's slope times the flow range's top in (GPM), which
    // fills the tank at that / 60 gallons a second, moving the level by the range per
    // tank capacity.
    kp = workingslope(l) / 100.0 * f.pvhi / 60.0 / plant.tankmaxvol * (l.pvhi - l.pvlo);
    if (usingidentified()) kp = identifiedmodel().gain;
    levelsuggest();
    lambda = agglambda;
    levelpid();
}

void levelsuggest() {
    // A load step of umax percent of output peaks at about |kp| umax (lambda + theta)^2 /
    // (e lambda) (at theta 0: |kp| umax lambda / e at t = lambda). The lambda that makes
    // that peak alv, but never below six dead times: a lambda-tuned level overshoots a
    // setpoint step by 19 % at six, 29 % at three and 82 % at one, so a longer dead time
    // asks for a slower loop, and a larger load peak than alv, not a faster one.
    const double theta = tunedeadtime() > 0 ? tunedeadtime() : 0.0;
    const double c = std::exp(1.0) * alv / (std::fabs(kp) * umax);
    double fromload = theta; // the dead time alone moves the level further than alv
    if (c >= 4.0 * theta) fromload = ((c - 2.0 * theta) + std::sqrt(c * c - 4.0 * c * theta)) / 2.0;
    // A load peak of no meaning (a load variation of 0) leaves the suggestion undefined.
    agglambda = fromload < 6.0 * theta ? 6.0 * theta : fromload;
}

void levelpid() {
    const loopdef& f = plant.loop[2];
    const double theta = tunedeadtime();
    settle = 6.0 * lambda;
    tau = theta + 2.0 * lambda;
    spcutoff = 2.0 * pi * lambda;
    ldcutoff = 2.0 * pi * (theta + lambda);
    overflw = (plant.tankmaxvol - plant.tanknowvol) / (f.pvhi / 60.0);
    underflw = plant.tanknowvol / (f.pvhi / 60.0);
    newi = theta + 2.0 * lambda;
    // The acting direction carries the sign, so the rule works with the size of the gain.
    newp = newi / ((theta + lambda) * (theta + lambda) * std::fabs(kp));
    newd = 0.0;
}

std::vector<tuneline> otherblock() {
    std::vector<tuneline> b = {
        at(2, line(2, 35, "Aggressive Lambda : ", agglambda)),
        at(2, line(35, 0, "Suggested Lambda  : ", suglambda)),
        at(3, line(2, 35, "Tau               : ", tau)),
        at(3, line(35, 0, "Settle Time       : ", settle)),
        at(4, line(2, 0, "Process Gain      : ", kp)),
        at(5, line(2, 35, "Setpoint Cut-Off  : ", spcutoff)),
        at(5, line(35, 0, "Load Cut-Off      : ", ldcutoff)),
        at(6, line(2, 35, "Nom Phase Margin  : ", npm)),
        at(6, line(35, 0, "Nom Gain Margin   : ", ngm)),
        at(7, line(2, 35, "Phase Cross Freq  : ", pcf)),
        at(7, line(35, 0, "Gain Cross Freq   : ", gcf)),
    };
    for (auto& l : newoldblock())
        b.push_back(l);
    return b;
}

std::vector<tuneline> levelblock() {
    // The two times together give an exercise's hidden tank capacity away.
    auto tanktime = [](int col, int nextcol, const char* label, double v) {
        tuneline t = line(col, nextcol, label, v, 5, 0, " secs");
        if (exercise == 1) t.text = std::string(label) + "*****";
        return t;
    };
    std::vector<tuneline> b = {
        at(4, line(2, 0, "Suggested Lambda: ", agglambda)),
        at(5, line(2, 35, "Tau               : ", tau)),
        at(5, line(35, 0, "Settle Time       : ", settle)),
        at(6, line(2, 35, "Setpoint Cut-Off  : ", spcutoff)),
        at(6, line(35, 0, "Load Cut-Off      : ", ldcutoff)),
        at(7, tanktime(2, 35, "Time to OverFlow  : ", overflw)),
        at(7, tanktime(35, 0, "Time to Empty     : ", underflw)),
    };
    for (auto& l : newoldblock())
        b.push_back(l);
    return b;
}

namespace {
// A lambda tuning is a positive gain (or band) and a positive integral time. A zero divisor in
// the formulas gives none, and half of one (the old gain with an integral time of 0, which
// leaves a controller acting on the whole error every step, integral alone) would be worse than
// the old tuning: then none of it is stored.
bool usabletuning() {
    return std::isfinite(newp) && newp > 0 && std::isfinite(newi) && newi > 0 &&
           std::isfinite(newd) && newd >= 0;
}
} // namespace

std::vector<tuneline> newoldblock() {
    const loopdef& l = selected();
    const bool band = l.mode == 0;
    const bool usable = usabletuning();
    // Settings that OK would not store say so in place of their values.
    auto newline = [usable](int row, const char* label, double v) {
        tuneline t = at(row, line(2, 30, label, v));
        if (!usable) t.text = std::string(label) + "old kept";
        return t;
    };
    // A value with no finite setting stays without one: the band of an infinite gain is not 0.
    auto convert = [band](double& v, double (*f)(double)) {
        if (band && std::isfinite(v)) v = f(v);
    };
    std::vector<tuneline> b;
    convert(newp, [](double v) { return 100.0 / v; });
    b.push_back(newline(9, "New Proportional: ", newp));
    convert(newi, [](double v) { return v / 60.0; });
    b.push_back(newline(10, "New Integral    : ", newi));
    convert(newd, [](double v) { return v / 60.0; });
    b.push_back(newline(11, "New Derivative  : ", newd));
    b.push_back(at(9, line(30, 0, "Old Proportional: ", l.p)));
    b.push_back(at(10, line(30, 0, "Old Integral    : ", l.i)));
    b.push_back(at(11, line(30, 0, "Old Derivative  : ", l.d)));
    return b;
}

unsigned putnewtuning() {
    if (!usabletuning()) return keptp | kepti | keptd;
    loopdef& l = selected();
    l.p = newp;
    l.i = newi;
    l.d = newd;
    return 0;
}
