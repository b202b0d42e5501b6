// Window dragging and resizing with the mouse, scroll bars and border buttons.
#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/mouse.h"
#include "toolkit/events.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/region.h"
#include "toolkit/internal/reset.h"
#include "toolkit/screen.h"

namespace {

enum : int16_t {
    OP_S_SCROLLBAR = 124,
    OP_S_WMOVE = 330,
    OP_S_WSIZE,
    OP_S_BUTTON,
    OP_S_THUMB,
    OP_S_OUTSIDE_SCROLL,
};

// ---------------------------------------------------------------- scroll bars

struct ScrollBar {
    WindowRec* bar;
    WindowRec* owner;
    bool vertical;
    S_Handler handler;
};
std::vector<ScrollBar> bars;

ScrollBar* bar_of(const WindowRec* w) {
    for (ScrollBar& b : bars)
        if (b.bar == w) return &b;
    return nullptr;
}

int16_t bar_length(const ScrollBar& b) {
    return b.vertical ? b.owner->view->vheight : b.owner->view->vwidth;
}
int16_t bar_range(const ScrollBar& b) {
    const ViewRec* v = b.owner->view;
    return int16_t(std::max(0, b.vertical ? v->bheight - v->vheight : v->bwidth - v->vwidth));
}
int16_t bar_position(const ScrollBar& b) {
    return b.vertical ? b.owner->view->vscroll : b.owner->view->hscroll;
}

uint8_t bar_colour(const WindowRec* owner) {
    if (owner->view->border && owner->border) return owner->border->color;
    return owner->view->pencolor;
}

void draw_bar(const ScrollBar& b) {
    if (!tk_valid(b.bar) || !tk_valid(b.owner)) return;
    const int16_t len =
        std::min<int16_t>(bar_length(b), b.vertical ? b.bar->view->bheight : b.bar->view->bwidth);
    if (len <= 0) return;
    const uint8_t base = bar_colour(b.owner);
    auto pick = [base](Uword c) { return uint8_t(c ? c : base); };
    const uint8_t arrow = pick(ex_defaults.sbararrowcolor);
    const uint8_t track = pick(ex_defaults.sbarspacecolor), mark = pick(ex_defaults.sbarmarkcolor);
    const int16_t n = int16_t(len - 2);
    const int16_t thumb = n > 0 ? s_thumbcell(bar_position(b), n, bar_range(b)) : -1;
    std::vector<uint16_t> cells(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i) {
        uint8_t ch = uint8_t(ex_defaults.sbarspace), at = track;
        if (i == thumb) {
            ch = uint8_t(ex_defaults.sbarmark);
            at = mark;
        }
        if (i == 0 || i == len - 1) {
            at = arrow;
            if (b.vertical)
                ch = uint8_t(i == 0 ? ex_defaults.sbarup : ex_defaults.sbardown);
            else
                ch = uint8_t(i == 0 ? ex_defaults.sbarleft : ex_defaults.sbarright);
        }
        cells[size_t(i)] = tk_cell(ch, at);
    }
    if (b.vertical) {
        for (int i = 0; i < len; ++i)
            tk_put_cells(b.bar, 0, int16_t(i), &cells[size_t(i)], 1);
    } else {
        tk_put_cells(b.bar, 0, 0, cells.data(), len);
    }
}

void scroll_to(const ScrollBar& b, int pos) {
    pos = std::clamp(pos, 0, int(bar_range(b)));
    if (pos == bar_position(b)) return;
    const ViewRec* v = b.owner->view;
    if (b.vertical)
        w_viewscroll(b.owner, v->hscroll, int16_t(pos));
    else
        w_viewscroll(b.owner, int16_t(pos), v->vscroll);
    if (ScrollBar* again = bar_of(b.bar)) draw_bar(*again);
}

// The bar cell under the pointer, counted from the bar's first cell (may lie outside).
int pointer_cell(const ScrollBar& b) {
    int x = 0, y = 0;
    tk_pointer(&x, &y, nullptr);
    const ViewRec* v = b.bar->view;
    return b.vertical ? y / tk_cellh() - v->row : x / tk_cellw() - v->column;
}

bool held(int bit) {
    int buttons = 0;
    tk_pointer(nullptr, nullptr, &buttons);
    return (buttons & bit) != 0;
}

// Follows the button: arrows repeat, the left button in the track pages towards the press,
// the right button in the track (or the thumb dragged) sets the proportional position.
void standard_handler(Mouse_State* s) {
    ScrollBar* found = bar_of(s->window);
    if (!found) return;
    const ScrollBar b = *found;
    const int bit = s->event_code & 7;
    const int len = bar_length(b), n = len - 2;
    const int cell = b.vertical ? s->row : s->col;
    const int64_t speed = int64_t(ex_defaults.sbarspeed) * 1000;
    const int16_t r = bar_range(b);
    if (cell <= 0 || cell >= len - 1) {
        const int dir = cell <= 0 ? -1 : 1;
        scroll_to(b, bar_position(b) + dir);
        int64_t delay = 4 * speed;
        while (held(bit) && bar_of(b.bar)) {
            const uint64_t due = pc::usec_now64() + uint64_t(delay);
            while (held(bit) && pc::usec_now64() < due)
                tk_wait(int64_t(due - pc::usec_now64()));
            if (!held(bit) || !bar_of(b.bar)) break;
            scroll_to(b, bar_position(b) + dir);
            delay = speed;
        }
        return;
    }
    if (n <= 0) return;
    const int thumb = s_thumbcell(bar_position(b), int16_t(n), r);
    if (bit == 1 && cell != thumb) {
        const int page = b.vertical ? b.owner->view->vheight : b.owner->view->vwidth;
        int64_t delay = 4 * speed;
        for (;;) {
            const int at = s_thumbcell(bar_position(b), int16_t(n), r);
            const int target = std::clamp(pointer_cell(b), 1, n);
            if (at == target) break;
            scroll_to(b, bar_position(b) + (target < at ? -page : page));
            if (s_thumbcell(bar_position(b), int16_t(n), r) == at) break; // at an end
            const uint64_t due = pc::usec_now64() + uint64_t(delay);
            while (held(bit) && pc::usec_now64() < due)
                tk_wait(int64_t(due - pc::usec_now64()));
            if (!held(bit) || !bar_of(b.bar)) break;
            delay = speed;
        }
        return;
    }
    // Dragging the thumb, or the right button in the track.
    int last = -1;
    do {
        const int c = std::clamp(pointer_cell(b), 1, n);
        if (c != last) {
            scroll_to(b, s_thumbpos(int16_t(c), int16_t(n), r));
            last = c;
        }
        if (!held(bit) || !bar_of(b.bar)) break;
        tk_wait(-1);
    } while (true);
}

// Where the bar belongs: along the right border column or the bottom border row of the
// owner's view, as long as the view.
TkRect bar_place(const ScrollBar& b) {
    const ViewRec* v = b.owner->view;
    if (b.vertical)
        return {int16_t(v->column + v->vwidth), v->row, int16_t(v->column + v->vwidth),
                int16_t(v->row + v->vheight - 1)};
    return {v->column, int16_t(v->row + v->vheight), int16_t(v->column + v->vwidth - 1),
            int16_t(v->row + v->vheight)};
}

// Follows a resized view: the bar shrinks first, moves, then grows, so that every step keeps
// it on the screen. A step that cannot be taken leaves the bar as it is (drawn clipped).
void fit_bar(const ScrollBar& b) {
    WindowRec* bar = b.bar;
    const TkRect p = bar_place(b);
    const int16_t w = int16_t(p.right - p.left + 1), h = int16_t(p.bottom - p.top + 1);
    const int16_t op = ex_libfunc;
    const ViewRec* v = bar->view;
    const int16_t sw = std::min(w, v->vwidth), sh = std::min(h, v->vheight);
    if ((sw != v->vwidth || sh != v->vheight) && w_viewsize(bar, sw, sh) == 0) w_size(bar, sw, sh);
    if (p.left != v->column || p.top != v->row) w_moveto(bar, p.left, p.top);
    if ((w != v->vwidth || h != v->vheight) && w_size(bar, w, h) == 0) w_viewsize(bar, w, h);
    ex_libfunc = op;
}

int16_t bar_subhandler(Window child, Window, int16_t event, int16_t phase, int16_t, int16_t) {
    if (phase != W_DONE) return 0;
    ScrollBar* b = bar_of(child);
    if (!b) return 0;
    if (event == W_EV_RESIZE || event == W_EV_MOVESIZE) {
        fit_bar(*b);
        if (ScrollBar* again = bar_of(child)) draw_bar(*again);
        return 1;
    }
    if (event == W_EV_SCROLL) {
        draw_bar(*b);
        return 1; // the bar follows by redrawing, never by scrolling itself
    }
    return 0;
}

} // namespace

// Called by the window code whenever a window's view scrolls or its cursor moves.
void tk_cursor_moved(WindowRec* w) {
    for (ScrollBar& b : bars)
        if (b.owner == w) draw_bar(b);
}

// Scroll bars forget their records when their window goes.
void tk_scrollbars_forget(WindowRec* w) {
    bars.erase(std::remove_if(bars.begin(), bars.end(),
                              [w](const ScrollBar& b) { return b.bar == w || b.owner == w; }),
               bars.end());
}

namespace {
void (*pixel_repaint)() = nullptr;
} // namespace

void tk_reset_scrollbars() {
    std::vector<ScrollBar>().swap(bars);
    pixel_repaint = nullptr;
}

void s_pixelrepaint(void (*repaint)()) {
    pixel_repaint = repaint;
}

int16_t s_thumbcell(int16_t position, int16_t n, int16_t r) {
    if (n <= 0) return 1;
    if (r <= 0) return 1;
    const long p = std::clamp<long>(position, 0, r);
    return int16_t(std::min<long>(1 + p * n / r, n));
}

int16_t s_thumbpos(int16_t cell, int16_t n, int16_t r) {
    if (n <= 0 || r <= 0) return 0;
    const long c = std::clamp<long>(cell, 1, n);
    const long pos = ((c - 1) * (long(r) + 1) + n - 1) / n;
    return int16_t(std::clamp<long>(pos, 0, r));
}

void s_scrollbar_update(Window window) {
    if (tk_valid(window)) tk_cursor_moved(window);
}

Window s_scrollbar(Window window, int16_t vertical, S_Handler handler) {
    TkOp op(OP_S_SCROLLBAR);
    if (!tk_valid(window)) {
        tk_fail(E_NOT_WINDOW);
        return nullptr;
    }
    if (bar_of(window)) {
        tk_fail(E_BAR_ON_BAR);
        return nullptr;
    }
    const ViewRec* v = window->view;
    const bool vert = vertical != 0;
    const int16_t col = vert ? int16_t(v->column + v->vwidth) : v->column;
    const int16_t row = vert ? v->row : int16_t(v->row + v->vheight);
    const int16_t w = vert ? 1 : v->vwidth, h = vert ? v->vheight : 1;
    const Defaults saved = d_get();
    d_change(D_WBRDTYPE, 0xFFFF);
    d_change(D_WSHADOW, 0);
    d_change(D_WPENCOLOR, bar_colour(window));
    d_change(D_WDISPLAY, 0);
    Window bar = w_open(col, row, w, h);
    d_put(saved);
    ex_libfunc = OP_S_SCROLLBAR;
    if (!bar) return nullptr; // w_open recorded why
    try {
        bars.push_back(ScrollBar{bar, window, vert, handler ? handler : standard_handler});
    } catch (...) {
        w_close(bar);
        tk_fail(E_NO_MEMORY);
        return nullptr;
    }
    S_Handler h_used = bars.back().handler;
    if (w_add_subwindow(window, bar, bar_subhandler) < 0 ||
        tk_region_add(bar, 0, 0, 0x7FFF, 0x7FFF, EV_LPRESS, h_used, nullptr, nullptr) < 0 ||
        tk_region_add(bar, 0, 0, 0x7FFF, 0x7FFF, EV_RPRESS, h_used, nullptr, nullptr) < 0) {
        const int16_t err = ex_werrno;
        tk_scrollbars_forget(bar);
        w_close(bar);
        ex_libfunc = OP_S_SCROLLBAR;
        tk_fail(err);
        return nullptr;
    }
    draw_bar(bars.back());
    if (v->shown) w_on(bar);
    return bar;
}

int16_t s_button(Window window, int16_t position, int16_t character, int16_t colour,
                 Uword event_code, S_Handler handler) {
    TkOp op(OP_S_BUTTON);
    if (!tk_valid(window)) return tk_fail(E_NOT_WINDOW);
    if (!window->view->border || !window->border) return tk_fail(E_NO_BORDER);
    if (position < 1 || position > 7) return tk_fail(E_BORDER_POSITION);
    if (!handler) return tk_fail(E_NO_FUNCTION);
    static const int slot[8] = {0,     OV_TL,        OV_TR,        OV_BR,
                                OV_BL, OV_TOP_FIRST, OV_TOP_LAST2, OV_TOP_LAST};
    const uint8_t attr = colour < 0 ? window->border->color : uint8_t(colour);
    if (tk_region_add(window, 0, 0, 0, 0, event_code ? event_code : Uword(EV_LPRESS), handler,
                      nullptr, nullptr) < 0)
        return -1;
    window->regions->borderpos = position;
    window->border->override_[slot[position]] = tk_cell(uint8_t(character), attr);
    if (window->view->shown) tk_repaint_all();
    return 0;
}

// The shown window a drag starts on and the buttons held for it (null when mouse input is
// off, the window is gone or hidden, or no button was held at the press).
static Window drag_window(const Mouse_State* press, int* want) {
    if (!press || !ex_mouse.on) return nullptr;
    Window w = press->window;
    if (!tk_valid(w) || !w->view->shown) return nullptr;
    *want = press->buttons & 7;
    return *want != 0 ? w : nullptr;
}

int16_t s_wmove(Mouse_State* press) {
    TkOp op(OP_S_WMOVE);
    int want = 0;
    Window w = drag_window(press, &want);
    if (!w) return -1;
    const int cw = tk_cellw(), ch = tk_cellh();
    const int pc0 = press->x / cw, pr0 = press->y / ch;
    const int col0 = w->view->column, row0 = w->view->row;
    const TkRect e = tk_full_extent(w);
    // Offsets of the window's position within which its whole extent stays on the screen.
    const int dxmin = -e.left, dxmax = int(ex_crt_columns) - 1 - e.right;
    const int dymin = -e.top, dymax = int(ex_crt_rows) - 1 - e.bottom;
    bool moved = false;
    for (;;) {
        int x = 0, y = 0, b = 0;
        tk_pointer(&x, &y, &b);
        if (b != want || !tk_valid(w)) break;
        const int dc = x / cw - pc0, dr = y / ch - pr0;
        const int lc = std::clamp(dc, dxmin, dxmax), lr = std::clamp(dr, dymin, dymax);
        if (lc != dc || lr != dr) // a bound stopped it: keep the pointer with the window
            pc::mouse_set_pos((pc0 + lc) * cw + x % cw, (pr0 + lr) * ch + y % ch);
        const int nc = col0 + lc, nr = row0 + lr;
        if (nc != w->view->column || nr != w->view->row) {
            const int16_t was = w_display_enable(0);
            const int16_t ok = w_moveto(w, int16_t(nc), int16_t(nr));
            w_display_enable(was);
            if (ok < 0) {
                pc::mouse_set_pos(x - dc * cw + (w->view->column - col0) * cw, y);
            } else {
                moved = true;
                if (pixel_repaint && ex_gmode && ex_display_on) {
                    pixel_repaint();
                    const TkRect f = tk_full_extent(w);
                    tk_flush(f.left, f.top, f.right, f.bottom, true);
                }
            }
        }
        tk_wait(-1);
    }
    ex_libfunc = OP_S_WMOVE;
    return moved ? 0 : -1;
}

int16_t s_wsize(Mouse_State* press) {
    TkOp op(OP_S_WSIZE);
    int want = 0;
    Window w = drag_window(press, &want);
    if (!w) return -1;
    const int cw = tk_cellw(), ch = tk_cellh();
    const int pc0 = press->x / cw, pr0 = press->y / ch;
    const int w0 = w->view->vwidth, h0 = w->view->vheight;
    bool changed = false;
    for (;;) {
        int x = 0, y = 0, b = 0;
        tk_pointer(&x, &y, &b);
        if (b != want || !tk_valid(w)) break;
        const int nw = std::clamp(w0 + x / cw - pc0, 1, int(w->view->bwidth));
        const int nh = std::clamp(h0 + y / ch - pr0, 1, int(w->view->bheight));
        if (nw != w->view->vwidth || nh != w->view->vheight) {
            const int16_t was = w_display_enable(0);
            if (w_viewsize(w, int16_t(nw), int16_t(nh)) == 0) changed = true;
            w_display_enable(was);
        }
        tk_wait(-1);
    }
    ex_libfunc = OP_S_WSIZE;
    return changed ? 0 : -1;
}

// Scrolls one line (column) towards the pointer on each axis where it lies beyond the view,
// at most once every sbarspeed milliseconds and at once when it leaves the view (no longer
// first delay as on a scroll-bar arrow: a drag out of the window means "more, now"). Inside
// the view it only waits for input. Ends when the buttons change; 0 when it scrolled.
int16_t s_outside_scroll(Mouse_State* press) {
    TkOp op(OP_S_OUTSIDE_SCROLL);
    int want = 0;
    Window w = drag_window(press, &want);
    if (!w) return -1;
    const int cw = tk_cellw(), ch = tk_cellh();
    const uint64_t period = uint64_t(std::max<Uword>(ex_defaults.sbarspeed, 1)) * 1000;
    uint64_t due = 0; // earliest time of the next step
    bool scrolled = false;
    for (;;) {
        int x = 0, y = 0, b = 0;
        tk_pointer(&x, &y, &b);
        if (b != want || !tk_valid(w) || !w->view->shown) break;
        const ViewRec* v = w->view;
        const int c = x / cw, r = y / ch;
        const int dx = c < v->column ? -1 : c >= v->column + v->vwidth ? 1 : 0;
        const int dy = r < v->row ? -1 : r >= v->row + v->vheight ? 1 : 0;
        if (dx == 0 && dy == 0) {
            tk_wait(-1);
            continue;
        }
        uint64_t now = pc::usec_now64();
        if (now >= due) {
            const int h = std::clamp(v->hscroll + dx, 0, std::max(0, v->bwidth - v->vwidth));
            const int s = std::clamp(v->vscroll + dy, 0, std::max(0, v->bheight - v->vheight));
            if ((h != v->hscroll || s != v->vscroll) &&
                w_viewscroll(w, int16_t(h), int16_t(s)) == 0)
                scrolled = true;
            due = now + period;
            now = pc::usec_now64();
        }
        // At the end of the range this still sleeps a period at a time, never spins.
        tk_wait(int64_t(due > now ? due - now : 0));
    }
    ex_libfunc = OP_S_OUTSIDE_SCROLL;
    return scrolled ? 0 : -1;
}
