// Long runs of the plant folded into one hash each, so that any change of any bit
// of any result, in any step, shows. The expected hashes were produced by the
// implementation that was checked against the hand-worked first steps in
// process_test.cpp; a faster plant step must reproduce them exactly.
// KORVAL_PRINT_GOLDEN=1 prints every case's hash as a line of the table below,
// for the deliberate change of a behaviour the runs cover.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/image.h"
#include "sim/pid.h"
#include "sim/plant.h"
#include "sim/process.h"
#include "sim/stepstate.h"

namespace {

constexpr int steps = 20000;

struct fnv1a {
    std::uint64_t h = 14695981039346656037ull;
    void add(const void* data, std::size_t len) {
        const auto* b = static_cast<const std::uint8_t*>(data);
        for (std::size_t k = 0; k < len; ++k) {
            h ^= b[k];
            h *= 1099511628211ull;
        }
    }
};

// What a step can change: the image, the stiction counts of the four slots and the
// sine counters. (The processes' own values and delay lines show in later steps' pv.)
void fold(fnv1a& hash) {
    std::uint8_t img[imagesize];
    encodeimage(img);
    hash.add(img, sizeof img);
    int16_t counts[4];
    for (int n = 0; n < 4; ++n)
        counts[n] = korval::stepnow.loop[n].stickcount;
    hash.add(counts, sizeof counts);
    const double degs[3] = {deg0, deg1, deg2};
    hash.add(degs, sizeof degs);
}

void imperfections(double db, double bl, double st, double wn, double amp, double period) {
    for (loopdef& l : plant.loop) {
        l.procdb = db;
        l.backlash = bl;
        l.stiction = st;
        l.wnoise = wn;
        l.swave = 1;
        l.amplitude = amp;
        l.period = period;
    }
}

// Setpoints stepping between 30 and 70 percent of their ranges every 2500 steps,
// so dead time and the controllers see setpoint changes.
void setpointsteps(int step) {
    if (step % 2500 != 0) return;
    const double at = (step / 2500) % 2 ? 0.7 : 0.3;
    for (loopdef& l : plant.loop)
        l.sp = l.splo + (l.sphi - l.splo) * at;
}

void valves(int16_t valve, int16_t opnormal) {
    initsim(7);
    vlv[4] = {3.0, 8.0, 15.0, 25.0, 35.0, 48.0, 60.0, 72.0, 85.0, 93.0};
    for (loopdef& l : plant.loop) {
        l.valve = valve;
        l.opnormal = opnormal;
        loadcv(&l);
    }
    plant.loop[2].procdb = 1.0;
}

// Bytes from a fixed generator, so the image is the same on every host.
void garbage(std::uint64_t seed, bool autoloops) {
    initsim(static_cast<std::uint32_t>(seed));
    std::uint8_t img[imagesize];
    std::uint64_t s = seed;
    for (std::uint8_t& b : img) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        b = static_cast<std::uint8_t>(s >> 56);
    }
    decodeimage(img, sizeof img);
    if (autoloops)
        for (loopdef& l : plant.loop)
            l.status = 1;
}

struct golden {
    const char* name;
    std::uint64_t hash;
    void (*setup)();
    void (*perstep)(int step); // before each step; may be null
};

const golden cases[] = {
    {"DefaultsAllAuto", 0x240d154450d9fa44, [] { initsim(1); }, nullptr},
    {"DeadTimeBacklashStictionNoiseSine", 0x933826e39b03bc9c,
     [] {
         initsim(1);
         imperfections(2.0, 1.0, 0.5, 2.0, 1.0, 20.0);
     },
     nullptr},
    {"LargerImperfectionsOtherSeedSlowerRate", 0xf7192d9b288ba4fb,
     [] {
         initsim(12345);
         plant.tloop = 0.5;
         imperfections(2.9, 2.5, 1.5, 5.0, 3.0, 13.0);
     },
     setpointsteps},
    {"ManualLoopsWithDeadTime", 0xdf3519b7805d3280,
     [] {
         initsim(3);
         plant.loop[1].status = 0;
         plant.loop[2].status = 0;
         plant.loop[1].procdb = 3.0;
         plant.loop[2].wnoise = 1.0;
     },
     [](int step) {
         // The user moves the manual outputs now and then.
         if (step % 700 != 0) return;
         const int k = step / 700;
         plant.loop[1].po = 20.0 + (k % 5) * 15.0;
         plant.loop[2].po = 35.0 + (k % 3) * 10.5;
     }},
    {"HighLevelTripsTheInlet", 0xbb24025c9e107e67,
     [] {
         initsim(1);
         plant.loop[0].sp = 195.0;
     },
     nullptr},
    {"LowLevelTripsTheOutlet", 0x869dd08afd8cf012,
     [] {
         initsim(1);
         plant.loop[0].sp = 15.0;
     },
     nullptr},
    {"ProportionalBandMinutesDeadband", 0x9aba9d00cb110a9e,
     [] {
         initsim(1);
         const double pb[3] = {333.0, 312.5, 833.0};
         for (int n = 0; n < 3; ++n) {
             loopdef& l = plant.loop[n];
             l.mode = 0;
             l.p = pb[n];
             l.i = 0.1;
             l.d = 0.01;
             l.dband = 1.0;
         }
     },
     setpointsteps},
    {"GainSecondsDerivativeNoIntegral", 0x6e20e51c15c0e74e,
     [] {
         initsim(1);
         for (loopdef& l : plant.loop) {
             l.d = 0.5;
             l.dband = 2.0;
         }
         plant.loop[2].i = 0.0;
     },
     setpointsteps},
    {"QuickOpenDirect", 0x50aa0d1a58dd4a6b, [] { valves(0, 1); }, setpointsteps},
    {"QuickOpenReverse", 0x13117bc5a127ac9e, [] { valves(0, 0); }, setpointsteps},
    {"LinearDirect", 0xb6e10c21ce2fac91, [] { valves(1, 1); }, setpointsteps},
    {"LinearReverse", 0x33b4a56d6d08bf2d, [] { valves(1, 0); }, setpointsteps},
    {"ParabolicDirect", 0x93cae6bf13c31bda, [] { valves(2, 1); }, setpointsteps},
    {"ParabolicReverse", 0x8d6d1eb1636e91bf, [] { valves(2, 0); }, setpointsteps},
    {"EqualPercentDirect", 0xa9a1b8b37fa4fbc1, [] { valves(3, 1); }, setpointsteps},
    {"EqualPercentReverse", 0x9820b3fae4142f73, [] { valves(3, 0); }, setpointsteps},
    {"UserDefinedDirect", 0x7ca52567fc0e94e2, [] { valves(4, 1); }, setpointsteps},
    {"UserDefinedReverse", 0x90efb98a35900076, [] { valves(4, 0); }, setpointsteps},
    {"ZeroCapacityTimeConstantPeriodAndWideOutputs", 0x33643278ddc9031d,
     [] {
         initsim(5);
         plant.tankmaxvol = 0.0;
         for (loopdef& l : plant.loop) {
             l.proctc = 0.0;
             l.period = 0.0;
             l.swave = 1;
             l.pohi = 150.0;
             l.polo = -30.0;
         }
         plant.loop[1].period = 1e6; // an angle step that rounds to 0
     },
     setpointsteps},
    {"ZeroControllerRate", 0x4a5e7159b124be1b,
     [] {
         initsim(1);
         plant.tloop = 0.0;
         imperfections(2.0, 1.0, 0.5, 2.0, 1.0, 20.0);
         plant.loop[0].d = 1.0;
     },
     setpointsteps},
    {"OtherModeAndLoopNumber", 0x9a3d2c9e354130bc,
     [] {
         initsim(1);
         plant.loop[1].mode = 2;
         plant.loop[2].id = 5;
     },
     nullptr},
    // Records whose loop numbers run other loops' models: a model then sees outputs
    // that its own loop's controller has already moved in this step.
    {"LoopNumbersSwapped", 0x72b1dd327ac61ccf,
     [] {
         initsim(2);
         plant.loop[0].id = 2;
         plant.loop[2].id = 0;
         imperfections(1.0, 0.5, 0.5, 1.0, 1.0, 20.0);
     },
     setpointsteps},
    {"PressureModelTwice", 0xf13c967b5bbb7f7e,
     [] {
         initsim(2);
         plant.loop[2].id = 1;
         plant.loop[0].id = 1;
     },
     setpointsteps},
    {"GarbageImage", 0xb850c38599b207ae, [] { garbage(0x5eed, false); }, nullptr},
    {"GarbageImageAllAuto", 0x78a71cd6d80d5034, [] { garbage(0xbadf00d, true); }, nullptr},
    {"GarbageImageAllAutoAgain", 0x90edc5d42b43c086, [] { garbage(20240611, true); }, nullptr},
};

void PrintTo(const golden& g, std::ostream* os) {
    *os << g.name;
}

class Golden : public ::testing::TestWithParam<golden> {};

TEST_P(Golden, EveryStepBitForBit) {
    const golden& g = GetParam();
    plant = plantdef{}; // as at program start: start-up leaves podir, plotx and gbuffndx alone
    g.setup();
    fnv1a hash;
    fold(hash);
    for (int step = 0; step < steps; ++step) {
        if (g.perstep) g.perstep(step);
        plantsim();
        fold(hash);
    }
    char got[32];
    std::snprintf(got, sizeof got, "0x%016llx", static_cast<unsigned long long>(hash.h));
    if (const char* print = std::getenv("KORVAL_PRINT_GOLDEN"); print && *print == '1')
        std::printf("golden {\"%s\", %s%s}\n", g.name, got, hash.h == g.hash ? "" : "  (changed)");
    EXPECT_EQ(hash.h, g.hash) << g.name << " gives " << got;
}

INSTANTIATE_TEST_SUITE_P(Runs, Golden, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<golden>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
