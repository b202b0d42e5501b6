// Windows: overlapping framed views of private cell buffers, composed on the screen.
#pragma once
#include "toolkit/settings.h"
#include <cstdint>

typedef struct WindowRec* Window;
typedef struct GraphSaveRec* Graph_Save; // a graphics save made by g_save_all

// Sub-window events and the phases in which the adjust hook announces them.
enum : int16_t {
    W_EV_CLOSE = 1,
    W_EV_FRONT = 2,
    W_EV_BACK = 3,
    W_EV_HIDE = 4,
    W_EV_SHOW = 5,
    W_EV_MOVE = 6,
    W_EV_RESIZE = 7,
    W_EV_SCROLL = 8,
    W_EV_MOVESIZE = 12
};
enum : int16_t { W_ASK = 0, W_DONE = 1 };
// Called for a sub-window on every change of its parent: first W_ASK (a negative result
// refuses the change), then W_DONE (non-zero: the handler dealt with the child itself,
// otherwise the toolkit does the same to the child). dx, dy: offset of a move or scroll.
typedef int16_t (*Subwin_Handler)(Window child, Window parent, int16_t event, int16_t phase,
                                  int16_t dx, int16_t dy);

// Justification codes of messages.
enum : int16_t { W_CENTER = 16, W_LEFT = 17, W_TOP = 17, W_RIGHT = 18, W_BOTTOM = 18 };
// Kinds of w_info: scroll position, view and buffer size, cursor, border (1/0), level in the
// window list, shown (1/0), screen column and row of the view, pen colour, shadow (1/0),
// the reserved word, endless (1/0).
enum : int16_t {
    WI_HSCROLL = 0,
    WI_VSCROLL = 1,
    WI_VWIDTH = 2,
    WI_VHEIGHT = 3,
    WI_BWIDTH = 4,
    WI_BHEIGHT = 5,
    WI_CURCOL = 6,
    WI_CURROW = 7,
    WI_BORDER = 8,
    WI_LEVEL = 9,
    WI_SHOWN = 16,
    WI_COLUMN = 17,
    WI_ROW = 18,
    WI_PENCOLOR = 19,
    WI_SHADOW = 20,
    WI_RESERVED = 21,
    WI_ENDLESS = 22,
};
// Scroll directions of w_scrollarea.
enum : int16_t { W_UP = 16, W_DOWN = 17, W_SCROLL_LEFT = 18, W_SCROLL_RIGHT = 19 };

// Opening and closing (w_closeall: every window).
Window w_open(int16_t column, int16_t row, int16_t width, int16_t height);
int16_t w_close(Window w);
int16_t w_closeall();

// Showing, hiding, stacking order, place, view size and buffer size.
int16_t w_on(Window w);
int16_t w_off(Window w);
int16_t w_front(Window w);
int16_t w_back(Window w);
int16_t w_moveto(Window w, int16_t column, int16_t row);
int16_t w_viewsize(Window w, int16_t width, int16_t height);
int16_t w_size(Window w, int16_t width, int16_t height);

// Text into the buffer at a cell, clearing, and the pen colour of what is written next.
int16_t w_putsat(Window w, int16_t column, int16_t row, const char* text);
int16_t w_putcat(Window w, int16_t column, int16_t row, int16_t character);
int16_t w_puts_centered(Window w, int16_t row, const char* text);
int16_t w_clear(Window w);
int16_t w_pencolor(Window w, int16_t color);

// Border texts: upper and lower edge, left and right side, placed by the justification
// defaults (a bordered window only).
int16_t w_umessage(Window w, const char* text);
int16_t w_lmessage(Window w, const char* text);
int16_t w_ltmessage(Window w, const char* text);
int16_t w_rtmessage(Window w, const char* text);

// What a window is (by kind), and whether changes reach the screen at once.
int16_t w_info(Window w, int16_t kind);
int16_t w_display_enable(int16_t flag);

// Sub-windows, which move, scroll and close with their parent; the family and the list.
int16_t w_add_subwindow(Window parent, Window child, Subwin_Handler handler);
int16_t w_del_subwindow(Window child);
Window w_get_parent(Window w);
Window w_get_child(Window w);
Window w_get_sibling(Window w);
Window w_at(int16_t column, int16_t row);
Window w_next(Window w);

// Border, shadow, boxes, lines and filled areas in the buffer.
int16_t w_borderchange(Window w, Uword type, int16_t color);
int16_t w_shadowchange(Window w, int16_t type, int16_t color, int16_t mask, int16_t side_char,
                       int16_t bottom_char, int16_t corner_char);
int16_t w_box(Window w, Uword type, int16_t left, int16_t top, int16_t right, int16_t bottom);
int16_t w_lineh(Window w, Uword character, int16_t from, int16_t to, int16_t row);
int16_t w_linev(Window w, Uword character, int16_t from, int16_t to, int16_t column);
int16_t w_fillchar(Window w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                   int16_t character);
int16_t w_fillcolor(Window w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                    int16_t color);
int16_t w_fillarea(Window w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                   int16_t character, int16_t color);

// The window's cursor, in buffer cells.
int16_t w_cursup(Window w, int16_t count);
int16_t w_cursdown(Window w, int16_t count);
int16_t w_cursleft(Window w, int16_t count);
int16_t w_cursright(Window w, int16_t count);
int16_t w_poscurs(Window w, int16_t column, int16_t row);

// Scrolling a part of the buffer, and the view over the buffer.
int16_t w_scrollarea(Window w, int16_t left, int16_t top, int16_t right, int16_t bottom,
                     int16_t direction, int16_t count);
int16_t w_viewscroll(Window w, int16_t column, int16_t row);

// Graphics saves: the pixels under a window, kept, put back and freed.
Graph_Save g_save_all(Window w);
int16_t g_restore(Graph_Save save);
int16_t g_free(Graph_Save save);
