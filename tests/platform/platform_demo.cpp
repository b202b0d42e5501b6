// A small program on the platform layer alone, for the host tests: draws a picture, echoes
// typed characters as cells, marks left presses with a dot, and ends on Esc or a quit.
// With KORVAL_DEMO_LOG set it writes what it received to that file, one line each:
// "ready", "key XXXX" (PC code in hex), "press B X Y" (button, screen pixel), "quit".
#include <cstdio>
#include <cstdlib>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {
bool quit_asked = false;
std::FILE* demo_log = nullptr;

// Flushed line by line: a test reads the file while the program still runs.
void note(const char* what, int a = -1, int b = -1, int c = -1) {
    if (!demo_log) return;
    if (a < 0)
        std::fprintf(demo_log, "%s\n", what);
    else if (b < 0)
        std::fprintf(demo_log, "%s %04X\n", what, unsigned(a));
    else
        std::fprintf(demo_log, "%s %d %d %d\n", what, a, b, c);
    std::fflush(demo_log);
}

void on_quit() {
    note("quit");
    quit_asked = true;
}
} // namespace

int main() {
    if (const char* log = std::getenv("KORVAL_DEMO_LOG"); log && *log)
        demo_log = std::fopen(log, "w");
    pc::host_set_quit_hook(on_quit);
    if (!pc::host_start() || pc::video_display_combination() != 8) {
        std::puts("This program requires a VGA display to operate");
        return 1;
    }
    int buttons = 0;
    if (!pc::mouse_reset(&buttons)) {
        std::puts("This program requires a Mouse to operate");
        return 1;
    }
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) return 1;
    setcolor(11);
    rectangle(10, 10, 629, 339);
    setcolor(14);
    circle(320, 175, 60);
    arc(320, 175, 0, 180, 80);
    setfillstyle(SOLID_FILL, 2);
    bar(40, 250, 200, 300);
    setcolor(15);
    outtextxy(40, 40, "KORVAL platform demo");
    const uint8_t* font = pc::rom_font(14);
    int col = 0;
    pc::mouse_show();
    pc::host_present();
    note("ready");
    while (!quit_asked) {
        int count, x, y;
        for (int button = 0; button < 3; ++button) {
            pc::mouse_press_info(button, &count, &x, &y);
            if (count > 0) note("press", button, x, y);
            if (count > 0 && button == 0) {
                putpixel(x, y, 12);
                pc::host_present();
            }
        }
        int b;
        pc::mouse_get(&x, &y, &b);
        if (pc::kb_hit()) {
            int k = pc::kb_getch();
            if (k == 0) {
                int scan = pc::kb_getch();
                note("key", (scan & 0xFF) << 8);
                continue;
            }
            note("key", k);
            if (k == 27) break;
            if (col < 80) {
                pc::video_put_cell(col, 24, uint8_t(k), 0x1F, font + 14 * (k & 0xFF), 8, 14);
                ++col;
            }
            continue;
        }
        pc::host_wait();
    }
    closegraph();
    pc::host_stop();
    if (demo_log) std::fclose(demo_log);
    return 0;
}
