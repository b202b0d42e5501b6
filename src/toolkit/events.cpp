// Keyboard and mouse events: the key ring, the idle hook, mouse polling, the event queue and
// the focus. Hot keys and mouse regions have files of their own (events_hotkeys.cpp,
// events_regions.cpp).
#include "toolkit/events.h"

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "toolkit/internal/control.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/field.h"
#include "toolkit/internal/region.h"
#include "toolkit/internal/reset.h"
#include "toolkit/internal/ring.h"
#include "toolkit/screen.h"

// Merges keyboard and mouse input into one stream for the program. Keys wait in one ring and mouse
// events or posted messages in another; k_ready fills the first and poll_mouse the second.
// read_stream empties the event queue before it looks at keys, and sleeps in the host only when
// both are empty. Hot keys and mouse regions may consume input before the caller sees it. s_open
// must succeed before mouse polling yields anything.
uint32_t ex_keycount = 0;
uint32_t ex_eventcount = 0;
K_Idle ex_idle = nullptr;
Window ex_focus = nullptr;
Mouse_Info ex_mouse = {0, -1, -1, -1, 0};

namespace {

// Set while the idle hook runs, so a hook that itself calls k_ready is not entered again.
bool idle_running = false;

// The names after OP_K_READY count on from 300 (OP_K_GETKEY is 301), so inserting one shifts all
// that follow it.
enum : int16_t {
    OP_K_UNGETKEY = 97,
    OP_K_ADDKEY = 151,
    OP_S_ACTIVATE = 170,
    OP_K_READY = 300,
    OP_K_GETKEY,
    OP_K_FLUSH,
    OP_K_IDLE,
    OP_K_ACTIVATE,
    OP_K_DEACTIVATE,
    OP_S_OPEN,
    OP_S_CLOSE,
    OP_S_ON,
    OP_S_OFF,
    OP_S_KEYREADY,
    OP_S_GETKEY,
    OP_S_GETCLICK,
    OP_S_UNGETKEY,
    OP_S_SEND_MESSAGE,
    OP_S_WLIMIT,
    OP_S_DEACTIVATE,
    OP_S_SETFOCUS,
    OP_S_GETWINDOW,
    OP_S_DBLCLICK,
    OP_S_GETSTATE,
    OP_S_SETPOS,
};

// ---------------------------------------------------------------- key ring and event queue

Ring<Uword, 64> ring;
Ring<Mouse_State, 16> queue;

// One key from the console, or -1.
int read_system_key() {
    int c = pc::kb_getch();
    if (c < 0) return -1;
    // Plain keys keep the low byte. An extended key arrives as zero and a scan code, which moves
    // to the high byte: 0, 0x3B gives 0x3B00.
    if (c != 0) return c & 0xFF;
    int scan = pc::kb_getch();
    while (scan < 0) { // the scan code of an extended key always follows its zero
        pc::host_wait();
        scan = pc::kb_getch();
    }
    return (scan & 0xFF) << 8;
}

// ---------------------------------------------------------------- the mouse

void queue_event(Uword code, int x, int y, int count, int buttons) {
    // Returning here also leaves lastcol and lastrow alone, so a movement that found no room is
    // noticed again by the next poll if the pointer is still in another cell.
    if (queue.full()) return; // a full queue silently drops new mouse events
    Mouse_State s{};
    s.event_code = code;
    s.x = int16_t(x);
    s.y = int16_t(y);
    s.count = int16_t(count);
    s.buttons = int16_t(buttons);
    s.time = pc::ms_since_midnight();
    tk_locate(x, y, &s.window, &s.col, &s.row);
    queue.push_back(s);
    ex_mouse.lastcol = int16_t(x / tk_cellw());
    ex_mouse.lastrow = int16_t(y / tk_cellh());
    ++ex_eventcount;
}

void poll_mouse() {
    if (!ex_mouse.on) return;
    const int nbuttons = std::clamp<int>(ex_mouse.buttons, 1, 3);
    static const Uword bits[3] = {1, 2, 4};
    // Presses are collected before releases, so a quick click that falls between two polls still
    // arrives as press, then release.
    for (int b = 0; b < nbuttons; ++b) {
        int count = 0, x = 0, y = 0;
        const int state = pc::mouse_press_info(b, &count, &x, &y);
        if (count > 0) queue_event(Uword(EV_PRESS | bits[b]), x, y, count, state);
    }
    for (int b = 0; b < nbuttons; ++b) {
        int count = 0, x = 0, y = 0;
        const int state = pc::mouse_release_info(b, &count, &x, &y);
        if (count > 0) queue_event(Uword(EV_RELEASE | bits[b]), x, y, count, state);
    }
    int x = 0, y = 0, buttons = 0;
    pc::mouse_get(&x, &y, &buttons);
    const int col = x / tk_cellw(), row = y / tk_cellh();
    // Movement is judged in whole cells: with 8-pixel cells, going from x 8 to x 15 stays in
    // column 1 and queues nothing.
    if (col == ex_mouse.lastcol && row == ex_mouse.lastrow) return;
    buttons &= 7;
    if (buttons == 0) {
        queue_event(EV_MOVE, x, y, 0, 0);
        return;
    }
    // Each held button gets a drag event of its own, while the buttons field carries the full mask
    // in all of them.
    for (int b = 0; b < nbuttons; ++b)
        if (buttons & bits[b]) queue_event(Uword(EV_DRAG | bits[b]), x, y, 0, buttons);
}

// Takes queued events until one is not consumed by a region; false when the queue ran dry.
bool next_event(Mouse_State* out, bool regions) {
    while (s_keyready()) {
        Mouse_State s = queue.pop();
        // An event taken by a region is gone; the loop goes on to the next one. With regions false
        // the caller gets it untouched by them.
        if (regions && tk_region_offer(&s)) continue;
        if (out) *out = s;
        return true;
    }
    return false;
}

Uword read_stream(Mouse_State* state, bool regions) {
    for (;;) {
        // Without a state record the caller only learns that some event came, since the result is
        // then 0; keys are still returned by their code.
        if (next_event(state, regions)) return state ? state->event_code : 0;
        if (k_ready()) {
            const Uword key = k_getkey();
            if (state) {
                *state = Mouse_State{};
                state->event_code = key;
                // A key has no position, so it is credited to the focus window and x is set to -1.
                state->window = ex_focus;
                state->time = pc::ms_since_midnight();
                state->x = -1;
            }
            return key;
        }
        // Nothing is ready and the idle hook has had its turn: let the host sleep until the
        // next input or the wake-up the program asked for. The hook may itself have queued a
        // key or posted an event; that is read first, without sleeping.
        if (!ring.empty() || !queue.empty()) continue;
        d_gcursor_tick();
        pc::host_wait();
    }
}

} // namespace

// Frees what a closing window owns besides its records.
void tk_free_window_items(WindowRec* w) {
    tk_controls_close(w);
    tk_scrollbars_forget(w);
    tk_regions_free(w);
    // The field is unlinked before it is destroyed, so the list head never points at a freed
    // record.
    while (FieldRec* f = w->fields) {
        w->fields = f->next;
        tk_field_destroy(f);
    }
    tk_hotkeys_forget(w);
    // Later key events would otherwise carry a pointer to the closed window.
    if (ex_focus == w) ex_focus = nullptr;
}

// The values the definitions in this file give (hot keys and regions reset in their own files).
void tk_reset_events() {
    ex_keycount = ex_eventcount = 0;
    ex_idle = nullptr;
    ex_focus = nullptr;
    ex_mouse = {0, -1, -1, -1, 0};
    ring = decltype(ring){};
    queue = decltype(queue){};
    idle_running = false;
}

// ---------------------------------------------------------------- shared helpers

int16_t tk_cellw() {
    // The fallback of 8 keeps the pixel-to-cell divisions valid before a cell size is known.
    return ex_cell_width > 0 ? ex_cell_width : 8;
}
int16_t tk_cellh() {
    return ex_cell_height > 0 ? ex_cell_height : 8;
}

void tk_pointer(int* x, int* y, int* buttons) {
    int px = 0, py = 0, pb = 0;
    pc::mouse_get(&px, &py, &pb);
    if (x) *x = px;
    if (y) *y = py;
    if (buttons) *buttons = pb & 7;
}

void tk_wait(int64_t usec) {
    // A negative time asks for no wake-up, so the wait then has no time limit of its own.
    if (usec >= 0) pc::host_wake_after(usec);
    d_gcursor_tick();
    pc::host_wait();
}

// A window counts as within itself; a null window or a null ancestor gives false.
bool tk_within(const WindowRec* w, const WindowRec* ancestor) {
    for (; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

void tk_locate(int x, int y, Window* window, int16_t* col, int16_t* row) {
    const int sc = x / tk_cellw(), sr = y / tk_cellh();
    // The signs are tested on the pixels because division truncates toward zero: -3 / 8 is 0 and
    // would pass for the first column.
    Window w = (x >= 0 && y >= 0) ? w_at(int16_t(sc), int16_t(sr)) : nullptr;
    *window = w;
    if (!w) {
        *col = -1;
        *row = -1;
        return;
    }
    const ViewRec* v = w->view;
    int c = sc - v->column, r = sr - v->row;
    // Cells inside the view become buffer cells; those beyond it are placed past the buffer's end.
    // With a view 10 wide, a buffer 40 wide and hscroll 5, cell 3 becomes 8, cell 10 becomes 40
    // and cell -1 stays -1. Rows work alike.
    if (c >= v->vwidth)
        c += v->bwidth - v->vwidth;
    else if (c >= 0)
        c += v->hscroll;
    if (r >= v->vheight)
        r += v->bheight - v->vheight;
    else if (r >= 0)
        r += v->vscroll;
    *col = int16_t(c);
    *row = int16_t(r);
}

// ---------------------------------------------------------------- keyboard

int16_t k_ready() {
    TkOp op(OP_K_READY);
    // Waiting codes come first and are offered as hot keys in turn. The first one not taken goes
    // back to the front, so k_ready reports a key without consuming it.
    while (!ring.empty()) {
        const Uword code = ring.pop();
        if (!tk_hotkey_take(code)) {
            ring.push_front(code);
            return 1;
        }
    }
    const int key = read_system_key();
    if (key < 0) {
        if (ex_idle && !idle_running) {
            idle_running = true;
            ex_idle(long(ex_keycount), long(ex_eventcount));
            idle_running = false;
        }
        // The result is 0 even if the hook has just queued a key, so callers check the ring before
        // they sleep.
        return 0;
    }
    // Counts console keys only, hot keys included; codes from k_ungetkey and k_addkey are not
    // counted.
    ++ex_keycount;
    if (tk_hotkey_take(Uword(key))) return 0;
    ring.push_back(Uword(key));
    return 1;
}

Uword k_getkey() {
    for (;;) {
        while (!k_ready()) {
            if (!ring.empty()) continue; // queued by the idle hook or a hot-key handler
            d_gcursor_tick();
            pc::host_wait();
        }
        ex_libfunc = OP_K_GETKEY;
        const Uword code = ring.pop();
        // The code is offered once more as it leaves the ring; if it is taken now, the wait starts
        // over.
        if (!tk_hotkey_take(code)) return code;
    }
}

int16_t k_ungetkey(Uword code) {
    TkOp op(OP_K_UNGETKEY);
    // Goes to the front, so this code is the next one read; k_addkey puts its code behind those
    // already waiting.
    return ring.push_front(code) ? 0 : tk_fail(E_KEYRING_FULL);
}

int16_t k_addkey(Uword code) {
    TkOp op(OP_K_ADDKEY);
    return ring.push_back(code) ? 0 : tk_fail(E_KEYRING_FULL);
}

int16_t k_flush() {
    TkOp op(OP_K_FLUSH);
    ring.clear();
    // Keys still held by the console are discarded too, without being offered as hot keys. Mouse
    // events stay queued.
    while (pc::kb_getch() >= 0) {
    }
    return 0;
}

K_Idle k_idle(K_Idle function) {
    TkOp op(OP_K_IDLE);
    K_Idle old = ex_idle;
    ex_idle = function;
    // Handing back the previous hook lets a caller restore it later; null removes the hook.
    return old;
}

// ---------------------------------------------------------------- mouse

int16_t s_open() {
    TkOp op(OP_S_OPEN);
    int buttons = 0;
    if (!pc::mouse_reset(&buttons)) {
        ex_mouse.buttons = 0;
        ex_mouse.on = 0;
        return -1;
    }
    // Must be set before s_on below, which refuses to work while the button count is 0.
    ex_mouse.buttons = int16_t(std::clamp(buttons, 1, 3));
    ex_mouse.visible = -1;
    ex_mouse.on = 0;
    // Cell size of the present mode; the display set-up works it out again.
    if (ex_crt_columns > 0 && ex_hdots > 0) {
        ex_cell_width = int16_t(ex_hdots / ex_crt_columns);
        ex_cell_height = int16_t(ex_gmode && ex_crt_rows > 0 ? ex_vdots / ex_crt_rows : 8);
    }
    s_on();
    tk_pointer(nullptr, nullptr, nullptr);
    // No real cell matches -1, so the next poll reports the pointer's position even if it has not
    // moved.
    ex_mouse.lastcol = ex_mouse.lastrow = -1;
    return 0;
}

int16_t s_close() {
    TkOp op(OP_S_CLOSE);
    int buttons = 0;
    pc::mouse_reset(&buttons);
    ex_mouse.on = 0;
    ex_mouse.visible = -1;
    return 0;
}

int16_t s_on() {
    TkOp op(OP_S_ON);
    if (ex_mouse.buttons == 0) return -1;
    // Only a change of state touches the pointer, so repeated calls do not unbalance the show and
    // hide counter.
    if (!ex_mouse.on) {
        ex_mouse.on = 1;
        s_showpointer();
    }
    return 0;
}

int16_t s_off() {
    TkOp op(OP_S_OFF);
    if (ex_mouse.on) {
        ex_mouse.on = 0;
        s_hidepointer();
    }
    return 0;
}

// Every hide and show of the toolkit (screen writes included) comes through these two, so
// ex_mouse.visible always equals the driver's counter, with the driver's bounds.
void s_showpointer() {
    pc::mouse_show();
    // The pointer shows only at 0: from -2 it takes two shows, and further ones at 0 are not
    // stored up.
    if (ex_mouse.visible < 0) ++ex_mouse.visible;
}

void s_hidepointer() {
    pc::mouse_hide();
    if (ex_mouse.visible > -32767) --ex_mouse.visible;
}

int16_t s_keyready() {
    TkOp op(OP_S_KEYREADY);
    poll_mouse();
    // Looks at the event queue only, not at keys. A region may still consume the event reported
    // here, so s_getkey can wait after a 1.
    return queue.empty() ? 0 : 1;
}

Uword s_getkey(Mouse_State* state) {
    TkOp op(OP_S_GETKEY);
    return read_stream(state, true);
}

Uword s_getclick(Mouse_State* state) {
    TkOp op(OP_S_GETCLICK);
    return read_stream(state, false);
}

Uword s_waitkey() {
    Mouse_State state{};
    for (;;) {
        // The state record is needed: with null, a mouse event would return 0 and pass for a key.
        // Events from EV_FIRST up are read and thrown away.
        const Uword code = s_getclick(&state);
        if (code < EV_FIRST) return code;
    }
}

int s_ungetkey(Mouse_State* state) {
    TkOp op(OP_S_UNGETKEY);
    Mouse_State s = state ? *state : Mouse_State{};
    // Returns to the front with its old code and time; a null state queues an empty record.
    return queue.push_front(s) ? int(s.event_code) : -1;
}

int s_send_message(Uword code, Mouse_State* state) {
    TkOp op(OP_S_SEND_MESSAGE);
    Mouse_State s = state ? *state : Mouse_State{};
    s.event_code = code;
    // A time of 0 counts as not filled in and is replaced by the present time.
    if (s.time == 0) s.time = pc::ms_since_midnight();
    return queue.push_back(s) ? int(code) : -1;
}

int16_t s_wlimit(Window window) {
    TkOp op(OP_S_WLIMIT);
    const int cw = tk_cellw(), ch = tk_cellh();
    if (!window) {
        const int w = ex_hdots > 0 ? ex_hdots : ex_crt_columns * cw;
        const int h = ex_vdots > 0 ? ex_vdots : ex_crt_rows * ch;
        pc::mouse_set_xrange(0, std::max(0, w - 1));
        pc::mouse_set_yrange(0, std::max(0, h - 1));
        return 0;
    }
    if (!tk_valid(window)) return tk_fail(E_NOT_WINDOW);
    const ViewRec* v = window->view;
    // For a view at column 10, 20 wide, with 8-pixel cells, x runs from 80 to 232, while the press
    // area below reaches 239.
    pc::mouse_set_xrange(v->column * cw, (v->column + v->vwidth - 1) * cw);
    pc::mouse_set_yrange(v->row * ch, (v->row + v->vheight - 1) * ch);
    // The pointer stops at the last cell's first pixel, but a press anywhere in that cell is
    // inside the view.
    pc::mouse_set_press_area(v->column * cw, (v->column + v->vwidth) * cw - 1, v->row * ch,
                             (v->row + v->vheight) * ch - 1);
    return 0;
}

Window s_setfocus(Window window) {
    TkOp op(OP_S_SETFOCUS);
    Window old = ex_focus;
    // A window that is not valid clears the focus just as null does.
    ex_focus = (window && tk_valid(window)) ? window : nullptr;
    return old;
}

Window s_getwindow(int16_t* col, int16_t* row) {
    TkOp op(OP_S_GETWINDOW);
    int x = 0, y = 0;
    tk_pointer(&x, &y, nullptr);
    Window w = nullptr;
    int16_t c = -1, r = -1;
    tk_locate(x, y, &w, &c, &r);
    if (col) *col = c;
    if (row) *row = r;
    return w;
}

int16_t s_getstate(Mouse_State* state) {
    TkOp op(OP_S_GETSTATE);
    if (!state) return -1;
    int x = 0, y = 0, b = 0;
    // Reads the pointer directly, so queued events and the press counts stay as they are.
    tk_pointer(&x, &y, &b);
    *state = Mouse_State{};
    state->x = int16_t(x);
    state->y = int16_t(y);
    state->buttons = int16_t(b);
    state->time = pc::ms_since_midnight();
    tk_locate(x, y, &state->window, &state->col, &state->row);
    return 0;
}

int16_t s_setpos(int16_t col, int16_t row) {
    TkOp op(OP_S_SETPOS);
    pc::mouse_set_pos(col * tk_cellw(), row * tk_cellh());
    return 0;
}

int16_t s_dblclick(Mouse_State* press, uint32_t limit_ms) {
    TkOp op(OP_S_DBLCLICK);
    if (!press) return 0;
    // The driver had already counted two presses in one poll, so there is nothing to wait for.
    if (press->count >= 2) return 1;
    const Uword bit = press->event_code & 7;
    const uint64_t deadline = pc::usec_now64() + uint64_t(limit_ms) * 1000;
    for (;;) {
        while (s_keyready()) {
            Mouse_State s = queue.pop();
            const Uword kind = s.event_code & 0xF0;
            if (s.event_code < EV_FIRST || (s.event_code & 7) != bit) {
                // An event that ends the wait is put back for the next reader. Only the second
                // press of a successful double click is consumed.
                queue.push_front(s);
                return 0;
            }
            if (kind == 0x10) {
                // Times are milliseconds since midnight: allow for the wrap at midnight.
                const uint32_t day = 86400000u;
                // A press at 86399900 and another at 100 give 100 + 86400000 - 86399900 = 200 ms.
                const uint32_t dt = (s.time + day - press->time) % day;
                if (dt <= limit_ms) return 1;
                queue.push_front(s);
                return 0;
            }
            if (kind == 0x80) {
                queue.push_front(s);
                return 0;
            }
            // A release of the button is dropped.
        }
        const uint64_t now = pc::usec_now64();
        // Checked after the queue has been read, so events already waiting are examined even with
        // a limit of 0.
        if (now >= deadline) return 0;
        tk_wait(int64_t(deadline - now));
    }
}
