// What a tuning would do on the plant itself: a copy of the whole plant (valve tables,
// backlash, stiction, dead time; noise and sine off) is run ahead in memory from its present
// state with the tuning in the loop, first until it rests at its setpoint, then through a
// setpoint step of 10 % of the PV range and, from the same rest, a load step of 10 % of the
// output range (a copy that never rests at its setpoint is not stepped). The plant is put back
// exactly as it was.
#pragma once
#include <vector>

#include "tune/rules.h"

namespace korval {

// A response that had not come to rest when its run ended has no figures: they would be
// those of a run cut off anywhere (a loop stuck at an output limit shows no overshoot), so
// they stay 0.
struct previewfigures {
    bool valid = false;     // false: the row had no settings to try
    bool rested = false;    // the copy came to rest at its setpoint before either step
    bool settled = false;   // the setpoint response came to rest within its run
    double overshoot = 0.0; // % of the setpoint step
    double settle = 0.0;    // 2 % settling time, seconds
    double iae = 0.0;       // IAE of the setpoint response, PV units x seconds
    bool recovered = false; // the load response came to rest within its run
    double peak = 0.0;      // largest deviation after the load step, PV units
    double loadiae = 0.0;   // IAE of the load response
};

// `scale` is the model's time scale in seconds (time constant plus dead time plus lambda):
// each part of the run ends once the loop has rested in its band for twice that (and for
// half as long as it took to get there); no part runs longer than forty times the scale,
// and never fewer than 2,000 nor more than 60,000 steps: a slow level tuning (lambda in the
// hundreds of seconds) needs thousands of seconds to settle, and the table stays under 50 ms.
previewfigures previewtuning(int loop, const pidsettings& s, double scale);
std::vector<previewfigures> previewrules(int loop, const std::vector<rulerow>& rows, double scale);

// The load step is a step of the loop's own output: in a velocity-form controller the output
// is the integrator, so a jump of it acts exactly as a load at the process input.
constexpr double kPreviewStep = 0.10;
constexpr int kPreviewMinSteps = 2000, kPreviewMaxSteps = 60000;

} // namespace korval
