// Cost of one recalculation as the auto-tune dialogs do it after an edit: the results and the
// formatted result block.
#include <benchmark/benchmark.h>

#include "sim/globals.h"
#include "sim/plant.h"
#include "tune/lambda.h"

static void BM_FirstOrderRecalc(benchmark::State& state) {
    initsim(1);
    curloop = 1;
    othertuning();
    double lam = 1.0;
    for (auto _ : state) {
        lambda = lam;
        lam = lam < 9999.0 ? lam + 0.5 : 1.0;
        otherpid();
        auto block = otherblock();
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_FirstOrderRecalc);

static void BM_LevelRecalc(benchmark::State& state) {
    initsim(1);
    curloop = 0;
    leveltuning();
    double v = 1.0;
    for (auto _ : state) {
        alv = v;
        v = v < 99.0 ? v + 0.25 : 1.0;
        levelsuggest();
        levelpid();
        auto block = levelblock();
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_LevelRecalc);
