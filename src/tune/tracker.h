// Which change each loop is responding to, and that response's figures, kept while the plant
// runs. The caller shows the tracker the plant just before and just after every step; what
// changed in between two steps was done by the user (a dialog, a click, a script), what
// changed within one was done by the plant itself.
#pragma once
#include <cstdint>

#include "sim/plant.h"
#include "tune/response.h"

namespace korval {

// What started a loop's response: its own setpoint (AUTO) or output (MANL), or a load: an
// output that moves its process changed (its own in AUTO, or another loop's), a pump went on
// or off, or its process value was set by hand in AUTO.
enum class responsesource : int8_t {
    none,
    setpoint,
    output,
    levelvalve,
    recirculation,
    flowvalve,
    inletpump,
    outletpump,
    pvset
};

// "setpoint change", "output step", "load: LIC1000 output", "load: PIC2000 output",
// "load: FIC3000 output", "load: inlet pump", "load: outlet pump", "load: process value set";
// "" for none. Each fits the
// 28 columns SCORE has after "Started by:".
const char* responsesourcetext(responsesource s);

class responsetracker {
  public:
    // Forgets every response and takes the plant as it is now as the state to compare with.
    void watch(const plantdef& plant);
    // Forgets every response; the next watch() or step takes the plant afresh. Used when the
    // simulated time restarts, so no response spans two time scales.
    void forget();
    bool watching() const { return watching_; }

    // Just before the step that starts at simulated time t: changes since the last step start
    // responses. Just after it, at time t: a pump switched by the step itself (an alarm trip)
    // starts one too, then every loop's response takes the new values.
    void beforestep(const plantdef& plant, double t);
    void afterstep(const plantdef& plant, double t);

    const responsemeter& meter(int loop) const { return loops_[index(loop)].meter; }
    responsesource source(int loop) const { return loops_[index(loop)].source; }
    responsefigures figures(int loop) const { return meter(loop).figures(); }

  private:
    // What the tracker compares (the values the user may change between two steps) and the
    // values a response starts from.
    struct look {
        double sp[3], pv[3], po[3];
        int16_t status[3];
        int16_t pump1, pump2;
    };
    struct loopstate {
        responsemeter meter;
        responsesource source = responsesource::none;
    };
    static int index(int loop) { return loop >= 0 && loop <= 2 ? loop : 0; }
    static look lookat(const plantdef& plant);
    void start(const plantdef& plant, int loop, responsestart kind, responsesource s);

    bool watching_ = false;
    look last_{};   // the plant at the end of the previous step (or when watched)
    look before_{}; // the plant at the start of this step, the user's changes in it
    double t0_ = 0.0;
    bool started_[3] = {}; // a response started with this step
    loopstate loops_[3];
};

// The program's tracker: the idle tick feeds it, the SCORE dialog and the score file read it.
extern responsetracker responses;

} // namespace korval
