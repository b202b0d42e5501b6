// The virtual VGA adapter: what a PC's BIOS video services and video memory gave the toolkit.
#pragma once
#include <cstdint>
#include <vector>

namespace pc {

// Standard 16-colour palette (VGA DAC defaults), 0xRRGGBB.
extern const uint32_t kPalette[16];

// The adapter's colour registers (DAC) for colour indices 0..15: red, green, blue of 6 bits
// each. They start as the standard palette and go back to it on every mode set.
void video_get_dac(int index, uint8_t* r, uint8_t* g, uint8_t* b); // index outside: zeros
void video_set_dac(int index, uint8_t r, uint8_t g, uint8_t b);    // bits above 5 ignored
// The colour an index shows as now, 0xRRGGBB (6-bit values widened as the DAC does).
uint32_t video_palette_rgb(int index);

// BIOS video modes the adapter knows: text 0, 1 (40x25), 2, 3, 7 (80 columns);
// graphics 0x0D (320x200), 0x0E (640x200), 0x10 (640x350), 0x11 (640x480, 2 colours),
// 0x12 (640x480). The adapter starts in mode 3, 80x25 text.
int video_get_mode();          // current BIOS mode
int video_columns();           // BIOS column count of the current mode
int video_rows_byte();         // BIOS data area "rows minus one" (24 for 25 rows)
bool video_set_mode(int mode); // false for an unknown mode; clears the screen
bool video_is_graphics();

// Display combination code of the active display: 8 (VGA, colour) when the host can show a
// screen, 0 when it cannot. Never a Hercules or monochrome answer.
int video_display_combination();

// Text geometry services used by the text-geometry hook.
void video_set_scan_lines(int lines); // 200, 350 or 400
void video_load_rom_font(int height); // 8, 14 or 16: text-mode character height
int video_text_rows();                // rows of the current text mode (scan lines / font)
void video_set_blink(bool blink);     // attribute bit 7: blink (true) or bright background
bool video_blink();

// Text cursor (text modes).
void video_set_cursor_pos(int col, int row);
void video_get_cursor_pos(int* col, int* row);
void video_set_cursor_shape(int first, int last); // first bit 5 set: hidden
void video_get_cursor_shape(int* first, int* last);

// Whole adapter state (mode, geometry, fonts, cursor, blink, memory) for save and restore.
std::vector<uint8_t> video_save_state();
void video_restore_state(const std::vector<uint8_t>& state);

// Text memory: columns x rows words, character in the low byte, attribute in the high byte.
// Valid in text modes.
uint16_t* video_text_memory();

// Graphics framebuffer: width x height colour indices 0..15, row by row. Valid in graphics
// modes. Writers call video_touch() after changing it so the host knows to present.
uint8_t* video_framebuffer();
int video_width();  // pixels (text modes: columns * 8)
int video_height(); // pixels (text modes: rows * font height)
void video_touch();
uint64_t video_generation(); // increments on every touch; hosts present when it changed

// Cells in graphics modes: draws the glyph (height bytes, bit 7 leftmost) at cell (col, row)
// of cell_w x cell_h pixels, foreground attr & 15, background attr >> 4 (all four bits: no
// blinking in graphics modes), and remembers the character and attribute for video_get_cell.
// fg_mask keeps the foreground bits (7 when attribute bit 3 picks a second font instead).
void video_put_cell(int col, int row, uint8_t ch, uint8_t attr, const uint8_t* glyph, int cell_w,
                    int cell_h, uint8_t fg_mask = 0x0F);
// The character and attribute last written to a cell; a space in attribute 7 when none.
void video_get_cell(int col, int row, uint8_t* ch, uint8_t* attr);
int video_cell_columns(); // cell grid of the last video_put_cell geometry (or text mode)
int video_cell_rows();

} // namespace pc
