// Windows: records, the window list, and the operations on them.
#include "toolkit/windows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/graphics.h"
#include "platform/video.h"
#include "toolkit/events.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/window.h"
#include "toolkit/internal/window_compose.h"
#include "toolkit/screen.h"

// Keeps the windows in one doubly linked list that is also the stacking order, head at the bottom
// and tail on top, and carries out the operations on them. The public functions check a window
// handle against that list, then change its records, in many cases after asking the sub-windows
// for consent. Drawing calls write character and attribute cells into the window's own buffer and
// echo the touched rectangle; stacking, position and view size changes recompute the levels and
// request a repaint. Sub-window links form a tree beside the list, and closing a single window
// takes it out of both before its records are freed.
WindowRec* ex_listhead = nullptr;
WindowRec* ex_listtail = nullptr;
// Reset when the owning window closes, so it does not keep pointing at a freed record.
WindowRec* ex_cursor_owner = nullptr;

using namespace tkwin;

namespace {

// ---------------------------------------------------------------- list and records

void list_unlink(WindowRec* w) {
    (w->prev ? w->prev->next : ex_listhead) = w->next;
    (w->next ? w->next->prev : ex_listtail) = w->prev;
    w->prev = w->next = nullptr;
}
// Puts w on top of the stack. The window must be new or already unlinked, because its old
// neighbours are not repaired here.
void list_append(WindowRec* w) {
    w->prev = ex_listtail;
    w->next = nullptr;
    (ex_listtail ? ex_listtail->next : ex_listhead) = w;
    ex_listtail = w;
}
// Places w directly above `after`; a null `after` means the very bottom, which is how do_back uses
// it. As with list_append, w must not be linked when this is called.
void list_insert_after(WindowRec* w, WindowRec* after) {
    if (!after) {
        w->prev = nullptr;
        w->next = ex_listhead;
        (ex_listhead ? ex_listhead->prev : ex_listtail) = w;
        ex_listhead = w;
        return;
    }
    w->prev = after;
    w->next = after->next;
    (after->next ? after->next->prev : ex_listtail) = w;
    // Assigned last, since the lines before it still need the old after->next to reach the
    // neighbour that ends up above w.
    after->next = w;
}

// The pointers are nulled as well as freed because w_borderchange can keep the record alive for
// its shadow; free_records later runs over the same four slots.
void free_messages(BorderRec* b) {
    for (char** m : {&b->umsg, &b->lmsg, &b->ltmsg, &b->rtmsg}) {
        delete[] * m;
        *m = nullptr;
    }
}

// Returns null without reporting an error, so the caller picks the error code and cleans up. One
// record serves both border and shadow and starts with the defaults for both; a caller that wants
// only one of them has to switch the other off afterwards.
BorderRec* new_border_record() {
    BorderRec* b = new (std::nothrow) BorderRec{};
    if (!b) return nullptr;
    const Defaults& d = ex_defaults;
    b->type = d.wbrdtype;
    b->color = uint8_t(d.wbrdcolor);
    b->umcolor = uint8_t(d.wumcolor);
    b->lmcolor = uint8_t(d.wlmcolor);
    b->ltmcolor = uint8_t(d.wltmcolor);
    b->rtmcolor = uint8_t(d.wrtmcolor);
    b->umjust = uint8_t(d.wumjust);
    b->lmjust = uint8_t(d.wlmjust);
    b->ltmjust = uint8_t(d.wltmjust);
    b->rtmjust = uint8_t(d.wrtmjust);
    b->shadtype = uint8_t(d.wshadow);
    b->shadcolor = uint8_t(d.wshadcolor);
    b->shadmask = 255;
    return b;
}

// Expects w to be out of the window list already. The border may be null, because a window with
// neither border nor shadow has no record for it.
void free_records(WindowRec* w) {
    if (w->border) {
        free_messages(w->border);
        delete w->border;
    }
    delete w->view;
    delete[] w->buffer;
    delete[] w->save;
    delete w;
}

// Detaches c from its parent but leaves it open and in the window list. A window without a parent
// is left alone, so do_close can call this unconditionally.
void sub_unlink(WindowRec* c) {
    WindowRec* p = c->parent;
    if (!p) return;
    // Walks the links themselves rather than the windows, so removing the first sub-window needs
    // no special case.
    for (WindowRec** at = &p->child; *at; at = &(*at)->sibling)
        if (*at == c) {
            *at = c->sibling;
            break;
        }
    c->sibling = nullptr;
    c->parent = nullptr;
    // Without sub-windows there is nobody to consult, and ask then answers 0 straight away.
    if (!p->child) p->view->adjust = nullptr;
}

// First half of the two-phase protocol, called before anything changes. A negative answer refuses
// the operation, and the caller returns it untouched; no adjust hook counts as consent.
int16_t ask(WindowRec* w, int16_t event, int16_t dx = 0, int16_t dy = 0) {
    return w->view->adjust ? w->view->adjust(w, event, W_ASK, dx, dy) : 0;
}
// Second half of the protocol, called once the change is made, or at the start of the teardown
// when closing. It can no longer refuse, so the hook's result is dropped.
void done(WindowRec* w, int16_t event, int16_t dx = 0, int16_t dy = 0) {
    if (w->view->adjust) w->view->adjust(w, event, W_DONE, dx, dy);
}

// ---------------------------------------------------------------- operations on records

int16_t do_close(WindowRec* w, bool asking);
int16_t do_show(WindowRec* w);
int16_t do_hide(WindowRec* w);
int16_t do_front(WindowRec* w);
int16_t do_back(WindowRec* w);
int16_t do_move(WindowRec* w, int16_t column, int16_t row);

// The adjust hook of a window that has sub-windows. In the ask phase a negative handler result
// vetoes the operation, 0 accepts the default behaviour, and a positive one accepts while skipping
// the position check. In the done phase 0 lets the sub-window follow its parent, and any other
// result means the handler has dealt with it.
int16_t children_adjust(Window w, int16_t event, int16_t phase, int16_t dx, int16_t dy) {
    if (phase == W_ASK) {
        for (WindowRec* c = w->child; c; c = c->sibling) {
            int16_t r = c->view->subhandler ? c->view->subhandler(c, w, event, W_ASK, dx, dy) : 0;
            if (r < 0) return r;
            // Only moves need a position check, as the sub-window shifts by the same dx and dy.
            // With dx = 4, one at column 12 must still fit at column 16.
            if (r == 0 && (event == W_EV_MOVE || event == W_EV_MOVESIZE)) {
                const ViewRec* v = c->view;
                if (!fits(v->column + dx, v->row + dy, v->vwidth, v->vheight, has_border(c),
                          shadow_type(c)))
                    return tk_fail(E_OFF_SCREEN);
                // The child's own sub-windows must be able to follow as well.
                int16_t rr = ask(c, event, dx, dy);
                if (rr < 0) return rr;
            }
        }
        return 0;
    }
    // The sub-windows are copied first because handlers and the actions below can close or detach
    // windows, which rewrites the sibling links during the walk.
    std::vector<WindowRec*> kids;
    for (WindowRec* c = w->child; c; c = c->sibling)
        kids.push_back(c);
    WindowRec* above = w; // children brought to the front keep their order above the parent
    for (WindowRec* c : kids) {
        // An earlier handler may have closed this sub-window or moved it elsewhere. tk_valid has
        // to come first, since c->parent must not be read from a freed record.
        if (!tk_valid(c) || c->parent != w) continue;
        int16_t r = c->view->subhandler ? c->view->subhandler(c, w, event, W_DONE, dx, dy) : 0;
        // The same test is repeated because the handler just called may itself have closed or
        // detached c.
        if (r != 0 || !tk_valid(c) || c->parent != w) continue;
        switch (event) {
        case W_EV_CLOSE:
            do_close(c, false);
            break;
        case W_EV_FRONT:
            do_front(c);
            break;
        case W_EV_BACK:
            // Kept directly above the parent, so sending a window back never buries its
            // sub-windows under it.
            list_unlink(c);
            list_insert_after(c, above);
            above = c;
            done(c, W_EV_BACK);
            break;
        case W_EV_HIDE:
            do_hide(c);
            break;
        case W_EV_SHOW:
            do_show(c);
            break;
        case W_EV_MOVE:
        case W_EV_MOVESIZE:
            do_move(c, int16_t(c->view->column + dx), int16_t(c->view->row + dy));
            break;
        default:
            break;
        }
    }
    return 0;
}

// A window that is already shown returns at once, with no events sent. Otherwise the window is
// shown before its sub-windows are told, so they follow a visible parent.
int16_t do_show(WindowRec* w) {
    if (w->view->shown) return 0;
    int16_t r = ask(w, W_EV_SHOW);
    if (r < 0) return r;
    Batch b(w->child != nullptr);
    show_window(w);
    done(w, W_EV_SHOW);
    return 0;
}

// Mirrors do_show: nothing happens for a hidden window, and the sub-windows are hidden only after
// the parent.
int16_t do_hide(WindowRec* w) {
    if (!w->view->shown) return 0;
    int16_t r = ask(w, W_EV_HIDE);
    if (r < 0) return r;
    Batch b(w->child != nullptr);
    hide_window(w);
    done(w, W_EV_HIDE);
    return 0;
}

// Sub-windows follow in the done phase, each going to the tail in sibling order. A parent P with
// sub-windows A and B ends up as P, A, B, with B on top.
int16_t do_front(WindowRec* w) {
    int16_t r = ask(w, W_EV_FRONT);
    if (r < 0) return r;
    Batch b;
    // A window already on top needs no relinking, yet the done call below still runs, so its
    // sub-windows are raised above it even then.
    if (w != ex_listtail) {
        list_unlink(w);
        list_append(w);
        compute_levels();
        if (w->view->shown || w->child) need_repaint();
    }
    done(w, W_EV_FRONT);
    return 0;
}

// Sends w to the bottom first; children_adjust then relinks the sub-windows right above it, which
// relies on w already being in its final place.
int16_t do_back(WindowRec* w) {
    int16_t r = ask(w, W_EV_BACK);
    if (r < 0) return r;
    Batch b;
    if (w != ex_listhead) {
        list_unlink(w);
        list_insert_after(w, nullptr);
        compute_levels();
        need_repaint();
    }
    done(w, W_EV_BACK);
    return 0;
}

// Moves by absolute position but announces the difference: going from column 10 to 14 sends dx =
// 4, which each following sub-window adds to its own column. A target that does not fit is refused
// before anyone is asked, and a move to the current position succeeds without events.
int16_t do_move(WindowRec* w, int16_t column, int16_t row) {
    ViewRec* v = w->view;
    if (!fits(column, row, v->vwidth, v->vheight, has_border(w), shadow_type(w)))
        return tk_fail(E_OFF_SCREEN);
    int16_t dx = int16_t(column - v->column), dy = int16_t(row - v->row);
    if (!dx && !dy) return 0;
    // Asked while the old position is still stored, so a refusal needs nothing undone.
    int16_t r = ask(w, W_EV_MOVE, dx, dy);
    if (r < 0) return r;
    Batch b;
    v->column = column;
    v->row = row;
    compute_levels();
    if (v->shown) need_repaint();
    done(w, W_EV_MOVE, dx, dy);
    return 0;
}

// Closes w together with its sub-windows. The recursive calls pass asking = false, because once
// the parent's close is accepted a sub-window can no longer veto it.
int16_t do_close(WindowRec* w, bool asking) {
    if (asking) {
        int16_t r = ask(w, W_EV_CLOSE);
        if (r < 0) return r;
    }
    // Placed after the possible refusal, so each hide is matched by the s_showpointer further
    // down.
    s_hidepointer();
    {
        // The inner block ends the batch before the display is restored or the cursor updated
        // below.
        Batch b(w->child != nullptr);
        done(w, W_EV_CLOSE);
        // Catches the sub-windows whose handler returned nonzero in the done phase and were
        // therefore skipped there. One that a handler detached is no longer linked here and stays
        // open.
        while (w->child) { // sub-windows never outlive their parent
            WindowRec* c = w->child;
            if (tk_valid(c)) do_close(c, false);
            if (w->child == c) sub_unlink(c);
        }
        sub_unlink(w);
        // The last window is not hidden separately, because the display restore below takes care
        // of the screen.
        if (w->view->shown && !(w == ex_listhead && w == ex_listtail)) hide_window(w);
        if (ex_cursor_owner == w) ex_cursor_owner = nullptr;
        tk_free_window_items(w);
        // Unlinked only after the sub-windows are gone. Their nested do_close calls still find w
        // in the list, so they do not take the branches meant for an empty list.
        list_unlink(w);
        free_records(w);
        // With no window left there is nothing to flush, so the request is dropped before the
        // batch ends.
        if (!ex_listhead) flush_pending = false;
    }
    s_showpointer();
    if (!ex_listhead) {
        if (tk_setup_done) tk_display_restore();
    } else {
        tk_cursor_update();
    }
    return 0;
}

// Brings the scroll offsets back into range after the view has grown. With an 80 column buffer, a
// 60 column view and hscroll 30, the offset becomes 20. The view must not be larger than the
// buffer, as std::clamp needs its lower bound not above the upper.
void pull_scroll_back(ViewRec* v) {
    v->hscroll = std::clamp<int16_t>(v->hscroll, 0, int16_t(v->bwidth - v->vwidth));
    v->vscroll = std::clamp<int16_t>(v->vscroll, 0, int16_t(v->bheight - v->vheight));
}

// Scrolls the view to (col, row) with the sub-window announcements; the caller repaints.
int16_t scroll_to(WindowRec* w, int16_t col, int16_t row) {
    ViewRec* v = w->view;
    int16_t dx = int16_t(col - v->hscroll), dy = int16_t(row - v->vscroll);
    // Three outcomes are told apart: 0 for no change, negative for a refusal, and 1 for a real
    // scroll, which is the only case where callers have to echo the view.
    if (!dx && !dy) return 0;
    int16_t r = ask(w, W_EV_SCROLL, dx, dy);
    if (r < 0) return r;
    v->hscroll = col;
    v->vscroll = row;
    done(w, W_EV_SCROLL, dx, dy);
    return 1;
}

// Echoes exactly the part of the buffer that the view shows; the rectangle is in buffer
// coordinates with inclusive edges.
void echo_view(WindowRec* w) {
    const ViewRec* v = w->view;
    tk_echo_rect(w, v->hscroll, v->vscroll, int16_t(v->hscroll + v->vwidth - 1),
                 int16_t(v->vscroll + v->vheight - 1));
}

// Common end of the cursor calls. The target is taken as int so that sums such as currow + count
// arrive unwrapped; a position outside the buffer is refused and the cursor stays where it was.
int16_t set_cursor(WindowRec* w, int col, int row) {
    ViewRec* v = w->view;
    if (col < 0 || row < 0 || col >= v->bwidth || row >= v->bheight)
        return tk_fail(E_CURSOR_OUTSIDE);
    v->curcol = int16_t(col);
    v->currow = int16_t(row);
    // Scrolls by the least amount that makes the cursor visible. With a 20 column view at hscroll
    // 0, column 25 gives 25 - 20 + 1 = 6, so columns 6 to 25 show. The cursor is already stored
    // here, so a refused scroll does not undo its move.
    if (ex_defaults.wautoscroll) {
        int16_t h = v->hscroll, s = v->vscroll;
        if (col < h)
            h = int16_t(col);
        else if (col >= h + v->vwidth)
            h = int16_t(col - v->vwidth + 1);
        if (row < s)
            s = int16_t(row);
        else if (row >= s + v->vheight)
            s = int16_t(row - v->vheight + 1);
        if (scroll_to(w, h, s) > 0) echo_view(w);
    }
    tk_cursor_moved(w);
    tk_cursor_update();
    return 0;
}

// Endless windows: writing at row `row` past the last row scrolls the buffer up first.
int endless_row(WindowRec* w, int row) {
    ViewRec* v = w->view;
    if (!v->endless || row < v->bheight) return row;
    // Rows to scroll, capped at the whole buffer. With 10 rows, writing at row 12 gives n = 3:
    // rows 3 to 9 move up to 0 to 6, rows 7 to 9 are blanked, and the text lands on row 9.
    int n = std::min<int>(row - v->bheight + 1, v->bheight);
    const size_t bw = size_t(v->bwidth);
    // memmove rather than memcpy, since source and target overlap whenever n is less than half the
    // rows.
    std::memmove(w->buffer, w->buffer + n * bw, (v->bheight - n) * bw * sizeof(uint16_t));
    std::fill(w->buffer + (v->bheight - n) * bw, w->buffer + v->bheight * bw,
              tk_cell(' ', v->pencolor));
    tk_echo_rect(w, 0, 0, int16_t(v->bwidth - 1), int16_t(v->bheight - 1));
    return v->bheight - 1;
}

// Edges are inclusive, so a single cell has r equal to l and b equal to t. A reversed rectangle is
// reported before one outside the buffer, with the error code the caller chose.
int16_t check_rect(const ViewRec* v, int l, int t, int r, int b, int16_t reversed_error) {
    if (r < l || b < t) return tk_fail(reversed_error);
    if (l < 0 || t < 0 || r >= v->bwidth || b >= v->bheight) return tk_fail(E_OUTSIDE_BUFFER);
    return 0;
}

// A negative ch or attr keeps that half of each cell, which is how w_fillcolor and w_fillchar
// change one without the other. The low byte holds the character, the high byte the attribute. No
// bounds check is made here, so callers pass a checked rectangle.
void fill_rect(WindowRec* w, int l, int t, int r, int b, int ch, int attr) {
    ViewRec* v = w->view;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) {
            uint16_t& c = w->buffer[size_t(y) * v->bwidth + x];
            c = tk_cell(ch < 0 ? uint8_t(c & 0xFF) : uint8_t(ch),
                        attr < 0 ? uint8_t(c >> 8) : uint8_t(attr));
        }
    tk_echo_rect(w, int16_t(l), int16_t(t), int16_t(r), int16_t(b));
}

// Replaces one of the four border messages, chosen by an index from 0 to 3; null text removes it.
// Colour and justification go back to the current defaults on every call.
int16_t set_message(Window w, int which, const char* text) {
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    if (!has_border(w)) return tk_fail(E_NO_BORDER);
    const ViewRec* v = w->view;
    // Messages 0 and 1 are measured against the view's width, 2 and 3 against its height.
    size_t limit = size_t(which < 2 ? v->vwidth : v->vheight);
    char* copy = nullptr;
    if (text) {
        size_t n = std::strlen(text);
        if (n > limit) return tk_fail(E_TEXT_TOO_LONG);
        // The copy is complete before the old message is freed. A failed allocation therefore
        // leaves the old text in place, and the caller may even pass a pointer to that same text.
        copy = new (std::nothrow) char[n + 1];
        if (!copy) return tk_fail(E_NO_MEMORY);
        std::memcpy(copy, text, n + 1);
    }
    BorderRec* b = w->border;
    const Defaults& d = ex_defaults;
    char** slot[4] = {&b->umsg, &b->lmsg, &b->ltmsg, &b->rtmsg};
    uint8_t* color[4] = {&b->umcolor, &b->lmcolor, &b->ltmcolor, &b->rtmcolor};
    uint8_t* just[4] = {&b->umjust, &b->lmjust, &b->ltmjust, &b->rtmjust};
    const Uword dcolor[4] = {d.wumcolor, d.wlmcolor, d.wltmcolor, d.wrtmcolor};
    const Uword djust[4] = {d.wumjust, d.wlmjust, d.wltmjust, d.wrtmjust};
    delete[] * slot[which];
    *slot[which] = copy;
    *color[which] = uint8_t(dcolor[which]);
    *just[which] = uint8_t(djust[which]);
    if (v->shown) need_repaint();
    return 0;
}

} // namespace

// ---------------------------------------------------------------- shared internals

bool tk_valid(Window w) {
    // Looks the pointer up without dereferencing it, so a handle to a closed window can be tested.
    // The cost grows with the number of open windows.
    if (!w) return false;
    for (WindowRec* x = ex_listhead; x; x = x->next)
        if (x == w) return true;
    return false;
}

// Writes a run of cells within one row, with no wrapping: the whole run must fit the buffer's
// width or nothing is written. A row past the end is accepted only in an endless window, where
// endless_row scrolls and returns the last row.
int16_t tk_put_cells(WindowRec* w, int16_t column, int16_t row, const uint16_t* cells,
                     int16_t count) {
    ViewRec* v = w->view;
    if (row < 0 || column < 0 || count < 0 || column + count > v->bwidth)
        return tk_fail(E_OUTSIDE_BUFFER);
    if (row >= v->bheight) {
        if (!v->endless) return tk_fail(E_OUTSIDE_BUFFER);
        row = int16_t(endless_row(w, row));
    }
    // Returns before the echo, because a count of 0 would give a right edge left of the column.
    if (count == 0) return 0;
    std::memcpy(w->buffer + size_t(row) * v->bwidth + column, cells,
                size_t(count) * sizeof(uint16_t));
    tk_echo_rect(w, column, row, int16_t(column + count - 1), row);
    return 0;
}

int16_t tk_put_text(WindowRec* w, int16_t column, int16_t row, const char* text, uint8_t attr) {
    size_t n = text ? std::strlen(text) : 0;
    // The length is passed on as int16_t, so anything above 32767 has to be refused before the
    // cast.
    if (n > 0x7FFF) return tk_fail(E_OUTSIDE_BUFFER);
    uint16_t local[256];
    std::vector<uint16_t> big;
    uint16_t* cells = local;
    // Up to 256 characters are converted in the stack array; only longer text costs an allocation.
    if (n > 256) {
        big.resize(n);
        cells = big.data();
    }
    for (size_t i = 0; i < n; ++i)
        cells[i] = tk_cell(uint8_t(text[i]), attr);
    return tk_put_cells(w, column, row, cells, int16_t(n));
}

// ---------------------------------------------------------------- public operations

Window w_open(int16_t column, int16_t row, int16_t width, int16_t height) {
    TkOp op(OP_W_OPEN);
    // Reports the error and yields null through the comma operator. A bad size is caught before
    // the display is set up.
    if (width < 1 || height < 1) return tk_fail(E_SIZE), nullptr;
    // The display is set up by the first open rather than by a separate call, and do_close or
    // w_closeall restores it once the list is empty.
    if (!tk_setup_done) tk_display_setup();
    const Defaults& d = ex_defaults;
    const bool border = d.wbrdtype != kNoBorder;
    const uint8_t shadow = uint8_t(d.wshadow);
    if (!fits(column, row, width, height, border, shadow)) return tk_fail(E_OFF_SCREEN), nullptr;
    // The product is taken in 32 bits: 180 by 180 is 32400 and passes, 300 by 300 is 90000 and is
    // refused.
    if (int32_t(width) * height >= 32751) return tk_fail(E_BUFFER_TOO_LARGE), nullptr;
    WindowRec* w = new (std::nothrow) WindowRec{};
    ViewRec* v = w ? new (std::nothrow) ViewRec{} : nullptr;
    BorderRec* b = nullptr;
    // A shadow alone also needs the record, since border and shadow settings share it.
    if (v && (border || shadow)) b = new_border_record();
    if (!w || !v || ((border || shadow) && !b)) {
        delete b;
        delete v;
        delete w;
        return tk_fail(E_NO_MEMORY), nullptr;
    }
    uint16_t* buffer = new (std::nothrow) uint16_t[size_t(width) * height];
    if (!buffer) {
        delete b;
        delete v;
        delete w;
        return tk_fail(E_NO_BUFFER_MEMORY), nullptr;
    }
    // From here on the records hang together and nothing can fail, so the new window enters the
    // list only when complete.
    w->border = b;
    w->view = v;
    w->buffer = buffer;
    v->column = column;
    v->row = row;
    v->vwidth = v->bwidth = width;
    v->vheight = v->bheight = height;
    // Sets the cursor to the bottom two lines of the character cell: the font's last two in
    // graphics mode, or fixed lines in text mode, where mode 7 is the PC's monochrome mode.
    if (ex_gmode && ex_font) {
        v->curfirst = uint8_t(ex_font->height - 2);
        v->curlast = uint8_t(ex_font->height - 1);
    } else if (pc::video_get_mode() == 7) {
        v->curfirst = 11;
        v->curlast = 12;
    } else {
        v->curfirst = 6;
        v->curlast = 7;
    }
    v->pencolor = uint8_t(d.wpencolor);
    v->border = border;
    v->shadow = shadow != 0;
    v->endless = d.wendless != 0;
    std::fill(buffer, buffer + size_t(width) * height,
              tk_cell(uint8_t(d.wbackground), v->pencolor));
    list_append(w);
    // A window opened hidden still takes its place in the stack, so the levels are recomputed
    // either way.
    if (d.wdisplay)
        show_window(w);
    else
        compute_levels();
    return w;
}

int16_t w_close(Window w) {
    TkOp op(OP_W_CLOSE);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    return do_close(w, true);
}

// Frees from the top down without asking or notifying any sub-window handler. The tree links need
// no repair because every window goes, parents and sub-windows alike.
int16_t w_closeall() {
    TkOp op(OP_W_CLOSEALL);
    s_hidepointer();
    while (ex_listtail) {
        WindowRec* w = ex_listtail;
        tk_free_window_items(w);
        list_unlink(w);
        free_records(w);
    }
    ex_cursor_owner = nullptr;
    flush_pending = false;
    if (tk_setup_done) tk_display_restore();
    s_showpointer();
    return 0;
}

int16_t w_on(Window w) {
    TkOp op(OP_W_ON);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    return do_show(w);
}

int16_t w_off(Window w) {
    TkOp op(OP_W_OFF);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    return do_hide(w);
}

int16_t w_front(Window w) {
    TkOp op(OP_W_FRONT);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    return do_front(w);
}

int16_t w_back(Window w) {
    TkOp op(OP_W_BACK);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    return do_back(w);
}

int16_t w_moveto(Window w, int16_t column, int16_t row) {
    TkOp op(OP_W_MOVETO);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    return do_move(w, column, row);
}

// Changes only the visible part; the buffer keeps its size and contents, and the view may not
// exceed it.
int16_t w_viewsize(Window w, int16_t width, int16_t height) {
    TkOp op(OP_W_VIEWSIZE);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    ViewRec* v = w->view;
    if (width < 1 || height < 1) return tk_fail(E_SIZE);
    if (width > v->bwidth || height > v->bheight) return tk_fail(E_VIEW_TOO_LARGE);
    if (!fits(v->column, v->row, width, height, has_border(w), shadow_type(w)))
        return tk_fail(E_OFF_SCREEN);
    int16_t r = ask(w, W_EV_RESIZE, int16_t(width - v->vwidth), int16_t(height - v->vheight));
    if (r < 0) return r;
    Batch b;
    int16_t dw = int16_t(width - v->vwidth), dh = int16_t(height - v->vheight);
    v->vwidth = width;
    v->vheight = height;
    // Must follow the new sizes, because the allowed scroll range is computed from them.
    pull_scroll_back(v);
    compute_levels();
    if (v->shown) need_repaint();
    done(w, W_EV_RESIZE, dw, dh);
    return 0;
}

// Resizes the buffer while the view keeps its size, so the buffer may not become smaller than the
// view. Cells present in both sizes are kept, and new ones are filled with blanks in the pen
// colour.
int16_t w_size(Window w, int16_t width, int16_t height) {
    TkOp op(OP_W_SIZE);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    ViewRec* v = w->view;
    if (width < v->vwidth || height < v->vheight) return tk_fail(E_VIEW_TOO_LARGE);
    if (int32_t(width) * height >= 32751) return tk_fail(E_BUFFER_TOO_LARGE);
    // A smaller buffer shortens the scroll range. With a 40 column view at hscroll 30, a new width
    // of 60 allows at most 20, so the view moves back by 10.
    int16_t nh = std::min<int16_t>(v->hscroll, int16_t(width - v->vwidth));
    int16_t nv = std::min<int16_t>(v->vscroll, int16_t(height - v->vheight));
    if (nh != v->hscroll || nv != v->vscroll) {
        int16_t r = ask(w, W_EV_SCROLL, int16_t(nh - v->hscroll), int16_t(nv - v->vscroll));
        if (r < 0) return r;
    }
    // Allocated before the old buffer is released, so running out of memory leaves the window's
    // contents and sizes as they were.
    uint16_t* fresh = new (std::nothrow) uint16_t[size_t(width) * height];
    if (!fresh) return tk_fail(E_NO_BUFFER_MEMORY);
    std::fill(fresh, fresh + size_t(width) * height, tk_cell(' ', v->pencolor));
    // Copied row by row because the two buffers have different strides. v->bwidth must still hold
    // the old width here.
    for (int y = 0; y < std::min(height, v->bheight); ++y)
        std::memcpy(fresh + size_t(y) * width, w->buffer + size_t(y) * v->bwidth,
                    size_t(std::min(width, v->bwidth)) * sizeof(uint16_t));
    Batch b;
    delete[] w->buffer;
    w->buffer = fresh;
    v->bwidth = width;
    v->bheight = height;
    const int16_t oc = v->curcol, orow = v->currow;
    // Pulls the cursor onto the last column or row if the part it stood on was cut off.
    v->curcol = std::min<int16_t>(v->curcol, int16_t(width - 1));
    v->currow = std::min<int16_t>(v->currow, int16_t(height - 1));
    if (oc != v->curcol || orow != v->currow) tk_cursor_moved(w);
    int16_t dx = int16_t(nh - v->hscroll), dy = int16_t(nv - v->vscroll);
    v->hscroll = nh;
    v->vscroll = nv;
    if (dx || dy) done(w, W_EV_SCROLL, dx, dy);
    if (v->shown) need_repaint();
    return 0;
}

int16_t w_putsat(Window w, int16_t column, int16_t row, const char* text) {
    TkOp op(OP_W_PUTSAT);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    return tk_put_text(w, column, row, text, w->view->pencolor);
}

int16_t w_putcat(Window w, int16_t column, int16_t row, int16_t character) {
    TkOp op(OP_W_PUTCAT);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    uint16_t cell = tk_cell(uint8_t(character), w->view->pencolor);
    return tk_put_cells(w, column, row, &cell, 1);
}

// Centres over the buffer's width, not the view's; a negative row means the cursor's row. In 80
// columns a 5 character text starts at column 37, with the odd spare column on the right.
int16_t w_puts_centered(Window w, int16_t row, const char* text) {
    TkOp op(OP_W_PUTS_CENTERED);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    if (row < 0) row = w->view->currow;
    // Capping the length keeps it within int and cannot let cut text through: a buffer holds fewer
    // than 32751 cells, so a capped length fails the next test.
    int n = text ? int(std::min<size_t>(std::strlen(text), 0x7FFF)) : 0;
    if (n > w->view->bwidth) return tk_fail(E_OUTSIDE_BUFFER);
    return tk_put_text(w, int16_t((w->view->bwidth - n) / 2), row, text, w->view->pencolor);
}

// Fills the whole buffer, including parts scrolled out of view, and leaves cursor and scroll
// position alone.
int16_t w_clear(Window w) {
    TkOp op(OP_W_CLEAR);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    const ViewRec* v = w->view;
    fill_rect(w, 0, 0, v->bwidth - 1, v->bheight - 1, uint8_t(ex_defaults.wbackground),
              v->pencolor);
    return 0;
}

// Returns the previous colour so the caller can put it back. Cells already written keep their
// attribute.
int16_t w_pencolor(Window w, int16_t color) {
    TkOp op(OP_W_PENCOLOR);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    int16_t old = w->view->pencolor;
    w->view->pencolor = uint8_t(color);
    return old;
}

int16_t w_umessage(Window w, const char* text) {
    TkOp op(OP_W_UMESSAGE);
    return set_message(w, 0, text);
}
int16_t w_lmessage(Window w, const char* text) {
    TkOp op(OP_W_LMESSAGE);
    return set_message(w, 1, text);
}
int16_t w_ltmessage(Window w, const char* text) {
    TkOp op(OP_W_LTMESSAGE);
    return set_message(w, 2, text);
}
int16_t w_rtmessage(Window w, const char* text) {
    TkOp op(OP_W_RTMESSAGE);
    return set_message(w, 3, text);
}

int16_t w_info(Window w, int16_t kind) {
    TkOp op(OP_W_INFO);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    const ViewRec* v = w->view;
    switch (kind) {
    case WI_HSCROLL:
        return v->hscroll;
    case WI_VSCROLL:
        return v->vscroll;
    case WI_VWIDTH:
        return v->vwidth;
    case WI_VHEIGHT:
        return v->vheight;
    case WI_BWIDTH:
        return v->bwidth;
    case WI_BHEIGHT:
        return v->bheight;
    case WI_CURCOL:
        return v->curcol;
    case WI_CURROW:
        return v->currow;
    case WI_BORDER:
        return has_border(w) ? 1 : 0;
    case WI_LEVEL:
        return v->level;
    case WI_SHOWN:
        return v->shown;
    case WI_COLUMN:
        return v->column;
    case WI_ROW:
        return v->row;
    case WI_PENCOLOR:
        return v->pencolor;
    case WI_SHADOW:
        return shadow_type(w) ? 1 : 0;
    case WI_RESERVED:
        return v->reserved;
    case WI_ENDLESS:
        return v->endless;
    default:
        // An unknown kind answers -1 without reporting an error through tk_fail.
        return -1;
    }
}

int16_t w_display_enable(int16_t flag) {
    TkOp op(OP_W_DISPLAY_ENABLE);
    int16_t old = ex_display_on;
    if (!flag) {
        ex_display_on = 0;
    } else {
        ex_display_on = 1;
        // Repaints only on the change from off to on; enabling twice does not paint twice.
        if (!old) tk_repaint_all();
    }
    return old;
}

// Links child as the last sub-window of parent. A child that already has a parent must first be
// released with w_del_subwindow. The handler may be null, in which case the sub-window simply
// follows its parent.
int16_t w_add_subwindow(Window parent, Window child, Subwin_Handler handler) {
    TkOp op(OP_W_ADD_SUBWINDOW);
    if (!tk_valid(parent) || !tk_valid(child)) return tk_fail(E_NOT_WINDOW);
    if (child->parent) return tk_fail(E_ALREADY_SUBWINDOW);
    // A window cannot become a sub-window of itself or of one of its own sub-windows.
    for (WindowRec* p = parent; p; p = p->parent)
        if (p == child) return tk_fail(E_ALREADY_SUBWINDOW);
    WindowRec** at = &parent->child;
    while (*at)
        at = &(*at)->sibling;
    *at = child;
    child->sibling = nullptr;
    child->parent = parent;
    child->view->subhandler = handler;
    // Turns on the ask and done calls for the parent; sub_unlink clears the hook when the last
    // sub-window leaves.
    parent->view->adjust = children_adjust;
    return 0;
}

// The window stays open and keeps its place in the stack; it just stops following the parent.
int16_t w_del_subwindow(Window child) {
    TkOp op(OP_W_DEL_SUBWINDOW);
    if (!tk_valid(child)) return tk_fail(E_NOT_WINDOW);
    if (!child->parent) return tk_fail(E_NOT_SUBWINDOW);
    sub_unlink(child);
    child->view->subhandler = nullptr;
    return 0;
}

Window w_get_parent(Window w) {
    TkOp op(OP_W_GET_PARENT);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW), nullptr;
    return w->parent;
}
Window w_get_child(Window w) {
    TkOp op(OP_W_GET_CHILD);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW), nullptr;
    return w->child;
}
Window w_get_sibling(Window w) {
    TkOp op(OP_W_GET_SIBLING);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW), nullptr;
    return w->sibling;
}

// Searches from the top down, so the first shown window covering the cell wins. A C_CLEAR result
// ends the search with null instead of looking at the windows below.
Window w_at(int16_t column, int16_t row) {
    TkOp op(OP_W_AT);
    for (WindowRec* u = ex_listtail; u; u = u->prev) {
        if (!u->view->shown) continue;
        Cover c = cover(u, column, row);
        if (c == C_CLEAR) return nullptr;
        if (c != C_NONE) return u;
    }
    return nullptr;
}

// Walks the stack from top to bottom: null starts at the topmost window, and null comes back after
// the lowest. Hidden windows are included.
Window w_next(Window w) {
    TkOp op(OP_W_NEXT);
    if (!w) return ex_listtail;
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW), nullptr;
    return w->prev;
}

// Adding a border can make the window too large for its position, so the fit is tested first;
// removing one needs no test.
int16_t w_borderchange(Window w, Uword type, int16_t color) {
    TkOp op(OP_W_BORDERCHANGE);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    ViewRec* v = w->view;
    const bool border = type != kNoBorder;
    if (border && !fits(v->column, v->row, v->vwidth, v->vheight, true, shadow_type(w)))
        return tk_fail(E_OFF_SCREEN);
    if (!w->border) {
        if (!border) return 0;
        BorderRec* b = new_border_record();
        if (!b) return tk_fail(E_NO_MEMORY);
        // The fresh record carries the default shadow, which this window did not have, so it is
        // switched off.
        b->shadtype = 0;
        w->border = b;
    }
    BorderRec* b = w->border;
    b->type = type;
    b->color = uint8_t(color);
    if (!border) {
        // Messages belong to the border and go with it. The record itself stays if a shadow still
        // needs it, and otherwise it is freed just below.
        free_messages(b);
        if (!b->shadtype) {
            delete b;
            w->border = nullptr;
        }
    }
    v->border = border;
    compute_levels();
    if (v->shown) need_repaint();
    return 0;
}

int16_t w_shadowchange(Window w, int16_t type, int16_t color, int16_t mask, int16_t side_char,
                       int16_t bottom_char, int16_t corner_char) {
    TkOp op(OP_W_SHADOWCHANGE);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    ViewRec* v = w->view;
    const uint8_t st = uint8_t(type);
    if (st && !fits(v->column, v->row, v->vwidth, v->vheight, has_border(w), st))
        return tk_fail(E_OFF_SCREEN);
    if (!w->border) {
        if (!st) return 0;
        BorderRec* b = new_border_record();
        if (!b) return tk_fail(E_NO_MEMORY);
        // The counterpart of the step in w_borderchange: the default border type is cleared so
        // that adding a shadow does not add a border too.
        b->type = kNoBorder;
        w->border = b;
    }
    BorderRec* b = w->border;
    b->shadtype = st;
    b->shadcolor = uint8_t(color);
    b->shadmask = uint8_t(mask);
    b->shadvchar = uint8_t(side_char);
    b->shadhchar = uint8_t(bottom_char);
    b->shadcorner = uint8_t(corner_char);
    // Frees the record once neither shadow nor border uses it. No messages are left to free, since
    // w_borderchange drops them with the border.
    if (!st && b->type == kNoBorder) {
        delete b;
        w->border = nullptr;
    }
    v->shadow = st != 0;
    compute_levels();
    if (v->shown) need_repaint();
    return 0;
}

// Draws only the outline, in the pen colour, and leaves the inside untouched; all four edges are
// inclusive buffer coordinates.
int16_t w_box(Window w, Uword type, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    TkOp op(OP_W_BOX);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    ViewRec* v = w->view;
    if (check_rect(v, left, top, right, bottom, E_BOX_REVERSED)) return -1;
    const BoxGlyphs g = box_glyphs(type);
    const uint8_t pen = v->pencolor;
    auto at = [&](int x, int y) -> uint16_t& { return w->buffer[size_t(y) * v->bwidth + x]; };
    for (int x = left; x <= right; ++x)
        at(x, top) = at(x, bottom) = tk_cell(g.hz, pen);
    for (int y = top; y <= bottom; ++y)
        at(left, y) = at(right, y) = tk_cell(g.vt, pen);
    // Corners come last because both edge loops have run over them. In a box one row high the
    // bottom corners overwrite the top ones.
    at(left, top) = tk_cell(g.tl, pen);
    at(right, top) = tk_cell(g.tr, pen);
    at(left, bottom) = tk_cell(g.bl, pen);
    at(right, bottom) = tk_cell(g.br, pen);
    tk_echo_rect(w, left, top, right, bottom);
    return 0;
}

// The line style goes through box_glyphs, so `character` selects a glyph set whose horizontal
// piece is drawn, and w_linev takes the vertical piece in the same way.
int16_t w_lineh(Window w, Uword character, int16_t from, int16_t to, int16_t row) {
    TkOp op(OP_W_LINEH);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    if (check_rect(w->view, from, row, to, row, E_REVERSED)) return -1;
    fill_rect(w, from, row, to, row, box_glyphs(character).hz, w->view->pencolor);
    return 0;
}

int16_t w_linev(Window w, Uword character, int16_t from, int16_t to, int16_t column) {
    TkOp op(OP_W_LINEV);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    if (check_rect(w->view, column, from, column, to, E_REVERSED)) return -1;
    fill_rect(w, column, from, column, to, box_glyphs(character).vt, w->view->pencolor);
    return 0;
}

int16_t w_fillchar(Window w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                   int16_t character) {
    TkOp op(OP_W_FILLCHAR);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    if (check_rect(w->view, left, top, right, bottom, E_REVERSED)) return -1;
    fill_rect(w, left, top, right, bottom, uint8_t(character), -1);
    return 0;
}

int16_t w_fillcolor(Window w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                    int16_t color) {
    TkOp op(OP_W_FILLCOLOR);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    if (check_rect(w->view, left, top, right, bottom, E_REVERSED)) return -1;
    fill_rect(w, left, top, right, bottom, -1, uint8_t(color));
    return 0;
}

int16_t w_fillarea(Window w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                   int16_t character, int16_t color) {
    TkOp op(OP_W_FILLAREA);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    if (check_rect(w->view, left, top, right, bottom, E_REVERSED)) return -1;
    fill_rect(w, left, top, right, bottom, uint8_t(character), uint8_t(color));
    return 0;
}

// A move past the edge is refused rather than stopped at it: from row 2, a count of 5 gives -3 and
// the cursor stays on row 2. A negative count moves the other way.
int16_t w_cursup(Window w, int16_t count) {
    TkOp op(OP_W_CURSUP);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    return set_cursor(w, w->view->curcol, w->view->currow - count);
}
int16_t w_cursdown(Window w, int16_t count) {
    TkOp op(OP_W_CURSDOWN);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    return set_cursor(w, w->view->curcol, w->view->currow + count);
}
int16_t w_cursleft(Window w, int16_t count) {
    TkOp op(OP_W_CURSLEFT);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    return set_cursor(w, w->view->curcol - count, w->view->currow);
}
int16_t w_cursright(Window w, int16_t count) {
    TkOp op(OP_W_CURSRIGHT);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    return set_cursor(w, w->view->curcol + count, w->view->currow);
}
int16_t w_poscurs(Window w, int16_t column, int16_t row) {
    TkOp op(OP_W_POSCURS);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    return set_cursor(w, column, row);
}

// Shifts the contents of a rectangle inside the buffer and blanks what is uncovered; cells outside
// it and the view's scroll offsets do not change. A count of 0 or less does nothing.
int16_t w_scrollarea(Window w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                     int16_t direction, int16_t count) {
    TkOp op(OP_W_SCROLLAREA);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    ViewRec* v = w->view;
    if (check_rect(v, left, top, right, bottom, E_REVERSED)) return -1;
    if (direction < W_UP || direction > W_SCROLL_RIGHT) return tk_fail(E_REVERSED);
    if (count <= 0) return 0;
    const int wdt = right - left + 1, hgt = bottom - top + 1;
    const uint16_t blank = tk_cell(uint8_t(ex_defaults.wbackground), v->pencolor);
    // The result is built in a separate array, because writing straight into the buffer would
    // overwrite cells that later steps still have to read.
    std::vector<uint16_t> area(size_t(wdt) * hgt);
    auto buf = [&](int x, int y) -> uint16_t& {
        return w->buffer[size_t(top + y) * v->bwidth + left + x];
    };
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < wdt; ++x) {
            // Works backwards from each target cell to its source. In a 3 row area scrolled up by
            // 1, row 0 takes row 1, row 1 takes row 2, and row 2 looks for row 3, which is outside
            // and becomes blank. A count of 3 or more blanks the whole area.
            int sx = x, sy = y; // source cell of the scrolled content
            if (direction == W_UP)
                sy = y + count;
            else if (direction == W_DOWN)
                sy = y - count;
            else if (direction == W_SCROLL_LEFT)
                sx = x + count;
            else
                sx = x - count;
            area[size_t(y) * wdt + x] =
                (sx >= 0 && sy >= 0 && sx < wdt && sy < hgt) ? buf(sx, sy) : blank;
        }
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < wdt; ++x)
            buf(x, y) = area[size_t(y) * wdt + x];
    tk_echo_rect(w, left, top, right, bottom);
    return 0;
}

int16_t w_viewscroll(Window w, int16_t column, int16_t row) {
    TkOp op(OP_W_VIEWSCROLL);
    if (!tk_valid(w)) return tk_fail(E_NOT_WINDOW);
    ViewRec* v = w->view;
    // Kept inside the buffer so the view never shows cells that do not exist.
    column = std::clamp<int16_t>(column, 0, int16_t(v->bwidth - v->vwidth));
    row = std::clamp<int16_t>(row, 0, int16_t(v->bheight - v->vheight));
    // Only the view moves; the cursor keeps its buffer position, so its place on screen has to be
    // refreshed after a real scroll.
    int16_t r = scroll_to(w, column, row);
    if (r < 0) return r;
    if (r > 0) {
        echo_view(w);
        tk_cursor_update();
    }
    return 0;
}
