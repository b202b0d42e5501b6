// Mouse regions: rectangles of a window's buffer (or border glyphs) whose events run a handler.
#include <algorithm>
#include <new>

#include "toolkit/events.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/region.h"
#include "toolkit/internal/reset.h"

namespace {

enum : int16_t { OP_S_ACTIVATE = 170, OP_S_DEACTIVATE = 316 };

uint32_t region_serial = 0;

// Coordinates from 0x7000 up are codes relative to the edge or view and are kept as they are. A
// plain one at or past the edge becomes 0x7FFF, meaning "to the buffer's edge": with edge 80, 79
// stays 79 and 80 becomes 0x7FFF.
int16_t store_coord(int16_t v, int16_t edge) {
    if (v >= 0x7000) return v;
    return v >= edge ? int16_t(0x7FFF) : v;
}
// Turns a stored coordinate into a buffer position at test time, so coded regions follow scrolling
// and resizing. With hscroll 10 and vwidth 40 the last visible column is 49: 0x7FFE gives 49 and
// 0x7FFD gives 48.
int16_t resolve(int16_t v, bool horizontal, const ViewRec* vr) {
    if (v < 0x7000) return v;
    if (v == 0x7FFF) return horizontal ? vr->bwidth : vr->bheight;
    const int back = 0x7FFE - v; // 0: the view's last column (row)
    const int last = horizontal ? vr->hscroll + vr->vwidth - 1 : vr->vscroll + vr->vheight - 1;
    return int16_t(last - back);
}

// Screen cell of a border glyph position 1..7 of a window.
bool border_cell(const WindowRec* w, int16_t pos, int* col, int* row) {
    const ViewRec* v = w->view;
    const int c = v->column, r = v->row, vw = v->vwidth, vh = v->vheight;
    switch (pos) {
    case 1:
        *col = c - 1;
        *row = r - 1;
        return true;
    case 2:
        *col = c + vw;
        *row = r - 1;
        return true;
    case 3:
        *col = c + vw;
        *row = r + vh;
        return true;
    // Positions 1 to 4 are the corners, clockwise from the top left. 5 to 7 lie on the top border
    // row: 5 over the first view column, 6 and 7 over the last two.
    case 4:
        *col = c - 1;
        *row = r + vh;
        return true;
    case 5:
        *col = c;
        *row = r - 1;
        return true;
    case 6:
        *col = c + vw - 2;
        *row = r - 1;
        return true;
    case 7:
        *col = c + vw - 1;
        *row = r - 1;
        return true;
    default:
        return false;
    }
}

bool region_contains(const WindowRec* w, const RegionRec* g, const Mouse_State* s) {
    if (g->borderpos) {
        int bc = 0, br = 0;
        if (!border_cell(w, g->borderpos, &bc, &br)) return false;
        // Division truncates toward zero, so without the sign test x = -3 with cells 8 wide would
        // count as column 0.
        return s->x >= 0 && s->x / tk_cellw() == bc && s->y / tk_cellh() == br;
    }
    const ViewRec* v = w->view;
    int l = resolve(g->left, true, v), r = resolve(g->right, true, v);
    int t = resolve(g->top, false, v), b = resolve(g->bottom, false, v);
    // The order set by tk_region_add holds for stored codes only. Left 60 with right 0x7FFE
    // resolves to 60 and 49 when the view ends at column 49, so the ends are put in order again
    // here.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return s->col >= l && s->col <= r && s->row >= t && s->row <= b;
}

} // namespace

int16_t tk_region_add(WindowRec* w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                      Uword code, S_Handler handler, S_IntHandler ihandler, void* item) {
    RegionRec* g = new (std::nothrow) RegionRec{};
    if (!g) return tk_fail(E_NO_MEMORY);
    const ViewRec* v = w->view;
    g->left = store_coord(left, v->bwidth);
    g->right = store_coord(right, v->bwidth);
    g->top = store_coord(top, v->bheight);
    g->bottom = store_coord(bottom, v->bheight);
    if (g->left > g->right) std::swap(g->left, g->right);
    if (g->top > g->bottom) std::swap(g->top, g->bottom);
    g->code = code;
    g->handler = handler;
    g->ihandler = ihandler;
    g->item = item;
    // The serial tells this region from a later one that the allocator places at the same address;
    // tk_region_offer relies on it.
    g->serial = ++region_serial;
    // New regions go to the front, so where regions overlap, the newest is tested first.
    g->next = w->regions;
    w->regions = g;
    return 0;
}

// Regions made through s_activate carry a null item, so a null argument here would match those as
// well.
void tk_region_remove_item(WindowRec* w, const void* item) {
    for (RegionRec** p = &w->regions; *p;) {
        RegionRec* g = *p;
        if (g->item == item && g->busy == 0) {
            *p = g->next;
            delete g;
        } else {
            if (g->item == item) g->item = nullptr; // its handler is running; let it be
            p = &g->next;
        }
    }
}

// Returns true only when a handler ran. The first match decides: a region without a handler, or
// one in a window outside the focus, ends the search with false and hides older regions beneath
// it, though s->control is already set. Busy regions are passed over, so an event raised inside a
// handler cannot re-enter it.
bool tk_region_offer(Mouse_State* s) {
    WindowRec* w = s->window;
    if (!w || !tk_valid(w)) return false;
    for (RegionRec* g = w->regions; g; g = g->next) {
        if (g->code != s->event_code || g->busy != 0 || !region_contains(w, g, s)) continue;
        s->control = g->item;
        if (!g->handler && !g->ihandler) return false;
        if (ex_focus && !tk_within(w, ex_focus)) return false;
        const uint32_t serial = g->serial;
        ++g->busy;
        if (g->handler)
            g->handler(s);
        else
            g->ihandler(s);
        // The handler may have closed the window or removed the region.
        if (tk_valid(w))
            for (RegionRec* h = w->regions; h; h = h->next)
                if (h == g && h->serial == serial) {
                    // g may be dangling by now, so it is only compared as an address, and the
                    // count is lowered through h, which was found in the live list.
                    --h->busy;
                    break;
                }
        return true;
    }
    return false;
}

// Frees busy regions too; tk_region_offer checks the window again after its handler before it
// touches the list.
void tk_regions_free(WindowRec* w) {
    while (RegionRec* g = w->regions) {
        w->regions = g->next;
        delete g;
    }
}

static int16_t activate(Window window, int16_t left, int16_t top, int16_t right, int16_t bottom,
                        S_Handler handler, S_IntHandler ihandler, Uword code) {
    TkOp op(OP_S_ACTIVATE);
    if (!tk_valid(window)) return tk_fail(E_NOT_WINDOW);
    if (!handler && !ihandler) return tk_fail(E_NO_FUNCTION);
    return tk_region_add(window, left, top, right, bottom, code, handler, ihandler, nullptr);
}

int16_t s_activate(Window window, int16_t left, int16_t top, int16_t right, int16_t bottom,
                   S_Handler handler, Uword event_code) {
    return activate(window, left, top, right, bottom, handler, nullptr, event_code);
}
int16_t s_activate(Window window, int16_t left, int16_t top, int16_t right, int16_t bottom,
                   S_IntHandler handler, Uword event_code) {
    return activate(window, left, top, right, bottom, nullptr, handler, event_code);
}
// A literal nullptr would fit both handler overloads equally well and not compile; this overload
// takes it, and activate then reports E_NO_FUNCTION.
int16_t s_activate(Window window, int16_t left, int16_t top, int16_t right, int16_t bottom,
                   decltype(nullptr), Uword event_code) {
    return activate(window, left, top, right, bottom, nullptr, nullptr, event_code);
}

int16_t s_deactivate(Window window, int16_t left, int16_t top, int16_t right, int16_t bottom,
                     Uword event_code) {
    TkOp op(OP_S_DEACTIVATE);
    if (!tk_valid(window)) return tk_fail(E_NOT_WINDOW);
    const ViewRec* v = window->view;
    // The coordinates go through the same clipping and ordering as in tk_region_add, so the caller
    // may name the corners in either order: (10,5)-(2,1) finds a region added as (2,1)-(10,5).
    int16_t l = store_coord(left, v->bwidth), r = store_coord(right, v->bwidth);
    int16_t t = store_coord(top, v->bheight), b = store_coord(bottom, v->bheight);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    int removed = 0;
    for (RegionRec** p = &window->regions; *p;) {
        RegionRec* g = *p;
        // Border regions and regions whose handler is running stay. Event code 0 matches a region
        // of whatever code, and all matches are removed, not just the first.
        if (!g->borderpos && g->busy == 0 && g->left == l && g->right == r && g->top == t &&
            g->bottom == b && (event_code == 0 || g->code == event_code)) {
            *p = g->next;
            delete g;
            ++removed;
        } else {
            p = &g->next;
        }
    }
    return removed ? 0 : -1;
}

// Regions go with their windows; only the serial count is the file's own.
void tk_reset_regions() {
    region_serial = 0;
}
