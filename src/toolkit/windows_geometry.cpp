// Windows: screen rectangles of windows, the fit test, and how a window covers a cell.
#include "toolkit/internal/window.h"
#include "toolkit/internal/window_compose.h"
#include "toolkit/screen.h"

namespace tkwin {

// ---------------------------------------------------------------- geometry

bool has_border(const WindowRec* w) {
    return w->border && w->border->type != kNoBorder;
}
// Zero means no shadow, also for a window without a border record, so a non-zero result guarantees
// that u->border can be read in cover.
uint8_t shadow_type(const WindowRec* w) {
    return w->border ? w->border->shadtype : 0;
}

bool inside(const TkRect& r, int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}
bool meet(const TkRect& a, const TkRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Turns a view position and size into inclusive edges. A 20 by 3 view at (10, 5) with a border
// gives columns 9..30 and rows 4..8.
TkRect extent_of(int col, int row, int width, int height, bool border) {
    int b = border ? 1 : 0;
    return {int16_t(col - b), int16_t(row - b), int16_t(col + width - 1 + b),
            int16_t(row + height - 1 + b)};
}

// Any non-zero shadow adds one column and one row: bit 2 puts the column at the left instead of
// the right, bit 1 the row above instead of below.
TkRect full_of(const TkRect& e, uint8_t shadow) {
    TkRect f = e;
    if (shadow) {
        if (shadow & 2)
            f.left--;
        else
            f.right++;
        if (shadow & 1)
            f.top--;
        else
            f.bottom++;
    }
    return f;
}

TkRect view_rect(const WindowRec* w) {
    const ViewRec* v = w->view;
    return {v->column, v->row, int16_t(v->column + v->vwidth - 1),
            int16_t(v->row + v->vheight - 1)};
}

// The fit test of an open, move or border change.
bool fits(int col, int row, int width, int height, bool border, uint8_t shadow) {
    // Border and shadow must fit too: on 80 columns, a bordered view 20 wide with its shadow at
    // the right can start at columns 1 to 58.
    TkRect f = full_of(extent_of(col, row, width, height, border), shadow);
    if (f.left < 0 || f.top < 0 || f.right >= ex_crt_columns || f.bottom >= ex_crt_rows)
        return false;
    // A shadow on the left or above keeps one more cell from the edge.
    int b = border ? 1 : 0;
    if (shadow && (shadow & 2) && col - b < 1) return false;
    if (shadow && (shadow & 1) && row - b < 1) return false;
    return true;
}

// How window u covers screen cell (x, y).
Cover cover(const WindowRec* u, int x, int y, uint8_t* shadow_char) {
    TkRect e = tk_extent(u);
    if (inside(e, x, y)) return C_OPAQUE;
    uint8_t st = shadow_type(u);
    if (!st) return C_NONE;
    TkRect f = full_of(e, st);
    if (!inside(f, x, y)) return C_NONE;
    int dx = (st & 2) ? -1 : 1, dy = (st & 1) ? -1 : 1;
    TkRect moved{int16_t(e.left + dx), int16_t(e.top + dy), int16_t(e.right + dx),
                 int16_t(e.bottom + dy)};
    // The shadow is the extent shifted by one cell, which leaves two cells of the full rectangle
    // free. For the extent 9..30 by 4..8 shifted right and down, these are (31, 4) and (9, 9).
    if (!inside(moved, x, y)) return C_CLEAR;
    int vx = dx > 0 ? e.right + 1 : e.left - 1;
    int hy = dy > 0 ? e.bottom + 1 : e.top - 1;
    const BorderRec* b = u->border;
    // Character 0 means that the cell below keeps its character and is only tinted.
    uint8_t ch = (x == vx && y == hy) ? b->shadcorner : (x == vx) ? b->shadvchar : b->shadhchar;
    if (shadow_char) *shadow_char = ch;
    return ch ? C_SHADECHAR : C_SHADE;
}

// Only the attribute bits in shadmask are replaced. Attribute 0x1F with mask 0xF0 and colour 0x08
// becomes 0x0F.
uint16_t shade(const WindowRec* u, uint16_t cell) {
    const BorderRec* b = u->border;
    uint8_t attr = uint8_t(cell >> 8);
    attr = uint8_t((attr & ~b->shadmask) | (b->shadcolor & b->shadmask));
    return uint16_t((cell & 0xFF) | (attr << 8));
}

} // namespace tkwin

using namespace tkwin;

TkRect tk_extent(const WindowRec* w) {
    const ViewRec* v = w->view;
    return extent_of(v->column, v->row, v->vwidth, v->vheight, has_border(w));
}
TkRect tk_full_extent(const WindowRec* w) {
    return full_of(tk_extent(w), shadow_type(w));
}
