#include "dialogs/identify.h"

#include <cmath>
#include <cstdio>

#include "dialogs/dialog.h"
#include "dialogs/fitplot.h"
#include "dialogs/modeltext.h"
#include "sim/globals.h"
#include "sim/history.h"
#include "sim/plant.h"
#include "tune/steady.h"

using namespace korval;

namespace {

// Layout: the figures on the left (columns 2..35), the plot on the right.
constexpr int16_t kWidth = 74, kHeight = 17;
constexpr int16_t kPlotCol = 38, kPlotRow = 2, kPlotCols = 34, kPlotRows = 12;
constexpr int16_t kTextRoom = kPlotCol - 2 - 1; // text columns 2..35

struct session {
    int n = 0;
    Window win = nullptr;
    Field from = nullptr, to = nullptr;
    stepwindow w;
    fitdata data;
    fitresult r;
    int unsteady = -1;      // a loop that was moving before the step
    bool atlimit = false;   // the PV stood at an end of its range in the window
    bool pumpoff = false;   // a pump stood stopped in the window
    bool clipped = false;   // what the fit lacked lies beyond the oldest sample kept
    bool fewbefore = false; // too few samples before the step to see the PV at rest
    bool typed = false;
};
session* current = nullptr;

// Samples before the step that the checks for a PV on the move need (unsteadyloop's least).
constexpr std::size_t kLeastBefore = 8;

int selected() {
    return curloop >= 0 && curloop <= 2 ? curloop : 0;
}

std::string format(const char* fmt, double v) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, std::isfinite(v) ? v : 0.0);
    return text;
}

void fit(session& s) {
    const loopdef& l = plant.loop[s.n];
    const loophistory& h = history[s.n];
    s.w = s.typed ? typedwindow(h, f_getfloat(s.from), f_getfloat(s.to), l.pohi - l.polo)
                  : laststep(h, l.pohi - l.polo);
    s.data = windowdata(h, s.w);
    s.r = s.w.found ? fitmodel(s.data, l.id == 0 ? modelkind::integrating : modelkind::firstorder,
                               plant.tloop, l.pvhi - l.pvlo)
                    : fitresult{};
    s.unsteady = movingloop(s.n, s.w, s.r, plant.tloop);
    s.atlimit = s.w.found && atrangelimit(s.data, l.pvlo, l.pvhi);
    // The level's valve passes nothing while the inlet pump stands; the outlet pump starting or
    // stopping moves the level as the valve does (stopped throughout, the level follows its
    // valve alone and fits true). Pressure and flow answer the outlet pump at once, and the
    // inlet pump only once the tank runs low, which the level's own note then tells.
    s.pumpoff =
        l.id == 0 ? pumpstopped(h, s.w, 1) || pumpswitched(h, s.w, 2) : pumpstopped(h, s.w, 2);
    // The checks for a PV on the move need eight samples before the step (the history's, not
    // only the window's): a level read while it ramped and bumped at once fitted that ramp as
    // the step's effect, of the wrong sign, at a 0.27 % fit error.
    s.fewbefore = s.w.found && s.w.step < kLeastBefore;
    // Not for a typed window: From 0 starts at the oldest sample on purpose.
    const bool lost = h.lostmove() >= kStepFraction * std::fabs(l.pohi - l.polo);
    s.clipped = h.size() >= kHistorySteps && !s.typed &&
                ((s.r.status == fitstatus::nostep && lost) ||
                 (s.r.status == fitstatus::tooshort && s.w.found && s.w.first == 0));
}

void show(session& s, Dialog* dlg) {
    if (dlg && !s.typed && s.w.found) {
        dlg->setfloat(s.from, s.data.t.front());
        dlg->setfloat(s.to, s.data.t.back());
    }
    std::string step = "Step: none";
    if (s.w.found) {
        // A typed window tells from where its output moved; the last step from its own start.
        const double a = s.typed ? s.data.po.front() : s.data.po[s.data.step - 1];
        const double b = s.data.po[s.data.step];
        // An output step: the percent says so, and leaves room for 100.0 and the whole time.
        step = "Step: " + format("%.1f", a) + " -> " + format("%.1f", b) + " % at " +
               hms(s.data.t[s.data.step - 1]);
    }
    step.resize(kTextRoom, ' ');
    w_putsat(s.win, 2, 2, step.c_str());
    const auto lines =
        identifylines(s.n, s.r, s.typed, s.unsteady, s.atlimit, s.clipped, s.pumpoff, s.fewbefore);
    for (int16_t k = 0; k < 8; ++k) {
        std::string t = k < static_cast<int16_t>(lines.size()) ? lines[k] : "";
        t.resize(kTextRoom, ' ');
        w_putsat(s.win, 2, static_cast<int16_t>(4 + k), t.c_str());
    }
    const loopdef& l = plant.loop[s.n];
    fitplotdata p;
    p.t = s.data.t;
    p.pv = s.data.pv;
    p.po = s.data.po;
    p.model = s.r.response;
    p.pvlo = l.pvlo;
    p.pvhi = l.pvhi;
    p.polo = l.polo;
    p.pohi = l.pohi;
    drawfitplot(s.win, kPlotCol, kPlotRow, kPlotCols, kPlotRows, p);
}

int16_t windowedited(Field) {
    if (current == nullptr) return 1;
    current->typed = true;
    fit(*current);
    show(*current, nullptr);
    return 1;
}

} // namespace

namespace {
std::vector<std::string> figurelines(int n, const fitresult& r, bool typed, bool clipped) {
    // The history keeps kHistorySteps samples: a slow process at a fast rate outgrows it.
    static_assert(kHistorySteps == 4096, "the texts below give the history's length");
    if (clipped && r.status == fitstatus::nostep)
        return {"The last output step in MANL is", "older than the 4096 steps the",
                "history keeps: nothing to fit.",  "",
                "Step again and Identify sooner,", "or slow the Controller Rate."};
    if (clipped && r.status == fitstatus::tooshort)
        return {"Response too long to fit: the", "history keeps 4096 steps, too",
                "few for the PV to settle.",     "",
                "Slow the Controller Rate",      "(SIMULATION) and step again."};
    switch (r.status) {
    case fitstatus::nostep:
        if (typed)
            return {"No output step of 1 % or more", "in this window: nothing to fit.", "",
                    "Type times that hold a step, or", "choose Last Step."};
        return {"No output step of 1 % or more", "made in MANL: nothing to fit.", "",
                "Put the loop in MANL, step its", "output, run, then try again."};
    case fitstatus::toosmall:
        return {"Response too small to fit:", "the PV hardly moved beyond its", "noise.", "",
                "Make a larger output step."};
    case fitstatus::tooshort:
        return {"Response too short to fit:", "run longer after the step so", "the PV can settle."};
    case fitstatus::ok:
        break;
    }
    const char* unit = pvunit(n);
    const loopdef& l = plant.loop[n >= 0 && n <= 2 ? n : 0];
    std::vector<std::string> out;
    if (r.model.kind == modelkind::integrating) {
        out.push_back("Process Gain  : " + format("%8.5f", r.model.gain) + " " + unit + "/s/%");
        // The same rate in percent of the PV range per second per percent of output.
        const double range = l.pvhi - l.pvlo;
        out.push_back("Integral Rate : " +
                      format("%8.5f", range != 0 ? r.model.gain / range * 100.0 : 0.0) + " %/s/%");
    } else {
        out.push_back("Process Gain  : " + format("%8.4f", r.model.gain) + " " + unit + "/%");
        out.push_back("Time Constant : " + format("%8.3f", r.model.tau) + " s");
    }
    out.push_back("Dead Time     : " + format("%8.3f", r.model.theta) + " s");
    out.push_back("Fit Error     : " + format("%8.3f", r.rmspct) + " % of range");
    out.push_back("Samples Used  : " + format("%6.0f", static_cast<double>(r.samples)));
    return out;
}
} // namespace

std::vector<std::string> identifylines(int n, const fitresult& r, bool typed, int unsteady,
                                       bool atlimit, bool clipped, bool pumpoff, bool fewbefore) {
    std::vector<std::string> out = figurelines(n, r, typed, clipped);
    if (r.status == fitstatus::nostep) return out;
    // One note at most under the figures or the refusal, the first of these that applies.
    auto note = [&out](std::string first, const char* second) {
        out.push_back("");
        out.push_back(std::move(first));
        out.push_back(second);
        return out;
    };
    // A tripped pump moved the PV, not the valve: a good fit error then fits the trip (the
    // level fell 0.44 in/s/% for a valve that raises it).
    if (pumpoff) return note("A pump was off in this window:", "the fit cannot see the valve.");
    // A level held at the top of its range fits as a process that does not move, or moves
    // the wrong way.
    if (atlimit) return note("The PV stood at its range limit:", "the fit cannot see the process.");
    // A good fit error does not mean a good model when something else moved the PV too, and
    // a fit refused as too small may be a step drowned in another loop's settling.
    if (unsteady >= 0 && unsteady <= 2)
        return note(std::string(looptags[unsteady]) + " was still moving before",
                    "the step: wait until it settles.");
    if (fewbefore)
        return note("Too few samples before the step", "to see the PV at rest: run first.");
    const bool fitted = r.status == fitstatus::ok;
    // The gain fitted with and without a ramp before the step differs: the noise hides which
    // it was, and either can look good.
    if (fitted && r.unsure)
        return note("Gain unsure: a ramp before the", "step hides in noise. Step more.");
    // A good fit error can hide a misfit that is not noise: a sine, another loop's swing.
    if (fitted && r.patterned)
        return note("The misfit is not noise: more", "than this step moved the PV.");
    return out;
}

void altidentify() {
    session s;
    s.n = selected();
    const char* tags[3] = {"LIC1000", "PIC2000", "FIC3000"};
    const std::string title = std::string("[ IDENTIFY ") + tags[s.n] + " ]";
    Dialog dlg(3, 3, kWidth, kHeight, title.c_str());
    s.win = dlg.win();
    // The window is fitted again once an edit has ended, after the dialog's own end call.
    // Room for the times of a long run: fast mode passes 99999.99 s (28 hours) in minutes, and
    // a billion seconds in hours.
    s.from = dlg.field("From (s): ", "__________.__", "9999999999.99", 36, windowedited);
    s.to = dlg.field("To (s): ", "__________.__", "9999999999.99", 36, windowedited);
    dlg.setfloat(s.from, 0.0);
    dlg.setfloat(s.to, 0.0);
    dlg.addfield(s.from, 2, 0);
    dlg.addfield(s.to, 27, 0);
    dlg.addbutton(" ReFit ", 49, 0, KEY_F2, 128);
    dlg.addbutton(" Last Step ", 59, 0, KEY_ALT_L, 128);
    dlg.addokrow(10, 15);
    fit(s);
    current = &s;
    show(s, &dlg);
    auto clear = [&] { clearfitplot(s.win, kPlotCol, kPlotRow, kPlotCols, kPlotRows); };
    dlg.aroundhelp(clear, [&] { show(s, nullptr); });
    // ReFit fits the window the two fields hold (an edit in progress has ended and fitted it
    // already; F2 alone fits what they show); Last Step goes back to the step found.
    dlg.onkey([&](Uword key) {
        if (key != KEY_ALT_L && key != KEY_F2) return;
        s.typed = key == KEY_F2;
        fit(s);
        show(s, &dlg);
    });
    const Uword end = dlg.run(6, kHelpIdentify);
    clear();
    current = nullptr;
    if (end == KEY_ENTER && s.r.status == fitstatus::ok) {
        identified[s.n] = {true, s.r.model, clkcnt * plant.tloop};
    }
}
