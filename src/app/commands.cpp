// The button bar, the command table and the highlight rule of the main window.
#include <cstdint>

#include "app/app.h"
#include "dialogs/autotune.h"
#include "dialogs/loop.h"
#include "dialogs/score.h"
#include "dialogs/setup.h"
#include "dialogs/tools.h"
#include "dialogs/tuning.h"
#include "display/curve.h"
#include "display/gwin.h"
#include "display/trend.h"
#include "files/config.h"
#include "sim/globals.h"
#include "sim/plant.h"
#include "toolkit/controls.h"

namespace {
enum Button {
    B_LOOP,
    B_TUNING,
    B_LIMITS,
    B_SETUP,
    B_READ,
    B_SAVE,
    B_LIC,
    B_PIC,
    B_FIC,
    B_OVERVIEW,
    B_GRAPH,
    B_STRSTP,
    B_RESET,
    B_ABOUT,
    B_HELP,
    B_EXIT,
    B_AUTOTUNE,
    B_COUNT
};

struct ButtonDef {
    const char* label;
    int16_t col, row;
    uint16_t code;
    bool lockable; // left out with /L
};

const ButtonDef kButtons[B_COUNT] = {
    {" Loop  ", 2, 18, BTN_LOOP, false},    {"Tuning ", 2, 20, BTN_TUNING, false},
    {"Limits ", 2, 22, BTN_LIMITS, false},  {" Setup ", 14, 18, BTN_SETUP, true},
    {" Read  ", 14, 20, BTN_READ, false},   {" Save  ", 14, 22, BTN_SAVE, false},
    {"LIC1000", 26, 18, KEY_F2, false},     {"PIC2000", 26, 20, KEY_F3, false},
    {"FIC3000", 26, 22, KEY_F4, false},     {"OVERVIEW", 38, 18, BTN_OVERVIEW, false},
    {" GRAPH  ", 38, 20, KEY_ALT_G, false}, {"Str/Stp", 51, 18, KEY_SPACE, false},
    {" Reset ", 51, 20, BTN_RESET, false},  {" About ", 51, 22, BTN_ABOUT, false},
    {" Help  ", 63, 18, KEY_F1, false},     {" Exit  ", 63, 20, KEY_ALT_X, false},
    {"AutoTune", 38, 22, KEY_ALT_A, true},
};

Control ctl[B_COUNT] = {};
// Gray state last given to each button (-1: not yet), so an unchanged button is not redrawn.
int grayed[B_COUNT] = {};

loopdef* selected() {
    return &plant.loop[(curloop >= 0 && curloop <= 2) ? curloop : 0];
}

void setgray(Button b, bool gray) {
    if (ctl[b] == nullptr || grayed[b] == (gray ? 1 : 0)) return;
    c_change(ctl[b], CI_DISABLED, gray ? 1 : 0, 1);
    grayed[b] = gray ? 1 : 0;
}

void cmd_loop() {
    altprocess(selected());
}
void cmd_tuning() {
    alttuning(selected());
}
void cmd_limits() {
    altlimits(selected());
}
void cmd_setup() {
    loopdef* const loop = selected();
    const int16_t before = loop->valve;
    if (altsimulation(&plant) == 0) return;
    // The view is drawn again before the curve dialog opens beside where SIMULATION was,
    // which left the pixels under it blank.
    showgraph();
    // There is one user curve: every loop on it follows an edit of it. A loop just switched to
    // it runs on it even when the curve is left as it was (CANCEL); it had kept the old
    // valve's table under the user valve's name.
    if (altvalvecurve(loop) != 0) {
        for (loopdef& l : plant.loop)
            if (l.valve == 4) loadcv(&l);
    } else if (before != 4) {
        loadcv(loop);
    }
}
void cmd_reset() {
    altdefault(&plant);
}
void cmd_autotune() {
    calctuning();
}
void cmd_read() {
    altreadfile();
}
void cmd_save() {
    altwritefile();
}
void cmd_overview() {
    curview = 1;
    clrgwin();
}
void cmd_graph() {
    curview = 0;
    clrgwin();
}
void cmd_lic() {
    curloop = 0;
    clrplot();
}
void cmd_pic() {
    curloop = 1;
    clrplot();
}
void cmd_fic() {
    curloop = 2;
    clrplot();
}
void cmd_help() {
    showhelp(1);
}
void cmd_score() {
    showscore();
    // Samples taken behind the dialog were not drawn (nor the old traces rubbed out when the
    // trend scrolled): the plot is drawn afresh.
    if (curview == 0) clrplot();
}
void cmd_tools() {
    alttools();
    if (curview == 0) clrplot(); // as after SCORE: the samples taken behind the menu
}
void cmd_none() {}

// With /X the valve curve would show the plant's secrets: it says so, as AutoTune does.
void cmd_curve() {
    if (exercise == 1)
        waitmessage("Exercise: the valve curves stay hidden");
    else
        showcurve();
}

struct Command {
    uint16_t code;
    void (*action)();
    bool refused_running;
    bool refused_lockout;
    bool redraw; // showgraph afterwards
};

const Command kCommands[] = {
    {BTN_LOOP, cmd_loop, true, false, true},
    {BTN_TUNING, cmd_tuning, true, false, true},
    {BTN_LIMITS, cmd_limits, true, false, true},
    {BTN_SETUP, cmd_setup, true, true, true},
    {BTN_READ, cmd_read, true, false, true},
    {BTN_SAVE, cmd_save, true, false, true},
    // The dialog buttons from the keyboard, each by a letter of its name (S and T open SCORE
    // and TOOLS): Alt-L Loop, Alt-U Tuning, Alt-M Limits, Alt-E Setup, Alt-R Read, Alt-W Save
    // (its box writes the file). Reset keeps to its button: it asks nothing before it acts.
    {KEY_ALT_L, cmd_loop, true, false, true},
    {KEY_ALT_U, cmd_tuning, true, false, true},
    {KEY_ALT_M, cmd_limits, true, false, true},
    {KEY_ALT_E, cmd_setup, true, true, true},
    {KEY_ALT_R, cmd_read, true, false, true},
    {KEY_ALT_W, cmd_save, true, false, true},
    {BTN_OVERVIEW, cmd_overview, false, false, true},
    {KEY_ALT_G, cmd_graph, false, false, true},
    // Alt-O: back to the overview from the keyboard, as Alt-G leads to the trend.
    {KEY_ALT_O, cmd_overview, false, false, true},
    {KEY_F2, cmd_lic, false, false, true},
    {KEY_F3, cmd_pic, false, false, true},
    {KEY_F4, cmd_fic, false, false, true},
    {KEY_SPACE, togglesim, false, false, false},
    {BTN_RESET, cmd_reset, true, false, true},
    {BTN_ABOUT, showabout, true, false, true},
    {KEY_F1, cmd_help, true, false, true},
    {KEY_ALT_V, cmd_curve, true, false, true},
    {KEY_ALT_A, cmd_autotune, true, true, true},
    {KEY_ALT_X, cmd_none, false, false, false},
    // Alt-S: SCORE changes nothing, so it opens while the simulation runs too.
    {KEY_ALT_S, cmd_score, false, false, true},
    // Alt-T: the TOOLS menu. Its items that tune are locked under /L by the menu itself;
    // Compare runs the plant ahead and writes a tuning, Identify reads a history the running
    // plant would extend under it, so while the simulation runs the menu offers Score alone.
    {KEY_ALT_T, cmd_tools, false, false, true},
};
} // namespace

void createbuttons() {
    for (int b = 0; b < B_COUNT; ++b) {
        const ButtonDef& d = kButtons[b];
        ctl[b] = (d.lockable && lockout == 1)
                     ? nullptr
                     : c_add_button(mainwin, d.label, d.col, d.row, d.code, 0x80);
        grayed[b] = 0;
    }
}

bool dispatch(uint16_t key) {
    for (const Command& c : kCommands) {
        if (c.code != key) continue;
        if (c.refused_running && simulate == 1) return false;
        if (c.refused_lockout && lockout == 1) return false;
        c.action();
        if (c.redraw) showgraph();
        return true;
    }
    return false;
}

void highlight() {
    setgray(B_OVERVIEW, curview != 0);
    setgray(B_GRAPH, curview == 0);
    setgray(B_LIC, curloop == 0);
    setgray(B_PIC, curloop == 1);
    setgray(B_FIC, curloop == 2);
    const bool running = simulate == 1;
    for (Button b : {B_LOOP, B_TUNING, B_LIMITS, B_SETUP, B_READ, B_SAVE, B_RESET, B_ABOUT, B_HELP,
                     B_EXIT, B_AUTOTUNE})
        setgray(b, running);
}

void grayoverview() {
    setgray(B_OVERVIEW, true);
}
