// The virtual VGA adapter: modes, text memory, framebuffer, cells, cursor and state.
#include "platform/video.h"

#include <algorithm>
#include <cstring>

#include "platform/fonts.h"
#include "platform/host.h"
#include "platform/internal.h"

namespace pc {

// Keeps one simulated display adapter in a single shared object, A: callers set a mode, write
// cells or raw memory, and a window backend reads the result back as pixels. Text modes store only
// characters and attributes, which are turned into pixels on each render; graphics modes keep real
// pixels plus a grid of the cells last drawn. Pixels are colour indexes, made into RGB separately
// through the colour registers. Changes raise a generation counter, which the backend compares
// with the one it last drew. Code that writes through the raw pointers must call video_touch
// itself.
const uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// Text modes have width and height 0 in the table because their size comes from scan lines and
// font height in relayout_text.
struct ModeInfo {
    int mode;
    bool graphics;
    int columns; // text columns, or BIOS columns of a graphics mode
    int width, height;
};

constexpr ModeInfo kModes[] = {
    {0x00, false, 40, 0, 0},    {0x01, false, 40, 0, 0},    {0x02, false, 80, 0, 0},
    {0x03, false, 80, 0, 0},    {0x07, false, 80, 0, 0},    {0x0D, true, 40, 320, 200},
    {0x0E, true, 80, 640, 200}, {0x10, true, 80, 640, 350}, {0x11, true, 80, 640, 480},
    {0x12, true, 80, 640, 480},
};

// Returns null for a mode outside the table; the column lookups then fall back to 80.
const ModeInfo* find_mode(int mode) {
    for (const auto& m : kModes)
        if (m.mode == mode) return &m;
    return nullptr;
}

// The BIOS font a graphics mode's rows use: 8 rows on 200 lines, 14 on 350, 16 on 480.
int graphics_font_height(int height) {
    return height <= 200 ? 8 : height <= 350 ? 14 : 16;
}

// The defaults describe an 80x25 text screen, but the vectors start empty, so video_reset must
// fill them before use.
struct Adapter {
    int mode = 3;
    int scan_lines = 400;
    int font_height = 16;
    bool blink = true;
    int cur_col = 0, cur_row = 0;
    int cur_first = 6, cur_last = 7;
    int text_cols = 80, text_rows = 25;
    // One word per cell, row by row: character in the low byte, attribute in the high byte. 0x0720
    // is a space in attribute 7.
    std::vector<uint16_t> text;
    // One byte per pixel holding a colour index, width * height bytes in graphics modes and empty
    // in text modes.
    std::vector<uint8_t> fb;
    int width = 640, height = 400;
    // Cells remembered in graphics modes.
    int cell_w = 8, cell_h = 14, cell_cols = 80, cell_rows = 25;
    // Pixels cannot be read back as characters, so video_put_cell also notes each cell here for
    // video_get_cell and screen_cells.
    std::vector<uint16_t> cells;
    // Red, green and blue of each colour, 6 bits each (0 to 63).
    uint8_t dac[16][3] = {};
    uint64_t generation = 1;
};

// Must stay above kStarted: objects in one source file are initialised in order, and kStarted's
// initialiser already writes to A.
Adapter A;

// Reads A.width and A.height, so set those first. 640x350 with 8x14 cells gives 80 columns and 25
// rows; every remembered cell becomes blank.
void reset_cells(int cell_w, int cell_h) {
    A.cell_w = std::max(1, cell_w);
    A.cell_h = std::max(1, cell_h);
    A.cell_cols = std::max(1, A.width / A.cell_w);
    A.cell_rows = std::max(1, A.height / A.cell_h);
    A.cells.assign(size_t(A.cell_cols) * A.cell_rows, 0x0720);
}

// Text geometry from scan lines and font; keeps what fits of the old text memory.
void relayout_text() {
    const ModeInfo* m = find_mode(A.mode);
    int cols = m ? m->columns : 80;
    // 400 lines with a 16-row font give 25 rows, with an 8-row font 50. The division drops
    // leftover lines: 350 / 8 is 43 rows, and the height below becomes 344.
    int rows = std::clamp(A.scan_lines / A.font_height, 1, 60);
    std::vector<uint16_t> text(size_t(cols) * rows, 0x0720);
    // Copies the overlap of old and new grids, each indexed with its own column count. A.text_rows
    // of 0 means nothing is kept, which video_set_mode relies on.
    for (int r = 0; r < std::min(rows, A.text_rows); ++r)
        for (int c = 0; c < std::min(cols, A.text_cols); ++c)
            text[size_t(r) * cols + c] = A.text[size_t(r) * A.text_cols + c];
    A.text = std::move(text);
    A.text_cols = cols;
    A.text_rows = rows;
    A.width = cols * 8;
    A.height = rows * A.font_height;
    // A smaller grid could leave the cursor outside, so it is pulled to the last column or row.
    A.cur_col = std::min(A.cur_col, cols - 1);
    A.cur_row = std::min(A.cur_row, rows - 1);
}

// Drops the low two bits of each 8-bit part: 0xAA becomes 0x2A and 0x55 becomes 0x15, which
// video_palette_rgb widens back to the same values.
void reset_dac() {
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k)
            A.dac[i][k] = uint8_t((kPalette[i] >> (16 - 8 * k)) >> 2 & 0x3F);
}

// Low byte first: 0x0720 in two bytes is stored as 0x20, 0x07.
void put(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}
// Moves `at` past what it read and does no length check; the caller tests the remaining length
// first.
uint32_t get(const std::vector<uint8_t>& v, size_t& at, int bytes) {
    uint32_t x = 0;
    for (int i = 0; i < bytes; ++i)
        x |= uint32_t(v[at++]) << (8 * i);
    return x;
}

} // namespace

namespace detail {
// Declared ahead of its definition because the initialiser below calls it.
void video_reset();
}
namespace {
// The adapter is in mode 3 from the start, before any host runs.
const bool kStarted = (detail::video_reset(), true);
} // namespace

namespace detail {
void video_reset() {
    A = Adapter{};
    // relayout_text copies from the old 80x25 text, so that memory has to exist before the call.
    A.text.assign(80 * 25, 0x0720);
    A.fb.clear();
    reset_cells(8, 14);
    relayout_text();
    reset_dac();
}

void screen_cells(std::vector<uint16_t>* cells, int* columns, int* rows) {
    if (video_is_graphics()) {
        *cells = A.cells;
        *columns = A.cell_cols;
        *rows = A.cell_rows;
    } else {
        *cells = A.text;
        *columns = A.text_cols;
        *rows = A.text_rows;
    }
}

// Gives one colour index per byte in both kinds of mode. The text cursor and mouse pointer are not
// included; the window backend lays them over its own copy.
void render_screen(std::vector<uint8_t>* pixels, int* width, int* height) {
    *width = A.width;
    *height = A.height;
    if (video_is_graphics()) {
        *pixels = A.fb;
        return;
    }
    pixels->assign(size_t(A.width) * A.height, 0);
    const uint8_t* font = rom_font(A.font_height);
    for (int r = 0; r < A.text_rows; ++r)
        for (int c = 0; c < A.text_cols; ++c) {
            uint16_t cell = A.text[size_t(r) * A.text_cols + c];
            uint8_t ch = cell & 0xFF, attr = cell >> 8;
            // With blinking on, attribute bit 7 is left out of the background; off, it gives eight
            // more colours. Attribute 0x9F has background 1 with blinking and 9 without.
            uint8_t fg = attr & 15, bg = A.blink ? (attr >> 4) & 7 : attr >> 4;
            for (int y = 0; y < A.font_height; ++y) {
                // The font holds A.font_height bytes per character, one byte per row, leftmost
                // pixel in bit 7. In a 16-row font, row 3 of character 65 is byte 1043.
                uint8_t bits = font[ch * A.font_height + y];
                uint8_t* row = &(*pixels)[size_t(r * A.font_height + y) * A.width + c * 8];
                for (int x = 0; x < 8; ++x)
                    row[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
}
} // namespace detail

int video_get_mode() {
    return A.mode;
}
int video_columns() {
    const ModeInfo* m = find_mode(A.mode);
    return m ? m->columns : 80;
}
// The number of the last row, not the count: 480 lines with a 16-row font give 29.
int video_rows_byte() {
    if (video_is_graphics()) return A.height / graphics_font_height(A.height) - 1;
    return A.text_rows - 1;
}

// Bit 7 of the number is ignored, so 0x83 acts as mode 3 and clears the screen like it. An unknown
// mode returns false before anything has changed.
bool video_set_mode(int mode) {
    const ModeInfo* m = find_mode(mode & 0x7F);
    if (!m) return false;
    A.mode = m->mode;
    A.cur_col = A.cur_row = 0;
    reset_dac();
    if (m->graphics) {
        A.width = m->width;
        A.height = m->height;
        A.fb.assign(size_t(A.width) * A.height, 0);
        // Needs the width and height assigned just above, as the grid is computed from them.
        reset_cells(8, graphics_font_height(A.height));
    } else {
        A.fb.clear();
        // Setting a text mode loads the font that suits the scan lines, as the BIOS does.
        A.font_height = A.scan_lines == 200 ? 8 : A.scan_lines == 350 ? 14 : 16;
        // Zero old rows make relayout_text carry nothing over, so the new text screen starts
        // blank.
        A.text_rows = 0;
        A.text.clear();
        relayout_text();
    }
    // Comes after the geometry is settled, so video_width and video_height already answer for the
    // new mode.
    detail::mouse_on_mode_change();
    video_touch();
    return true;
}

bool video_is_graphics() {
    const ModeInfo* m = find_mode(A.mode);
    return m && m->graphics;
}

int video_display_combination() {
    return host_has_display() ? 8 : 0;
}

// Only stores the value, and ignores other counts; the screen changes at the next text mode set or
// font load. 350 followed by mode 3 gives a 14-row font and 25 rows.
void video_set_scan_lines(int lines) {
    if (lines == 200 || lines == 350 || lines == 400) A.scan_lines = lines;
}

// In a text mode the screen is laid out again and keeps its text: going from 16 to 8 rows on 400
// lines adds 25 blank rows below. In a graphics mode only the height is stored, and the next text
// mode set replaces it.
void video_load_rom_font(int height) {
    if (!rom_font(height)) return;
    A.font_height = height;
    if (!video_is_graphics()) relayout_text();
    video_touch();
}

int video_text_rows() {
    return A.text_rows;
}
void video_set_blink(bool blink) {
    A.blink = blink;
    video_touch();
}
bool video_blink() {
    return A.blink;
}

// Limited to a byte, not to the screen, so the cursor can be parked beyond the last row, where the
// window backend draws none of it.
void video_set_cursor_pos(int col, int row) {
    A.cur_col = std::clamp(col, 0, 255);
    A.cur_row = std::clamp(row, 0, 255);
    video_touch();
}
void video_get_cursor_pos(int* col, int* row) {
    if (col) *col = A.cur_col;
    if (row) *row = A.cur_row;
}
void video_set_cursor_shape(int first, int last) {
    // Six bits are kept because bit 5 (0x20) hides the cursor in the window backend; the rest is
    // the first line.
    A.cur_first = first & 0x3F;
    A.cur_last = last & 0x1F;
    video_touch();
}
void video_get_cursor_shape(int* first, int* last) {
    if (first) *first = A.cur_first;
    if (last) *last = A.cur_last;
}

// Layout: a tag, the scalar state, then text memory, framebuffer and cells, all
// little-endian, so a saved state is a plain byte string.
std::vector<uint8_t> video_save_state() {
    std::vector<uint8_t> v;
    put(v, 0x4B564753, 4);
    // The order of these 16 values must match the `fields` array in video_restore_state.
    for (int x : {A.mode, A.scan_lines, A.font_height, int(A.blink), A.cur_col, A.cur_row,
                  A.cur_first, A.cur_last, A.text_cols, A.text_rows, A.width, A.height, A.cell_w,
                  A.cell_h, A.cell_cols, A.cell_rows})
        put(v, uint32_t(x), 4);
    put(v, uint32_t(A.text.size()), 4);
    for (uint16_t w : A.text)
        put(v, w, 2);
    put(v, uint32_t(A.fb.size()), 4);
    v.insert(v.end(), A.fb.begin(), A.fb.end());
    put(v, uint32_t(A.cells.size()), 4);
    for (uint16_t w : A.cells)
        put(v, w, 2);
    return v;
}

// Everything is read into a separate Adapter, and A is replaced only after the last check, so a
// rejected state leaves the screen as it was.
void video_restore_state(const std::vector<uint8_t>& v) {
    size_t at = 0;
    auto have = [&](size_t n) { return at + n <= v.size(); };
    // The tag and 16 scalars take 68 bytes; the length is tested first so that get does not run
    // past the end.
    if (!have(4 + 16 * 4) || get(v, at, 4) != 0x4B564753) return;
    Adapter s;
    // The null entry holds the place of blink, which is a bool and cannot be filled through an int
    // pointer.
    int* fields[] = {&s.mode,      &s.scan_lines, &s.font_height, nullptr,
                     &s.cur_col,   &s.cur_row,    &s.cur_first,   &s.cur_last,
                     &s.text_cols, &s.text_rows,  &s.width,       &s.height,
                     &s.cell_w,    &s.cell_h,     &s.cell_cols,   &s.cell_rows};
    for (int* f : fields) {
        int x = int(get(v, at, 4));
        if (f)
            *f = x;
        else
            s.blink = x != 0;
    }
    if (!have(4)) return;
    size_t n = get(v, at, 4);
    if (n != size_t(s.text_cols) * s.text_rows || !have(2 * n)) return;
    s.text.resize(n);
    for (auto& w : s.text)
        w = uint16_t(get(v, at, 2));
    if (!have(4)) return;
    n = get(v, at, 4);
    if (!have(n)) return;
    s.fb.assign(v.begin() + long(at), v.begin() + long(at + n));
    at += n;
    if (!have(4)) return;
    n = get(v, at, 4);
    if (n != size_t(s.cell_cols) * s.cell_rows || !have(2 * n)) return;
    s.cells.resize(n);
    for (auto& w : s.cells)
        w = uint16_t(get(v, at, 2));
    const ModeInfo* m = find_mode(s.mode);
    if (!m || !rom_font(s.font_height)) return;
    // render_screen hands out the framebuffer as width * height pixels, so its size has to agree
    // with the saved geometry.
    if (m->graphics && s.fb.size() != size_t(s.width) * s.height) return;
    // Counting goes on from the live adapter. Starting over at 1 could land on the number the
    // backend last drew, and the restored screen would pass for unchanged.
    s.generation = A.generation;
    std::memcpy(s.dac, A.dac, sizeof s.dac); // colour registers are not part of the state
    A = std::move(s);
    detail::mouse_on_mode_change();
    video_touch();
}

// Null in graphics modes. The pointer goes stale when the text memory is replaced, as by a mode
// set, font load or restore.
uint16_t* video_text_memory() {
    return video_is_graphics() ? nullptr : A.text.data();
}
uint8_t* video_framebuffer() {
    return video_is_graphics() ? A.fb.data() : nullptr;
}
int video_width() {
    return A.width;
}
int video_height() {
    return A.height;
}
void video_touch() {
    ++A.generation;
}
uint64_t video_generation() {
    return A.generation;
}

// An index outside 0 to 15 reads as black, and null outputs are skipped.
void video_get_dac(int index, uint8_t* r, uint8_t* g, uint8_t* b) {
    const bool in = index >= 0 && index < 16;
    if (r) *r = in ? A.dac[index][0] : 0;
    if (g) *g = in ? A.dac[index][1] : 0;
    if (b) *b = in ? A.dac[index][2] : 0;
}

void video_set_dac(int index, uint8_t r, uint8_t g, uint8_t b) {
    if (index < 0 || index >= 16) return;
    // Higher bits are cut off, not clamped: 0x40 is stored as 0.
    A.dac[index][0] = r & 0x3F;
    A.dac[index][1] = g & 0x3F;
    A.dac[index][2] = b & 0x3F;
    video_touch();
}

uint32_t video_palette_rgb(int index) {
    if (index < 0 || index >= 16) return 0;
    uint32_t rgb = 0;
    for (int k = 0; k < 3; ++k) {
        const uint32_t v = A.dac[index][k];
        // Repeating the top two bits at the bottom lets full intensity reach 0xFF; a shift alone
        // would stop at 0xFC.
        rgb = rgb << 8 | (v << 2 | v >> 4); // 6 bits to 8: 0x2A gives 0xAA, 0x3F gives 0xFF
    }
    return rgb;
}

// In text modes only the character and attribute count; glyph, cell size and mask are unused. In
// graphics modes the cell is painted at once and also remembered.
void video_put_cell(int col, int row, uint8_t ch, uint8_t attr, const uint8_t* glyph, int cell_w,
                    int cell_h, uint8_t fg_mask) {
    if (!video_is_graphics()) {
        if (col >= 0 && row >= 0 && col < A.text_cols && row < A.text_rows) {
            A.text[size_t(row) * A.text_cols + col] = uint16_t(attr << 8 | ch);
            video_touch();
        }
        return;
    }
    if (cell_w <= 0 || cell_h <= 0) return;
    // The grid has one cell size at a time. A different size blanks all remembered cells, while
    // the pixels already drawn stay.
    if (cell_w != A.cell_w || cell_h != A.cell_h) reset_cells(cell_w, cell_h);
    if (col < 0 || row < 0 || col >= A.cell_cols || row >= A.cell_rows) return;
    // Stores the whole attribute; fg_mask affects only the painted foreground.
    A.cells[size_t(row) * A.cell_cols + col] = uint16_t(attr << 8 | ch);
    // Graphics modes have no blinking: bit 7 is always part of the background.
    uint8_t fg = attr & fg_mask & 15, bg = attr >> 4;
    for (int y = 0; y < cell_h; ++y) {
        uint8_t* px = &A.fb[size_t(row * cell_h + y) * A.width + size_t(col) * cell_w];
        // Glyphs are 8 wide; a wider cell repeats the last column as VGA's 9th dot does.
        uint8_t bits = glyph ? glyph[y] : 0;
        for (int x = 0; x < cell_w; ++x) {
            // Past the eighth column only characters 0xC0 to 0xDF extend their last pixel, so
            // horizontal lines join; others get background. A null glyph paints the whole cell as
            // background.
            bool on = x < 8 ? (bits & (0x80 >> x)) != 0 : (ch >= 0xC0 && ch <= 0xDF && (bits & 1));
            px[x] = on ? fg : bg;
        }
    }
    video_touch();
}

void video_get_cell(int col, int row, uint8_t* ch, uint8_t* attr) {
    // Positions off the grid read as a space in attribute 7. In graphics modes the grid is that of
    // the last cell size used.
    uint16_t cell = 0x0720;
    if (video_is_graphics()) {
        if (col >= 0 && row >= 0 && col < A.cell_cols && row < A.cell_rows)
            cell = A.cells[size_t(row) * A.cell_cols + col];
    } else if (col >= 0 && row >= 0 && col < A.text_cols && row < A.text_rows) {
        cell = A.text[size_t(row) * A.text_cols + col];
    }
    if (ch) *ch = cell & 0xFF;
    if (attr) *attr = cell >> 8;
}

int video_cell_columns() {
    return video_is_graphics() ? A.cell_cols : A.text_cols;
}
int video_cell_rows() {
    return video_is_graphics() ? A.cell_rows : A.text_rows;
}

} // namespace pc
