// Event benchmarks: latency from a key reaching the host to the edited field cell reaching the
// framebuffer, and the CPU a program uses while it is blocked in s_getkey.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/host.h"
#include "platform/video.h"
#include "toolkit/events.h"
#include "toolkit/fields.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"
#include "toolkit/windows.h"

namespace {

using Clock = std::chrono::steady_clock;

void korval_screen() {
    d_vidtype();
    d_change(D_SYSWRTMODE, 6);
    d_change(D_SYSFAST, 1);
    d_biosfont(14);
    d_textmode(80, 50);
    g_init(6);
}

// The idle hook runs once the editor has dealt with a key and waits for the next: that is when
// the changed cell is in the framebuffer. It times the key, checks the screen changed, and
// types the next one.
struct Latency {
    int want = 0;
    std::vector<double> us;
    Clock::time_point sent;
    uint64_t generation = 0;
    int misses = 0;
} latency;

void type_next() {
    static const char digits[] = "1234567890";
    latency.generation = pc::video_generation();
    latency.sent = Clock::now();
    const int n = int(latency.us.size());
    // Home every sixth key keeps the cursor inside the six positions.
    pc::headless_key(n % 7 == 6 ? 0x4700 : digits[n % 10]);
}

void latency_idle(long, long) {
    const auto now = Clock::now();
    if (pc::video_generation() == latency.generation) ++latency.misses;
    latency.us.push_back(std::chrono::duration<double, std::micro>(now - latency.sent).count());
    if (int(latency.us.size()) >= latency.want) {
        pc::headless_key(27);
        return;
    }
    type_next();
}

void BM_FieldKeyToFramebuffer(benchmark::State& state) {
    for (auto _ : state) {
        pc::headless_start();
        korval_screen();
        s_open();
        Window w = w_open(10, 5, 40, 5);
        Field f = f_create("Process Setpoint: ", "______");
        f_return(f, 1);
        latency = Latency{};
        latency.want = int(state.range(0));
        k_idle(latency_idle);
        type_next();
        f_process(w, 1, 1, f);
        k_idle(nullptr);
        f_free(f);
        w_close(w);
    }
    std::vector<double> v = latency.us;
    std::sort(v.begin(), v.end());
    state.counters["median_us"] = v.empty() ? 0 : v[v.size() / 2];
    state.counters["p99_us"] = v.empty() ? 0 : v[v.size() * 99 / 100];
    state.counters["no_screen_change"] = latency.misses;
}
BENCHMARK(BM_FieldKeyToFramebuffer)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU time (user + system) of a process, in seconds, from /proc.
double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A child opens the real desktop window, starts the mouse and blocks in s_getkey with nothing
// installed; the parent measures its CPU over a few seconds. Needs a display (run under
// xvfb-run).
void BM_BlockedInGetkeyCpu(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under xvfb-run");
        for (auto _ : state) {
        }
        return;
    }
    double percent = 0;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("KORVAL_VIDEO", "sdl", 1);
            pc::host_stop(); // the parent's headless host came along with the fork
            if (!pc::host_start()) _exit(2);
            korval_screen();
            s_open();
            w_open(1, 1, 78, 23);
            Mouse_State m{};
            for (;;)
                s_getkey(&m);
        }
        sleep(1); // start-up
        const double before = cpu_seconds(pid);
        const auto t0 = Clock::now();
        sleep(5);
        const double used = cpu_seconds(pid) - before;
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        if (waitpid(pid, nullptr, WNOHANG) != 0) {
            state.SkipWithError("the blocked program ended early");
            return;
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        percent = 100.0 * used / wall;
    }
    state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_BlockedInGetkeyCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
