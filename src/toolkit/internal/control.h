// The control record shared inside the toolkit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/controls.h"
#include "toolkit/internal/window.h"

struct ControlRec {
    ControlRec* next; // the window's list, newest first
    WindowRec* window;
    int16_t kind; // 1 button, 2 check box, 3 radio button, 6 field control
    int16_t col, row, width, height;
    Uword code;
    uint8_t pressed, focus, marked, disabled;
    // Buttons: shadow characters 220, 219, 223; check boxes and radio buttons: empty mark,
    // mark, left and right bracket. Word 7: the character under the top-left cell.
    Uword glyph[8];
    // Colour roles (see controls.cpp); byte 15: the attribute under the top-left cell.
    uint8_t color[16];
    // Items 35..42: flags, hot-key start and end (end exclusive), box types unfocused and
    // focused, hot-key line, radio group, reserved.
    Uword words[8];
    std::string label; // without hot-key marks; lines separated by '\n'
    // Every cell under the control's rectangle as it was when the control was placed, row by
    // row: erasing puts back what lay under each cell (a neighbour's frame or shadow).
    std::vector<uint16_t> under;
    C_Handler handler;
    C_Draw draw;
    int16_t* variable; // check boxes and radio buttons (may be null)
    FieldRec* field;   // field controls
    C_User user;
};

// Sends 0xE108 to each control of the window and frees them (the window is closing).
void tk_controls_close(WindowRec* w);
