// Figures of one loop's response to one change (a setpoint step in AUTO, an output step in
// MANL, or a load change), fed one plant step at a time. Pure arithmetic: the caller decides
// what started the response and when to ask for the figures.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korval {

enum class responsestart : int8_t { none, setpoint, output, load };

// "none", "setpoint", "output" or "load": the word scripts and files use.
const char* responsestartname(responsestart s);

struct responsefigures {
    responsestart start = responsestart::none;
    double t0 = 0.0;            // simulated time of the change, seconds
    double duration = 0.0;      // seconds measured since the change
    double y0 = 0.0;            // process value at the change
    double from = 0.0;          // where a setpoint response is measured from (see start())
    double yfinal = 0.0;        // value the response is measured against (see start())
    double iae = 0.0;           // integral of |SP - PV| dt
    double ise = 0.0;           // integral of (SP - PV)^2 dt
    double travel = 0.0;        // sum of |change of PO| over the steps, % of output
    double overshoot_pct = 0.0; // setpoint and output responses; 0 when it never went past
    double peak_dev = 0.0;      // largest |SP - PV| since the change
    bool has_rise = false;      // the response has passed 90 % of its change (an output
                                // step: once it has settled, as its change is known then)
    double rise_s = 0.0;        // first crossing of 10 % to first crossing of 90 %
    bool has_settle = false;    // inside the 2 % band since the change's settle_s, and for
                                // half as long again (an output step: the second half of
                                // the record)
    double settle_s = 0.0;      // change to the last time outside the band
    bool has_recovery = false;  // load: inside 2 % of the PV range since recovery_s, and for
                                // half as long again
    double recovery_s = 0.0;    // change to the last time outside that band
    bool settled = false;       // has_settle or has_recovery, whichever applies
};

// A response inside its band since `reached` seconds after its change has settled, `duration`
// seconds after the change, once it has stayed there half as long as it took to get there: an
// oscillation passing through the band, or noise wider than it, is inside at one step and out
// at the next.
inline bool heldinband(double reached, double duration) {
    return duration - reached >= 0.5 * reached;
}

class responsemeter {
  public:
    // Starts a new response at simulated time t0 from the loop's values at the change.
    // setpoint: measured from `from` towards sp, the new setpoint: the setpoint it was changed
    //           from, or (NaN, as for a switch to AUTO) the pv at the change.
    // output:   measured from pv towards the value the PV has reached by the last step.
    // load:     the deviation SP - PV, recovered within 2 % of pvrange.
    void start(responsestart kind, double t0, double sp, double pv, double po, double pvrange,
               double from = NAN);
    // One plant step at simulated time t. A sample with a non-finite value is skipped.
    void add(double t, double sp, double pv, double po);
    // Stops measuring; figures() then reports an empty response.
    void clear();
    bool active() const { return kind_ != responsestart::none; }
    responsestart kind() const { return kind_; }
    std::size_t samples() const { return count_; }
    // Worked out from the record on each call: O(stored samples).
    responsefigures figures() const;

    // Samples kept for the figures; a longer response keeps every second one of them from
    // then on (the integrals, travel and peak deviation stay exact).
    static constexpr std::size_t maxkept = 65536;

  private:
    struct sample {
        double t, pv, err; // err = SP - PV
    };
    responsestart kind_ = responsestart::none;
    double t0_ = 0.0, y0_ = 0.0, from_ = 0.0, target_ = 0.0, band_ = 0.0;
    double lastt_ = 0.0, lastpo_ = 0.0;
    double iae_ = 0.0, ise_ = 0.0, travel_ = 0.0, peak_ = 0.0;
    std::size_t count_ = 0; // samples added since the start
    std::size_t stride_ = 1, skipped_ = 0;
    std::vector<sample> kept_;
    sample last_{};
};

} // namespace korval
