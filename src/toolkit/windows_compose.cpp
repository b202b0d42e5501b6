// Windows: composition on the screen image, overlap levels, repaint, and the cursor rules.
#include <algorithm>
#include <cstring>
#include <new>

#include "toolkit/internal/display.h"
#include "toolkit/internal/reset.h"
#include "toolkit/internal/window.h"
#include "toolkit/internal/window_compose.h"
#include "toolkit/screen.h"

using namespace tkwin;

namespace {

// ---------------------------------------------------------------- the screen image

int cols() {
    return ex_crt_columns;
}
int rows() {
    return ex_crt_rows;
}
bool on_screen(int x, int y) {
    return x >= 0 && y >= 0 && x < cols() && y < rows();
}
// Cells are stored row by row, so (3, 2) on an 80-column screen is index 163. Callers test
// on_screen first or clip their rectangle, as capture_save does.
uint16_t& image_at(int x, int y) {
    return tk_screen_image()[size_t(y) * cols() + x];
}
bool output_live() {
    return tk_setup_done && ex_display_on && tk_screen_image();
}

// Line-drawing characters 179..218: arms up, right, down, left, each 0 none, 1 single, 2 double.
struct Arms {
    uint8_t up, right, down, left;
};
// Indexed by character code minus 179. The two arms of one axis have equal weight or one of them
// is 0, and each entry has at least two arms. The 40 entries are all the combinations of that
// kind, so the search in junction finds a match for line characters.
constexpr Arms kArms[40] = {
    {1, 0, 1, 0}, {1, 0, 1, 1}, {1, 0, 1, 2}, {2, 0, 2, 1}, {0, 0, 2, 1}, {0, 0, 1, 2}, // 179-184
    {2, 0, 2, 2}, {2, 0, 2, 0}, {0, 0, 2, 2}, {2, 0, 0, 2}, {2, 0, 0, 1}, {1, 0, 0, 2}, // 185-190
    {0, 0, 1, 1}, {1, 1, 0, 0}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}, {0, 1, 0, 1}, // 191-196
    {1, 1, 1, 1}, {1, 2, 1, 0}, {2, 1, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 2, 0, 2}, // 197-202
    {0, 2, 2, 2}, {2, 2, 2, 0}, {0, 2, 0, 2}, {2, 2, 2, 2}, {1, 2, 0, 2}, {2, 1, 0, 1}, // 203-208
    {0, 2, 1, 2}, {0, 1, 2, 1}, {2, 1, 0, 0}, {1, 2, 0, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, // 209-214
    {2, 1, 2, 1}, {1, 2, 1, 2}, {1, 0, 0, 1}, {0, 1, 1, 0},                             // 215-218
};
bool is_line_char(int c) {
    return c >= 179 && c <= 218;
}

enum Side { S_TOP, S_RIGHT, S_BOTTOM, S_LEFT, S_CORNER };

// The border character that joins `fresh` with the line character `old` beneath it.
uint8_t junction(uint8_t old, uint8_t fresh, Side side) {
    Arms o = kArms[old - 179], n = kArms[fresh - 179];
    switch (side) { // keep only the arms of the old character that point away from the window
    case S_TOP:
        o.down = 0;
        break;
    case S_RIGHT:
        o.left = 0;
        break;
    case S_BOTTOM:
        o.up = 0;
        break;
    case S_LEFT:
        o.right = 0;
        break;
    case S_CORNER:
        break;
    }
    // Fills the gaps of one axis from the old character. Two fresh arms stay; a single one gains
    // its opposite only in the same weight, since no entry mixes weights on one axis; with none,
    // both old arms are taken. A top edge 196 over 179 keeps the old up arm and becomes 193; a
    // corner 218 over 196 gains the left arm and becomes 194.
    auto axis = [](uint8_t& a, uint8_t& b, uint8_t oa, uint8_t ob) {
        if (a && b) return;
        if (a) {
            if (ob == a) b = ob;
            return;
        }
        if (b) {
            if (oa == b) a = oa;
            return;
        }
        a = oa;
        b = ob;
    };
    axis(n.up, n.down, o.up, o.down);
    axis(n.right, n.left, o.right, o.left);
    for (int c = 0; c < 40; ++c) {
        const Arms& k = kArms[c];
        if (k.up == n.up && k.right == n.right && k.down == n.down && k.left == n.left)
            return uint8_t(179 + c);
    }
    return ' ';
}

// Joins with what the image already holds at this cell, so the windows beneath must be painted
// before. The joined character takes the new border's colour.
void put_border_char(int x, int y, uint8_t ch, uint8_t attr, Side side) {
    if (!on_screen(x, y)) return;
    uint16_t& cell = image_at(x, y);
    uint8_t old = uint8_t(cell & 0xFF);
    if (ex_defaults.sysborder && is_line_char(ch) && is_line_char(old) && old != ch)
        ch = junction(old, ch, side);
    cell = tk_cell(ch, attr);
}

void put_plain(int x, int y, uint8_t ch, uint8_t attr) {
    if (on_screen(x, y)) image_at(x, y) = tk_cell(ch, attr);
}

// Border sets: top, top-right, right, bottom-right, bottom, bottom-left, left, top-left.
constexpr uint8_t kBorderSets[17][8] = {
    {196, 191, 179, 217, 196, 192, 179, 218}, {196, 191, 179, 217, 196, 211, 186, 214},
    {196, 191, 179, 190, 205, 212, 179, 218}, {196, 191, 179, 190, 205, 200, 186, 214},
    {196, 183, 186, 189, 196, 192, 179, 218}, {196, 183, 186, 189, 196, 211, 186, 214},
    {196, 183, 186, 188, 205, 212, 179, 218}, {196, 183, 186, 188, 205, 200, 186, 214},
    {205, 184, 179, 217, 196, 192, 179, 213}, {205, 184, 179, 217, 196, 211, 186, 201},
    {205, 184, 179, 190, 205, 212, 179, 213}, {205, 184, 179, 190, 205, 200, 186, 201},
    {205, 187, 186, 189, 196, 192, 179, 213}, {205, 187, 186, 189, 196, 211, 186, 201},
    {205, 187, 186, 188, 205, 212, 179, 213}, {205, 187, 186, 188, 205, 200, 186, 201},
    {223, 219, 219, 219, 220, 219, 219, 219},
};

// Set numbers 0 to 15 add up the double sides: 1 left, 2 bottom, 4 right, 8 top. Type 0x0300 is
// set 3, double at the left and bottom. Types 1 to 255 are instead one character used for all
// eight places.
void border_glyphs(Uword type, uint8_t out[8]) {
    if (type >= 1 && type <= 255) {
        std::fill(out, out + 8, uint8_t(type));
        return;
    }
    int set = type >> 8;
    if (set > 16) set = 0; // unknown set numbers draw single lines
    std::memcpy(out, kBorderSets[set], 8);
}

// One side of the border with its optional message. Cells run from (x0, y0) by (dx, dy).
void draw_side(int x0, int y0, int dx, int dy, int length, uint8_t glyph, uint8_t bcolor,
               const char* msg, uint8_t mcolor, uint8_t just, Side side) {
    uint8_t side_color = (msg && ex_defaults.sysbordcolor) ? mcolor : bcolor;
    int len = msg ? int(std::min<size_t>(std::strlen(msg), size_t(std::max(length, 0)))) : 0;
    // Code 17 starts at the left or top end, 18 ends at the other, and the rest centre: 3 letters
    // on 10 cells start at 3. A longer text was cut to the side above and starts at 0.
    int start = just == 17 ? 0 : just == 18 ? length - len : (length - len) / 2;
    for (int i = 0; i < length; ++i) {
        int x = x0 + i * dx, y = y0 + i * dy;
        if (msg && i >= start && i < start + len)
            put_plain(x, y, uint8_t(msg[i - start]), mcolor);
        else
            put_border_char(x, y, glyph, side_color, side);
    }
}

// Reads w->border directly, so has_border must hold. An override has its character in the low byte
// and its colour in the high byte; a zero high byte means the border's colour, a zero word no
// override.
void draw_border(const WindowRec* w) {
    const BorderRec* b = w->border;
    TkRect e = tk_extent(w);
    uint8_t g[8];
    border_glyphs(b->type, g);
    auto corner = [&](int x, int y, uint8_t glyph, uint16_t ov) {
        if (ov)
            put_plain(x, y, uint8_t(ov & 0xFF), (ov >> 8) ? uint8_t(ov >> 8) : b->color);
        else
            put_border_char(x, y, glyph, b->color, S_CORNER);
    };
    corner(e.left, e.top, g[7], b->override_[OV_TL]);
    corner(e.right, e.top, g[1], b->override_[OV_TR]);
    corner(e.right, e.bottom, g[3], b->override_[OV_BR]);
    corner(e.left, e.bottom, g[5], b->override_[OV_BL]);
    const int width = e.right - e.left - 1, height = e.bottom - e.top - 1;
    draw_side(e.left + 1, e.top, 1, 0, width, g[0], b->color, b->umsg, b->umcolor, b->umjust,
              S_TOP);
    const int top_ov[3][2] = {
        {OV_TOP_FIRST, e.left + 1}, {OV_TOP_LAST, e.right - 1}, {OV_TOP_LAST2, e.right - 2}};
    // Drawn after the upper side so that they replace its line or message. On narrow windows a
    // position can fall on a corner and is skipped: with a view one cell wide, OV_TOP_LAST2 lands
    // on the left corner.
    for (const auto& t : top_ov) {
        uint16_t ov = b->override_[t[0]];
        if (!ov || t[1] <= e.left || t[1] >= e.right) continue;
        uint8_t attr = (ov >> 8) ? uint8_t(ov >> 8) : b->color;
        if (attr == b->color && ex_defaults.sysbordcolor && b->umsg) attr = b->umcolor;
        put_plain(t[1], e.top, uint8_t(ov & 0xFF), attr);
    }
    draw_side(e.right, e.top + 1, 0, 1, height, g[2], b->color, b->rtmsg, b->rtmcolor, b->rtmjust,
              S_RIGHT);
    draw_side(e.left + 1, e.bottom, 1, 0, width, g[4], b->color, b->lmsg, b->lmcolor, b->lmjust,
              S_BOTTOM);
    draw_side(e.left, e.top + 1, 0, 1, height, g[6], b->color, b->ltmsg, b->ltmcolor, b->ltmjust,
              S_LEFT);
}

// Tints cells in place, so everything below the window must be in the image already. The window's
// own cells and the clear ends of the shadow are left alone.
void draw_shadow(const WindowRec* w) {
    TkRect f = tk_full_extent(w);
    for (int y = f.top; y <= f.bottom; ++y)
        for (int x = f.left; x <= f.right; ++x) {
            if (!on_screen(x, y)) continue;
            uint8_t ch = 0;
            Cover c = cover(w, x, y, &ch);
            if (c == C_SHADE)
                image_at(x, y) = shade(w, image_at(x, y));
            else if (c == C_SHADECHAR)
                image_at(x, y) = tk_cell(ch, w->border->shadcolor);
        }
}

// The buffer may be larger than the view; each row starts hscroll cells into buffer row vscroll +
// y. The scroll position has to keep the whole view inside the buffer.
void draw_view(const WindowRec* w) {
    const ViewRec* v = w->view;
    for (int y = 0; y < v->vheight; ++y) {
        int sy = v->row + y;
        const uint16_t* src = w->buffer + size_t(v->vscroll + y) * v->bwidth + v->hscroll;
        for (int x = 0; x < v->vwidth; ++x)
            if (on_screen(v->column + x, sy)) image_at(v->column + x, sy) = src[x];
    }
}

void draw_window(const WindowRec* w) {
    if (has_border(w)) draw_border(w);
    if (shadow_type(w)) draw_shadow(w);
    draw_view(w);
}

// Copies the image cells the window will cover into its save area.
void capture_save(WindowRec* w) {
    // Has to run before the window is drawn, while the image still shows what lies beneath.
    TkRect f = tk_full_extent(w);
    f.left = std::max<int16_t>(f.left, 0);
    f.top = std::max<int16_t>(f.top, 0);
    f.right = std::min<int16_t>(f.right, int16_t(cols() - 1));
    f.bottom = std::min<int16_t>(f.bottom, int16_t(rows() - 1));
    int16_t wdt = int16_t(f.right - f.left + 1), hgt = int16_t(f.bottom - f.top + 1);
    if (wdt <= 0 || hgt <= 0) return;
    // The area is reused while its size stays the same. If memory runs out, the save is left null
    // with zero size, and hide_window repaints everything instead of restoring.
    if (!w->save || w->save_w != wdt || w->save_h != hgt) {
        delete[] w->save;
        w->save = new (std::nothrow) uint16_t[size_t(wdt) * hgt];
        if (!w->save) {
            w->save_w = w->save_h = 0;
            return;
        }
    }
    w->save_col = f.left;
    w->save_row = f.top;
    w->save_w = wdt;
    w->save_h = hgt;
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < wdt; ++x)
            w->save[size_t(y) * wdt + x] = image_at(f.left + x, f.top + y);
}

bool in_save(const WindowRec* u, int x, int y) {
    return u->save && x >= u->save_col && y >= u->save_row && x < u->save_col + u->save_w &&
           y < u->save_row + u->save_h;
}

// Screen cell (x, y) now holds `val` as composed up to window `below` (null: the background).
// Passes it up through the shown windows above: each save area learns what lies beneath it,
// shadows tint it, and the first window that hides it ends the walk.
void echo_from(const WindowRec* below, int x, int y, uint16_t val) {
    for (WindowRec* u = below ? below->next : ex_listhead; u; u = u->next) {
        if (!u->view->shown) continue;
        uint8_t ch = 0;
        Cover c = cover(u, x, y, &ch);
        if (c == C_NONE) continue;
        // Stored before the opaque test, because a cell hidden by u is exactly what u's save must
        // give back later.
        if (tk_fastsave && in_save(u, x, y))
            u->save[size_t(y - u->save_row) * u->save_w + (x - u->save_col)] = val;
        // A shadow character replaces the cell outright, so it stops the walk like an opaque cell.
        // A clear cell passes the value on untouched.
        if (c == C_OPAQUE || c == C_SHADECHAR) return;
        if (c == C_SHADE) val = shade(u, val);
    }
    image_at(x, y) = val;
}

// ---------------------------------------------------------------- levels and repaint

int overlap(const WindowRec* lower, const WindowRec* upper) {
    // Result 2 means that upper, shadow included, reaches the view of lower; 1 that it reaches
    // only its border or shadow; 0 that they are apart.
    TkRect fu = tk_full_extent(upper);
    if (!meet(fu, tk_full_extent(lower))) return 0;
    return meet(fu, view_rect(lower)) ? 2 : 1;
}

} // namespace

namespace tkwin {

// The list runs from the bottom window to the top one, so only later entries can cover w. A hidden
// window gets level 0 and covers nothing. show_window and tk_echo_rect choose their short paths by
// the stored level, so it has to be current when they read it.
void compute_levels() {
    for (WindowRec* w = ex_listhead; w; w = w->next) {
        int level = 0;
        if (w->view->shown)
            for (WindowRec* u = w->next; u && level < 2; u = u->next)
                if (u->view->shown) level = std::max(level, overlap(w, u));
        w->view->level = uint8_t(level);
    }
}

// Batch depth, and whether a repaint is owed when the outermost batch ends (see Batch).
int batch_depth = 0;
bool flush_pending = false;
} // namespace tkwin

void tk_reset_compose() {
    tkwin::batch_depth = 0;
    tkwin::flush_pending = false;
}

namespace tkwin {
void need_repaint() {
    if (batch_depth > 0)
        flush_pending = true;
    else
        tk_repaint_all();
}

// The flag is set first because compute_levels counts only shown windows. With the output off the
// state still changes, and a later tk_repaint_all draws the window.
void show_window(WindowRec* w) {
    w->view->shown = 1;
    compute_levels();
    if (!output_live()) return;
    // draw_window writes straight over the image, which is right only when nothing lies above;
    // otherwise the whole stack is composed again.
    if (w->view->level != 0 || batch_depth > 0) {
        need_repaint();
        return;
    }
    if (tk_fastsave) capture_save(w);
    draw_window(w);
    TkRect f = tk_full_extent(w);
    tk_flush(f.left, f.top, f.right, f.bottom);
    tk_cursor_update();
}

// The window must still be linked in the list, as echo_from continues from its next pointer.
void hide_window(WindowRec* w) {
    w->view->shown = 0;
    compute_levels();
    if (!output_live()) return;
    TkRect f = tk_full_extent(w);
    f.left = std::max<int16_t>(f.left, 0);
    f.top = std::max<int16_t>(f.top, 0);
    // The save is usable only if it covers exactly the on-screen part of the window. With 80
    // columns, an extent from -2 to 10 is clipped to 0..10 and needs save_w 11.
    bool exact = w->save && w->save_col == f.left && w->save_row == f.top &&
                 w->save_w == std::min<int>(f.right, cols() - 1) - f.left + 1 &&
                 w->save_h == std::min<int>(f.bottom, rows() - 1) - f.top + 1;
    if (!tk_fastsave || !exact || batch_depth > 0) {
        need_repaint();
        return;
    }
    // Each saved cell is passed up through the windows above w, so they stay on top and their own
    // saves no longer contain w.
    for (int y = 0; y < w->save_h; ++y)
        for (int x = 0; x < w->save_w; ++x)
            echo_from(w, w->save_col + x, w->save_row + y, w->save[size_t(y) * w->save_w + x]);
    tk_flush(w->save_col, w->save_row, int16_t(w->save_col + w->save_w - 1),
             int16_t(w->save_row + w->save_h - 1));
    tk_cursor_update();
}

} // namespace tkwin

// Paints from the back: the background, then the shown windows in list order. Each save is taken
// just before its window is drawn, so it holds everything lower. The screen is flushed once at the
// end.
void tk_repaint_all() {
    if (!output_live()) return;
    compute_levels();
    for (int y = 0; y < rows(); ++y)
        for (int x = 0; x < cols(); ++x)
            image_at(x, y) = tk_background_cell(int16_t(x), int16_t(y));
    for (WindowRec* w = ex_listhead; w; w = w->next) {
        if (!w->view->shown) continue;
        if (tk_fastsave) capture_save(w);
        draw_window(w);
    }
    tk_flush_all();
    tk_cursor_update();
}

// Takes an inclusive rectangle in buffer cells and copies the part inside the view.
void tk_echo_rect(WindowRec* w, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    const ViewRec* v = w->view;
    if (!v->shown || !output_live()) return;
    int l = std::max<int>(left, v->hscroll), t = std::max<int>(top, v->vscroll);
    int r = std::min<int>(right, v->hscroll + v->vwidth - 1);
    int b = std::min<int>(bottom, v->vscroll + v->vheight - 1);
    if (l > r || t > b) return;
    // Offsets from buffer to screen: with column 10 and hscroll 5, buffer column 7 lands on screen
    // column 12.
    const int ox = v->column - v->hscroll, oy = v->row - v->vscroll;
    for (int y = t; y <= b; ++y) {
        const uint16_t* src = w->buffer + size_t(y) * v->bwidth;
        for (int x = l; x <= r; ++x) {
            int sx = x + ox, sy = y + oy;
            if (!on_screen(sx, sy)) continue;
            // Below level 2 no higher window or shadow touches the view, so the cell goes straight
            // into the image and no save above needs it.
            if (v->level < 2)
                image_at(sx, sy) = src[x];
            else
                echo_from(w, sx, sy, src[x]);
        }
    }
    tk_flush(int16_t(l + ox), int16_t(t + oy), int16_t(r + ox), int16_t(b + oy));
}

void tk_set_cursor_owner(WindowRec* w) {
    ex_cursor_owner = tk_valid(w) ? w : nullptr;
    tk_cursor_update();
}

// The cursor is shown only while its cell lies inside the owner's view and no higher window covers
// it; in other cases it is switched off. Scrolling alone can therefore hide it.
void tk_cursor_update() {
    if (!tk_setup_done) return;
    WindowRec* o = ex_cursor_owner;
    bool show = false;
    int sx = 0, sy = 0;
    if (o && tk_valid(o) && o->view->shown && ex_display_on) {
        const ViewRec* v = o->view;
        sx = v->column + v->curcol - v->hscroll;
        sy = v->row + v->currow - v->vscroll;
        show = inside(view_rect(o), sx, sy);
        for (WindowRec* u = o->next; show && u; u = u->next) {
            if (!u->view->shown) continue;
            Cover c = cover(u, sx, sy);
            // Even a shadow hides the cursor; only the clear ends of a shadow do not.
            if (c != C_NONE && c != C_CLEAR) show = false;
        }
    }
    if (show)
        tk_show_cursor(true, int16_t(sx), int16_t(sy), o->view->curfirst, o->view->curlast);
    else
        tk_show_cursor(false, 0, 0, 0, 0);
}
