// Display state shared inside the toolkit: screen image, shadow copy, set-up flags, errors.
#pragma once
#include "toolkit/screen.h"
#include "toolkit/settings.h"
#include <cstdint>

// Composed screen image: ex_crt_columns x ex_crt_rows cells (character low, attribute high).
uint16_t* tk_screen_image();
// What the display shows (the shadow copy), same geometry.
const uint16_t* tk_shadow();
inline uint16_t tk_cell(uint8_t ch, uint8_t attr) {
    return uint16_t(ch | (attr << 8));
}

extern bool tk_setup_done;    // display set up
extern bool tk_startup_saved; // start-up state taken
extern int16_t tk_fastsave;   // copy of sysfast taken at set-up

// Display set-up (runs once) and restore (when the last window is gone).
void tk_display_setup();
void tk_display_restore();
// Takes the start-up state (first step of the set-up), once.
void tk_take_startup_state();
// Writes the image cells of the rectangle that differ from the shadow copy to the display
// (mouse pointer hidden and cursor off meanwhile). `all` forces every cell.
void tk_flush(int16_t left, int16_t top, int16_t right, int16_t bottom, bool all = false);
void tk_flush_all(bool force = false);
// Forgets what the display shows, so the next flush writes every cell.
void tk_invalidate_shadow();
// Starting content of the screen image where no window lies.
uint16_t tk_background_cell(int16_t column, int16_t row);

// Cursor placement on the display (screen cells); visible false switches it off.
void tk_show_cursor(bool visible, int16_t column, int16_t row, int16_t first, int16_t last);

// Error convention helpers: record the failure and return -1 / null.
int16_t tk_fail(int16_t err);
// Sets ex_libfunc for the duration of a public operation.
struct TkOp {
    explicit TkOp(int16_t number) { ex_libfunc = number; }
};

// Operation numbers.
enum : int16_t {
    OP_W_INFO = 19,
    OP_W_LMESSAGE = 26,
    OP_W_OPEN = 28,
    OP_W_ON = 30,
    OP_W_PUTCAT = 37,
    OP_W_PUTSAT = 38,
    OP_W_SIZE = 43,
    OP_W_UMESSAGE = 44,
    OP_W_CLOSE = 7,
    OP_W_CLOSEALL = 8,
    OP_W_PENCOLOR = 102,
    OP_D_CHANGE = 103,
    OP_W_ADD_SUBWINDOW = 116,
    OP_D_READ = 144,
    OP_G_INIT = 165,
    OP_G_INFO = 165,
    OP_G_SAVE_ALL = 167,
    OP_G_FREE = 168,
    OP_G_RESTORE = 169,
    // The other operations are numbered from 200 up, clear of the ones above.
    OP_D_GET = 200,
    OP_D_PUT,
    OP_D_COLORATTR,
    OP_D_MONOATTR,
    OP_D_COLORSET,
    OP_D_COLORSCHEME,
    OP_D_SETBLINK,
    OP_D_VIDTYPE,
    OP_D_TEXTMODE,
    OP_D_BIOSFONT,
    OP_W_OFF,
    OP_W_FRONT,
    OP_W_BACK,
    OP_W_MOVETO,
    OP_W_VIEWSIZE,
    OP_W_PUTS_CENTERED,
    OP_W_CLEAR,
    OP_W_LTMESSAGE,
    OP_W_RTMESSAGE,
    OP_W_DISPLAY_ENABLE,
    OP_W_DEL_SUBWINDOW,
    OP_W_GET_PARENT,
    OP_W_GET_CHILD,
    OP_W_GET_SIBLING,
    OP_W_AT,
    OP_W_NEXT,
    OP_W_BORDERCHANGE,
    OP_W_SHADOWCHANGE,
    OP_W_BOX,
    OP_W_LINEH,
    OP_W_LINEV,
    OP_W_FILLCHAR,
    OP_W_FILLCOLOR,
    OP_W_FILLAREA,
    OP_W_CURSUP,
    OP_W_CURSDOWN,
    OP_W_CURSLEFT,
    OP_W_CURSRIGHT,
    OP_W_POSCURS,
    OP_W_SCROLLAREA,
    OP_W_VIEWSCROLL,
    OP_D_GCURSOR,
    OP_TEXTHOOK,
    OP_D_SOFTFONT,
    OP_D_TWOFONTS,
    OP_D_BIOSVALUE,
    OP_D_READ_VGACOLOR,
    OP_D_SET_VGACOLOR
};
