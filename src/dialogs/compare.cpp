#include "dialogs/compare.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dialogs/dialog.h"
#include "dialogs/modeltext.h"
#include "display/shell.h"
#include "sim/globals.h"
#include "sim/model.h"
#include "sim/plant.h"
#include "tune/basis.h"
#include "tune/lambda.h"

using namespace korval;

namespace {

constexpr int16_t kFirstRow = 5, kRadioCol = 72, kTextCol = 1, kWidth = 75, kHeight = 20;
constexpr int16_t kNameCols = 14; // a row's rule name and PI or PID

struct session {
    int n = 0;
    Window win = nullptr;
    Field lam = nullptr;
    int focusrow = -1; // the row whose radio has the focus
    tuningbasis basis;
    std::vector<rulerow> rows;
    std::vector<previewfigures> figs;
    std::vector<Control> radios;
};
session* current = nullptr;

// A model figure; one that is not a number (a tank of no capacity, a level range of none)
// reads "n/a" rather than "inf" or "-nan".
std::string fmt(const char* f, double v) {
    if (!std::isfinite(v)) return "n/a";
    char text[64];
    std::snprintf(text, sizeof text, f, v);
    return text;
}

// v right-aligned in `width` columns with at least one blank before it: fewer decimals for a
// larger value, and past that the largest the column holds with a '>' in front.
std::string col(double v, int width, int prec) {
    // A figure that is no number, or past every number (100 / Kc of a Kc near 0), has none.
    if (!std::isfinite(v))
        return std::string(static_cast<std::size_t>(std::max(width - 3, 0)), ' ') + "n/a";
    char text[64];
    for (int p = prec; p >= 0; --p) {
        std::snprintf(text, sizeof text, "%*.*f", width, p, v);
        if (static_cast<int>(std::strlen(text)) <= width && text[0] == ' ') return text;
    }
    std::string big(static_cast<std::size_t>(width - 2), '9');
    return std::string(width - static_cast<int>(big.size()) - 1, ' ') + (v < 0 ? "<" : ">") + big;
}

// Time scale of the responses: how long the preview waits at rest.
double scale(const tuningbasis& b) {
    const double lam = std::isfinite(b.lambda) && b.lambda > 0 ? b.lambda : 0.0;
    const double t =
        b.model.kind == modelkind::firstorder && std::isfinite(b.model.tau) ? b.model.tau : 0.0;
    const double s = t + b.model.theta + lam;
    return s > 0 ? s : 10.0;
}

std::string modelsummary(const session& s) {
    const processmodel& m = s.basis.model;
    const char* unit = pvunit(s.n);
    if (m.kind == modelkind::integrating)
        return "Rate " + fmt("%.5f", m.gain) + " " + unit + "/s/%  Dead Time " +
               fmt("%.2f", m.theta) + " s";
    return "Gain " + fmt("%.4f", m.gain) + " " + unit + "/%  Tau " + fmt("%.2f", m.tau) +
           " s  Dead Time " + fmt("%.2f", m.theta) + " s";
}

void compute(session& s) {
    s.rows = tuningrules(s.basis.model, s.basis.lambda);
    s.figs = previewrules(s.n, s.rows, scale(s.basis));
}

// The radios have no label to show their focus with: the focused one's rule name is drawn in
// the colour a focused field has, so Space marks the row the user sees.
void showfocus(const session& s) {
    const int16_t pen = w_info(s.win, WI_PENCOLOR);
    const int16_t lit = static_cast<int16_t>((pen & 0xF0) | 0x0E);
    for (std::size_t k = 0; k < s.rows.size(); ++k) {
        const int16_t row = static_cast<int16_t>(kFirstRow + k);
        w_fillcolor(s.win, kTextCol, row, kTextCol + kNameCols - 1, row,
                    static_cast<int>(k) == s.focusrow ? lit : pen);
    }
}

void show(session& s) {
    const int16_t mode = plant.loop[s.n].mode;
    std::string m = modelline();
    m.resize(kWidth - 2 - 30, ' ');
    w_putsat(s.win, kTextCol + 30, 0, m.c_str());
    m = modelsummary(s);
    m.resize(kWidth - 2, ' ');
    w_putsat(s.win, kTextCol, 2, m.c_str());
    w_putsat(s.win, kTextCol, 3, compareheading(0, mode).c_str());
    w_putsat(s.win, kTextCol, 4, compareheading(1, mode).c_str());
    for (std::size_t k = 0; k < s.rows.size(); ++k) {
        std::string t = comparerow(s.rows[k], s.figs[k], mode);
        t.resize(70, ' ');
        w_putsat(s.win, kTextCol, static_cast<int16_t>(kFirstRow + k), t.c_str());
    }
    showfocus(s);
    std::string note = std::string("Preview: plant copy, noise off; settle to 2 %; IAE in ") +
                       pvunit(s.n) + " x s";
    note.resize(kWidth - 2, ' ');
    w_putsat(s.win, kTextCol, 13, note.c_str());
}

int16_t lambdaedited(Field f) {
    if (current == nullptr) return 0;
    current->basis.lambda = f_getfloat(f);
    compute(*current);
    show(*current);
    // A row whose rule has nothing to offer cannot be chosen.
    for (std::size_t k = 0; k < current->radios.size(); ++k)
        c_change(current->radios[k], CI_DISABLED, current->rows[k].valid ? 0 : 1, 1);
    return 0;
}

} // namespace

pidsettings inunits(const pidsettings& s, int16_t mode) {
    if (mode != 0) return s;
    return {s.kc != 0.0 ? 100.0 / s.kc : 0.0, s.ti / 60.0, s.td / 60.0};
}

// Column widths of a row: rule and PI/PID, Kc, Ti, Td, | overshoot, settling, IAE | peak, IAE.
std::string compareheading(int line, int16_t mode) {
    if (line == 0)
        return "                                  | Setpoint step 10 %  | Load step 10 %";
    char text[96];
    std::snprintf(text, sizeof text, "%-14s%7s%7s%6s|%7s%7s%7s|%6s%7s", "Rule",
                  mode == 0 ? "PB %" : "Kc", mode == 0 ? "Reset" : "Ti s",
                  mode == 0 ? "Rate" : "Td s", "Over", "Settle", "IAE", "Peak", "IAE");
    return text;
}

std::string comparerow(const rulerow& r, const previewfigures& f, int16_t mode) {
    char head[32];
    std::snprintf(head, sizeof head, "%-10s %-3s", r.name, r.pid ? "PID" : "PI");
    std::string out = head;
    // Most rules divide by the dead time: a model without one has no row of theirs to offer.
    if (!r.valid) return out + (r.needsdeadtime ? "    n/a: needs a dead time" : "    n/a");
    const pidsettings u = inunits(r.s, mode);
    // Minutes are small numbers: three decimals, as the Tuning dialog holds them (0.0333 min
    // showed as 0.03).
    const int prec = mode == 0 ? 3 : 2;
    out += col(u.kc, 7, 3) + col(u.ti, 7, prec) + col(u.td, 6, prec) + "|";
    if (!f.valid) return out;
    // A response still moving when its run ended has no figures: "no rest" in the middle of
    // its columns instead.
    out += f.settled ? col(f.overshoot, 6, 1) + "%" + col(f.settle, 7, 1) + col(f.iae, 7, 1)
                     : std::string("       no rest       ");
    out += "|";
    out += f.recovered ? col(f.peak, 6, 2) + col(f.loadiae, 7, 1) : std::string("   no rest   ");
    return out;
}

void altcompare() {
    session s;
    s.n = curloop >= 0 && curloop <= 2 ? curloop : 0;
    // The table shows its model: in an exercise only an identified one, as AutoTune.
    if (exercise == 1 && !identified[s.n].valid) {
        shell.waitmessage("Exercise: Compare needs an identified model (TOOLS, Identify)");
        return;
    }
    useidentified = true;
    s.basis = autotunebasis();
    const char* tags[3] = {"LIC1000", "PIC2000", "FIC3000"};
    const std::string title = std::string("[ COMPARE TUNINGS ") + tags[s.n] + " ]";
    Dialog dlg(2, 2, kWidth, kHeight, title.c_str());
    s.win = dlg.win();
    // The dialog's own edit calls stay (Home and End within the field, the number shown again
    // in its usual form); the table follows once the edit has ended.
    s.lam = dlg.field("Lambda (s): ", "____.__", "9999.99", 36, lambdaedited);
    dlg.setfloat(s.lam, std::isfinite(s.basis.lambda) ? s.basis.lambda : 0.0);
    dlg.addfield(s.lam, kTextCol, 0);
    compute(s);
    int16_t chosen = -1;
    for (std::size_t k = 0; k < s.rows.size(); ++k) {
        s.radios.push_back(dlg.addradio("", kRadioCol, static_cast<int16_t>(kFirstRow + k), 1));
        if (chosen < 0 && s.rows[k].valid) chosen = static_cast<int16_t>(k);
    }
    dlg.addokrow(20, 17);
    dlg.addbutton(" ReCalculate ", 15, 1, KEY_F2, 128);
    for (std::size_t k = 0; k < s.radios.size(); ++k)
        if (!s.rows[k].valid) c_change(s.radios[k], CI_DISABLED, 1, 1);
    if (chosen >= 0) dlg.mark(s.radios[chosen], true);
    show(s);
    current = &s;
    // Control 0 is the lambda field, then one radio per row.
    dlg.onfocus([&s](int16_t focus) {
        const int row = focus - 1;
        s.focusrow = row >= 0 && row < static_cast<int>(s.radios.size()) ? row : -1;
        showfocus(s);
    });
    const int16_t highest = static_cast<int16_t>(s.radios.size() + 3);
    const Uword end = dlg.run(highest, kHelpCompare);
    current = nullptr;
    if (end != KEY_ENTER) return;
    for (std::size_t k = 0; k < s.radios.size(); ++k) {
        if (!dlg.marked(s.radios[k]) || !s.rows[k].valid) continue;
        const pidsettings u = inunits(s.rows[k].s, plant.loop[s.n].mode);
        newp = u.kc;
        newi = u.ti;
        newd = u.td;
        putnewtuning();
        return;
    }
    // The mark lies on an n/a row (a new lambda can take a row's settings away) or on none.
    shell.waitmessage("Compare: no row with settings marked; the tuning is unchanged");
}
