// The live numbers' text must be printf's "%7.3f" to the character.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "display/numtext.h"

namespace {

void expect_printf_text(double v) {
    char want[80], got[80];
    std::snprintf(want, sizeof want, "%7.3f", v);
    fixed3text(v, got);
    ASSERT_STREQ(got, want) << "value " << std::hexfloat << v;
}

TEST(NumberText, EdgeValuesAsPrintfWritesThem) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {0.0,         -0.0,       0.0625,         -0.0625,  0.1875,   2.5e-4,
                     -2.5e-4,     0.0005,     -0.0004999,     999.9995, 9999.999, 123456.789,
                     -123456.789, 1e11 + 0.5, 999999999999.0, 1e12,     -1e15,    1e300,
                     inf,         -inf,       std::nan(""),   5e-324})
        expect_printf_text(v);
}

TEST(NumberText, RandomValuesTiesAndNeighboursOfTiesAsPrintf) {
    std::mt19937_64 gen(13);
    for (int i = 0; i < 200000; ++i) {
        switch (i % 4) {
        case 0: // the plant's ranges
            expect_printf_text(std::uniform_real_distribution<double>(-2000.0, 2000.0)(gen));
            break;
        case 1: // binary fractions: many lie exactly halfway between two outputs
            expect_printf_text(
                std::ldexp(double(int64_t(gen() % 2000001) - 1000000), -int(gen() % 14)));
            break;
        case 2: { // next to a decimal halfway point
            const double half = (double(int64_t(gen() % 2000000) - 1000000) + 0.5) / 1000.0;
            expect_printf_text(half);
            expect_printf_text(std::nextafter(half, 1e9));
            expect_printf_text(std::nextafter(half, -1e9));
            break;
        }
        default: { // any bit pattern
            const uint64_t bits = gen();
            double v;
            std::memcpy(&v, &bits, sizeof v);
            expect_printf_text(v);
        }
        }
    }
}

} // namespace

// Boxes of seven characters: what fits reads as "%7.3f", a wider value loses decimals, and stars
// stand for one too wide for any.
TEST(NumberText, HeldToSevenCharacters) {
    const struct {
        double v;
        const char* shown;
    } cases[] = {{50.0, " 50.000"},      {999.999, "999.999"},   {-99.999, "-99.999"},
                 {999.9996, "1000.00"},  {-100.0, "-100.00"},    {12345.678, "12345.7"},
                 {-123456.4, "-123456"}, {9999999.4, "9999999"}, {1e7, "*******"},
                 {-1e6, "*******"},      {1e300, "*******"},     {-1e300, "*******"},
                 {5e-324, "  0.000"},    {-0.0, " -0.000"}};
    for (const auto& c : cases) {
        char got[80];
        fixed3text7(c.v, got);
        EXPECT_STREQ(got, c.shown) << c.v;
    }
}
