// A small program on the platform layer alone, for the host tests: draws a picture, echoes
// typed characters as cells, marks left presses with a dot, and ends on Esc or a quit.
#include <cstdio>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {
bool g_quit = false;
void on_quit() { g_quit = true; }
}  // namespace

int main() {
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
    while (!g_quit) {
        int count, x, y;
        pc::mouse_press_info(0, &count, &x, &y);
        if (count > 0) {
            putpixel(x, y, 12);
            pc::host_present();
        }
        int b;
        pc::mouse_get(&x, &y, &b);
        if (pc::kb_hit()) {
            int k = pc::kb_getch();
            if (k == 27) break;
            if (k == 0) {
                pc::kb_getch();
                continue;
            }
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
    return 0;
}
