// Save, run ahead with other settings, restore: every byte the step keeps is back and
// the plant carries on exactly as it would have.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/image.h"
#include "sim/plant.h"
#include "sim/process.h"
#include "sim/random.h"
#include "sim/state.h"

namespace {

// Stricter than ==: 0.0 and -0.0 differ, while a NaN matches the same NaN. Padding would be
// compared too, so pass only types without any.
template <class T> bool samebytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Field by field, so padding (which a copy need not carry) plays no part.
void expectsame(const simsnapshot& a, const simsnapshot& b) {
    // The image covers the plant and the user curve vlv[4]. The curves, counters, generator and
    // step state are compared separately below, and a new field in any of them goes unchecked
    // until it is added here.
    std::vector<std::uint8_t> ia(imagesize), ib(imagesize);
    encodeimage(a.plant, a.vlv[4], ia.data());
    encodeimage(b.plant, b.vlv[4], ib.data());
    EXPECT_EQ(ia, ib);
    for (int v = 0; v < 5; ++v)
        EXPECT_TRUE(samebytes(a.vlv[v], b.vlv[v])) << v;
    EXPECT_TRUE(samebytes(a.deg0, b.deg0) && samebytes(a.deg1, b.deg1) &&
                samebytes(a.deg2, b.deg2));
    EXPECT_EQ(a.randstate, b.randstate);
    for (int n = 0; n < 4; ++n) {
        const korval::loopstate& x = a.step.loop[n];
        const korval::loopstate& y = b.step.loop[n];
        EXPECT_TRUE(samebytes(x.process, y.process)) << n;
        EXPECT_TRUE(samebytes(x.shown, y.shown)) << n;
        EXPECT_EQ(x.stickcount, y.stickcount) << n;
        EXPECT_EQ(x.head, y.head) << n;
        EXPECT_TRUE(samebytes(x.history, y.history)) << n;
        // The derived values are compared together with from, the settings they were computed
        // from. If only one of the two came back, a later step could take stale values for current
        // ones.
        const korval::loopderived& p = x.derived;
        const korval::loopderived& q = y.derived;
        EXPECT_EQ(p.valid, q.valid) << n;
        // The doubles are gathered into an array because the struct mixes types and may have
        // padding. This list and the next must name the same members in the same order.
        const double pd[] = {p.lagdivisor, p.lagfactor, p.timescale,   p.noisepeak,   p.sinesteps,
                             p.sinegain,   p.drvgn,     p.intgn,       p.pinverse,    p.gain,
                             p.hilimit,    p.lolimit,   p.from.tloop,  p.from.proctc, p.from.procdb,
                             p.from.pvhi,  p.from.pvlo, p.from.wnoise, p.from.period, p.from.p,
                             p.from.i,     p.from.d};
        const double qd[] = {q.lagdivisor, q.lagfactor, q.timescale,   q.noisepeak,   q.sinesteps,
                             q.sinegain,   q.drvgn,     q.intgn,       q.pinverse,    q.gain,
                             q.hilimit,    q.lolimit,   q.from.tloop,  q.from.proctc, q.from.procdb,
                             q.from.pvhi,  q.from.pvlo, q.from.wnoise, q.from.period, q.from.p,
                             q.from.i,     q.from.d};
        EXPECT_TRUE(samebytes(pd, qd)) << n;
        EXPECT_EQ(p.delay, q.delay) << n;
        EXPECT_EQ(p.hasgain, q.hasgain) << n;
        EXPECT_EQ(p.from.mode, q.from.mode) << n;
        EXPECT_EQ(p.from.hialm, q.from.hialm) << n;
        EXPECT_EQ(p.from.loalm, q.from.loalm) << n;
    }
}

// Every imperfection on, run a while, so the hidden state is far from its start.
void busyplant() {
    initsim(11);
    for (loopdef& l : plant.loop) {
        l.procdb = 1.5;
        l.backlash = 1.0;
        l.stiction = 0.5;
        l.wnoise = 2.0;
        l.swave = 1;
        // 52 steps per cycle, so after 3000 steps the wave counters stand at 36 and not at their
        // start of 0.
        l.period = 13.0;
    }
    for (int k = 0; k < 3000; ++k)
        plantsim();
}

// Steps the live plant and returns its image after each step; the state before the first step is
// not included.
std::vector<std::vector<std::uint8_t>> images(int steps) {
    std::vector<std::vector<std::uint8_t>> out;
    for (int k = 0; k < steps; ++k) {
        plantsim();
        std::vector<std::uint8_t> img(imagesize);
        encodeimage(img.data());
        out.push_back(img);
    }
    return out;
}

TEST(Snapshot, RunAheadWithOtherTuningThenRestoreLeavesEveryByte) {
    busyplant();
    const simsnapshot saved = sim_save();
    // A preview: other tunings and dead times, thousands of steps ahead.
    for (loopdef& l : plant.loop) {
        l.p *= 2.5;
        l.i *= 0.5;
        l.procdb = 4.0;
        l.wnoise = 0.0;
    }
    // tloop and the settings changed above are all among those kept in derived.from, so the
    // restore has to undo the values computed from them as well.
    plant.tloop = 0.1;
    for (int k = 0; k < 5000; ++k)
        plantsim();
    // Guards the test itself: if the preview had not touched the hidden history, the comparison
    // after the restore would prove nothing.
    ASSERT_FALSE(samebytes(saved.step.loop[1].history, korval::stepnow.loop[1].history));
    sim_restore(saved);
    expectsame(sim_save(), saved);
}

TEST(Snapshot, RestoredPlantRepeatsTheSameSteps) {
    busyplant();
    const simsnapshot saved = sim_save();
    const auto first = images(2000);
    // The images do not carry the generator or the step state, so the end states are compared as
    // well as the 2000 images.
    const simsnapshot after = sim_save();
    sim_restore(saved);
    const auto again = images(2000);
    EXPECT_EQ(first, again);
    expectsame(sim_save(), after);
    // and restoring twice in a row changes nothing
    sim_restore(saved);
    sim_restore(saved);
    expectsame(sim_save(), saved);
}

TEST(Snapshot, HoldsTheGeneratorAndTheCurves) {
    busyplant();
    const simsnapshot saved = sim_save();
    // Drawing a number moves the generator on, so the same number can only come again if the
    // restore puts its state back.
    const int next = korval::rand();
    vlv[4].p50 = 12.0;
    // busyplant leaves this counter at 36, so 3.0 is a real change for the restore to undo.
    deg2 = 3.0;
    sim_restore(saved);
    EXPECT_EQ(korval::rand(), next);
    EXPECT_EQ(vlv[4].p50, saved.vlv[4].p50);
    EXPECT_EQ(deg2, saved.deg2);
}

} // namespace
