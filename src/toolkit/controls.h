// Controls: buttons, check boxes, radio buttons and field controls drawn into a window's
// buffer. A control reports itself by posting its code into the event stream.
#pragma once
#include <cstdint>

#include "toolkit/events.h"
#include "toolkit/fields.h"

typedef struct ControlRec* Control;

// Kinds.
enum : int16_t { C_BUTTON = 1, C_CHECKBOX = 2, C_RADIO = 3, C_FIELD = 6 };
// Messages to a control's handler.
enum : Uword {
    C_MSG_DRAW = 0xE101,
    C_MSG_ERASE = 0xE102,
    C_MSG_DELETE = 0xE103,
    C_MSG_ACTIVATE = 0xE104,
    C_MSG_CHANGED = 0xE106,
    C_MSG_CLOSING = 0xE108,
};

// Handler: gets every message (above), 32 to activate, and the mouse presses of its regions
// (with the event; null otherwise). Returns 0.
typedef int16_t (*C_Handler)(Control control, Uword message, Mouse_State* event);
// Draw function: draws the control into its window's buffer.
typedef void (*C_Draw)(Control control);
// User function, called around activation: first with the control's code (-1 from it cancels
// a check box or radio button), then with -1 when activation is over.
typedef int16_t (*C_User)(Control control, int code);

// Adding a control to a window at a buffer cell.
Control c_add_button(Window window, const char* label, int16_t column, int16_t row, Uword code,
                     Uword flags);
Control c_add_checkbox(Window window, const char* label, int16_t column, int16_t row, Uword code,
                       Uword flags, int16_t* variable);
Control c_add_radio(Window window, const char* label, int16_t column, int16_t row, Uword code,
                    int16_t group, Uword flags, int16_t* variable);
Control c_add_field(Window window, Field field, int16_t column, int16_t row, Uword flags);

// Items: 1 kind, 2 column, 3 row, 4 width, 5 height, 6 code, 7 pressed, 8 focus, 9 marked,
// 10 disabled, 11-18 glyph words, 19-34 colour bytes, 35 flags, 36/37 hot-key start/end,
// 38/39 box types, 40 hot-key line, 41 radio group, 42 reserved. c_change takes 7-42 and
// returns the previous value; c_read 1-42; -1 on failure (E_CONTROL_ITEM for another item).
enum : int16_t {
    CI_KIND = 1,
    CI_COLUMN = 2,
    CI_ROW = 3,
    CI_WIDTH = 4,
    CI_HEIGHT = 5,
    CI_CODE = 6,
    CI_PRESSED = 7,
    CI_FOCUS = 8,
    CI_MARKED = 9,
    CI_DISABLED = 10,
    CI_GLYPHS = 11,
    CI_COLORS = 19, // the first of the 8 glyph words and of the 16 colour bytes
    CI_FLAGS = 35,
    CI_HKSTART = 36,
    CI_HKEND = 37,
    CI_BOX = 38,
    CI_BOXFOCUS = 39,
    CI_HKLINE = 40,
    CI_GROUP = 41,
    CI_RESERVED = 42,
};
int c_change(Control control, int16_t item, int value, int16_t redraw);
int c_read(Control control, int16_t item);

// Deleting, drawing, moving, finding, and the functions a control calls.
int16_t c_delete(Control control); // null is accepted and does nothing
int16_t c_draw(Control control);
int16_t c_move(Control control, int16_t column, int16_t row);
Field c_get_field(Control control);
Control c_getcontrol(Window window, int16_t n); // 0 = newest
int16_t c_sethandler(Control control, C_Handler handler);
int16_t c_userdraw(Control control, C_Draw draw);
int16_t c_call(Control control, C_User function);
const char* c_get_textptr(Control control);
// Width the label needs as a button with those flags (frame and shadow included).
int16_t c_button_width(const char* label, Uword flags);
