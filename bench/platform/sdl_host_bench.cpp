// The sdl host's costs: one frame converted, uploaded and presented; CPU while idle.
// Run under a display, e.g.: xvfb-run -a bench_platform --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/video.h"

namespace {

bool start_sdl() {
    setenv("KORVAL_VIDEO", "sdl", 1);
    unsetenv("KORVAL_SCRIPT");
    if (!pc::host_start()) return false;
    int d = EGA, m = EGAHI;
    initgraph(&d, &m, "");
    for (int i = 0; i < 350; i += 7) {
        setcolor(i % 16);
        line(0, i, 639, 349 - i);
    }
    return true;
}

double cpu_seconds() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Arg 0: convert and upload only; 1: also scale into the window and present.
void BM_SdlFrame(benchmark::State& state) {
    if (!start_sdl()) {
        state.SkipWithError("no display");
        return;
    }
    state.SetLabel(pc::detail::sdl_renderer_name());
    uint8_t* fb = pc::video_framebuffer();
    int n = 0;
    for (auto _ : state) {
        fb[(n * 641) % (640 * 350)] ^= 15;  // a changed screen every frame
        pc::video_touch();
        pc::detail::sdl_draw_frame(state.range(0) != 0);
        ++n;
    }
}
BENCHMARK(BM_SdlFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Ten seconds of a program waiting for input with a wake-up every 25 ms, as a running
// simulation asks for; reports the share of one core used.
void BM_SdlIdleCpu(benchmark::State& state) {
    if (!start_sdl()) {
        state.SkipWithError("no display");
        return;
    }
    const int64_t step = state.range(0);
    for (auto _ : state) {
        double cpu0 = cpu_seconds();
        auto t0 = std::chrono::steady_clock::now();
        auto end = t0 + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            pc::host_poll();
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now()).count();
            pc::host_wake_after(step > 0 ? std::min<int64_t>(step, left) : left);
            pc::host_wait();
        }
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["cpu_percent"] = 100.0 * (cpu_seconds() - cpu0) / wall;
    }
}
BENCHMARK(BM_SdlIdleCpu)->Arg(0)->Arg(25000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
