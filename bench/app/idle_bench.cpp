// Simulation steps per second with timefac 0 (as fast as the machine allows), trend view
// and overview shown, on the headless host.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "display/trend.h"
#include "sim/globals.h"
#include "sim/plant.h"

namespace {
uclock_t fake_now = 0;
// Moves one microsecond per reading: every idle call sees the clock move, as on a real host.
uclock_t ticking() {
    return ++fake_now;
}

// The program's directory, removed when the benchmark ends.
std::string workdir;
void removeworkdir() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(workdir, ec);
}

void started(int view) {
    static bool once = false;
    if (!once) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "korval_bench_XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) std::abort();
        workdir = tmpl;
        std::atexit(removeworkdir);
        setenv("KORVAL_VIDEO", "headless", 1);
        unsetenv("KORVAL_SCRIPT");
        char name[] = "korval";
        char* argv[] = {name, nullptr};
        if (startup(1, argv) != -1) std::abort();
        clocksource = ticking;
        once = true;
    }
    if (simulate == 1) togglesim();
    curview = static_cast<int16_t>(view);
    clrgwin();
    showgraph();
    plant.timefac = 0;
    togglesim();
}

void steps(benchmark::State& state, int view) {
    started(view);
    const uint64_t before = clkcnt;
    for (auto _ : state)
        idlefunc(0, 0);
    state.counters["steps/s"] =
        benchmark::Counter(double(clkcnt - before), benchmark::Counter::kIsRate);
}

void BM_StepTrendView(benchmark::State& state) {
    steps(state, 0);
}
void BM_StepOverview(benchmark::State& state) {
    steps(state, 1);
}
} // namespace

BENCHMARK(BM_StepTrendView)->MinTime(2.0);
BENCHMARK(BM_StepOverview)->MinTime(2.0);
