// The mouse driver: position, buttons, press/release bookkeeping, confinement.
#include "platform/mouse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/internal.h"
#include "platform/video.h"

namespace pc {
namespace {
struct ButtonLog {
    int presses = 0, releases = 0;
    int press_x = 0, press_y = 0, release_x = 0, release_y = 0;
};
struct Driver {
    int x = 0, y = 0;
    int hostx = 0, hosty = 0; // where the host's pointer is, before confinement
    // Where a press counts: the ranges, or the whole cells they hold.
    int pxmin = 0, pxmax = 639, pymin = 0, pymax = 349;
    int buttons = 0;
    int counter = -1;
    int xmin = 0, xmax = 639, ymin = 0, ymax = 349;
    int dx = 0, dy = 0;
    ButtonLog log[3];
    bool unread = false;
};
Driver M;

void clamp_pos() {
    M.x = std::clamp(M.x, M.xmin, M.xmax);
    M.y = std::clamp(M.y, M.ymin, M.ymax);
}

// The host's pointer lies outside the press area (where a confined mouse could not be).
bool hostoutside() {
    return M.hostx < M.pxmin || M.hostx > M.pxmax || M.hosty < M.pymin || M.hosty > M.pymax;
}

void whole_screen() {
    M.xmin = M.pxmin = 0;
    M.ymin = M.pymin = 0;
    M.xmax = M.pxmax = std::max(0, video_width() - 1);
    M.ymax = M.pymax = std::max(0, video_height() - 1);
}

// Every read shows the program has looked at the mouse since the last scripted event. Reads
// answer from what the host's last pump left: the keyboard poll and every wait pump, and
// pumping for each of the queries of a poll would read the window system's socket many
// times a pass, and could let a release in between overtake its press.
void read() {
    M.unread = false;
}
} // namespace

namespace detail {
void mouse_reset_state() {
    M = Driver{};
    whole_screen();
    M.x = M.hostx = (M.xmax + 1) / 2;
    M.y = M.hosty = (M.ymax + 1) / 2;
}
void mouse_host_move(int x, int y) {
    int ox = M.x, oy = M.y;
    M.hostx = x;
    M.hosty = y;
    M.x = x;
    M.y = y;
    clamp_pos();
    M.dx += M.x - ox;
    M.dy += M.y - oy;
    note_input();
}
void mouse_host_button(int button, bool down) {
    if (button < 0 || button > 2) return;
    int bit = 1 << button;
    if (down == ((M.buttons & bit) != 0)) return;
    // The host's pointer goes where a mouse held to a range could not: a press outside the range
    // lands on nothing, where confined it would land on the range's edge (a dialog's OK or
    // CANCEL, clicked on while aiming at the screen behind).
    if (down && hostoutside()) return;
    ButtonLog& b = M.log[button];
    if (down) {
        M.buttons |= bit;
        ++b.presses;
        b.press_x = M.x;
        b.press_y = M.y;
    } else {
        M.buttons &= ~bit;
        ++b.releases;
        b.release_x = M.x;
        b.release_y = M.y;
    }
    note_input();
}
bool mouse_unread() {
    return M.unread;
}
void mouse_set_unread(bool unread) {
    M.unread = unread;
}
// As a mouse driver does when the video mode changes: the range becomes the new screen.
void mouse_on_mode_change() {
    whole_screen();
    clamp_pos();
}
// Where the pointer is drawn: where it is held, or, while the host's pointer lies outside the
// press area, where that one is (on the screen), so that no arrow rests on a button a click
// would not reach.
void mouse_pointer(int* x, int* y, bool* visible) {
    const bool outside = hostoutside();
    *x = outside ? std::clamp(M.hostx, 0, std::max(0, video_width() - 1)) : M.x;
    *y = outside ? std::clamp(M.hosty, 0, std::max(0, video_height() - 1)) : M.y;
    *visible = M.counter == 0;
}
} // namespace detail

bool mouse_reset(int* buttons) {
    detail::host_ensure_started();
    const char* env = std::getenv("KORVAL_MOUSE");
    if (env && std::strcmp(env, "none") == 0) {
        if (buttons) *buttons = 0;
        return false;
    }
    bool unread = M.unread;
    int held = M.buttons;
    detail::mouse_reset_state();
    M.buttons = held; // a reset does not lift a finger off a button
    M.unread = unread;
    if (buttons) *buttons = 3;
    return true;
}

void mouse_show() {
    if (M.counter < 0) ++M.counter;
}
void mouse_hide() {
    // Bounded so a runaway caller cannot wrap the counter.
    if (M.counter > -32767) --M.counter;
}
bool mouse_visible() {
    return M.counter == 0;
}

void mouse_get(int* x, int* y, int* buttons) {
    read();
    if (x) *x = M.x;
    if (y) *y = M.y;
    if (buttons) *buttons = M.buttons;
}

void mouse_set_pos(int x, int y) {
    M.x = x;
    M.y = y;
    clamp_pos();
}

namespace {
// Press or release information of one button: the count since last asked (then reset) and the
// position of the latest one; the present position for a button the mouse does not have.
int button_info(int button, int ButtonLog::*n, int ButtonLog::*bx, int ButtonLog::*by, int* count,
                int* x, int* y) {
    read();
    int c = 0, px = M.x, py = M.y;
    if (button >= 0 && button <= 2) {
        ButtonLog& b = M.log[button];
        c = b.*n;
        px = b.*bx;
        py = b.*by;
        b.*n = 0;
    }
    if (count) *count = c;
    if (x) *x = px;
    if (y) *y = py;
    return M.buttons;
}
} // namespace

int mouse_press_info(int button, int* count, int* x, int* y) {
    return button_info(button, &ButtonLog::presses, &ButtonLog::press_x, &ButtonLog::press_y, count,
                       x, y);
}

int mouse_release_info(int button, int* count, int* x, int* y) {
    return button_info(button, &ButtonLog::releases, &ButtonLog::release_x, &ButtonLog::release_y,
                       count, x, y);
}

void mouse_set_xrange(int min, int max) {
    if (min > max) std::swap(min, max);
    int limit = std::max(0, video_width() - 1);
    M.xmin = M.pxmin = std::clamp(min, 0, limit);
    M.xmax = M.pxmax = std::clamp(max, 0, limit);
    clamp_pos();
}

void mouse_set_yrange(int min, int max) {
    if (min > max) std::swap(min, max);
    int limit = std::max(0, video_height() - 1);
    M.ymin = M.pymin = std::clamp(min, 0, limit);
    M.ymax = M.pymax = std::clamp(max, 0, limit);
    clamp_pos();
}

void mouse_set_press_area(int xmin, int xmax, int ymin, int ymax) {
    M.pxmin = std::min(xmin, M.xmin);
    M.pxmax = std::max(xmax, M.xmax);
    M.pymin = std::min(ymin, M.ymin);
    M.pymax = std::max(ymax, M.ymax);
}

void mouse_motion(int* dx, int* dy) {
    read();
    if (dx) *dx = M.dx;
    if (dy) *dy = M.dy;
    M.dx = M.dy = 0;
}

} // namespace pc
