#include "dialogs/autotune.h"

#include <cmath>
#include <string>

#include "dialogs/dialog.h"
#include "dialogs/modeltext.h"
#include "display/shell.h"
#include "sim/globals.h"
#include "sim/model.h"
#include "sim/plant.h"
#include "tune/lambda.h"

Window form = nullptr;

namespace {
// Each line is padded to its whole place, so a shorter text leaves nothing of a longer one.
void writeblock(const std::vector<tuneline>& block) {
    for (const auto& l : block) {
        std::string t = l.text;
        if (t.size() < static_cast<std::size_t>(l.room)) t.resize(l.room, ' ');
        w_putsat(form, l.col, l.row, t.c_str());
    }
}

// A field cannot show a value without digits; such a value is offered as 0.
double shown(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// Alt-M, or the Model button: AutoTune switches between the identified and the configured
// model of the loop (only when a bump test identified one).

void writemodel() {
    std::string t = modelline();
    t.resize(40, ' ');
    w_putsat(form, 2, 8, t.c_str());
}

bool identifiedmodel() {
    return korval::identified[curloop >= 0 && curloop <= 2 ? curloop : 0].valid;
}

// Grayed while the loop has no identified model to switch to, and in an exercise, whose
// configured model stays hidden.
void addmodelbutton(Dialog& dlg) {
    Control c = dlg.addbutton(" Model ", 58, 13, KEY_ALT_M);
    if (!identifiedmodel() || exercise == 1) c_change(c, CI_DISABLED, 1, 1);
}

bool switchmodel(Uword key) {
    if (key != KEY_ALT_M || !identifiedmodel() || exercise == 1) return false;
    useidentified = !useidentified;
    return true;
}

Field fieldwithcall(Dialog& dlg, const char* label, const char* mask, const char* picture,
                    double value, F_Call after) {
    Field f = dlg.field(label, mask, picture, 36, after);
    dlg.setfloat(f, shown(value));
    return f;
}
} // namespace

void calctuning() {
    // An exercise hides the configured model: the learner identifies one first.
    if (exercise == 1 && !identifiedmodel()) {
        shell.waitmessage("Exercise: AutoTune needs an identified model (TOOLS, Identify)");
        return;
    }
    if (plant.loop[curloop].id == 0)
        tunelevel();
    else
        tuneother();
}

void tuneother() {
    useidentified = true;
    othertuning();
    Dialog dlg(5, 6, 70, 15, "[ LAMBDA TUNING FOR 1ST ORDER SYSTEM ]");
    form = dlg.win();
    Field lam = fieldwithcall(dlg, "Lambda: ", "____.__", "9999.99", suglambda, recalcother);
    dlg.addfield(lam, 2, 0);
    dlg.addokrow(10, 13);
    dlg.addbutton(" ReCalculate ", 2, 1, KEY_F2, 128);
    addmodelbutton(dlg);
    writeblock(otherblock());
    writemodel();
    dlg.onkey([&](Uword key) {
        if (!switchmodel(key)) return;
        othertuning();
        dlg.setfloat(lam, shown(suglambda));
        writeblock(otherblock());
        writemodel();
    });
    if (dlg.run(4, 6) == KEY_ENTER) {
        lambda = dlg.real(lam, lambda);
        putnewtuning();
    }
    form = nullptr;
}

void tunelevel() {
    useidentified = true;
    leveltuning();
    Dialog dlg(5, 6, 70, 15, "[ LAMBDA-TUNE FOR INTEGRATING SYSTEM ]");
    form = dlg.win();
    Field lam = fieldwithcall(dlg, "Lambda: ", "____.__", "9999.99", lambda, recalclevel1);
    Field var = fieldwithcall(dlg, "Setpoint Variation: ", "__.__", "99.99", alv, recalclevel2);
    Field load = fieldwithcall(dlg, "Load Variation: ", "__.__", "99.99", umax, recalclevel3);
    dlg.addfield(lam, 2, 0);
    dlg.addfield(var, 2, 1);
    dlg.addfield(load, 2, 2);
    dlg.addokrow(10, 13);
    dlg.addbutton(" ReCalculate ", 32, 1, KEY_F2, 128);
    addmodelbutton(dlg);
    writeblock(levelblock());
    writemodel();
    dlg.onkey([&](Uword key) {
        if (!switchmodel(key)) return;
        leveltuning();
        dlg.setfloat(lam, shown(lambda));
        dlg.setfloat(var, shown(alv));
        dlg.setfloat(load, shown(umax));
        writeblock(levelblock());
        writemodel();
    });
    if (dlg.run(6, 7) == KEY_ENTER) {
        lambda = dlg.real(lam, lambda);
        alv = dlg.real(var, alv);
        umax = dlg.real(load, umax);
        putnewtuning();
    }
    form = nullptr;
}

int16_t recalcother(Field field) {
    lambda = f_getfloat(field);
    otherpid();
    writeblock(otherblock());
    return 0;
}

int16_t recalclevel1(Field field) {
    lambda = f_getfloat(field);
    levelpid();
    writeblock(levelblock());
    return 0;
}

// A variation changed: the suggested lambda follows it, then the gains.
static int16_t recalclevel(double* variation, Field field) {
    *variation = f_getfloat(field);
    levelsuggest();
    levelpid();
    writeblock(levelblock());
    return 1;
}

int16_t recalclevel2(Field field) {
    return recalclevel(&alv, field);
}
int16_t recalclevel3(Field field) {
    return recalclevel(&umax, field);
}
