// Window composition speed in mode 6: full repaint of overlapping windows, one line of text.
#include <benchmark/benchmark.h>

#include "platform/headless.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/window.h"
#include "toolkit/reset.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"
#include "toolkit/windows.h"

namespace {

void korval_screen() {
    tk_reset();
    pc::headless_start();
    d_vidtype();
    d_change(D_SYSWRTMODE, 6);
    d_change(D_SYSFAST, 1);
    d_biosfont(14);
    d_textmode(80, 50);
    g_init(6);
}

// Eight shown windows, each overlapping the one before, with borders, titles and shadows.
void eight_windows() {
    korval_screen();
    w_open(1, 1, 78, 23);
    d_change(D_WSHADOW, 4);
    for (int i = 0; i < 7; ++i) {
        Window w = w_open(int16_t(3 + 6 * i), int16_t(2 + 2 * i), 30, 8);
        w_umessage(w, "[ WINDOW ]");
        for (int r = 0; r < 8; ++r)
            w_putsat(w, 0, int16_t(r), "0123456789abcdefghijklmnopqrst");
    }
}

void BM_FullRepaintAllCellsWritten(benchmark::State& state) {
    eight_windows();
    for (auto _ : state) {
        tk_invalidate_shadow(); // every cell composed and drawn into the framebuffer
        tk_repaint_all();
    }
    w_closeall();
}
BENCHMARK(BM_FullRepaintAllCellsWritten)->Unit(benchmark::kMicrosecond);

void BM_FullRepaintNothingChanged(benchmark::State& state) {
    eight_windows();
    for (auto _ : state)
        tk_repaint_all();
    w_closeall();
}
BENCHMARK(BM_FullRepaintNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_Put70CharLineUncovered(benchmark::State& state) {
    korval_screen();
    Window w = w_open(1, 1, 78, 23);
    const char* lines[2] = {
        "Loop LIC1000  SP  50.00  PV  49.87  OP  42.10  AUTO  tuning P 100 I 2.",
        "Loop PIC2000  SP  61.25  PV  60.02  OP  38.75  MANL  tuning P 150 I 1.",
    };
    int i = 0;
    for (auto _ : state) {
        // Alternating text: every cell of the line changes, so all 70 glyphs are drawn.
        w_putsat(w, 2, 5, lines[i ^= 1]);
    }
    w_closeall();
}
BENCHMARK(BM_Put70CharLineUncovered)->Unit(benchmark::kMicrosecond);

} // namespace
