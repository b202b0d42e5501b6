/*
 * Checks the byte image that encodeimage writes from the globals plant and vlv[4] and that
 * decodeimage reads back into them. Expected offsets are written out by hand and compared with
 * imagefields() and with the encoded bytes, so a slip in that table shows up. The round-trip tests
 * wipe or reset the globals between encoding and decoding. The later ones decode damaged, random
 * and extreme images, and some then step the plant with plantsim to see that its numbers stay
 * finite and its indexes in range.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "sim/image.h"
#include "sim/pid.h"
#include "sim/plant.h"
#include "sim/process.h"

namespace {

using Image = std::vector<std::uint8_t>;

Image encoded() {
    Image img(imagesize);
    encodeimage(img.data());
    return img;
}

// Starts with byte 7, the most significant, and shifts the lower ones in behind it, so the result
// depends neither on the host's byte order nor on alignment: doubles sit at offsets such as 22 and
// 38.
double f64at(const Image& img, std::size_t off) {
    std::uint64_t v = 0;
    for (int b = 7; b >= 0; --b)
        v = (v << 8) | img[off + b];
    return std::bit_cast<double>(v);
}

// The two bytes join as an int from 0 to 65535 and the cast brings back the sign: 0xD4, 0xFE give
// 0xFED4 = 65236, which becomes -300.
int16_t i16at(const Image& img, std::size_t off) {
    return static_cast<int16_t>(img[off] | (img[off + 1] << 8));
}

// The file layout, written out field by field.
struct LoopField {
    const char* name;
    std::size_t offset;
    // One of f64 and i16 is set and the other is empty; the tests tell the field's type by which
    // one can be called.
    std::function<double&(loopdef&)> f64;
    std::function<int16_t&(loopdef&)> i16;
};

// The member name serves both as text and inside the lambda, so the name compared and the member
// accessed cannot drift apart.
#define D(name, off)                                                                               \
    LoopField {                                                                                    \
#name, off, [](loopdef & l) -> double& { return l.name; }, nullptr                         \
    }
#define I(name, off)                                                                               \
    LoopField {                                                                                    \
#name, off, nullptr, [](loopdef & l) -> int16_t& { return l.name; }                        \
    }

// Rows must stay in ascending offset order, because FieldTableMatchesTheFileLayout walks them
// beside imagefields(). The cv array has no row and is handled by each test: it fills the bytes
// from the end of opnormal, 236 + 2 = 238, to spscale at 238 + 102 * 8 = 1054.
const std::vector<LoopField>& loopfields() {
    static const std::vector<LoopField> f = {
        D(sp, 0),          D(pv, 8),         D(po, 16),         D(sphi, 24),      D(splo, 32),
        D(pvhi, 40),       D(pvlo, 48),      D(pohi, 56),       D(polo, 64),      D(p, 72),
        D(i, 80),          D(d, 88),         D(dband, 96),      D(dout, 104),     D(pdlast, 112),
        D(pvlast, 120),    D(procgain, 128), D(proctc, 136),    D(procdb, 144),   D(lastpo, 152),
        D(lastsp, 160),    D(actgain, 168),  D(backlash, 176),  D(stiction, 184), D(wnoise, 192),
        D(amplitude, 200), D(period, 208),   I(swave, 216),     I(podir, 218),    I(status, 220),
        I(mode, 222),      I(valve, 224),    I(id, 226),        I(loalm, 228),    I(hialm, 230),
        I(loophi, 232),    I(looplo, 234),   I(opnormal, 236),  D(spscale, 1054), D(pvscale, 1062),
        D(poscale, 1070),  I(plotx, 1078),   I(gbuffndx, 1080),
    };
    return f;
}
#undef D
#undef I

// A loop record takes 1082 bytes, its last field gbuffndx ending at 1080 + 2. So 38 + 1082 = 1120,
// 1120 + 1082 = 2202, and the third record ends at 3284, where vlv[4] begins.
constexpr std::size_t loopat[3] = {38, 1120, 2202};

// Start-up defaults on a cleared plant: initloop leaves the trace fields alone,
// so nothing an earlier test left there may leak in.
void fresh(std::uint32_t seed) {
    plant = plantdef{};
    initsim(seed);
}

TEST(ImageLayout, FieldTableMatchesTheFileLayout) {
    std::vector<std::pair<std::string, std::size_t>> want = {
        {"tloop", 0},  {"timefac", 8},     {"zoom", 16},      {"pump1", 18},
        {"pump2", 20}, {"tankmaxvol", 22}, {"tanknowvol", 30}};
    for (int n = 0; n < 3; ++n) {
        const std::string pre = "loop[" + std::to_string(n) + "].";
        for (const LoopField& f : loopfields()) {
            want.emplace_back(pre + f.name, loopat[n] + f.offset);
            if (f.offset == 236) want.emplace_back(pre + "cv", loopat[n] + 238);
        }
    }
    const char* pts[] = {"p5", "p10", "p20", "p30", "p40", "p50", "p60", "p70", "p80", "p90"};
    for (int j = 0; j < 10; ++j)
        want.emplace_back(std::string("vlv[4].") + pts[j], 3284 + 8 * j);

    const auto table = imagefields();
    // Has to be fatal, as the loop below indexes want by the table's size. The expected list holds
    // 7 + 3 * 44 + 10 = 149 entries.
    ASSERT_EQ(table.size(), want.size());
    std::size_t next = 0;
    for (std::size_t k = 0; k < table.size(); ++k) {
        EXPECT_EQ(table[k].name, want[k].first);
        EXPECT_EQ(table[k].offset, want[k].second) << want[k].first;
        // next is where the previous field ended, so an offset above it means a gap and one below
        // it an overlap.
        EXPECT_EQ(table[k].offset, next) << "gap or overlap before " << want[k].first;
        next += table[k].count * (table[k].type == imagetype::f64 ? 8 : 2);
    }
    EXPECT_EQ(next, imagesize);
    EXPECT_EQ(imagesize, 3364u);
}

TEST(ImageLayout, DefaultsAtTheirOffsets) {
    fresh(1);
    vlv[4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10.5};
    const Image img = encoded();
    ASSERT_EQ(img.size(), 3364u);
    // 0.25 is 0x3FD0000000000000, least significant byte first
    const std::uint8_t tloop[8] = {0, 0, 0, 0, 0, 0, 0xD0, 0x3F};
    EXPECT_EQ(std::memcmp(img.data(), tloop, 8), 0);
    EXPECT_EQ(img[16], 2);
    EXPECT_EQ(img[17], 0);
    EXPECT_EQ(f64at(img, 8), 0.025);
    EXPECT_EQ(i16at(img, 18), 1);
    EXPECT_EQ(i16at(img, 20), 1);
    EXPECT_EQ(f64at(img, 22), 1000.0);
    EXPECT_EQ(f64at(img, 30), 250.0);
    EXPECT_EQ(f64at(img, 38 + 0), 100.0);
    EXPECT_EQ(f64at(img, 38 + 8), 50.0);
    EXPECT_EQ(f64at(img, 1120 + 0), 50.0);
    EXPECT_EQ(f64at(img, 2202 + 24), 500.0);
    EXPECT_EQ(f64at(img, 1120 + 72), 0.32);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(i16at(img, loopat[n] + 226), n);
        EXPECT_EQ(i16at(img, loopat[n] + 224), 1);
        EXPECT_EQ(i16at(img, loopat[n] + 220), 1);
        EXPECT_EQ(i16at(img, loopat[n] + 230), 90);
    }
    EXPECT_EQ(i16at(img, 1120 + 236), 0);
    EXPECT_EQ(f64at(img, 38 + 238 + 8 * 30), 30.0);   // direct linear
    EXPECT_EQ(f64at(img, 1120 + 238 + 8 * 30), 70.0); // reverse linear
    EXPECT_EQ(f64at(img, 1120 + 238 + 8 * 101), 0.0);
    EXPECT_EQ(f64at(img, 2202 + 1054), 500.0);
    EXPECT_EQ(f64at(img, 3284), 1.0);
    EXPECT_EQ(f64at(img, 3356), 10.5);
}

// Every field set to its own value lands at its own offset.
TEST(ImageLayout, EveryFieldAtItsOffset) {
    fresh(1);
    plantdef& p = plant;
    p.tloop = -1.5;
    p.timefac = 2.5;
    p.zoom = -300;
    p.pump1 = 7;
    p.pump2 = 0x1234;
    p.tankmaxvol = 3.25;
    p.tanknowvol = 4.75;
    for (int n = 0; n < 3; ++n) {
        int k = 0;
        for (const LoopField& f : loopfields()) {
            ++k;
            // k counts rows from 1 and the loop number shifts the value, so swapped fields show
            // up: sp of loop 1 gets 1001.5, gbuffndx of loop 2 gets -243. The halves are exact in
            // binary, which allows EXPECT_EQ.
            if (f.f64) f.f64(p.loop[n]) = 1000.0 * n + k + 0.5;
            if (f.i16) f.i16(p.loop[n]) = static_cast<int16_t>(-(100 * n + k));
        }
        for (int e = 0; e < 102; ++e)
            p.loop[n].cv[e] = -(n * 1000.0 + e) - 0.25;
    }
    vlv[4] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // Encoding writes numbers as they stand. A zoom of -300 is outside what decodeimage would
    // keep, so this plant is only encoded here, not read back.
    const Image img = encoded();
    EXPECT_EQ(f64at(img, 0), -1.5);
    EXPECT_EQ(f64at(img, 8), 2.5);
    EXPECT_EQ(i16at(img, 16), -300);
    EXPECT_EQ(i16at(img, 18), 7);
    EXPECT_EQ(img[20], 0x34);
    EXPECT_EQ(img[21], 0x12);
    EXPECT_EQ(f64at(img, 22), 3.25);
    EXPECT_EQ(f64at(img, 30), 4.75);
    for (int n = 0; n < 3; ++n) {
        int k = 0;
        for (const LoopField& f : loopfields()) {
            ++k;
            const std::size_t off = loopat[n] + f.offset;
            if (f.f64) {
                EXPECT_EQ(f64at(img, off), 1000.0 * n + k + 0.5) << n << f.name;
            } else {
                EXPECT_EQ(i16at(img, off), -(100 * n + k)) << n << f.name;
            }
        }
        for (int e = 0; e < 102; ++e)
            EXPECT_EQ(f64at(img, loopat[n] + 238 + 8 * e), -(n * 1000.0 + e) - 0.25);
    }
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(f64at(img, 3284 + 8 * j), 11.0 + j);
}

// A plant that has run a while with every imperfection on: no field is at a default.
void runawhile() {
    // The fixed seed makes each call end in the same state, which DecodeRestoresEveryByte relies
    // on when it repeats the run.
    fresh(5);
    for (loopdef& l : plant.loop) {
        l.procdb = 1.0;
        l.backlash = 1.5;
        l.stiction = 0.5;
        l.wnoise = 2.0;
        l.swave = 1;
        l.plotx = 77;
        // An even number within 0 to 598, which decodeimage keeps; an unusable one would come back
        // as 0 and spoil the round trip.
        l.gbuffndx = 46;
    }
    plant.loop[1].status = 0;
    plant.loop[1].po = 12.5;
    vlv[4] = {1, 3, 5, 7, 11, 13, 17, 19, 23, 29};
    plant.loop[2].valve = 4;
    // Called after the valve type is set, since it fills the loop's cv table for that type.
    loadcv(&plant.loop[2]);
    for (int k = 0; k < 300; ++k)
        plantsim();
}

TEST(ImageRoundTrip, DecodeRestoresEveryByte) {
    for (bool ran : {false, true}) {
        if (ran)
            runawhile();
        else
            fresh(1);
        const Image img = encoded();
        plant = plantdef{};
        vlv[4] = vlvdef{};
        EXPECT_EQ(decodeimage(img.data(), img.size()), imagesize);
        EXPECT_EQ(encoded(), img) << ran;
    }
    // the decoded plant carries on exactly as the original would have
    runawhile();
    const Image img = encoded();
    // This step moves the generator and the dead-time state past the moment img was taken, so the
    // run has to be repeated before decoding. Only plant is wiped after that, and the hidden state
    // stays.
    plantsim();
    const Image next = encoded();
    runawhile(); // the same generator and dead-time state, which the image does not hold
    plant = plantdef{};
    decodeimage(img.data(), img.size());
    plantsim();
    EXPECT_EQ(encoded(), next);
}

// The cuts fall between fields and inside them: 17 takes only the low byte of zoom, and 37 leaves
// out the top byte of tanknowvol. A cut number is joined from new bytes up to n and old ones after
// it, so the comparison holds only while decodeimage has nothing to mend in the joined value.
TEST(ImageRoundTrip, ShortImageReplacesOnlyItsPrefix) {
    runawhile();
    const Image b = encoded();
    for (std::size_t n :
         {0u, 1u, 5u, 8u, 17u, 37u, 38u, 39u, 500u, 1120u, 2201u, 3283u, 3284u, 3290u, 3363u}) {
        fresh(1);
        const Image a = encoded();
        EXPECT_EQ(decodeimage(b.data(), n), n);
        const Image got = encoded();
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, b.begin())) << n;
        EXPECT_TRUE(std::equal(got.begin() + n, got.end(), a.begin() + n)) << n;
    }
}

TEST(ImageRoundTrip, LongerInputIsReadOnlyToItsEnd) {
    runawhile();
    Image b = encoded();
    b.resize(5000, 0xFF);
    fresh(1);
    EXPECT_EQ(decodeimage(b.data(), b.size()), imagesize);
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + imagesize, encoded().begin()));
}

struct MendCase {
    const char* what;
    std::size_t offset;
    int16_t bad;
    int16_t mended;
};

class Mend : public ::testing::TestWithParam<MendCase> {};

TEST_P(Mend, UnusableNumbersAreReplaced) {
    const MendCase c = GetParam();
    fresh(1);
    Image img = encoded();
    img[c.offset] = static_cast<std::uint8_t>(c.bad);
    img[c.offset + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(c.bad) >> 8);
    decodeimage(img.data(), img.size());
    EXPECT_EQ(i16at(encoded(), c.offset), c.mended) << c.what;
}

// A valve type outside 0 to 4 becomes 1. An id outside 0 to 2 becomes the loop's own index, so -4
// on loop 2 gives 2, while id 2 on loop 0 is in range and stays. gbuffndx must be even and within
// 0 to 598, otherwise it becomes 0. zoom is clamped to 1 to 9, and plotx is taken unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mend,
    ::testing::Values(MendCase{"valve 9", 1120 + 224, 9, 1}, MendCase{"valve -1", 38 + 224, -1, 1},
                      MendCase{"valve 4", 38 + 224, 4, 4}, MendCase{"id -4", 2202 + 226, -4, 2},
                      MendCase{"id 3", 1120 + 226, 3, 1},
                      MendCase{"id 2 on loop 0", 38 + 226, 2, 2},
                      MendCase{"gbuffndx 600", 38 + 1080, 600, 0},
                      MendCase{"gbuffndx odd", 1120 + 1080, 7, 0},
                      MendCase{"gbuffndx -2", 2202 + 1080, -2, 0},
                      MendCase{"gbuffndx 598", 2202 + 1080, 598, 598}, MendCase{"zoom 0", 16, 0, 1},
                      MendCase{"zoom 12", 16, 12, 9}, MendCase{"zoom 9", 16, 9, 9},
                      MendCase{"plotx kept", 38 + 1078, -5000, -5000}));

// A plain TEST that shares only the name Mend: the parameterised cases register under Cases/Mend,
// so the two suites do not clash.
TEST(Mend, NonFiniteNumbersBecomeZero) {
    fresh(1);
    Image img = encoded();
    auto put = [&](std::size_t off, double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int b = 0; b < 8; ++b)
            img[off + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    };
    put(0, std::numeric_limits<double>::quiet_NaN());
    put(22, std::numeric_limits<double>::infinity());
    put(38 + 8, -std::numeric_limits<double>::infinity());
    put(1120 + 238 + 8 * 50, std::numeric_limits<double>::signaling_NaN());
    put(3356, std::numeric_limits<double>::quiet_NaN());
    put(2202 + 208, 1e300); // finite: kept
    decodeimage(img.data(), img.size());
    EXPECT_EQ(plant.tloop, 0.0);
    EXPECT_EQ(plant.tankmaxvol, 0.0);
    EXPECT_EQ(plant.loop[0].pv, 0.0);
    EXPECT_EQ(plant.loop[1].cv[50], 0.0);
    EXPECT_EQ(vlv[4].p90, 0.0);
    EXPECT_EQ(plant.loop[2].period, 1e300);
    // The neighbour of the bad entry 50 keeps 100 - 49 = 51, so one bad number does not cost the
    // rest of the table.
    EXPECT_EQ(plant.loop[1].cv[49], 51.0);
}

// Every number a loaded image can hold, read back through the field table.
void expectusable(const char* when) {
    // Going through the encoded form lets one loop over imagefields() reach the cv entries and
    // vlv[4] too. A failed ASSERT leaves only this helper, so the tests ask HasFatalFailure()
    // whether to stop.
    const Image img = encoded();
    for (const imagefield& f : imagefields()) {
        for (int k = 0; k < f.count; ++k) {
            if (f.type == imagetype::f64) {
                ASSERT_TRUE(std::isfinite(f64at(img, f.offset + 8 * k)))
                    << when << " " << f.name << "[" << k << "]";
            }
        }
    }
    for (const loopdef& l : plant.loop) {
        ASSERT_GE(l.valve, 0);
        ASSERT_LE(l.valve, 4);
        ASSERT_GE(l.id, 0);
        ASSERT_LE(l.id, 2);
        ASSERT_GE(l.gbuffndx, 0);
        ASSERT_LE(l.gbuffndx, 598);
    }
    ASSERT_GE(plant.zoom, 1);
    ASSERT_LE(plant.zoom, 9);
}

void runandcheck(const char* what) {
    expectusable(what);
    // Checks after each hundredth step. loadcv runs only after the check, so the cv tables from
    // the image are left to plantsim for the first 100 steps, and the check behind the loop covers
    // the last reload.
    for (int step = 0; step < 1000; ++step) {
        plantsim();
        if (step % 100 == 99) {
            expectusable(what);
            for (loopdef& l : plant.loop)
                loadcv(&l); // a valve type chosen after loading
        }
    }
    expectusable(what);
}

TEST(GarbageImages, RandomBytesLoadAndRun) {
    // The fixed seed makes a failing round repeatable with one standard library;
    // uniform_int_distribution may give another sequence in a different one.
    std::mt19937 gen(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    Image img(imagesize);
    for (int round = 0; round < 150; ++round) {
        fresh(static_cast<std::uint32_t>(round));
        for (auto& b : img)
            b = static_cast<std::uint8_t>(byte(gen));
        decodeimage(img.data(), img.size());
        runandcheck(("random image " + std::to_string(round)).c_str());
        if (HasFatalFailure()) return;
    }
}

// Numbers that are finite but absurd: overflow to infinity inside a step must not
// leave NaN or infinity behind.
TEST(GarbageImages, ExtremeFiniteNumbersStayFinite) {
    const double extremes[] = {1e300,
                               -1e300,
                               std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::denorm_min(),
                               1e-300,
                               4e15};
    for (double x : extremes) {
        for (bool alternate : {false, true}) {
            fresh(1);
            Image img = encoded();
            int k = 0;
            for (const imagefield& f : imagefields()) {
                if (f.type != imagetype::f64) continue;
                for (int e = 0; e < f.count; ++e, ++k) {
                    // k runs on across fields and array entries, so with alternate set each double
                    // has the opposite sign to the one before it in the image.
                    const double v = alternate && (k % 2) ? -x : x;
                    const auto bits = std::bit_cast<std::uint64_t>(v);
                    for (int b = 0; b < 8; ++b)
                        img[f.offset + 8 * e + b] = static_cast<std::uint8_t>(bits >> (8 * b));
                }
            }
            decodeimage(img.data(), img.size());
            for (loopdef& l : plant.loop)
                l.status = 1;
            // Mode 0 reads the tuning as percent band and minutes, so that conversion meets the
            // extremes too.
            plant.loop[1].mode = 0;
            runandcheck(("extreme " + std::to_string(x)).c_str());
            if (HasFatalFailure()) return;
        }
    }
}

} // namespace
