// The sdl host's costs: one frame converted, uploaded and presented; CPU while idle.
// Run under a display, e.g.: xvfb-run -a -s '-screen 0 1600x1200x24' bench_platform
// (KORVAL_RENDER=gpu measures the renderer path instead of the window surface).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// First argument, what changes between frames: 0 one pixel, 1 one trend sample (a short
// vertical run in each of three columns and the time on the status row), 2 every pixel.
// Second argument: 0 convert and upload only; 1 also send it to the window.
void BM_SdlFrame(benchmark::State& state) {
    if (!start_sdl()) {
        state.SkipWithError("no display");
        return;
    }
    state.SetLabel(pc::detail::sdl_renderer_name());
    uint8_t* fb = pc::video_framebuffer();
    std::vector<uint8_t> pictures[2];
    pictures[0].assign(fb, fb + 640 * 350);
    pictures[1] = pictures[0];
    for (uint8_t& p : pictures[1])
        p ^= 15;
    const int64_t change = state.range(0);
    int n = 0;
    for (auto _ : state) {
        if (change == 0) {
            fb[(n * 641) % (640 * 350)] ^= 15;
        } else if (change == 1) {
            int x = 40 + n % 560;
            for (int c = 0; c < 3; ++c)
                for (int y = 0; y < 6; ++y)
                    fb[(60 + c * 90 + (n + y) % 80) * 640 + x] ^= 15;
            for (int y = 0; y < 14; ++y)
                for (int i = 0; i < 64; ++i)
                    fb[(y + 1) * 640 + 544 + i] ^= (n & 1) ? 15 : 0;
        } else {
            std::memcpy(fb, pictures[n & 1].data(), pictures[0].size());
        }
        pc::video_touch();
        pc::detail::sdl_draw_frame(state.range(1) != 0);
        ++n;
    }
}
BENCHMARK(BM_SdlFrame)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"change", "show"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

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
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
            pc::host_wake_after(step > 0 ? std::min<int64_t>(step, left) : left);
            pc::host_wait();
        }
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["cpu_percent"] = 100.0 * (cpu_seconds() - cpu0) / wall;
    }
}
BENCHMARK(BM_SdlIdleCpu)->Arg(0)->Arg(25000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
