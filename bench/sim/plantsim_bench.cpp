#include <benchmark/benchmark.h>

#include "sim/plant.h"
#include "sim/process.h"

namespace {

// The plant drifts far from its start over millions of steps; restart it now
// and then (outside the timing) so every figure is of a plant in normal work.
template <class Setup> void run(benchmark::State& state, Setup setup) {
    setup();
    int steps = 0;
    for (auto _ : state) {
        plantsim();
        // Read through a copy: the writable form of DoNotOptimize may hand a register
        // back into the double and so change the plant it measures.
        const double pv = plant.loop[0].pv;
        benchmark::DoNotOptimize(pv);
        if (++steps == 20000) {
            state.PauseTiming();
            setup();
            steps = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlantsimDefaults(benchmark::State& state) {
    run(state, [] { initsim(1); });
}

void BM_PlantsimImperfect(benchmark::State& state) {
    run(state, [] {
        initsim(1);
        for (loopdef& l : plant.loop) {
            l.procdb = 2.0;
            l.backlash = 1.0;
            l.stiction = 0.5;
            l.wnoise = 2.0;
            l.swave = 1;
        }
    });
}

} // namespace

BENCHMARK(BM_PlantsimDefaults);
BENCHMARK(BM_PlantsimImperfect);
