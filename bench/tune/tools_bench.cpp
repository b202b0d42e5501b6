// The bump-test tools: a model fit on 4,096 recorded samples, and the full preview table of
// Compare tunings (every rule run on a copy of the plant through both steps).
#include <benchmark/benchmark.h>

#include "sim/history.h"
#include "sim/plant.h"
#include "sim/process.h"
#include "tune/fit.h"
#include "tune/preview.h"
#include "tune/rules.h"
#include "tune/stepwindow.h"

namespace {

// 4,096 samples of loop n: settled, then MANL and a 10 % output step with 400 samples before.
korval::fitdata bumpdata(int n, double deadtime) {
    initsim(1);
    plant.loop[n].procdb = deadtime;
    for (int k = 0; k < 2400; ++k)
        plantsim();
    korval::loophistory h;
    loopdef& l = plant.loop[n];
    l.status = 0;
    double t = 0.0;
    for (int k = 0; k < 4096; ++k) {
        if (k == 400) {
            l.lastpo = l.po;
            l.po += l.po > 50 ? -10.0 : 10.0;
        }
        plantsim();
        h.add({t += plant.tloop, l.sp, l.pv, l.po, l.status});
    }
    korval::stepwindow w;
    w.found = true;
    w.first = 0;
    w.last = 4095;
    w.step = 400;
    return korval::windowdata(h, w);
}

void BM_IdentifyFirstOrder4096(benchmark::State& state) {
    const korval::fitdata d = bumpdata(2, 2.0);
    for (auto _ : state) {
        auto r = korval::fitmodel(d, korval::modelkind::firstorder, 0.25, 500.0);
        benchmark::DoNotOptimize(r.model.gain);
    }
}
BENCHMARK(BM_IdentifyFirstOrder4096)->Unit(benchmark::kMillisecond);

void BM_IdentifyLevel4096(benchmark::State& state) {
    const korval::fitdata d = bumpdata(0, 2.0);
    for (auto _ : state) {
        auto r = korval::fitmodel(d, korval::modelkind::integrating, 0.25, 200.0);
        benchmark::DoNotOptimize(r.model.gain);
    }
}
BENCHMARK(BM_IdentifyLevel4096)->Unit(benchmark::kMillisecond);

// Times the preview table of loop n for the rules of model m at lambda, on the plant as the
// caller set it up and then let settle for 600 s.
void previewtable(benchmark::State& state, int n, const korval::processmodel& m, double lambda,
                  double horizon) {
    for (int k = 0; k < 2400; ++k)
        plantsim();
    const auto rows = korval::tuningrules(m, lambda);
    for (auto _ : state) {
        auto f = korval::previewrules(n, rows, horizon);
        benchmark::DoNotOptimize(f.data());
    }
}

// Every row of the flow loop's table (7 rules) on the plant with its imperfections on.
void BM_PreviewTableFlow(benchmark::State& state) {
    initsim(1);
    for (loopdef& l : plant.loop) {
        l.procdb = 1.0;
        l.backlash = 0.5;
        l.stiction = 0.2;
    }
    previewtable(state, 2, {korval::modelkind::firstorder, 5.0, 8.0, 1.0}, 24.0, 8.0 + 1.0 + 24.0);
}
BENCHMARK(BM_PreviewTableFlow)->Unit(benchmark::kMillisecond);

void BM_PreviewTableLevel(benchmark::State& state) {
    initsim(1);
    plant.loop[0].procdb = 1.0;
    previewtable(state, 0, {korval::modelkind::integrating, 0.016667, 0.0, 1.0}, 60.0, 61.0);
}
BENCHMARK(BM_PreviewTableLevel)->Unit(benchmark::kMillisecond);

// The worst case: a model ten times too weak, so every row drives the loop into a limit
// cycle, and a lambda so long that each part of each run may go on to the step limit.
void BM_PreviewTableWorstCase(benchmark::State& state) {
    initsim(1);
    for (loopdef& l : plant.loop)
        l.procdb = 1.0;
    previewtable(state, 2, {korval::modelkind::firstorder, 0.5, 8.0, 1.0}, 2000.0,
                 8.0 + 1.0 + 2000.0);
}
BENCHMARK(BM_PreviewTableWorstCase)->Unit(benchmark::kMillisecond);

} // namespace
