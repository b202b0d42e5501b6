// The screen under all windows: modes, adapter detection, ROM font, display set-up and
// restore, the graphics library start and the pixel geometry of a window.
#pragma once
#include "toolkit/settings.h"
#include <cstdint>

typedef struct WindowRec* Window;

// Font used to draw cells in graphics modes: 256 glyphs of `height` bytes, bit 7 leftmost.
struct _font_table {
    uint8_t width;  // always 8
    uint8_t height; // scan lines per glyph
    const uint8_t* table;
};
extern _font_table* ex_font;

// Display state.
extern int16_t ex_adapter;   // 0 none, 1 mono, 2 CGA, 3 EGA, 4 MCGA, 5 VGA, 6..8 Hercules
extern int16_t ex_display;   // 1 colour, 2 monochrome
extern int16_t ex_vmode;     // BIOS video mode found by d_vidtype
extern Uword ex_crt_columns; // screen size in cells
extern Uword ex_crt_rows;
extern int16_t ex_hdots; // screen size in pixels
extern int16_t ex_vdots;
extern int16_t ex_cell_width; // cell size in pixels (mouse positions to cells)
extern int16_t ex_cell_height;
extern int16_t ex_gmode;      // 1 in a graphics mode
extern int16_t ex_blinkbit;   // attribute bit 7: 1 blink, 0 bright background
extern int16_t ex_display_on; // screen updates enabled
// Text-geometry hook, null until d_textmode installs it. Called with (columns, rows).
extern int16_t (*ex_txtmodechg)(int16_t columns, int16_t rows);
// Start-up screen copy (character low byte, attribute high byte), null when none.
extern uint16_t* ex_orig_data;
extern Uword ex_orig_columns;
extern Uword ex_orig_rows;

// Detects the adapter; sets ex_adapter, ex_display, ex_vmode; returns the adapter code.
int16_t d_vidtype();
// Records the wanted text geometry and installs the text-geometry hook; returns 0.
int16_t d_textmode(int16_t columns, int16_t rows);
// Makes the ROM font of that height (8, 14, 16) the graphics-mode font; null on failure.
_font_table* d_biosfont(int16_t height);
// Starts the graphics library for toolkit mode 3..8; 0, or -1.
int16_t g_init(int16_t mode);
// Kinds of g_info, in pixels: buffer width and height, view height and width, the buffer's
// left and top edge on the screen (view position less the scroll), the view's left and top
// edge; GI_LEVEL is the window's level in the window list.
enum : int16_t {
    GI_BWIDTH = 1,
    GI_BHEIGHT = 2,
    GI_VHEIGHT = 3,
    GI_VWIDTH = 4,
    GI_BUFFER_X = 5,
    GI_BUFFER_Y = 6,
    GI_VIEW_X = 7,
    GI_VIEW_Y = 8,
    GI_LEVEL = 9,
};
// Pixel geometry of a window (kinds above); -1 on failure.
int16_t g_info(Window window, int16_t kind);

// Loads `count` glyphs of `height` bytes (the active font's height) for characters from
// `first` into the graphics-mode cell font; cells are drawn with them from now on. 0, or -1.
int16_t d_softfont(const uint8_t* glyphs, int16_t height, int16_t first, int16_t count);
// Second cell font (256 glyphs of `height` bytes, copied; null: one font again). While it is
// as high as the active font, attribute bit 3 picks it and bits 0-2 are the foreground. 0, or -1.
int16_t d_twofonts(const uint8_t* glyphs, int16_t height);
// A byte (word 0) or little-endian word (word 1) of the BIOS data area at `offset`; 0 where
// the virtual adapter keeps nothing.
Uword d_biosvalue(Uword offset, int16_t word);
// Red, green and blue (0..63) of colour register 0..15. 0, or -1.
int16_t d_read_vgacolor(int16_t reg, int16_t* red, int16_t* green, int16_t* blue);
// Sets colour register 0..15 to red, green, blue (0..63 each); the screen shows it at once.
int16_t d_set_vgacolor(int16_t reg, int16_t red, int16_t green, int16_t blue);

// Graphics cursor (drawn by the toolkit in graphics modes; the adapter's cursor in text modes).
// Shape: first and last scan line, clamped to the cell height - 1; bit 5 of first = hidden.
int16_t d_gcursor_shape(int16_t first, int16_t last);
void d_gcursor_getshape(int16_t* first, int16_t* last);
int16_t d_gcursor_pos(int16_t column, int16_t row);
void d_gcursor_getpos(int16_t* column, int16_t* row);
// Shows (1) or hides (0) the cursor; returns the previous switch.
int16_t d_gcursor_visible(int16_t flag);
// Starts (1) or stops (0) the timer blink; returns the previous setting.
int16_t d_graphic_blink(int16_t flag);
// Drives the blink from the clock; the event poll calls it while waiting.
void d_gcursor_tick();
