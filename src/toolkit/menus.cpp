/*
 * Builds menus, lays their items out in columns, draws them in a toolkit window and runs the key
 * and mouse loop that ends in a choice. A menu is made with m_create and m_additem, shown by
 * m_display or m_open, run by m_process and put away by m_erase or m_free; m_process fails on a
 * menu that has no window. The handles given to these calls are looked up in two sets of live
 * records, so a freed one gives an error instead of being read. Inside the loop set_bar moves the
 * highlight, and a chosen item with a sub-menu makes m_process call itself. The last choice and
 * the help hook are shared between the menus.
 */
#include "toolkit/menus.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/clock.h"
#include "toolkit/events.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/menu.h"
#include "toolkit/internal/region.h"
#include "toolkit/internal/reset.h"
#include "toolkit/internal/window.h"
#include "toolkit/screen.h"

namespace {
enum : int16_t {
    OP_M_CREATE = 77,
    OP_M_FREE = 78,
    OP_M_ADDITEM = 79,
    OP_M_DISPLAY = 91,
    OP_M_SELECTKEYS = 92,
    OP_M_TERMKEYS = 94,
    OP_M_ERASE = 111,
    OP_M_PROCESS = 112,
    OP_M_LIMITS = 127,
    OP_M_START = 145,
    OP_M_ITEM_GETNAME = 146,
    // The other menu operations are numbered from 300 up, clear of the ones above.
    OP_M_OPEN = 300,
    // These count on from OP_M_OPEN, so this one is 301; a new entry in the middle would shift the
    // numbers after it.
    OP_M_LASTITEM,
    OP_M_GETWINDOW,
    OP_M_ITEMCODE,
    OP_M_ITEMKEY,
    OP_M_ITEMNAME,
    OP_M_ITEMCOLOR,
    OP_M_ITEMHELP,
    OP_M_ITEMHELPID,
    OP_M_ITEMPROTECT,
    OP_M_ITEMSUB,
    OP_M_ITEMCLOSE,
    OP_M_ITEMCALL,
    OP_M_BORDER,
    OP_M_COLORS,
    OP_M_HELPCOLOR,
    OP_M_HELPPOS,
    OP_M_CALL,
    OP_M_BARCALL,
    OP_M_LASTKEY,
    OP_M_LASTROW,
    OP_M_LASTCOL,
    OP_M_LASTINDEX,
    OP_M_GETITEM,
    OP_M_BARITEM,
    OP_M_BARROW,
    OP_M_BARCOL
};
// A window buffer holds fewer cells than this; a menu's content must fit in one.
constexpr long kMaxCells = 32751;

// Records enter these sets when m_create or m_additem has succeeded and leave them before they are
// deleted. The sets also let tk_reset_menus free whatever is left.
std::set<MenuRec*> live_menus;
std::set<MenuItemRec*> live_items;
// The latest choice made in whichever menu was running. Both pointers are cleared when their
// record is freed, so m_selmenu and m_selitem do not hand out a dead one.
MenuRec* sel_menu = nullptr;
MenuItemRec* sel_item = nullptr;
Menu_HelpCall help_call = nullptr;

// Compares the address with the set and does not look inside the record, so a handle to a freed
// menu can be tested.
bool valid(Menu m) {
    return m && live_menus.count(m) != 0;
}
bool valid_item(Menu_Item it) {
    return it && live_items.count(it) != 0;
}

// Tests that the top four bits are all set: 0xF021 (left release) passes, while 0x5000 (KEY_DOWN)
// and the 0xD000 and 0xE000 button codes do not.
bool is_mouse(Uword code) {
    return (code & EV_FIRST) == EV_FIRST;
}
bool in_list(const std::vector<Uword>& keys, Uword code) {
    return std::find(keys.begin(), keys.end(), code) != keys.end();
}
// The list ends at a 0 code, so 0 itself cannot be listed. A null pointer gives an empty list. The
// menu keeps its own copy, so the caller's array may go away.
std::vector<Uword> copy_keys(const Uword* keys) {
    std::vector<Uword> v;
    for (; keys && *keys; ++keys)
        v.push_back(*keys);
    return v;
}

// The rule for where the highlight may rest. Arrow keys, hot keys and the mouse go through it, so
// separators and protected items are passed over alike.
bool landable(const MenuItemRec* it) {
    return !it->separator && !it->protect;
}
int16_t textlen(const MenuItemRec* it) {
    return static_cast<int16_t>(it->text.size());
}

// Splits the hot-key marks off the text: "~F~ile" and "~File" highlight F, "~~" is a '~'.
void set_text(MenuItemRec* it, const char* src) {
    // A mark of 0 turns marking off, and the text is then taken as it stands.
    const char mark = static_cast<char>(d_read(D_HOTKEYCODE) & 0xFF);
    it->text.clear();
    it->hkstart = it->hkend = -1;
    bool open = false, done = false;
    for (const char* p = src; *p; ++p) {
        if (mark && *p == mark) {
            // The doubled mark is tested first, so it neither opens nor closes a highlight.
            if (p[1] == mark) {
                it->text += mark;
                ++p;
            } else if (!open && !done) {
                open = true;
                // Offsets count in the text without marks: "~F~ile" is stored as "File" with
                // hkstart 0 and hkend 1. Single marks after the first closed pair are dropped from
                // the text and have no effect.
                it->hkstart = static_cast<int16_t>(it->text.size());
            } else if (open) {
                open = false;
                done = true;
                it->hkend = static_cast<int16_t>(it->text.size());
            }
            continue;
        }
        it->text += *p;
    }
    // A mark left open highlights one character. In "File~" nothing follows the mark: hkstart is 4
    // and hkend is limited to 4, so the next line drops the empty highlight.
    if (open) it->hkend = static_cast<int16_t>(std::min<size_t>(it->hkstart + 1, it->text.size()));
    if (it->hkstart >= 0 && it->hkend <= it->hkstart) it->hkstart = it->hkend = -1;
    it->hotkey = it->hkstart >= 0 ? it->text[it->hkstart] : 0;
    // An item without text is a separator; m_additem relies on this when it is given null or "".
    it->separator = it->text.empty();
}

// Widest text of each column of the content, by the column's first cell.
std::map<int16_t, int16_t> column_widths(const MenuRec* m) {
    std::map<int16_t, int16_t> w;
    for (const MenuItemRec* it = m->first; it; it = it->next) {
        // A separator also makes an entry, of width 0 if its column has no text, so draw_all can
        // look up the column of each item with at().
        int16_t& v = w[it->col];
        v = std::max(v, textlen(it));
    }
    return w;
}

// Draws one item in its place, and does nothing while the menu has no window. A separator becomes
// a line as wide as its column; a sepwidth below 0 means the width is worked out here, which
// draw_all avoids by passing it in.
void draw_item(MenuRec* m, const MenuItemRec* it, bool bar, int16_t sepwidth = -1) {
    if (!m->win) return;
    if (it->separator) {
        if (sepwidth < 0) sepwidth = column_widths(m)[it->col];
        if (sepwidth > 0)
            tk_put_text(m->win, it->col, it->row, std::string(sepwidth, '\xC4').c_str(),
                        it->itemcolor);
        return;
    }
    tk_put_text(m->win, it->col, it->row, it->text.c_str(), bar ? it->barcolor : it->itemcolor);
    // The highlighted item is drawn in one colour, without picking out its hot key.
    if (bar) return;
    int16_t s = it->hkstart, e = it->hkend;
    if (s < 0 && it->hotkey) { // a hot key set without marks: its first occurrence
        for (size_t k = 0; k < it->text.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(it->text[k])) ==
                std::tolower(static_cast<unsigned char>(it->hotkey))) {
                s = static_cast<int16_t>(k), e = static_cast<int16_t>(k + 1);
                break;
            }
    }
    if (s >= 0)
        tk_put_text(m->win, static_cast<int16_t>(it->col + s), it->row,
                    it->text.substr(s, e - s).c_str(), it->keycolor);
}

void draw_all(MenuRec* m) {
    const auto widths = column_widths(m);
    for (const MenuItemRec* it = m->first; it; it = it->next)
        draw_item(m, it, false, widths.at(it->col));
    // The line goes into the free cell that place leaves before each further column, over the
    // whole height of the buffer. The column at 0 has no such cell.
    if (m->vlines) {
        const int16_t h = static_cast<int16_t>(w_info(m->win, WI_BHEIGHT));
        for (const auto& [col, width] : widths)
            if (col > 0)
                for (int16_t r = 0; r < h; ++r)
                    tk_put_text(m->win, static_cast<int16_t>(col - 1), r, "\xB3", m->brdcolor);
    }
}

// The help window may have been closed already, so it is checked before w_close; the pointer is
// cleared either way.
void close_help(MenuRec* m) {
    if (m->helpwin && tk_valid(m->helpwin)) w_close(m->helpwin);
    m->helpwin = nullptr;
}

void open_help(MenuRec* m, const MenuItemRec* it) {
    if (it->help.empty()) return;
    // The window defaults are changed just for this w_open and put back after it, and so is
    // ex_libfunc, so that the menu operation in progress is the current one again.
    const Defaults saved = d_get();
    ex_defaults.wbrdtype = 0xFFFF;
    ex_defaults.wshadow = 0;
    ex_defaults.wpencolor = m->helpcolor;
    ex_defaults.wdisplay = 1;
    const int16_t op = ex_libfunc;
    m->helpwin = w_open(m->helpcol, m->helprow, textlen(it) > 0 ? textlen(it) : 1, 1);
    if (m->helpwin) w_putsat(m->helpwin, 0, 0, it->help.c_str());
    d_put(saved);
    ex_libfunc = op;
    if (!m->helpwin) tk_fail(E_HELPLINE);
}

// Smallest scroll that shows the whole item.
void scroll_to(MenuRec* m, const MenuItemRec* it) {
    int16_t sx = w_info(m->win, WI_HSCROLL), sy = w_info(m->win, WI_VSCROLL);
    const int16_t vw = w_info(m->win, WI_VWIDTH), vh = w_info(m->win, WI_VHEIGHT);
    const int16_t len = std::max<int16_t>(1, textlen(it));
    const int16_t ox = sx, oy = sy;
    // With a 12-cell view scrolled to 0, an item at column 10 of length 8 ends at 18, so the
    // scroll becomes min(10, 18 - 12) = 6. If the item is wider than the view, the min picks its
    // own column and its start is shown.
    if (it->col < sx)
        sx = it->col;
    else if (it->col + len > sx + vw)
        sx = static_cast<int16_t>(std::min<int>(it->col, it->col + len - vw));
    // Rows work the same way: row 12 in a view of 10 rows scrolled to 0 gives 12 - 10 + 1 = 3,
    // which puts the item on the last line.
    if (it->row < sy)
        sy = it->row;
    else if (it->row >= sy + vh)
        sy = static_cast<int16_t>(it->row - vh + 1);
    if (sx != ox || sy != oy) {
        w_viewscroll(m->win, sx, sy);
        s_scrollbar_update(m->win);
    }
}

// Moves the highlight to an item, or takes it away when it is null. The old item is drawn plain
// before m->bar changes, the view is scrolled before the new one is drawn, and the hook runs last,
// when bar, scroll and help line are up to date.
void set_bar(MenuRec* m, MenuItemRec* it) {
    if (m->bar && m->bar != it && valid_item(m->bar)) draw_item(m, m->bar, false);
    close_help(m);
    m->bar = it;
    if (!it) return;
    scroll_to(m, it);
    draw_item(m, it, true);
    open_help(m, it);
    if (m->barcall) m->barcall(m, it);
}

// The position is in content cells, the same units as the items' col and row. A separator has
// length 0 and cannot match; a protected item under the pointer counts as no item.
MenuItemRec* item_at(const MenuRec* m, int16_t col, int16_t row) {
    for (MenuItemRec* it = m->first; it; it = it->next)
        if (it->row == row && col >= it->col && col < it->col + textlen(it))
            return landable(it) ? it : nullptr;
    return nullptr;
}

// Walks in the order the items were added, which place lays out down each column in turn.
MenuItemRec* first_landable(const MenuRec* m) {
    for (MenuItemRec* it = m->first; it; it = it->next)
        if (landable(it)) return it;
    return nullptr;
}
MenuItemRec* last_landable(const MenuRec* m) {
    for (MenuItemRec* it = m->last; it; it = it->prev)
        if (landable(it)) return it;
    return nullptr;
}

// Next (dir +1) or previous (-1) landable item along a row (across) or a column (!across),
// wrapping to the far end of that row or column.
MenuItemRec* step(const MenuRec* m, const MenuItemRec* cur, bool across, int dir) {
    // best is the nearest item in the wanted direction, wrap the farthest one on the other side.
    // With rows 0, 1 and 2, going down from row 2 finds nothing ahead, and wrap stays at row 0.
    // The result is null when no other landable item shares the row or column.
    MenuItemRec *best = nullptr, *wrap = nullptr;
    const int here = across ? cur->col : cur->row;
    for (MenuItemRec* it = m->first; it; it = it->next) {
        if (!landable(it) || it == cur) continue;
        if (across ? it->row != cur->row : it->col != cur->col) continue;
        const int pos = across ? it->col : it->row;
        const int d = (pos - here) * dir;
        if (d > 0) {
            const int bp = best ? (across ? best->col : best->row) : 0;
            if (!best || (pos - bp) * dir < 0) best = it;
        } else {
            const int wp = wrap ? (across ? wrap->col : wrap->row) : 0;
            if (!wrap || (pos - wp) * dir < 0) wrap = it;
        }
    }
    return best ? best : wrap;
}

// Up to a view height of items back or forward in the column, without wrapping.
MenuItemRec* page(const MenuRec* m, const MenuItemRec* cur, int dir) {
    std::vector<MenuItemRec*> ahead;
    for (MenuItemRec* it = m->first; it; it = it->next)
        if (landable(it) && it->col == cur->col && (it->row - cur->row) * dir > 0)
            ahead.push_back(it);
    if (ahead.empty()) return nullptr;
    // Sorted nearest first, so with a view of 5 rows the fifth item ahead is taken, or the last
    // one if there are fewer. Null means there is nothing in that direction.
    std::sort(ahead.begin(), ahead.end(),
              [dir](auto* a, auto* b) { return (a->row - b->row) * dir < 0; });
    const size_t n = std::max<int16_t>(1, w_info(m->win, WI_VHEIGHT));
    return ahead[std::min(n, ahead.size()) - 1];
}

// Gives the item a navigation key leads to: the current one when there is nowhere to go, and null
// when the key is not one of these or there is no current item. Callers therefore test both for
// null and for a change.
MenuItemRec* navigate(const MenuRec* m, MenuItemRec* cur, Uword key) {
    if (!cur) return nullptr;
    MenuItemRec* to = nullptr;
    switch (key) {
    case KEY_RIGHT:
        to = step(m, cur, true, +1);
        break;
    case KEY_LEFT:
        to = step(m, cur, true, -1);
        break;
    case KEY_DOWN:
        to = step(m, cur, false, +1);
        break;
    case KEY_UP:
        to = step(m, cur, false, -1);
        break;
    case KEY_HOME:
        to = first_landable(m);
        break;
    case KEY_END:
        to = last_landable(m);
        break;
    case KEY_PGDN:
        to = page(m, cur, +1);
        break;
    case KEY_PGUP:
        to = page(m, cur, -1);
        break;
    default:
        return nullptr;
    }
    return to ? to : cur;
}
// Must list the same keys as navigate, because m_process asks here before it calls navigate.
bool is_nav(Uword key) {
    switch (key) {
    case KEY_RIGHT:
    case KEY_LEFT:
    case KEY_DOWN:
    case KEY_UP:
    case KEY_HOME:
    case KEY_END:
    case KEY_PGDN:
    case KEY_PGUP:
        return true;
    default:
        return false;
    }
}
// Keys a sub-menu hands back to its parent.
bool is_handback(Uword key) {
    // When the result of a sub-menu is one of these, the parent moves its own highlight. The page
    // keys are left out because they belong to the sub-menu's own column.
    return is_nav(key) && key != KEY_PGDN && key != KEY_PGUP;
}

// The search starts at the parent, so a window does not count as its own descendant, and null
// gives false.
bool is_descendant(Window w, Window ancestor) {
    for (Window p = w ? w_get_parent(w) : nullptr; p; p = w_get_parent(p))
        if (p == ancestor) return true;
    return false;
}

// Compares cells and not the window, so m_process also checks that the event came from the menu's
// window.
bool on_text(const MenuItemRec* it, const Mouse_State& ms) {
    return it && ms.row == it->row && ms.col >= it->col && ms.col < it->col + textlen(it);
}

void beep() {
    if (d_read(D_MBEEP) == 1) {
        std::fputc('\a', stdout);
        // The bell has no newline after it, so without the flush it could wait in the output
        // buffer.
        std::fflush(stdout);
    }
}

// Refuses an item whose place would pass the column limit or outgrow a window buffer.
bool place(MenuRec* m, MenuItemRec* it) {
    const int16_t len = textlen(it);
    // Works on copies, and the menu's layout changes only after both size tests have passed; a
    // refused item leaves no trace.
    int16_t col = 0, row = 0, cheight = m->cheight, colstart = m->colstart, colwidth = m->colwidth;
    // Without a larger limit a column holds as many rows as the view shows.
    const int16_t maxrows = std::max(m->maxrows, m->height);
    if (m->last) {
        col = m->last->col;
        row = static_cast<int16_t>(m->last->row + 1);
        // A column first grows by a row at a time up to maxrows. With a limit of 3, the items go
        // to rows 0, 1 and 2 and the fourth starts a new column at row 0.
        if (row >= cheight) {
            if (cheight < maxrows) {
                ++cheight;
            } else {
                // Leaves one free cell after the widest text: a column at 0 with a widest text of
                // 6 is followed by one at 7, and cell 6 can hold the dividing line.
                col = static_cast<int16_t>(colstart + colwidth + 1);
                row = 0;
                colstart = col;
                colwidth = 0;
            }
        }
    } else {
        cheight = std::max<int16_t>(cheight, 1);
    }
    // Added up as int, so a long text cannot overflow int16_t. A negative col is what a column
    // start too large for int16_t turns into.
    const int right = col + len;
    if (right > m->maxcols || col < 0) return false;
    const int16_t cwidth = static_cast<int16_t>(std::max<int>(m->cwidth, right));
    // The buffer is at least as large as the view, so the larger of the two counts in each
    // direction: 100 x 300 = 30000 cells fits, 200 x 200 = 40000 is refused.
    if (static_cast<long>(std::max(cwidth, m->width)) * std::max(cheight, m->height) >= kMaxCells)
        return false;
    it->col = col;
    it->row = row;
    m->cheight = cheight;
    m->cwidth = cwidth;
    m->colstart = colstart;
    m->colwidth = std::max(colwidth, len);
    return true;
}

// Opens the menu's window with the menu's own look by way of the window defaults, which are put
// back before returning. The window starts hidden so that it is complete when it appears. Null on
// failure, with no window left open.
Window open_window(MenuRec* m) {
    const Defaults saved = d_get();
    ex_defaults.wbrdtype = m->brdtype;
    ex_defaults.wbrdcolor = m->brdcolor;
    ex_defaults.wumcolor = m->ttlcolor;
    ex_defaults.wumjust = m->ttljust;
    ex_defaults.wshadow = m->shadow;
    ex_defaults.wshadcolor = m->shadcolor;
    ex_defaults.wpencolor = m->color;
    ex_defaults.wdisplay = 0;
    ex_defaults.wendless = 0;
    const int16_t op = ex_libfunc;
    Window w = w_open(m->col, m->row, m->width, m->height);
    // The error is kept in a local variable because the calls that clean up could change ex_werrno
    // before it is reported.
    int16_t err = w ? 0 : ex_werrno;
    // The title sits in the border, so it is left out when the menu has none.
    if (w && m->hastitle && m->brdtype != 0xFFFF && w_umessage(w, m->title.c_str()) < 0)
        err = ex_werrno;
    // A view of 20 x 5 with content of 15 x 12 gets a buffer of 20 x 12, and the rows out of sight
    // are reached by scrolling.
    const int16_t bw = std::max(m->cwidth, m->width), bh = std::max(m->cheight, m->height);
    if (w && !err && (bw != m->width || bh != m->height) && w_size(w, bw, bh) < 0) err = ex_werrno;
    d_put(saved);
    ex_libfunc = op;
    if (err) {
        if (w) w_close(w);
        tk_fail(err);
        return nullptr;
    }
    // Must come before draw_all, which draws into m->win.
    m->win = w;
    draw_all(m);
    // Follows the caller's own setting, not the 0 set above; a menu left hidden here is shown by
    // m_process while it runs.
    if (saved.wdisplay) w_on(w);
    return w;
}

// Takes each item out of live_items before deleting it, so its handle fails from then on. The
// menu's own pointers into the list are cleared at the end.
void free_items(MenuRec* m) {
    for (MenuItemRec *it = m->first, *next; it; it = next) {
        next = it->next;
        live_items.erase(it);
        if (sel_item == it) sel_item = nullptr;
        delete it;
    }
    m->first = m->last = m->bar = m->lastitem = m->startitem = nullptr;
}

// The common frame of the item calls: it opens the operation, checks the handle, and either
// reports E_MENU_ITEM and returns `failed` or runs f. The body passed in can therefore use the
// item without checking it again.
template <class T, class F> T with_item(int16_t op, Menu_Item it, T failed, F f) {
    TkOp o(op);
    if (!valid_item(it)) {
        tk_fail(E_MENU_ITEM);
        return failed;
    }
    return f(it);
}
// The same frame for menus, with E_MENU as the error.
template <class T, class F> T with_menu(int16_t op, Menu m, T failed, F f) {
    TkOp o(op);
    if (!valid(m)) {
        tk_fail(E_MENU);
        return failed;
    }
    return f(m);
}
// One step of the highlight towards a pointer at pixel (x, y) outside the menu's view; false
// when the pointer is inside it (nothing to walk towards).
bool walk_outside(MenuRec* m, Window win, MenuItemRec*& cur, int x, int y) {
    // Turns pixels into screen cells, so the cell sizes must not be 0; m_process checks that
    // before calling. With cells 16 pixels high, y = 200 is row 12.
    const int16_t sc = static_cast<int16_t>(x / ex_cell_width);
    const int16_t sr = static_cast<int16_t>(y / ex_cell_height);
    const int16_t vc = w_info(win, WI_COLUMN), vr = w_info(win, WI_ROW);
    // Above or below wins over left or right, so a pointer beyond a corner moves the highlight
    // vertically.
    const bool up = sr < vr, down = sr >= vr + w_info(win, WI_VHEIGHT);
    const bool left = !up && !down && sc < vc;
    const bool right = !up && !down && sc >= vc + w_info(win, WI_VWIDTH);
    if (!up && !down && !left && !right) return false;
    MenuItemRec* to =
        up || down ? step(m, cur, false, up ? -1 : +1) : step(m, cur, true, left ? -1 : +1);
    // step wraps around, and this test refuses the wrapped item, so the walk stops at the end of
    // the column or row. True is still returned there, and the caller goes on waiting for the
    // pointer.
    if (to && ((up && to->row < cur->row) || (down && to->row > cur->row) ||
               (left && to->col < cur->col) || (right && to->col > cur->col)))
        set_bar(m, cur = to);
    return true;
}

} // namespace

// Every menu and item is freed; their windows were closed with all the others.
void tk_reset_menus() {
    // Works from the two sets, so menus need not be walked and items need not be unlinked. The
    // sets are cleared afterwards because they still hold the deleted addresses.
    for (MenuItemRec* it : live_items)
        delete it;
    for (MenuRec* m : live_menus)
        delete m;
    live_items.clear();
    live_menus.clear();
    sel_menu = nullptr;
    sel_item = nullptr;
    help_call = nullptr;
}

Menu m_create(const char* title, int16_t col, int16_t row, int16_t width, int16_t height) {
    TkOp o(OP_M_CREATE);
    if (width < 1 || height < 1) return tk_fail(E_SIZE), nullptr;
    // The title may be at most as wide as the view; a null title means none.
    if (title && static_cast<long>(std::strlen(title)) > width)
        return tk_fail(E_TEXT_TOO_LONG), nullptr;
    MenuRec* m = new (std::nothrow) MenuRec;
    if (!m) return tk_fail(E_NO_MEMORY), nullptr;
    // The defaults are copied now, so changing them later affects menus made after that. Item
    // colours are copied later still, by m_additem.
    const Defaults& d = ex_defaults;
    m->hastitle = title != nullptr;
    if (title) m->title = title;
    m->col = static_cast<int8_t>(col);
    m->row = static_cast<int8_t>(row);
    m->width = width;
    m->height = height;
    m->selectkeys = {KEY_ENTER, EV_LRELEASE, EV_MENU_SELECT};
    m->termkeys = {KEY_ESC, EV_RPRESS};
    // Limits the unsigned setting to what int16_t holds: 0xFFFF becomes 32767 and not -1.
    m->maxrows = static_cast<int16_t>(std::min<Uword>(d.mmaxrows, 0x7FFF));
    m->maxcols = static_cast<int16_t>(std::min<Uword>(d.mmaxcols, 0x7FFF));
    m->brdtype = d.mbrdtype;
    m->brdcolor = static_cast<uint8_t>(d.mbrdcolor);
    m->shadow = static_cast<uint8_t>(d.mshadow);
    m->shadcolor = static_cast<uint8_t>(d.mshadcolor);
    m->ttljust = static_cast<uint8_t>(d.mttljust);
    m->ttlcolor = static_cast<uint8_t>(d.mttlcolor);
    m->color = static_cast<uint8_t>(d.mcolor);
    m->helpcolor = static_cast<uint8_t>(d.mhelpcolor);
    m->vlines = d.mvlines != 0;
    live_menus.insert(m);
    return m;
}

// Appends an item in the next free place and returns its handle, or null when memory, the column
// limit or the buffer size refuses it. Until it is linked in below, the new record is known
// nowhere else, so a failure can simply delete it.
Menu_Item m_additem(Menu m, const char* text) {
    return with_menu<Menu_Item>(OP_M_ADDITEM, m, nullptr, [&](Menu m) -> Menu_Item {
        MenuItemRec* it = new (std::nothrow) MenuItemRec;
        if (!it) return tk_fail(E_NO_MEMORY), nullptr;
        it->menu = m;
        set_text(it, text ? text : "");
        it->keycolor = static_cast<uint8_t>(ex_defaults.mkeycolor);
        it->itemcolor = static_cast<uint8_t>(ex_defaults.mitemcolor);
        it->barcolor = static_cast<uint8_t>(ex_defaults.mbarcolor);
        // place changes these four when it accepts an item, so they are kept in case the window
        // cannot grow afterwards.
        const int16_t cw = m->cwidth, ch = m->cheight, cs = m->colstart, cwd = m->colwidth;
        if (!place(m, it)) {
            delete it;
            return tk_fail(E_BUFFER_TOO_LARGE), nullptr;
        }
        // A displayed menu grows its buffer to hold the new item; if it cannot, the item is
        // refused and the content stays as it was.
        if (m->win) {
            const int16_t nw = std::max(m->cwidth, m->width), nh = std::max(m->cheight, m->height);
            if ((nw != w_info(m->win, WI_BWIDTH) || nh != w_info(m->win, WI_BHEIGHT)) &&
                w_size(m->win, nw, nh) < 0) {
                m->cwidth = cw, m->cheight = ch, m->colstart = cs, m->colwidth = cwd;
                delete it;
                return tk_fail(E_BUFFER_TOO_LARGE), nullptr;
            }
        }
        // Indexes count from the order of adding; m_getitem finds items by them.
        it->index = m->count++;
        it->prev = m->last;
        (m->last ? m->last->next : m->first) = it;
        m->last = it;
        live_items.insert(it);
        if (m->win) draw_item(m, it, false);
        return it;
    });
}

int16_t m_limits(Menu m, int16_t maxcols, int16_t maxrows) {
    return with_menu<int16_t>(OP_M_LIMITS, m, -1, [&](Menu m) -> int16_t {
        // A negative limit becomes 0. With maxcols 0 any item with text is refused; with maxrows 0
        // a column holds as many rows as the view. Items already placed stay where they are.
        m->maxcols = std::max<int16_t>(0, maxcols);
        m->maxrows = std::max<int16_t>(0, maxrows);
        return 0;
    });
}
int16_t m_selectkeys(Menu m, const Uword* keys) {
    return with_menu<int16_t>(OP_M_SELECTKEYS, m, -1, [&](Menu m) -> int16_t {
        // Replaces the whole list, including the defaults from m_create; null leaves the menu
        // without selection keys.
        m->selectkeys = copy_keys(keys);
        return 0;
    });
}
int16_t m_termkeys(Menu m, const Uword* keys) {
    return with_menu<int16_t>(OP_M_TERMKEYS, m, -1, [&](Menu m) -> int16_t {
        m->termkeys = copy_keys(keys);
        return 0;
    });
}

Window m_display(Menu m) {
    return with_menu<Window>(OP_M_DISPLAY, m, nullptr, [&](Menu m) -> Window {
        // A second m_display is an error, whereas m_open returns the window that is already there.
        if (m->win) return tk_fail(E_DISPLAYED), nullptr;
        return open_window(m);
    });
}
Window m_open(Menu m) {
    return with_menu<Window>(OP_M_OPEN, m, nullptr,
                             [&](Menu m) -> Window { return m->win ? m->win : open_window(m); });
}

// Runs the menu until it is left. Returns the chosen item's code, or the key that chose it when
// the code is 0; the ending key; or 0xFFFF on an error, a press outside or a menu that vanished.
// It returns 0 at once when there is neither an item to land on nor an ending key.
Uword m_process(Menu m) {
    TkOp o(OP_M_PROCESS);
    if (!valid(m)) return tk_fail(E_MENU), 0xFFFF;
    if (!m->win || !tk_valid(m->win)) {
        // The window was closed by someone else; forgetting it lets m_display open the menu again.
        m->win = nullptr;
        return tk_fail(E_NOT_DISPLAYED), 0xFFFF;
    }
    Window win = m->win;
    // The cursor is hidden while the menu runs and goes back to its owner at the end, if that
    // window is still open.
    WindowRec* cursor = ex_cursor_owner;
    tk_set_cursor_owner(nullptr);
    if (m->call) m->call(m, 1);
    const bool was_hidden = w_info(win, WI_SHOWN) == 0;
    if (was_hidden) w_on(win);
    // Null until something is chosen in this run; a parent menu reads it to tell a choice from
    // leaving.
    m->lastitem = nullptr;

    // Starts at the item set by m_start, or else the first, and moves on to the next landable one.
    // If there is none from there to the end, the search starts over at the top.
    MenuItemRec* cur = m->startitem && valid_item(m->startitem) ? m->startitem : m->first;
    while (cur && !landable(cur))
        cur = cur->next;
    if (!cur) cur = first_landable(m);

    Uword result = 0;
    bool done = false;
    if (!cur && m->termkeys.empty()) done = true; // nothing to choose and no way to leave

    Mouse_State ms{};
    // A press that is already waiting (it brought the user here) starts on the item under it.
    if (!done && s_keyready()) {
        s_getclick(&ms);
        if (ms.window == win)
            if (MenuItemRec* it = item_at(m, ms.col, ms.row)) cur = it;
        // The event goes back so that the loop below reads it and acts on it.
        s_ungetkey(&ms);
    }
    if (cur) set_bar(m, cur);

    const int16_t selbutton = d_read(D_SELBUTTON);
    while (!done) {
        Uword code = s_getkey(&ms);
        m->lastkey = code;
        if (!valid(m) || !tk_valid(win)) return 0xFFFF; // a handler took the menu away
        MenuItemRec* choose = nullptr;
        if (is_mouse(code)) {
            // The high half is the kind (0x10 press, 0x20 release, 0x80 drag), the low three bits
            // the button. A left drag, 0xF081, gives kind 0x80 and button 1. With selbutton 1 a
            // right drag, 0xF082, is not counted; with 0 the button does not matter. A plain move,
            // 0x40, leaves the highlight alone.
            const Uword kind = code & 0xF0;
            const bool button = (kind == 0x10 || kind == 0x20 || kind == 0x80) &&
                                (selbutton == 0 || (code & selbutton & 7) != 0);
            const bool inwin = ms.window == win;
            if (inwin && button) {
                if (MenuItemRec* over = item_at(m, ms.col, ms.row); over && over != m->bar)
                    set_bar(m, cur = over);
            } else if (button && kind == 0x80 && cur && ex_cell_height > 0 && ex_cell_width > 0) {
                // Dragging beyond the view walks the highlight towards the pointer, one item
                // at the move and one every `sbarspeed` ms while the button stays down there,
                // stopping at the ends.
                const int held = ms.buttons & 7;
                // Milliseconds to microseconds; a speed of 0 counts as 1, so there is a pause
                // between steps.
                const uint64_t period = uint64_t(std::max<Uword>(ex_defaults.sbarspeed, 1)) * 1000;
                int x = ms.x, y = ms.y, b = held;
                while (tk_valid(win) && b == held && walk_outside(m, win, cur, x, y)) {
                    const uint64_t due = pc::usec_now64() + period;
                    // Any new event (a move, the release) or key is the loop's to handle.
                    while (!s_keyready() && !k_ready() && pc::usec_now64() < due)
                        tk_wait(int64_t(due - pc::usec_now64()));
                    if (s_keyready() || k_ready()) break;
                    // Reads the pointer as it is now, so the walk follows it and ends when the
                    // button state changes.
                    tk_pointer(&x, &y, &b);
                }
            }
            // The highlight has already moved to the item under a counted press or release, so
            // releasing over another item highlights and chooses it at once. A release beside the
            // text chooses nothing.
            if (in_list(m->selectkeys, code) && inwin && on_text(cur, ms)) {
                choose = cur;
            } else if (in_list(m->termkeys, code) && inwin) {
                result = code;
                break;
            } else if (kind == 0x10 && !inwin && !is_descendant(ms.window, win) &&
                       d_read(D_MCLICKEXIT)) {
                // The press goes back so that whoever reads next can act on it. After a sub-menu
                // left without a choice, that is the parent's loop, where it may in turn fall
                // inside the parent's window.
                s_ungetkey(&ms);
                result = 0xFFFF;
                break;
            } else {
                continue;
            }
        } else if (in_list(m->selectkeys, code)) {
            if (!cur) { // nothing to choose: the key just ends the choice
                result = code;
                break;
            }
            choose = cur;
        } else if (in_list(m->termkeys, code)) {
            result = code;
            break;
        } else if (is_nav(code)) {
            if (MenuItemRec* to = navigate(m, cur, code); to && to != cur) set_bar(m, cur = to);
            continue;
        } else if (code == static_cast<Uword>(d_read(D_HKEY))) {
            if (help_call && cur) help_call(cur->helpid);
            continue;
        } else if (code > 0 && code < 256) {
            const int k = std::tolower(code);
            for (MenuItemRec* it = m->first; it; it = it->next)
                if (landable(it) && it->hotkey &&
                    std::tolower(static_cast<unsigned char>(it->hotkey)) == k) {
                    choose = it;
                    break;
                }
            if (!choose) {
                beep();
                continue;
            }
            if (choose != cur) set_bar(m, cur = choose);
        } else {
            beep();
            continue;
        }

        // An item is chosen.
        m->lastitem = choose;
        // Set before the item's call, so the call can ask m_selitem. A sub-menu runs after this
        // and overwrites both with its own choice, so the innermost one remains.
        sel_menu = m;
        sel_item = choose;
        if (choose->call) choose->call(choose);
        // The item's call may have freed the menu or closed its window, so nothing of them is used
        // before this check.
        if (!valid(m) || !tk_valid(win)) return 0xFFFF;
        if (choose->sub && valid(choose->sub)) {
            close_help(m);
            MenuRec* sub = choose->sub;
            // A sub-menu that was already displayed stays so; it is erased below only if it was
            // opened here.
            const bool opened = !sub->win;
            if (opened && !m_display(sub)) continue;
            const Uword r = m_process(sub);
            if (opened && valid(sub) && sub->win) m_erase(sub);
            if (m->bar) open_help(m, m->bar);
            // The sub-menu ended with an arrow, Home or End: the highlight moves here, and the
            // neighbour waits to be chosen.
            if (is_handback(r)) {
                if (MenuItemRec* to = navigate(m, cur, r); to && to != cur) set_bar(m, cur = to);
                continue;
            }
            if (!valid(sub) || !sub->lastitem) continue; // left without a choice: stay here
            // The sub-menu's result stands in for the key. If this item has no code of its own, a
            // sub-menu result of 500 is returned from here as 500.
            m->lastkey = code = r;
        }
        // A close value of 127 means the item follows the general setting; otherwise 0 keeps the
        // menu running and other values end it.
        const bool closes = choose->close == 127 ? d_read(D_MAUTOCLOSE) != 0 : choose->close != 0;
        if (closes) {
            result = choose->code ? choose->code : code;
            break;
        }
    }

    // The highlight is drawn away, but m->bar is kept, so m_baritem still tells where it was after
    // the menu has ended.
    if (m->bar && valid_item(m->bar)) draw_item(m, m->bar, false);
    close_help(m);
    if (m->call) m->call(m, 0);
    if (was_hidden && tk_valid(win)) w_off(win);
    if (cursor && tk_valid(cursor)) tk_set_cursor_owner(cursor);
    return result;
}

Menu_Item m_lastitem(Menu m) {
    return with_menu<Menu_Item>(OP_M_LASTITEM, m, nullptr, [](Menu m) { return m->lastitem; });
}

int16_t m_start(Menu m, Menu_Item it) {
    return with_menu<int16_t>(OP_M_START, m, -1, [&](Menu m) -> int16_t {
        // The item must belong to this menu; null goes back to starting at the first one.
        if (it && (!valid_item(it) || it->menu != m)) return tk_fail(E_MENU_ITEM);
        m->startitem = it;
        return 0;
    });
}

int16_t m_item_getname(Menu_Item it, char* dest, int16_t size) {
    return with_item<int16_t>(OP_M_ITEM_GETNAME, it, -1, [&](Menu_Item it) -> int16_t {
        if (!dest) return tk_fail(E_NO_FUNCTION);
        if (size > 0) std::strncpy(dest, it->text.c_str(), static_cast<size_t>(size));
        // Returns the full length of the text, without marks, whatever size was given, so the
        // caller can tell when it was longer.
        return textlen(it);
    });
}

Window m_getwindow(Menu m) {
    return with_menu<Window>(OP_M_GETWINDOW, m, nullptr, [](Menu m) { return m->win; });
}

// Closes the window but keeps the menu and its items, so it can be displayed again.
int16_t m_erase(Menu m) {
    return with_menu<int16_t>(OP_M_ERASE, m, -1, [](Menu m) -> int16_t {
        if (!m->win) return tk_fail(E_NOT_DISPLAYED);
        close_help(m);
        if (tk_valid(m->win)) w_close(m->win);
        m->win = nullptr;
        return 0;
    });
}

// Frees the menu, its items and its window. Sub-menus attached to its items are not freed with it.
// The menu leaves live_menus before its window is closed, so its handle no longer passes by then.
int16_t m_free(Menu m) {
    return with_menu<int16_t>(OP_M_FREE, m, -1, [](Menu m) -> int16_t {
        close_help(m);
        free_items(m);
        live_menus.erase(m);
        if (sel_menu == m) sel_menu = nullptr;
        if (m->win && tk_valid(m->win)) w_close(m->win);
        delete m;
        return 0;
    });
}

int16_t m_itemcode(Menu_Item it, Uword code) {
    return with_item<int16_t>(OP_M_ITEMCODE, it, -1, [&](Menu_Item it) -> int16_t {
        // With 0, m_process returns the key that made the choice instead.
        it->code = code;
        return 0;
    });
}
int16_t m_itemkey(Menu_Item it, int16_t key) {
    return with_item<int16_t>(OP_M_ITEMKEY, it, -1, [&](Menu_Item it) -> int16_t {
        it->hotkey = static_cast<char>(key & 0xFF);
        // Dropping the marked place makes draw_item search for the character: key 'l' on "File"
        // colours the third letter. A key of 0 leaves the item without a hot key.
        it->hkstart = it->hkend = -1;
        if (it->menu->win) draw_item(it->menu, it, it->menu->bar == it);
        return 0;
    });
}
int16_t m_itemname(Menu_Item it, const char* text) {
    return with_item<int16_t>(OP_M_ITEMNAME, it, -1, [&](Menu_Item it) -> int16_t {
        // The place stays; a longer text than before is cut to the room the old one had.
        const size_t room = it->text.size();
        const bool sep = it->separator;
        set_text(it, text ? text : "");
        if (!sep && it->text.size() > room) it->text.resize(room);
        // A separator remains one whatever text it is given, and an item given empty text becomes
        // one.
        it->separator = sep || it->text.empty();
        if (it->menu->win) {
            // Blanks out the old text first, since a shorter one would leave its end on the
            // screen.
            tk_put_text(it->menu->win, it->col, it->row, std::string(room, ' ').c_str(),
                        it->itemcolor);
            draw_item(it->menu, it, it->menu->bar == it);
        }
        return 0;
    });
}
int16_t m_itemcolor(Menu_Item it, int16_t itemcolor, int16_t keycolor, int16_t barcolor) {
    return with_item<int16_t>(OP_M_ITEMCOLOR, it, -1, [&](Menu_Item it) -> int16_t {
        it->itemcolor = static_cast<uint8_t>(itemcolor);
        it->keycolor = static_cast<uint8_t>(keycolor);
        it->barcolor = static_cast<uint8_t>(barcolor);
        if (it->menu->win) draw_item(it->menu, it, it->menu->bar == it);
        return 0;
    });
}
int16_t m_itemhelp(Menu_Item it, const char* help) {
    return with_item<int16_t>(OP_M_ITEMHELP, it, -1, [&](Menu_Item it) -> int16_t {
        // Null or "" means no help line. A line already on screen stays until the highlight is set
        // again.
        it->help = help ? help : "";
        return 0;
    });
}
int16_t m_itemhelpid(Menu_Item it, int16_t helpid) {
    return with_item<int16_t>(OP_M_ITEMHELPID, it, -1, [&](Menu_Item it) -> int16_t {
        it->helpid = helpid;
        return 0;
    });
}
int16_t m_itemprotect(Menu_Item it, int16_t flag) {
    return with_item<int16_t>(OP_M_ITEMPROTECT, it, -1, [&](Menu_Item it) -> int16_t {
        // Takes the item out of navigation, clicks and hot keys; its drawing does not change.
        it->protect = flag != 0;
        return 0;
    });
}
int16_t m_itemsub(Menu_Item it, Menu sub) {
    return with_item<int16_t>(OP_M_ITEMSUB, it, -1, [&](Menu_Item it) -> int16_t {
        // A menu cannot be its own sub-menu; null detaches the present one. m_process checks the
        // handle again before using it, so the sub-menu may be freed earlier than the item.
        if (sub && (!valid(sub) || sub == it->menu)) return tk_fail(E_MENU);
        it->sub = sub;
        return 0;
    });
}
int16_t m_itemclose(Menu_Item it, int16_t flag) {
    return with_item<int16_t>(OP_M_ITEMCLOSE, it, -1, [&](Menu_Item it) -> int16_t {
        it->close = flag;
        return 0;
    });
}
int16_t m_itemcall(Menu_Item it, Menu_ItemCall call) {
    return with_item<int16_t>(OP_M_ITEMCALL, it, -1, [&](Menu_Item it) -> int16_t {
        // Runs when the item is chosen, before its sub-menu opens and before the menu closes.
        it->call = call;
        return 0;
    });
}

int16_t m_border(Menu m, Uword type, int16_t color) {
    return with_menu<int16_t>(OP_M_BORDER, m, -1, [&](Menu m) -> int16_t {
        // Read by open_window, so a window that is already open keeps its frame until the menu is
        // displayed again.
        m->brdtype = type;
        m->brdcolor = static_cast<uint8_t>(color);
        return 0;
    });
}
int16_t m_colors(Menu m, int16_t color, int16_t itemcolor, int16_t barcolor, int16_t keycolor,
                 int16_t titlecolor) {
    return with_menu<int16_t>(OP_M_COLORS, m, -1, [&](Menu m) -> int16_t {
        m->color = static_cast<uint8_t>(color);
        m->ttlcolor = static_cast<uint8_t>(titlecolor);
        // Colours the items present now; those added later take the defaults. Nothing is redrawn
        // here.
        for (MenuItemRec* it = m->first; it; it = it->next) {
            it->itemcolor = static_cast<uint8_t>(itemcolor);
            it->barcolor = static_cast<uint8_t>(barcolor);
            it->keycolor = static_cast<uint8_t>(keycolor);
        }
        return 0;
    });
}
int16_t m_helpcolor(Menu m, int16_t color) {
    return with_menu<int16_t>(OP_M_HELPCOLOR, m, -1, [&](Menu m) -> int16_t {
        m->helpcolor = static_cast<uint8_t>(color);
        return 0;
    });
}
int16_t m_helppos(Menu m, int16_t col, int16_t row) {
    return with_menu<int16_t>(OP_M_HELPPOS, m, -1, [&](Menu m) -> int16_t {
        // Goes to w_open as it is when the next help line opens.
        m->helpcol = col;
        m->helprow = row;
        return 0;
    });
}
int16_t m_call(Menu m, Menu_Call call) {
    return with_menu<int16_t>(OP_M_CALL, m, -1, [&](Menu m) -> int16_t {
        // Called with 1 when m_process starts and with 0 when it ends normally, but not when the
        // menu vanished while running.
        m->call = call;
        return 0;
    });
}
int16_t m_barcall(Menu m, Menu_BarCall call) {
    return with_menu<int16_t>(OP_M_BARCALL, m, -1, [&](Menu m) -> int16_t {
        // Called by set_bar, so also for the item highlighted when m_process starts.
        m->barcall = call;
        return 0;
    });
}
// Returns the hook it replaces, so a caller can put that back; null turns help off.
Menu_HelpCall m_helpcall(Menu_HelpCall call) {
    Menu_HelpCall old = help_call;
    help_call = call;
    return old;
}

Uword m_lastkey(Menu m) {
    // The code read last, or the result of the sub-menu when a choice was made in one.
    return with_menu<Uword>(OP_M_LASTKEY, m, 0xFFFF, [](Menu m) { return m->lastkey; });
}
int16_t m_lastrow(Menu m) {
    // A result of -1 also means that nothing has been chosen; unlike a bad handle, that reports no
    // error.
    return with_menu<int16_t>(
        OP_M_LASTROW, m, -1, [](Menu m) -> int16_t { return m->lastitem ? m->lastitem->row : -1; });
}
int16_t m_lastcol(Menu m) {
    return with_menu<int16_t>(
        OP_M_LASTCOL, m, -1, [](Menu m) -> int16_t { return m->lastitem ? m->lastitem->col : -1; });
}
int16_t m_lastindex(Menu m) {
    return with_menu<int16_t>(OP_M_LASTINDEX, m, -1, [](Menu m) -> int16_t {
        return m->lastitem ? m->lastitem->index : -1;
    });
}
Menu_Item m_getitem(Menu m, int16_t index) {
    return with_menu<Menu_Item>(OP_M_GETITEM, m, nullptr, [&](Menu m) -> Menu_Item {
        for (MenuItemRec* it = m->first; it; it = it->next)
            if (it->index == index) return it;
        return tk_fail(E_MENU_ITEM), nullptr;
    });
}
Menu m_selmenu() {
    // Null until something is chosen, and again once that menu is freed.
    return sel_menu;
}
Menu_Item m_selitem() {
    return sel_item;
}
int16_t m_selrow() {
    return sel_item ? sel_item->row : -1;
}
int16_t m_selcol() {
    return sel_item ? sel_item->col : -1;
}
int16_t m_selindex() {
    return sel_item ? sel_item->index : -1;
}
Menu_Item m_baritem(Menu m) {
    return with_menu<Menu_Item>(OP_M_BARITEM, m, nullptr, [](Menu m) { return m->bar; });
}
int16_t m_barrow(Menu m) {
    return with_menu<int16_t>(OP_M_BARROW, m, -1,
                              [](Menu m) -> int16_t { return m->bar ? m->bar->row : -1; });
}
int16_t m_barcol(Menu m) {
    return with_menu<int16_t>(OP_M_BARCOL, m, -1,
                              [](Menu m) -> int16_t { return m->bar ? m->bar->col : -1; });
}
