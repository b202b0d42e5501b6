// Error numbers a failing toolkit operation stores in ex_werrno (settings.h has the
// convention). One name per number; several operations share a number where they fail for
// the same reason.
#pragma once
#include <cstdint>

enum : int16_t {
    E_NO_FUNCTION = 1,        // missing handler, function or destination
    E_NO_BUFFER_MEMORY = 2,   // no memory for a buffer, save area or image
    E_DEFAULTS_INDEX = 3,     // Defaults index out of range
    E_EDIT_SELECTOR = 4,      // bad edit-key selector
    E_NO_MEMORY = 6,          // no memory for a record or text
    E_NOT_WINDOW = 8,         // not an open window
    E_NO_BORDER = 9,          // window without border
    E_TEXT_TOO_LONG = 10,     // message or menu title too long
    E_CURSOR_OUTSIDE = 11,    // cursor outside the buffer
    E_BORDER_POSITION = 12,   // bad border position
    E_BAR_ON_BAR = 15,        // scroll bar on a scroll bar
    E_SIZE = 16,              // size below 1
    E_VIEW_TOO_LARGE = 17,    // view larger than the buffer
    E_OFF_SCREEN = 18,        // does not fit on the screen
    E_BUFFER_TOO_LARGE = 19,  // buffer too large
    E_BOX_REVERSED = 20,      // box corners reversed
    E_OUTSIDE_BUFFER = 21,    // position outside the buffer
    E_NO_FONT = 25,           // graphics mode without a font
    E_FONT_WIDTH = 26,        // font not 8 pixels wide
    E_MODE = 27,              // mode not possible or graphics library failed
    E_TERMLIST = 28,          // termination list too long
    E_GEOMETRY_SET = 29,      // text geometry changed after set-up
    E_ROWS_COLUMNS = 30,      // rows or columns not possible on this adapter
    E_FONT_ARGUMENT = 31,     // bad font, cursor or colour-register argument
    E_DISPLAYED = 32,         // menu already displayed
    E_NOT_DISPLAYED = 34,     // menu not displayed
    E_REVERSED = 35,          // rectangle reversed, bad scroll direction, menu without items
    E_KEYRING_FULL = 37,      // key ring full
    E_BUFFER_LENGTH = 44,     // field buffer length does not match the mask
    E_FIELD_FIT = 45,         // field does not fit in the window's buffer
    E_FLAG = 46,              // flag not 0 or 1
    E_CONTROL_OUTSIDE = 49,   // control outside the window's buffer
    E_MENU = 50,              // not a registered menu
    E_MENU_ITEM = 51,         // item of an unregistered menu, or not the menu's item
    E_NOT_REGISTERED = 52,    // not a registered field or graphics save (g_free)
    E_HELPLINE = 54,          // help line does not fit
    E_NOT_SUBWINDOW = 56,     // not a sub-window
    E_ALREADY_SUBWINDOW = 57, // already a sub-window
    E_CONTROL = 58,           // not a control of an open window
    E_CONTROL_ITEM = 59,      // bad control item number
    E_NOT_FIELD_CONTROL = 61, // not a field control
    E_PICTURE = 62,           // picture length differs from the mask length
    E_GRAPHICS_MODE = 63,     // not in (or not possible as) the graphics mode, or no font
    E_RESTORE_SAVE = 64,      // not a registered graphics save (g_restore)
};
