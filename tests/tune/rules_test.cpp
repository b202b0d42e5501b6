// Each rule's settings for a few models, worked out by hand from the rule's formulas.
#include "tune/rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace korval;

namespace {

struct Want {
    const char* name;
    bool pid, valid;
    double kc, ti, td;
};

void expectrows(const std::vector<rulerow>& got, const std::vector<Want>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Want& w = want[i];
        const rulerow& g = got[i];
        SCOPED_TRACE(std::string(what) + ": " + w.name + (w.pid ? " PID" : " PI"));
        EXPECT_STREQ(g.name, w.name);
        EXPECT_EQ(g.pid, w.pid);
        EXPECT_EQ(g.valid, w.valid);
        if (!w.valid) continue;
        EXPECT_NEAR(g.s.kc, w.kc, 1e-6 * w.kc);
        EXPECT_NEAR(g.s.ti, w.ti, 1e-6 * w.ti);
        EXPECT_NEAR(g.s.td, w.td, 1e-9 + 1e-6 * w.td);
    }
}

processmodel fopdt(double k, double tau, double theta) {
    return {modelkind::firstorder, k, tau, theta};
}
processmodel ipdt(double k, double theta) {
    return {modelkind::integrating, k, 0.0, theta};
}

TEST(Rules, FirstOrderWorkedModel) {
    // K 2, tau 10 s, theta 2 s, lambda 30 s; theta/tau = 0.2.
    const std::vector<Want> want = {
        {"Lambda", false, true, 10.0 / (2.0 * 32.0), 10.0, 0.0},    // 0.15625
        {"SIMC", false, true, 10.0 / (2.0 * 4.0), 10.0, 0.0},       // tau_c = theta
        {"AMIGO", false, true, 0.075 + (0.35 - 20.0 / 144.0) * 2.5, // 0.602778
         0.7 + 2600.0 / 368.0, 0.0},                                // 7.765217
        {"Z-N", false, true, 2.25, 6.66, 0.0},
        {"Z-N", true, true, 3.0, 4.0, 1.0},
        {"Cohen-Coon", false, true, 2.5 * (0.9 + 0.2 / 12.0), 61.2 / 13.0, 0.0},
        {"Cohen-Coon", true, true, 2.5 * (4.0 / 3.0 + 0.05), 66.4 / 14.6, 8.0 / 11.4},
    };
    expectrows(tuningrules(fopdt(2.0, 10.0, 2.0), 30.0), want, "K 2");
    // The acting direction carries the sign: a falling process gives the same settings.
    expectrows(tuningrules(fopdt(-2.0, 10.0, 2.0), 30.0), want, "K -2");
}

TEST(Rules, FirstOrderWithoutDeadTime) {
    // SIMC takes tau_c = lambda; the rules that divide by theta have nothing to offer.
    const std::vector<Want> want = {
        {"Lambda", false, true, 8.0 / (0.5 * 12.0), 8.0, 0.0},
        {"SIMC", false, true, 8.0 / (0.5 * 12.0), 8.0, 0.0}, // min(8, 48)
        {"AMIGO", false, false, 0, 0, 0},
        {"Z-N", false, false, 0, 0, 0},
        {"Z-N", true, false, 0, 0, 0},
        {"Cohen-Coon", false, false, 0, 0, 0},
        {"Cohen-Coon", true, false, 0, 0, 0},
    };
    expectrows(tuningrules(fopdt(0.5, 8.0, 0.0), 12.0), want, "theta 0");
    // SIMC's integral time is capped at 4 (tau_c + theta): 4 x 2 x 1.5 = 12 < 40.
    const auto rows = tuningrules(fopdt(1.0, 40.0, 1.5), 5.0);
    EXPECT_NEAR(rows[1].s.ti, 12.0, 1e-12);
    EXPECT_NEAR(rows[1].s.kc, 40.0 / 3.0, 1e-12);
}

TEST(Rules, IntegratingWorkedModel) {
    // K' 0.05 per second per %, theta 1 s, lambda 10 s.
    expectrows(tuningrules(ipdt(0.05, 1.0), 10.0),
               {{"Lambda", false, true, 21.0 / (0.05 * 121.0), 21.0, 0.0}, // 3.471074
                {"SIMC", false, true, 1.0 / (0.05 * 2.0), 8.0, 0.0},
                {"Z-N", false, true, 0.9 / 0.05, 3.33, 0.0}},
               "theta 1");
    expectrows(tuningrules(ipdt(0.02, 0.0), 50.0),
               {{"Lambda", false, true, 100.0 / (0.02 * 2500.0), 100.0, 0.0},
                {"SIMC", false, true, 1.0 / (0.02 * 50.0), 200.0, 0.0},
                {"Z-N", false, false, 0, 0, 0}},
               "theta 0");
}

TEST(Rules, NeedsThatFailGiveNa) {
    struct Case {
        processmodel m;
        double lambda;
        const char* what;
    } cases[] = {
        {fopdt(0.0, 10.0, 2.0), 30.0, "no gain"},
        {fopdt(NAN, 10.0, 2.0), 30.0, "gain not finite"},
        {fopdt(2.0, 0.0, 2.0), 30.0, "no time constant"},
        {ipdt(0.0, 1.0), 10.0, "integrating without gain"},
    };
    for (const auto& c : cases)
        for (const auto& r : tuningrules(c.m, c.lambda)) {
            EXPECT_FALSE(r.valid) << c.what << " " << r.name;
            EXPECT_FALSE(r.needsdeadtime) << c.what << " " << r.name; // their reason is another
        }
    // Without a dead time the rows that divide by it say so; with one, none does.
    for (const auto& m :
         {fopdt(0.5, 8.0, 0.0), ipdt(0.02, 0.0), fopdt(0.5, 8.0, 2.0), ipdt(0.02, 1.0)})
        for (const auto& r : tuningrules(m, 12.0)) {
            const bool divides = std::string(r.name) != "Lambda" && std::string(r.name) != "SIMC";
            EXPECT_EQ(r.needsdeadtime, divides && !(m.theta > 0.0)) << r.name << " " << m.theta;
            if (r.needsdeadtime) {
                EXPECT_FALSE(r.valid);
            }
        }
    // Lambda 0 with no dead time: neither lambda nor SIMC has a closed-loop time constant.
    for (const auto& r : tuningrules(fopdt(1.0, 5.0, 0.0), 0.0))
        EXPECT_FALSE(r.valid) << r.name;
    const auto lam0 = tuningrules(fopdt(1.0, 5.0, 1.0), 0.0);
    EXPECT_FALSE(lam0[0].valid); // lambda > 0 fails
    EXPECT_TRUE(lam0[1].valid);  // SIMC's tau_c = theta does not need lambda
}

} // namespace
