#include "tune/response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using korval::responsefigures;
using korval::responsemeter;
using korval::responsestart;

namespace {

// Feeds a meter the samples of pv(t) and po(t) at steps of dt for `seconds`, setpoint sp.
responsefigures run(
    responsestart kind, double sp, double pvrange, double dt, double seconds,
    const std::function<double(double)>& pv,
    const std::function<double(double)>& po = [](double) { return 0.0; }, double t0 = 100.0) {
    responsemeter m;
    m.start(kind, t0, sp, pv(0.0), po(0.0), pvrange);
    const long steps = std::lround(seconds / dt);
    for (long k = 1; k <= steps; ++k)
        m.add(t0 + k * dt, sp, pv(k * dt), po(k * dt));
    return m.figures();
}

// Last time t in [lo, hi] at which f(t) > level, for f falling through level once there.
double fallsbelow(const std::function<double(double)>& f, double level, double lo, double hi) {
    for (int j = 0; j < 200; ++j) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) > level ? lo : hi) = mid;
    }
    return lo;
}

} // namespace

TEST(ResponseMeter, FirstOrderSetpointStepMatchesTheTextbook) {
    // 50 -> 60 with a time constant of 10 s: rise tau*ln 9, 2 % settling tau*ln 50,
    // IAE step*tau, ISE step^2*tau/2, no overshoot.
    const double tau = 10.0, step = 10.0;
    auto pv = [&](double t) { return 50.0 + step * (1.0 - std::exp(-t / tau)); };
    auto po = [](double t) { return t < 1.0 ? 40.0 + 10.0 * t : 50.0; }; // 10 % of travel
    const responsefigures f = run(responsestart::setpoint, 60.0, 100.0, 0.01, 120.0, pv, po);
    EXPECT_EQ(f.start, responsestart::setpoint);
    EXPECT_DOUBLE_EQ(f.t0, 100.0);
    EXPECT_NEAR(f.duration, 120.0, 1e-9);
    EXPECT_DOUBLE_EQ(f.y0, 50.0);
    EXPECT_DOUBLE_EQ(f.yfinal, 60.0);
    EXPECT_TRUE(f.has_rise);
    EXPECT_NEAR(f.rise_s, tau * std::log(9.0), 0.01);
    EXPECT_TRUE(f.has_settle);
    EXPECT_TRUE(f.settled);
    EXPECT_NEAR(f.settle_s, tau * std::log(50.0), 0.01);
    EXPECT_DOUBLE_EQ(f.overshoot_pct, 0.0);
    EXPECT_NEAR(f.iae, step * tau, 0.1);
    EXPECT_NEAR(f.ise, step * step * tau / 2.0, 0.6);
    EXPECT_NEAR(f.travel, 10.0, 1e-9);
    EXPECT_DOUBLE_EQ(f.peak_dev, 10.0);
}

TEST(ResponseMeter, UnderdampedStepOvershootAndSettling) {
    // Second order, damping 0.5, natural frequency 1 rad/s: overshoot exp(-pi z/sqrt(1-z^2)).
    // Downwards, to check the sign handling: 80 -> 70.
    const double z = 0.5, wd = std::sqrt(1.0 - z * z), phi = std::acos(z);
    auto unit = [&](double t) { return 1.0 - std::exp(-z * t) / wd * std::sin(wd * t + phi); };
    auto pv = [&](double t) { return 80.0 - 10.0 * unit(t); };
    const responsefigures f = run(responsestart::setpoint, 70.0, 100.0, 0.001, 30.0, pv);
    EXPECT_NEAR(f.overshoot_pct, 100.0 * std::exp(-M_PI * z / wd), 0.01);
    ASSERT_TRUE(f.has_settle);
    // The envelope test: just before the settling time the error is outside 2 %, never after.
    auto err = [&](double t) { return std::fabs(unit(t) - 1.0); };
    EXPECT_GT(err(f.settle_s - 0.01), 0.02);
    for (double t = f.settle_s + 0.002; t < 30.0; t += 0.01)
        ASSERT_LE(err(t), 0.02) << t;
    ASSERT_TRUE(f.has_rise);
    const double t10 = fallsbelow([&](double t) { return 0.1 - unit(t); }, 0.0, 0.0, 1.0);
    const double t90 = fallsbelow([&](double t) { return 0.9 - unit(t); }, 0.0, 0.0, 3.0);
    EXPECT_NEAR(f.rise_s, t90 - t10, 0.002);
}

TEST(ResponseMeter, LoadStepPeakDeviationAndRecovery) {
    // A load upset that the loop takes back: deviation A (t/T) e^(1 - t/T), peak A at t = T.
    const double a = 6.0, T = 5.0, range = 50.0; // recovery band 2 % of 50 = 1
    auto dev = [&](double t) { return a * (t / T) * std::exp(1.0 - t / T); };
    auto pv = [&](double t) { return 30.0 - dev(t); };
    const responsefigures f = run(responsestart::load, 30.0, range, 0.001, 60.0, pv);
    EXPECT_NEAR(f.peak_dev, a, 1e-6);
    ASSERT_TRUE(f.has_recovery);
    EXPECT_TRUE(f.settled);
    EXPECT_NEAR(f.recovery_s, fallsbelow(dev, 1.0, T, 60.0), 0.002);
    EXPECT_NEAR(f.iae, a * T * std::exp(1.0), 0.01); // integral of the deviation
    EXPECT_FALSE(f.has_settle);
    EXPECT_FALSE(f.has_rise);
}

TEST(ResponseMeter, ResponsesNotOverYet) {
    struct Case {
        const char* what;
        responsestart kind;
        double seconds;
        bool settled;
    };
    // A first-order rise of tau 10 s reaches its 2 % band at 39.1 s and has held there half as
    // long again from 58.7 s; the load upset of the test above leaves the 1-unit band at about
    // 26 s (held from 39 s). A swing of +-3 about the setpoint (band 0.2) or a load swing of
    // +-3 (band 1) with a period of 40 s is inside its band at 120 s, just after a crossing
    // (near 40 and 60 s of each cycle), and never settled.
    auto rise = [](double t) { return 50.0 + 10.0 * (1.0 - std::exp(-t / 10.0)); };
    auto upset = [](double t) { return 30.0 - 6.0 * (t / 5.0) * std::exp(1.0 - t / 5.0); };
    const double pi = std::acos(-1.0);
    auto swing = [&](double t) { return 60.0 + 3.0 * std::sin(2 * pi * t / 40.0); };
    auto loadswing = [&](double t) { return 30.0 + 3.0 * std::sin(2 * pi * t / 40.0); };
    const struct {
        Case c;
        double sp;
        std::function<double(double)> pv;
    } cases[] = {
        {{"setpoint, still rising", responsestart::setpoint, 30.0, false}, 60.0, rise},
        {{"setpoint, only just in the band", responsestart::setpoint, 45.0, false}, 60.0, rise},
        {{"setpoint, held in the band", responsestart::setpoint, 60.0, true}, 60.0, rise},
        {{"setpoint, swinging through the band", responsestart::setpoint, 120.1, false},
         60.0,
         [&](double t) { return t == 0.0 ? 50.0 : swing(t); }},
        {{"load, still away", responsestart::load, 20.0, false}, 30.0, upset},
        {{"load, only just back", responsestart::load, 30.0, false}, 30.0, upset},
        {{"load, back", responsestart::load, 40.0, true}, 30.0, upset},
        {{"load, swinging through the band", responsestart::load, 120.1, false}, 30.0, loadswing},
    };
    // The swings are inside their bands at their last samples.
    ASSERT_LT(std::fabs(swing(120.1) - 60.0), 0.2);
    ASSERT_LT(std::fabs(loadswing(120.1) - 30.0), 1.0);
    for (const auto& k : cases) {
        const Case& c = k.c;
        const bool load = c.kind == responsestart::load;
        const responsefigures f = run(c.kind, k.sp, 50.0, 0.01, c.seconds, k.pv);
        EXPECT_EQ(f.settled, c.settled) << c.what;
        EXPECT_EQ(load ? f.has_recovery : f.has_settle, c.settled) << c.what;
    }
}

TEST(ResponseMeter, OutputStepIsMeasuredAgainstWhereThePvGot) {
    // Manual step: the PV heads for 65 from 50 with a 4 s lag after 2 s of dead time.
    auto pv = [](double t) {
        return t < 2.0 ? 50.0 : 50.0 + 15.0 * (1.0 - std::exp(-(t - 2.0) / 4.0));
    };
    const responsefigures done = run(responsestart::output, 50.0, 100.0, 0.01, 80.0, pv);
    EXPECT_NEAR(done.yfinal, 65.0, 1e-6);
    EXPECT_NEAR(done.rise_s, 4.0 * std::log(9.0), 0.02);
    EXPECT_TRUE(done.settled);
    EXPECT_NEAR(done.settle_s, 2.0 + 4.0 * std::log(50.0), 0.02);
    // Still moving: the end value is where it got to, and it has not held there yet.
    const responsefigures moving = run(responsestart::output, 50.0, 100.0, 0.01, 8.0, pv);
    EXPECT_FALSE(moving.settled);
    // Dead time only: nothing has changed, so there is nothing to measure.
    const responsefigures still = run(responsestart::output, 50.0, 100.0, 0.01, 1.0, pv);
    EXPECT_FALSE(still.has_rise);
    EXPECT_FALSE(still.settled);
    EXPECT_DOUBLE_EQ(still.overshoot_pct, 0.0);
}

TEST(ResponseMeter, ASetpointStepIsMeasuredFromTheSetpointBefore) {
    // The level still drifting up from a bump, at 122.95 in, when its setpoint goes 105 -> 125;
    // it peaks near 141.5 and comes back. The overshoot is 16.5 of the 20 in step, 82.5 % (it
    // read 841 %, of the 2.05 in left from the PV), and the 2 % band is 0.4 in of the step.
    const double pi = std::acos(-1.0);
    auto pv = [&](double t) {
        return 125.0 + std::exp(-t / 400.0) * (-2.05 * std::cos(2 * pi * t / 400.0) +
                                               25.0 * std::sin(2 * pi * t / 400.0));
    };
    for (bool known : {true, false}) {
        responsemeter m;
        m.start(responsestart::setpoint, 0.0, 125.0, pv(0.0), 70.0, 200.0, known ? 105.0 : NAN);
        double peak = 0.0;
        for (int k = 1; k <= 4000; ++k) {
            m.add(k * 1.0, 125.0, pv(k * 1.0), 70.0);
            peak = std::max(peak, pv(k * 1.0));
        }
        const responsefigures f = m.figures();
        EXPECT_DOUBLE_EQ(f.y0, pv(0.0));
        if (known) {
            EXPECT_DOUBLE_EQ(f.from, 105.0);
            EXPECT_NEAR(f.overshoot_pct, (peak - 125.0) / 20.0 * 100.0, 1e-9);
            EXPECT_LT(f.overshoot_pct, 100.0);
        } else { // a switch to AUTO: from the PV, as before
            EXPECT_DOUBLE_EQ(f.from, pv(0.0));
            EXPECT_NEAR(f.overshoot_pct, (peak - 125.0) / 2.05 * 100.0, 1e-6);
        }
    }
}

TEST(ResponseMeter, ARiseThatBeganBeforeTheSetpointChange) {
    // Setpoint 100 -> 120 at t = 500 s with the PV already on its way, rising 0.2 in/s to 120.
    // Rise time from 10 % (or the change, where the PV was past it) to 90 % of the step.
    const struct {
        double pv0;  // PV at the change
        double rise; // seconds
    } cases[] = {{100.0, 80.0}, {110.0, 40.0}, {119.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pv0);
        responsemeter m;
        m.start(responsestart::setpoint, 500.0, 120.0, c.pv0, 50.0, 200.0, 100.0);
        for (int k = 1; k <= 400; ++k)
            m.add(500.0 + k, 120.0, std::min(120.0, c.pv0 + 0.2 * k), 50.0);
        const responsefigures f = m.figures();
        ASSERT_TRUE(f.has_rise);
        // From 100: 10 % at 10 s, 90 % at 90 s. From 110: 90 % 40 s after the change.
        EXPECT_NEAR(f.rise_s, c.rise, 1e-9);
    }
}

TEST(ResponseMeter, LongRecordsAreThinnedWithoutLosingTheIntegrals) {
    // 4 x maxkept steps: the record is thinned twice; the integrals are summed step by step.
    const double dt = 0.01, tau = 200.0;
    const long steps = 4 * long(responsemeter::maxkept);
    auto pv = [&](double t) { return 10.0 * (1.0 - std::exp(-t / tau)); };
    responsemeter m;
    m.start(responsestart::setpoint, 0.0, 10.0, 0.0, 0.0, 100.0);
    double iae = 0.0;
    for (long k = 1; k <= steps; ++k) {
        m.add(k * dt, 10.0, pv(k * dt), 0.0);
        iae += std::fabs(10.0 - pv(k * dt)) * dt;
    }
    EXPECT_EQ(m.samples(), std::size_t(steps));
    const responsefigures f = m.figures();
    EXPECT_NEAR(f.iae, iae, 1e-9 * iae);
    EXPECT_NEAR(f.duration, steps * dt, 1e-6);
    EXPECT_NEAR(f.rise_s, tau * std::log(9.0), 0.1);
    EXPECT_NEAR(f.settle_s, tau * std::log(50.0), 0.1);
}

TEST(ResponseMeter, BadSamplesAndNoChangeKeepEveryFigureFinite) {
    responsemeter m;
    EXPECT_FALSE(m.active());
    EXPECT_EQ(m.figures().start, responsestart::none);
    m.start(responsestart::setpoint, 0.0, 20.0, 20.0, 5.0, 100.0); // setpoint equals the PV
    m.add(0.1, 20.0, NAN, 5.0);
    m.add(0.2, INFINITY, 20.0, 5.0);
    m.add(0.3, 20.0, 20.0, 7.0);
    EXPECT_EQ(m.samples(), 1u);
    const responsefigures f = m.figures();
    for (double v : {f.iae, f.ise, f.travel, f.overshoot_pct, f.rise_s, f.settle_s, f.peak_dev})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_DOUBLE_EQ(f.travel, 2.0);
    EXPECT_FALSE(f.has_rise);
    m.start(responsestart::load, NAN, 0, 0, 0, 1);
    EXPECT_FALSE(m.active());
    EXPECT_STREQ(korval::responsestartname(responsestart::load), "load");
    EXPECT_STREQ(korval::responsestartname(responsestart::none), "none");
}
