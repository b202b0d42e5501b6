/*
 * Checks the table that turns a controller output into a valve opening, and the three ways of
 * reading it. loadcv expands the ten points of the chosen vlv curve into loop.cv, with straight
 * lines between them and fixed ends of 0 and 100, mirrored when opnormal is 0. cvplain, cvmirror
 * and cvinterp then read that table for outputs of any size. initvalve has to run before loadcv,
 * and since vlv is global the fixture repeats it for each test, which also clears user points left
 * by another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "sim/plant.h"

namespace {

struct ValveTable : ::testing::Test {
    loopdef loop{};
    void SetUp() override { initvalve(); }
    // loadcv reads only the loop's valve number and direction here, so a test must call this again
    // after changing vlv for the change to reach cv.
    void build(int16_t valve, int16_t opnormal) {
        loop.valve = valve;
        loop.opnormal = opnormal;
        loadcv(&loop);
    }
};

TEST_F(ValveTable, LinearDirectIsIdentityAndReverseIsMirror) {
    build(1, 1);
    for (int k = 0; k <= 100; ++k)
        EXPECT_DOUBLE_EQ(loop.cv[k], k) << k;
    // Entry 101 repeats entry 100. Interpolation at a rounded output of 100 reads one entry
    // further, and the equal values give it a slope of 0.
    EXPECT_EQ(loop.cv[101], 100.0);
    build(1, 0);
    for (int k = 0; k <= 100; ++k)
        EXPECT_DOUBLE_EQ(loop.cv[k], 100 - k) << k;
    EXPECT_EQ(loop.cv[101], 0.0);
}

// Entry 3 is three fifths of the first point, 1.0, and entry 95 lies halfway between the 90 point,
// 77.55, and 100. Reversed, the same values appear at 97 and 5.
TEST_F(ValveTable, EqualPercentEntries) {
    build(3, 1);
    EXPECT_DOUBLE_EQ(loop.cv[3], 0.6);
    EXPECT_DOUBLE_EQ(loop.cv[95], 88.775);
    EXPECT_EQ(loop.cv[100], 100.0);
    build(3, 0);
    EXPECT_DOUBLE_EQ(loop.cv[5], 88.775);
    EXPECT_DOUBLE_EQ(loop.cv[97], 0.6);
    EXPECT_EQ(loop.cv[0], 100.0);
}

// The end at 100 is fixed whatever the points are, so the last gap climbs from 0 to 100 in ten
// entries, 95 for instance reading 50.
TEST_F(ValveTable, UserCurveAllZeroRisesOnlyAbove90) {
    build(4, 1);
    for (int k = 0; k <= 90; ++k)
        EXPECT_EQ(loop.cv[k], 0.0) << k;
    for (int k = 91; k <= 100; ++k)
        EXPECT_DOUBLE_EQ(loop.cv[k], (k - 90) * 10.0) << k;
    EXPECT_EQ(loop.cv[101], 100.0);
}

TEST_F(ValveTable, UserPointsNearTheLargestNumbersStayFinite) {
    // A damaged file's user curve: +-1e308 side by side overflowed their difference, and the
    // table read -inf between them.
    vlv[4].p5 = 1e308;
    vlv[4].p10 = -1e308;
    vlv[4].p20 = 1e308;
    for (int16_t opnormal : {0, 1}) {
        build(4, opnormal);
        for (int k = 0; k <= 101; ++k)
            EXPECT_TRUE(std::isfinite(loop.cv[k])) << opnormal << " " << k << " " << loop.cv[k];
    }
    build(4, 1);
    EXPECT_EQ(loop.cv[5], 1e308);
    // 1e308 less two fifths of 2e308 is 0.2e308; dividing by 1e308 first lets a small absolute
    // tolerance work.
    EXPECT_NEAR(loop.cv[7] / 1e308, 0.2, 1e-12); // two fifths of the way down to -1e308
}

// Every characteristic in both directions: the known points sit where they belong,
// the gaps are straight lines, and the reverse table mirrors the direct one.
class EveryCharacteristic : public ValveTable, public ::testing::WithParamInterface<int> {};

TEST_P(EveryCharacteristic, KnownPointsGapsAndMirror) {
    const int16_t valve = static_cast<int16_t>(GetParam());
    // Written before build, which copies the points into cv. The values are all different, so two
    // swapped points would show.
    vlv[4] = {3.0, 9.0, 15.0, 33.0, 41.0, 49.5, 50.0, 71.0, 80.0, 99.0}; // an uneven user curve
    const vlvdef& v = vlv[valve];
    const double pts[10] = {v.p5, v.p10, v.p20, v.p30, v.p40, v.p50, v.p60, v.p70, v.p80, v.p90};
    const int at[10] = {5, 10, 20, 30, 40, 50, 60, 70, 80, 90};

    build(valve, 1);
    // The second build overwrites loop.cv, so the direct table is copied for the mirror check.
    double direct[102];
    std::copy(std::begin(loop.cv), std::end(loop.cv), direct);
    EXPECT_EQ(direct[0], 0.0);
    EXPECT_EQ(direct[100], 100.0);
    EXPECT_EQ(direct[101], 100.0);
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(direct[at[j]], pts[j]) << at[j];
    // Midpoint of the 20..30 gap and a point of the 90..100 gap.
    EXPECT_NEAR(direct[25], (v.p20 + v.p30) / 2, 1e-12);
    // For the user curve this is 99 + 3 * 1 / 10 = 99.3, and entry 2 is 2 * 3 / 5 = 1.2.
    EXPECT_NEAR(direct[93], v.p90 + 3 * (100 - v.p90) / 10, 1e-12);
    EXPECT_NEAR(direct[2], 2 * v.p5 / 5, 1e-12);

    build(valve, 0);
    EXPECT_EQ(loop.cv[0], 100.0);
    EXPECT_EQ(loop.cv[100], 0.0);
    EXPECT_EQ(loop.cv[101], 0.0);
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(loop.cv[100 - at[j]], pts[j]) << at[j];
    for (int k = 0; k <= 100; ++k)
        EXPECT_NEAR(loop.cv[k], direct[100 - k], 1e-12) << k;
}

INSTANTIATE_TEST_SUITE_P(Valves, EveryCharacteristic, ::testing::Range(0, 5));

// Only curves 0 to 3 are built in; vlv[4] belongs to the user and may be flat or fall.
TEST_F(ValveTable, BuiltInCurvesRiseSteadily) {
    for (int16_t valve = 0; valve < 4; ++valve) {
        build(valve, 1);
        for (int k = 1; k <= 100; ++k)
            EXPECT_GT(loop.cv[k], loop.cv[k - 1]) << valve << " " << k;
    }
}

TEST_F(ValveTable, ValveNumberOutsideTableLeavesItAlone) {
    build(1, 1);
    for (int16_t bad : {int16_t{-1}, int16_t{5}, int16_t{32767}}) {
        loop.valve = bad;
        // Also flips the direction, so a rebuild with any curve would show as a mirrored table
        // instead of the untouched identity.
        loop.opnormal = 0;
        loadcv(&loop);
        for (int k = 0; k <= 100; ++k)
            ASSERT_EQ(loop.cv[k], k) << bad;
    }
}

TEST(Round, HalvesGoToTheEvenNeighbour) {
    // 0.49999999999999994 is the largest double below 0.5; adding 0.5 to it rounds up to 1, so a
    // floor(x + 0.5) would fail here. 4503599627370495.5 lies just under 2^52, above which doubles
    // have no fractions.
    const std::tuple<double, double> cases[] = {
        {0.0, 0.0},         {0.5, 0.0},
        {1.5, 2.0},         {2.5, 2.0},
        {4.5, 4.0},         {5.5, 6.0},
        {2.4999, 2.0},      {2.5000001, 3.0},
        {7.0, 7.0},         {99.5, 100.0},
        {100.5, 100.0},     {0.49999999999999994, 0.0},
        {1e15 + 0.5, 1e15}, {4503599627370495.5, 4503599627370496.0},
    };
    for (auto [x, want] : cases)
        EXPECT_EQ(korval::round(x), want) << x;
}

struct LookupCase {
    double po;
    // Since entries equal their index, plain shows the entry read and mirror shows 100 less that
    // entry.
    double plain, mirror, interp;
};

// A direct linear valve, so every entry equals its index.
class Lookups : public ValveTable, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(Lookups, PlainMirroredInterpolating) {
    build(1, 1);
    const LookupCase c = GetParam();
    EXPECT_DOUBLE_EQ(cvplain(loop, c.po), c.plain) << c.po;
    EXPECT_DOUBLE_EQ(cvmirror(loop, c.po), c.mirror) << c.po;
    EXPECT_DOUBLE_EQ(cvinterp(loop, c.po), c.interp) << c.po;
}

// For 51.5 the rounded entry is 52, its mirror 48, and interpolation goes back half a step to
// 51.5. -0.4 still rounds to entry 0 and follows the slope below zero, whereas -3 is past the
// table and reads entry 0 itself.
INSTANTIATE_TEST_SUITE_P(
    Outputs, Lookups,
    ::testing::Values(LookupCase{49.6, 50, 50, 49.6}, LookupCase{50.5, 50, 50, 50.5},
                      LookupCase{51.5, 52, 48, 51.5}, LookupCase{30.0, 30, 70, 30.0},
                      LookupCase{0.0, 0, 100, 0.0}, LookupCase{100.0, 100, 0, 100.0},
                      // just below the rounding point the last slope reaches entry 101
                      LookupCase{100.4, 100, 0, 100.0},
                      // outputs beyond the table read its end entry
                      LookupCase{100.6, 100, 0, 100.0}, LookupCase{999.99, 100, 0, 100.0},
                      LookupCase{-0.4, 0, 100, -0.4}, LookupCase{-3.0, 0, 100, 0.0},
                      LookupCase{-1e300, 0, 100, 0.0}, LookupCase{1e300, 100, 0, 100.0},
                      LookupCase{std::numeric_limits<double>::infinity(), 100, 0, 100.0}));

// 29.75 rounds to 30, so the slope from 30 to 31 is used even though the output lies below 30:
// 7.27 - 0.25 * 0.606 = 7.1185. Entry 30 is a curve point where the slope can change, which makes
// the choice visible.
TEST_F(ValveTable, InterpolationUsesTheSlopeAboveTheRoundedOutput) {
    build(3, 1); // equal-percent: cv[30] = 7.27, cv[31] = 7.27 + 0.606
    const double slope = loop.cv[31] - loop.cv[30];
    EXPECT_DOUBLE_EQ(cvinterp(loop, 29.75), -0.25 * slope + loop.cv[30]);
    EXPECT_DOUBLE_EQ(cvinterp(loop, 30.25), 0.25 * slope + loop.cv[30]);
}

// The reverse table holds 100 at entry 0, so the expected 100 shows that the entry was really read
// and not replaced by a plain 0. The mirrored lookup lands on entry 100, which is 0.
TEST_F(ValveTable, NaNOutputReadsEntryZero) {
    build(1, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(cvplain(loop, nan), 100.0);
    EXPECT_EQ(cvinterp(loop, nan), 100.0);
    EXPECT_EQ(cvmirror(loop, nan), 0.0);
}

} // namespace
