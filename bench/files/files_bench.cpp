// Opening the file box on a large directory, and saving and reading a configuration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "display/gwin.h"
#include "files/config.h"
#include "files/filebox.h"
#include "platform/headless.h"
#include "sim/globals.h"
#include "sim/plant.h"
#include "toolkit/events.h"
#include "toolkit/reset.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"
#include "toolkit/windows.h"

namespace {
namespace fs = std::filesystem;

fs::path scratch_dir(const char* tag) {
    std::string t =
        (fs::temp_directory_path() / (std::string("korval-bench-") + tag + "-XXXXXX")).string();
    return mkdtemp(t.data());
}

void screen_setup() {
    tk_reset();
    pc::headless_start();
    d_vidtype();
    screensettings();
    g_init(6);
    s_open();
}

using clk = std::chrono::steady_clock;
clk::time_point shown_at;
bool shown = false;
// The box runs the idle hook once it is drawn and waits for input: that is the first screen.
// Esc then comes through the host, as a typed key would.
void first_screen(long, long) {
    if (shown) return;
    shown = true;
    shown_at = clk::now();
    pc::headless_key(27);
}

// The first screen of the box on a directory of `count` files (made fresh, not in name order,
// and removed afterwards).
void file_box_open(benchmark::State& state, int count) {
    const fs::path dir = scratch_dir("box");
    for (int k = 0; k < count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, count > 10000 ? "P%06d.dat" : "P%05d.dat",
                      int((int64_t(k) * 7919) % count));
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        if (f) std::fclose(f);
    }
    screen_setup();
    k_idle(first_screen);
    for (auto _ : state) {
        char directory[kFbxLen], filename[kFbxLen] = " ";
        std::snprintf(directory, sizeof directory, "%s/*.dat", dir.c_str());
        shown = false;
        const auto start = clk::now();
        if (file_box(directory, filename, 20, 5) != 27 || !shown) {
            state.SkipWithError("the box did not open and wait for input");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(shown_at - start).count());
    }
    k_idle(nullptr);
    w_closeall();
    fs::remove_all(dir);
}

void BM_FileBoxOpen10000(benchmark::State& state) {
    file_box_open(state, 10000);
}
BENCHMARK(BM_FileBoxOpen10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_FileBoxOpen100000(benchmark::State& state) {
    file_box_open(state, 100000);
}
BENCHMARK(BM_FileBoxOpen100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveConfig(benchmark::State& state) {
    const fs::path dir = scratch_dir("save");
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    initsim(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(saveconfig("BENCH.dat"));
    fs::current_path(old);
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMicrosecond);

void BM_ReadConfig(benchmark::State& state) {
    const fs::path dir = scratch_dir("read");
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    initsim(1);
    saveconfig("BENCH.dat");
    for (auto _ : state)
        benchmark::DoNotOptimize(readconfig("BENCH.dat"));
    fs::current_path(old);
    fs::remove_all(dir);
}
BENCHMARK(BM_ReadConfig)->Unit(benchmark::kMicrosecond);
} // namespace
