// Window, view and border records and the window list, shared inside the toolkit.
#pragma once
#include "toolkit/windows.h"
#include <cstdint>

struct FieldRec;   // fields (events/fields code)
struct RegionRec;  // mouse regions
struct ControlRec; // controls

struct ViewRec {
    int16_t column, row;       // screen cell of the view's top-left (border one cell outside)
    int16_t vwidth, vheight;   // view size in cells
    int16_t bwidth, bheight;   // buffer size in cells
    int16_t hscroll, vscroll;  // buffer column and row shown at the view's top-left
    int16_t curcol, currow;    // cursor in buffer coordinates
    uint8_t curfirst, curlast; // cursor shape (scan lines)
    uint8_t pencolor;
    uint8_t border, shadow; // flags
    uint8_t level;          // overlap level 0, 1, 2
    uint8_t shown;
    uint8_t reserved; // always 0
    uint8_t endless;
    // Adjust hook: announces changes of this window to its sub-windows (null: none yet).
    int16_t (*adjust)(Window w, int16_t event, int16_t phase, int16_t dx, int16_t dy);
    Subwin_Handler subhandler; // this window's handler as a sub-window
};

struct BorderRec {
    Uword type; // 0xFFFF none; 1..255 that character; else set in high byte
    uint8_t color;
    uint8_t umcolor, lmcolor, ltmcolor, rtmcolor;
    uint8_t umjust, lmjust, ltmjust, rtmjust;
    char* umsg; // private copies, null when none
    char* lmsg;
    char* ltmsg;
    char* rtmsg;
    // Glyph overrides (character low byte, attribute high byte; 0 none): top-left, top-right,
    // bottom-left, bottom-right corners, first, last and second-to-last cell of the top side.
    uint16_t override_[7];
    uint8_t shadtype, shadcolor, shadmask;
    uint8_t shadhchar, shadvchar, shadcorner; // 0: keep the character, change the attribute
};
enum {
    OV_TL = 0,
    OV_TR = 1,
    OV_BL = 2,
    OV_BR = 3,
    OV_TOP_FIRST = 4,
    OV_TOP_LAST = 5,
    OV_TOP_LAST2 = 6
};

struct WindowRec {
    BorderRec* border; // null when neither border nor shadow
    ViewRec* view;
    uint16_t* buffer; // bwidth x bheight cells, row by row
    uint16_t* save;   // screen cells under the window (sysfast), null until needed
    FieldRec* fields; // items freed with the window (by tk_free_window_items)
    RegionRec* regions;
    ControlRec* controls;
    WindowRec* child;   // first sub-window
    WindowRec* sibling; // next sub-window of the same parent
    WindowRec* parent;
    WindowRec* prev; // window list: towards the bottom
    WindowRec* next; // towards the top
    // Geometry of the save area (screen rectangle it was taken from).
    int16_t save_col, save_row, save_w, save_h;
};

// Window list, bottom to top.
extern WindowRec* ex_listhead;
extern WindowRec* ex_listtail;
// The window whose cursor is shown (null: none). Set it through tk_set_cursor_owner.
extern WindowRec* ex_cursor_owner;

// Frees the fields, regions, controls and hot keys of a window being closed (called before its
// records go; events.cpp).
void tk_free_window_items(WindowRec* w);
// Told when a window's view scrolled or its cursor moved: its scroll bars follow
// (events_drag.cpp).
void tk_cursor_moved(WindowRec* w);

// True when w is an open window (in the list).
bool tk_valid(Window w);
// Sets the cursor owner (null: nobody) and shows or hides the cursor by the cursor rules.
void tk_set_cursor_owner(WindowRec* w);
// Re-applies the cursor rules (after a change that may cover or move the cursor).
void tk_cursor_update();

// Screen rectangle of a window: extent = view + border; full = extent + shadow side.
// The characters of a box or line of `type`: 0 single lines, 0x0F00 double lines, any other
// value that character for every part.
struct BoxGlyphs {
    uint8_t hz, vt, tl, tr, bl, br;
};
inline BoxGlyphs box_glyphs(Uword type) {
    if (type == 0) return {196, 179, 218, 191, 192, 217};
    if (type == 0x0F00) return {205, 186, 201, 187, 200, 188};
    const uint8_t c = uint8_t(type & 0xFF);
    return {c, c, c, c, c, c};
}

struct TkRect {
    int16_t left, top, right, bottom;
}; // inclusive
TkRect tk_extent(const WindowRec* w);
TkRect tk_full_extent(const WindowRec* w);

// Writes cells (character low byte, attribute high byte) into the buffer at (column, row) and
// echoes them to the screen; no bounds beyond the buffer row are written. Returns 0 or -1
// (E_OUTSIDE_BUFFER) when the run does not fit in the buffer row.
int16_t tk_put_cells(WindowRec* w, int16_t column, int16_t row, const uint16_t* cells,
                     int16_t count);
// Writes text in the given attribute, as w_putsat does with the pen colour.
int16_t tk_put_text(WindowRec* w, int16_t column, int16_t row, const char* text, uint8_t attr);
// Echoes the buffer rectangle (inclusive, buffer coordinates) to the screen.
void tk_echo_rect(WindowRec* w, int16_t left, int16_t top, int16_t right, int16_t bottom);
// Composes all shown windows again and writes the changed cells.
void tk_repaint_all();
