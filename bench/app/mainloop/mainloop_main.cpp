// The program's own main loop on the host KORVAL_VIDEO names (headless or the sdl window).
//
//   bench_mainloop fast [steps]    time factor 0: steps with the trend shown and with the
//                                  overview shown, each against a plain loop of plantsim alone
//                                  measured in the same run (three rounds)
//   bench_mainloop pace [seconds]  the default time factor in real time: steps per second and
//                                  the CPU the process used, trend view and overview running,
//                                  and stopped
//
// headless: KORVAL_VIDEO=headless bench_mainloop fast (pacing needs a real clock: sdl only)
// window:   xvfb-run -a -s '-screen 0 1600x1200x24' env KORVAL_VIDEO=sdl bench_mainloop fast
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "display/gwin.h"
#include "display/trend.h"
#include "platform/host.h"
#include "sim/globals.h"
#include "sim/plant.h"
#include "sim/process.h"

namespace {
using clk = std::chrono::steady_clock;

double seconds_since(clk::time_point t0) {
    return std::chrono::duration<double>(clk::now() - t0).count();
}

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

plantdef start_plant;

// The same plant for every case: the defaults as the program started.
void fresh_plant(double timefac) {
    plant = start_plant;
    plant.timefac = timefac;
    resetsimtime();
}

void show(int view) {
    curview = static_cast<int16_t>(view);
    clrgwin();
    showgraph();
}

double plantsim_rate(long steps) {
    fresh_plant(0.0);
    const auto t0 = clk::now();
    for (long i = 0; i < steps; ++i)
        plantsim();
    const double s = seconds_since(t0);
    if (!(plant.loop[0].pv == plant.loop[0].pv)) std::puts("plantsim gave NaN"); // keeps the loop
    return double(steps) / s;
}

double fastmode_rate(int view, long steps) {
    fresh_plant(0.0);
    show(view);
    togglesim();
    const uint64_t first = clkcnt;
    const auto t0 = clk::now();
    uint16_t key = 0;
    while (clkcnt - first < uint64_t(steps))
        key = mainpass(key);
    const double s = seconds_since(t0);
    const long taken = long(clkcnt - first);
    togglesim();
    return double(taken) / s;
}

// Runs the main loop for `seconds` of real time; steps per second and CPU share of a core.
void paced(const char* what, int view, bool running, double seconds) {
    fresh_plant(start_plant.timefac);
    show(view);
    if (running) togglesim();
    // Settle first: the first step comes at once, and the first presents fill the window.
    uint16_t key = 0;
    for (auto t0 = clk::now(); seconds_since(t0) < 1.0;)
        key = mainpass(key);
    const uint64_t first = clkcnt;
    const double c0 = cpu_seconds();
    const auto t0 = clk::now();
    while (seconds_since(t0) < seconds)
        key = mainpass(key);
    const double wall = seconds_since(t0), cpu = cpu_seconds() - c0;
    if (running) togglesim();
    std::printf("%-20s %8.3f steps/s over %.1f s (%llu steps), cpu %.2f%% of a core\n", what,
                double(clkcnt - first) / wall, wall,
                static_cast<unsigned long long>(clkcnt - first), 100.0 * cpu / wall);
    std::fflush(stdout);
}
} // namespace

namespace {
// The program's directory, removed however the run ends (the quit hook exits).
std::string workdir;
void removeworkdir() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(workdir, ec);
}
} // namespace

int main(int argc, char* argv[]) {
    const bool pace = argc > 1 && std::strcmp(argv[1], "pace") == 0;
    if (argc > 1 && !pace && std::strcmp(argv[1], "fast") != 0) {
        std::fprintf(stderr, "usage: bench_mainloop fast [steps] | pace [seconds]\n");
        return 2;
    }
    const double amount = argc > 2 ? std::atof(argv[2]) : pace ? 30.0 : 100000.0;
    std::string tmpl = (std::filesystem::temp_directory_path() / "korval_mainloop_XXXXXX").string();
    if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) return 1; // no default.dat: the defaults
    workdir = tmpl;
    std::atexit(removeworkdir);
    // A headless run ends with its script; this one keeps it going for the whole measurement.
    // Paced, it also wakes the stopped program once a second so the measurement can end.
    if (std::FILE* f = std::fopen("keepalive.script", "w")) {
        if (pace)
            for (int n = 0; n < 3 * int(amount) + 30; ++n)
                std::fputs("wait 1\n", f);
        else
            std::fputs("wait 86400\n", f);
        std::fclose(f);
    }
    setenv("KORVAL_SCRIPT", "keepalive.script", 1);
    setenv("KORVAL_SEED", "1", 0);
    char name[] = "korval";
    char* args[] = {name, nullptr};
    if (startup(1, args) != -1) {
        std::fprintf(stderr, "bench_mainloop: the program did not start\n");
        return 1;
    }
    start_plant = plant;
    const char* host = pc::host_is_headless() ? "headless" : "window";
    if (pace) {
        if (pc::host_is_headless()) {
            std::fprintf(stderr, "bench_mainloop: pacing needs the real clock of the sdl host\n");
        } else {
            paced("trend view, running", 0, true, amount);
            paced("overview, running", 1, true, amount);
            paced("stopped", 1, false, amount);
        }
    } else {
        const long steps = long(amount);
        for (int round = 1; round <= 3; ++round) {
            const double base = plantsim_rate(steps);
            const double trend = fastmode_rate(0, steps);
            const double overview = fastmode_rate(1, steps);
            std::printf(
                "%s round %d, %ld steps: plantsim alone %.0f steps/s; trend shown %.0f "
                "steps/s (%.4f of plantsim); overview shown %.0f steps/s (%.4f of plantsim)\n",
                host, round, steps, base, trend, trend / base, overview, overview / base);
            std::fflush(stdout);
        }
    }
    finishrun();
    unlink("keepalive.script");
    rmdir(tmpl.c_str());
    return 0;
}
