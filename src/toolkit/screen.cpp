// Screen modes, adapter detection, ROM font, display set-up and restore, graphics start.
#include "toolkit/screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "toolkit/events.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/reset.h"
#include "toolkit/internal/window.h"

// Keeps a character-cell picture of the screen in memory and copies it to the video layer, as
// plain cells in text modes and as font glyphs in graphics modes. Cells are composed in one
// buffer, tk_flush compares them with a second buffer of what is already displayed, and
// put_display_cell writes those that differ. In graphics modes a cursor is drawn in software over
// the displayed cell and is taken off before cells change. Font and geometry have to be chosen
// before tk_display_setup, which sizes both buffers, sets the mode and opens the gate for drawing.
// tk_display_restore undoes this and lets a later set-up start afresh.
_font_table* ex_font = nullptr;
int16_t ex_adapter = 0;
int16_t ex_display = 0;
int16_t ex_vmode = 0;
// Zero means that no geometry has been chosen, and tk_take_startup_state then fills in what the
// adapter reports.
Uword ex_crt_columns = 0;
Uword ex_crt_rows = 0;
int16_t ex_hdots = 0;
int16_t ex_vdots = 0;
int16_t ex_cell_width = 8;
int16_t ex_cell_height = 8;
int16_t ex_gmode = 0;
int16_t ex_blinkbit = 1;
// While this is 0 tk_flush writes nothing, but screen_image may go on changing. The differences
// remain and go out with a later flush.
int16_t ex_display_on = 1;
int16_t (*ex_txtmodechg)(int16_t, int16_t) = nullptr;
// Start-up cells in row order, ex_orig_columns to a row. Allocated only when sysenv is 1 and null
// otherwise, so readers must test it.
uint16_t* ex_orig_data = nullptr;
Uword ex_orig_columns = 0;
Uword ex_orig_rows = 25;

bool tk_setup_done = false;
bool tk_startup_saved = false;
int16_t tk_fastsave = 0;

namespace {

// Both buffers hold columns times rows cells in row order, with the character in the low byte and
// the attribute in the high byte. They must have the same size, because one index serves both.
std::vector<uint16_t> screen_image; // composed screen
std::vector<uint16_t> shown_cells;  // what the display shows
// False means the display may differ from shown_cells, so comparing against them proves nothing
// and tk_flush writes every cell it is given.
bool shown_cells_valid = false;
int drive_mode = 0; // screen driving mode in use (0 after a restore)
int start_mode = 3; // BIOS mode at start-up
int start_cursor_col = 0, start_cursor_row = 0, start_cursor_first = 6, start_cursor_last = 7;
// Filled by textmode_hook when sysvgasave is set, and used up by the next tk_display_restore.
std::vector<uint8_t> saved_vga_state;
bool have_saved_vga_state = false;

// Pixel size and BIOS mode number, indexed directly by toolkit mode. A bios of -1 marks a row with
// no mode to set.
struct ModeRow {
    int width, height, bios;
};
// Toolkit modes 3..8; mode 3 (Hercules) has no BIOS mode on this adapter.
constexpr ModeRow kModeTable[9] = {
    {640, 200, -1},   {640, 200, -1},   {640, 200, -1},   {720, 348, -1},   {320, 200, 0x0D},
    {640, 200, 0x0E}, {640, 350, 0x10}, {640, 480, 0x11}, {640, 480, 0x12},
};

bool is_text_mode(int m) {
    return (m >= 0 && m <= 3) || m == 7;
}

// Does not return, so callers need no path for carrying on without a screen. The flush matters
// because the line has to be out before the program ends.
[[noreturn]] void startup_failure(const char* line, int code) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    std::exit(code);
}

// Graphics cursor.
struct GCursor {
    // The position is in cells, while first and last are scan lines inside the cell, counted from
    // 0 at the top.
    int16_t col = 0, row = 0;
    int16_t first = 0, last = 0;
    // This is what the program asked for; drawn says whether the bar is on the display at this
    // moment. The two differ during the dark half of a blink or while the display is off.
    bool visible = false;
    bool drawn = false;
    bool blink = false;
    bool phase = true;
    uint64_t next_toggle = 0;
} gc;

// Glyphs loaded with d_softfont: a copy of the active font with the user's glyphs in it
// (the ROM tables stay as they are). ex_font->table points here while it is in use.
std::vector<uint8_t> soft_font;
// The second font of d_twofonts, empty when one font is in use.
std::vector<uint8_t> second_font;
int second_font_height = 0;

// Two fonts are in use only while the second is as high as the active one.
bool second_font_active() {
    // Glyph offsets are worked out from the active font's height, so a second font of another
    // height would be read at the wrong places.
    return !second_font.empty() && ex_font && second_font_height == ex_font->height;
}

// A glyph starts at character code times font height: code 65 in a 16-line font begins at byte
// 1040. Outside graphics mode no glyph is passed.
void put_display_cell(int col, int row, uint16_t cell, bool cursor_bar = false) {
    uint8_t ch = cell & 0xFF, attr = cell >> 8;
    if (ex_gmode && ex_font) {
        // With two fonts, attribute bit 3 picks the font instead of a bright foreground. The
        // colour mask therefore shrinks to 0x07, or second-font text would also turn bright.
        const bool second = (attr & 0x08) && second_font_active();
        const uint8_t* table = second ? second_font.data() : ex_font->table;
        const uint8_t* glyph = table + size_t(ch) * ex_font->height;
        const uint8_t fg_mask = second_font_active() ? 0x07 : 0x0F;
        // The bar is drawn into a local copy so that the font table stays unchanged. Lines first
        // to last become solid: 6 to 7 in an 8-line font fills the bottom two.
        if (cursor_bar) {
            uint8_t g[32];
            int h = std::min<int>(ex_font->height, 32);
            for (int y = 0; y < h; ++y)
                g[y] = glyph[y];
            for (int y = gc.first; y <= gc.last && y < h; ++y)
                g[y] = 0xFF;
            pc::video_put_cell(col, row, ch, attr, g, ex_font->width, ex_font->height, fg_mask);
        } else {
            pc::video_put_cell(col, row, ch, attr, glyph, ex_font->width, ex_font->height, fg_mask);
        }
    } else {
        pc::video_put_cell(col, row, ch, attr, nullptr, 8, 8);
    }
}

bool cursor_hidden_by_shape() {
    return (gc.first & 0x20) != 0;
}

void gc_take_off() {
    if (!gc.drawn) return;
    gc.drawn = false;
    if (gc.col < ex_crt_columns && gc.row < ex_crt_rows && !shown_cells.empty())
        put_display_cell(gc.col, gc.row, shown_cells[size_t(gc.row) * ex_crt_columns + gc.col]);
}

// Draws the bar only if every condition for showing it holds, so callers can pair it with
// gc_take_off without checks of their own. tk_setup_done also guarantees that shown_cells has its
// full size.
void gc_put_back() {
    if (!ex_gmode || !tk_setup_done || !ex_display_on) return;
    if (!gc.visible || cursor_hidden_by_shape() || (gc.blink && !gc.phase)) return;
    if (gc.col < 0 || gc.row < 0 || gc.col >= ex_crt_columns || gc.row >= ex_crt_rows) return;
    put_display_cell(gc.col, gc.row, shown_cells[size_t(gc.row) * ex_crt_columns + gc.col], true);
    gc.drawn = true;
}

// Last usable scan line of a cell: 15 for a 16-line font in graphics mode, 7 otherwise.
int16_t max_scan_line() {
    return int16_t(ex_gmode && ex_font ? ex_font->height - 1 : 7);
}

// The text-geometry hook that d_textmode installs.
int16_t textmode_hook(int16_t columns, int16_t rows) {
    if (tk_setup_done) return tk_fail(E_GEOMETRY_SET);
    // Saved before any mode, font or scan-line change below, because afterwards the start-up state
    // would be gone.
    if (ex_defaults.sysvgasave) {
        saved_vga_state = pc::video_save_state();
        have_saved_vga_state = true;
    }
    // A program started in a graphics mode has no text mode to keep, so mode 3 stands in.
    int found = is_text_mode(start_mode) ? start_mode : 3;
    // Changes only the width and keeps the variant of the start-up mode: for 40 columns 3 becomes
    // 1 and 2 becomes 0, for 80 columns 1 becomes 3 and 0 becomes 2. Mode 7 passes through
    // unchanged.
    auto adjusted = [&](int m) {
        if (columns == 40 && m < 4) return m & 1;
        if (columns == 80 && m < 2) return m | 2;
        return m;
    };
    switch (ex_adapter) {
    // The rows are checked before the mode is set, so a refused geometry leaves the mode alone.
    // Code 3 takes 25 or 43 rows, code 4 takes 25 or 50, and the taller grids use the 8-line font.
    case 3:
    case 4: {
        bool ega = ex_adapter == 3;
        if (!(rows == 25 || (ega && rows == 43) || (!ega && rows == 50)))
            return tk_fail(E_ROWS_COLUMNS);
        pc::video_set_mode(adjusted(found));
        pc::video_load_rom_font(rows == 25 ? (ega ? 14 : 16) : 8);
        break;
    }
    case 5: {
        // Rows are the scan lines divided by the font height, rounded down: 350 lines in an 8-line
        // font give 43. A font of 0 keeps the one that the mode set loads.
        struct Geo {
            int rows, lines, font;
        };
        static constexpr Geo kVga[] = {{12, 200, 16}, {14, 200, 14}, {21, 350, 16}, {25, 400, 0},
                                       {28, 400, 14}, {43, 350, 8},  {50, 400, 8}};
        const Geo* g = nullptr;
        for (const Geo& x : kVga)
            if (x.rows == rows) g = &x;
        if (!g) return tk_fail(E_ROWS_COLUMNS);
        // The order counts: a VGA applies the scan-line choice at the next mode set, and that mode
        // set loads its default font, so another font can only be loaded afterwards.
        pc::video_set_scan_lines(g->lines);
        pc::video_set_mode(adjusted(found));
        if (g->font) pc::video_load_rom_font(g->font);
        break;
    }
    case 6:
    case 7:
        if (rows == 43 && columns == 90)
            ex_defaults.syswrtmode = 3;
        else if (rows == 25 && columns == 80)
            ex_defaults.syswrtmode = 0;
        else
            return tk_fail(E_ROWS_COLUMNS);
        break;
    default:
        break;
    }
    // Bit 0x20 in the first line hides the hardware cursor.
    pc::video_set_cursor_shape(0x20, 0);
    ex_crt_columns = Uword(columns);
    ex_crt_rows = Uword(rows);
    return 0;
}

// Where the graphics driver files (*.bgi) are looked for: the current directory, then the
// directories of the BGI variable, of PATH, and of PATH again upper-cased with a /BIN/ turned
// into /BGI/. Lists are split on ';' and on the host's ':'.
bool dir_has_driver(const std::string& dir) {
    // The pattern is appended as it stands, so dir must be empty or end with a path separator.
    pc::ffblk blk;
    return pc::findfirst((dir + "*.bgi").c_str(), &blk, 0) == 0;
}

// An empty result is ambiguous, as it can mean the current directory or no directory at all; found
// tells the two apart.
std::string driver_directory(bool* found) {
    *found = true;
    if (dir_has_driver("")) return "";
    const char* vars[3] = {"BGI", "PATH", "PATH"};
    for (int pass = 0; pass < 3; ++pass) {
        const char* v = std::getenv(vars[pass]);
        if (!v) continue;
        std::string list = v;
        size_t at = 0;
        // When the last entry has been taken, at becomes size plus 1 and the loop ends. Empty
        // entries, as between two separators, are skipped.
        while (at <= list.size()) {
            size_t end = list.find_first_of(";:", at);
            if (end == std::string::npos) end = list.size();
            std::string dir = list.substr(at, end - at);
            at = end + 1;
            if (dir.empty()) continue;
            // On a host with drives, an entry without a drive letter gets the current one: drive 2
            // gives the prefix C:. A negative number leaves the entry as it is.
            int drive = pc::current_drive();
            if (drive >= 0 && (dir.size() < 2 || dir[1] != ':'))
                dir = std::string(1, char('A' + drive)) + ":" + dir;
            if (dir.back() != pc::kPathSep) dir += pc::kPathSep;
            if (pass == 2) {
                for (char& c : dir)
                    c = char(std::toupper(static_cast<unsigned char>(c)));
                std::string bin = std::string(1, pc::kPathSep) + "BIN" + pc::kPathSep;
                // Four characters are replaced, the separator and BIN, so the closing separator
                // stays: /TOOLS/BIN/ becomes /TOOLS/BGI/. Only the first match in a directory is
                // changed.
                size_t p = dir.find(bin);
                if (p != std::string::npos) dir.replace(p, 4, std::string(1, pc::kPathSep) + "BGI");
            }
            if (dir_has_driver(dir)) return dir;
        }
    }
    *found = false;
    return "";
}

} // namespace

// ---------------------------------------------------------------- image and shadow copy

uint16_t* tk_screen_image() {
    // The pointer holds only until the next set-up, restore or reset, which resize or release the
    // buffer, so it should be fetched again after them.
    return screen_image.data();
}
const uint16_t* tk_shadow() {
    return shown_cells.data();
}

void tk_invalidate_shadow() {
    // Draws nothing by itself. Flushes of part of the screen leave the flag false; only a full
    // tk_flush_all sets it again.
    shown_cells_valid = false;
}

uint16_t tk_background_cell(int16_t column, int16_t row) {
    // Cells outside the start-up grid have nothing saved behind them, so a screen larger than it
    // gets the plain background there.
    if (ex_orig_data && !ex_defaults.sysclear && column < ex_orig_columns && row < ex_orig_rows)
        return ex_orig_data[size_t(row) * ex_orig_columns + column];
    return tk_cell(uint8_t(ex_defaults.sysbackground), uint8_t(ex_defaults.sysbgcolor));
}

// Copies a rectangle, edges included, and clips it to the grid, so callers may pass bounds that
// lie partly or wholly outside. With all set, unchanged cells are written too.
void tk_flush(int16_t left, int16_t top, int16_t right, int16_t bottom, bool all) {
    if (!tk_setup_done || !ex_display_on || screen_image.empty()) return;
    const int cols = ex_crt_columns, rows = ex_crt_rows;
    int l = std::max<int>(left, 0), t = std::max<int>(top, 0);
    int r = std::min<int>(right, cols - 1), b = std::min<int>(bottom, rows - 1);
    if (l > r || t > b) return;
    all = all || !shown_cells_valid;
    bool hidden = false;
    for (int y = t; y <= b; ++y) {
        const size_t base = size_t(y) * cols;
        for (int x = l; x <= r; ++x) {
            const uint16_t c = screen_image[base + x];
            if (!all && shown_cells[base + x] == c) continue;
            // The mouse pointer and the cursor are taken off only at the first cell that really
            // changes, so a flush with nothing to do causes no flicker.
            if (!hidden) {
                s_hidepointer();
                gc_take_off();
                hidden = true;
            }
            shown_cells[base + x] = c;
            put_display_cell(x, y, c);
        }
    }
    // Put back in the reverse order of removal. The cursor is drawn from shown_cells, which by now
    // hold the new contents.
    if (hidden) {
        gc_put_back();
        s_showpointer();
    }
}

void tk_flush_all(bool force) {
    bool whole = force || !shown_cells_valid;
    tk_flush(0, 0, int16_t(ex_crt_columns - 1), int16_t(ex_crt_rows - 1), whole);
    // Repeats the conditions under which tk_flush does its work. Without them a flush that
    // returned early would mark the buffer as matching a display it never wrote to.
    if (whole && tk_setup_done && ex_display_on && !screen_image.empty()) shown_cells_valid = true;
}

// ---------------------------------------------------------------- set-up and restore

void tk_take_startup_state() {
    // Both tk_display_setup and g_init call this, and whichever comes first must capture the state
    // before it changes the mode. A second call must not overwrite it.
    if (tk_startup_saved) return;
    // Bit 7 of a BIOS mode number only asks for the display not to be cleared, so it is masked out
    // to leave the mode itself.
    start_mode = pc::video_get_mode() & 0x7F;
    ex_orig_columns = Uword(pc::video_columns());
    if (ex_crt_columns == 0) ex_crt_columns = ex_orig_columns;
    if (ex_crt_rows == 0) {
        int rows = 25;
        if (start_mode != 7) {
            // The byte holds the row count less one, so 24 means 25 rows and 49 means 50. Values
            // up to 10 or from 60 on are not believed and count as 25.
            int b = pc::video_rows_byte();
            rows = (b <= 10 || b >= 60) ? 25 : b + 1;
        }
        ex_crt_rows = Uword(rows);
        ex_orig_rows = Uword(rows);
    } else {
        ex_orig_rows = 25;
    }
    // start_mode keeps the mode that was found, so the restore still returns to it. The cursor and
    // cells below are read after this change.
    if (!is_text_mode(start_mode) && ex_defaults.syswrtmode != 0 && ex_defaults.syswrtmode != 1)
        pc::video_set_mode(3);
    pc::video_get_cursor_pos(&start_cursor_col, &start_cursor_row);
    pc::video_get_cursor_shape(&start_cursor_first, &start_cursor_last);
    if (ex_defaults.sysenv == 1) {
        // For an 80 by 25 screen this is 2000 cells.
        size_t n = size_t(ex_orig_columns) * ex_orig_rows;
        delete[] ex_orig_data;
        ex_orig_data = new (std::nothrow) uint16_t[n];
        if (!ex_orig_data)
            startup_failure("ERROR-Insufficient far memory for window library use", 0);
        for (int r = 0; r < ex_orig_rows; ++r)
            for (int c = 0; c < ex_orig_columns; ++c) {
                uint8_t ch, attr;
                pc::video_get_cell(c, r, &ch, &attr);
                ex_orig_data[size_t(r) * ex_orig_columns + c] = tk_cell(ch, attr);
            }
    }
    tk_startup_saved = true;
}

void tk_display_setup() {
    if (tk_setup_done) return;
    tk_take_startup_state();
    // A reference, so a fallback made below also changes the setting that g_init later compares
    // with.
    Uword& mode = ex_defaults.syswrtmode;
    int fw = 8, fh = 8;
    // Graphics modes draw from ex_font, so it must exist and be 8 dots wide. Otherwise the error
    // is recorded and set-up goes on in mode 2 instead of failing.
    if (mode >= 3) {
        if (!ex_font) {
            tk_fail(E_NO_FONT);
            mode = 2;
        } else if (ex_font->width != 8) {
            tk_fail(E_FONT_WIDTH);
            mode = 2;
        } else {
            fh = ex_font->height;
        }
    }
    // Mode 3 drives a Hercules card, which this adapter never is.
    if (mode > 8 || mode == 3) {
        tk_fail(E_MODE);
        mode = 2;
    }
    const bool graphics = mode >= 4;
    // In graphics the font decides the grid, whatever geometry was asked for: mode 8 with a
    // 16-line font gives 640/8 = 80 columns and 480/16 = 30 rows.
    if (graphics) {
        ex_hdots = int16_t(kModeTable[mode].width);
        ex_vdots = int16_t(kModeTable[mode].height);
        ex_crt_columns = Uword(ex_hdots / fw);
        ex_crt_rows = Uword(ex_vdots / fh);
    } else {
        // Nominal dots for text modes, which make a cell 8 wide at 80 columns and 16 wide at 40.
        ex_hdots = 640;
        ex_vdots = 200;
    }
    if (ex_crt_columns == 0) ex_crt_columns = 80;
    if (ex_crt_rows == 0) ex_crt_rows = 25;
    ex_cell_width = int16_t(ex_hdots / ex_crt_columns);
    ex_cell_height = int16_t(graphics ? ex_vdots / ex_crt_rows : 8);
    // The value 0xFFFF leaves the adapter's blink setting untouched.
    if (ex_defaults.sysblink != 0xFFFF) {
        pc::video_set_blink((ex_defaults.sysblink & 0xFF) != 0);
        ex_blinkbit = int16_t(ex_defaults.sysblink & 0xFF);
    }
    ex_cursor_owner = nullptr;
    gc.visible = false;
    gc.drawn = false;
    pc::video_set_cursor_shape(0x20, 0);
    tk_fastsave = int16_t(ex_defaults.sysfast);
    // Allocated before the hook and the mode set below, so running out of memory ends the program
    // before either of them.
    try {
        screen_image.assign(size_t(ex_crt_columns) * ex_crt_rows, 0);
        shown_cells.assign(screen_image.size(), 0);
    } catch (const std::bad_alloc&) {
        startup_failure("ERROR-Insufficient far memory for window library use", 1);
    }
    // The hook gets the wanted geometry and may set the mode and font itself. Any result other
    // than 0 ends the program.
    int16_t r = ex_txtmodechg ? ex_txtmodechg(int16_t(ex_crt_columns), int16_t(ex_crt_rows)) : 0;
    if (r != 0) startup_failure("ERROR-Unable to set screen mode", 0);
    if (graphics) {
        if (!pc::video_set_mode(kModeTable[mode].bios))
            startup_failure("ERROR-Unable to set screen mode", 0);
    } else if (pc::video_is_graphics()) {
        pc::video_set_mode(is_text_mode(start_mode) ? start_mode : 3);
    }
    // The hook may have recorded a text geometry; graphics modes keep the cell grid.
    if (graphics) {
        ex_crt_columns = Uword(ex_hdots / fw);
        ex_crt_rows = Uword(ex_vdots / fh);
    } else if (screen_image.size() != size_t(ex_crt_columns) * ex_crt_rows) {
        // Cells are indexed as row times ex_crt_columns plus column, so both buffers must follow a
        // grid that the hook has changed.
        screen_image.assign(size_t(ex_crt_columns) * ex_crt_rows, 0);
        shown_cells.assign(screen_image.size(), 0);
    }
    ex_cell_width = int16_t(ex_hdots / ex_crt_columns);
    ex_cell_height = int16_t(graphics ? ex_vdots / ex_crt_rows : 8);
    drive_mode = mode;
    ex_gmode = graphics ? 1 : 0;
    for (int y = 0; y < ex_crt_rows; ++y)
        for (int x = 0; x < ex_crt_columns; ++x)
            screen_image[size_t(y) * ex_crt_columns + x] =
                tk_background_cell(int16_t(x), int16_t(y));
    shown_cells_valid = false;
    // Must be set before the flush below, because tk_flush returns at once until it is.
    tk_setup_done = true;
    // Whatever the mode change left on the display is replaced by the composed background
    // (blank with sysclear, the start-up screen otherwise).
    tk_flush_all(true);
}

void tk_display_restore() {
    // The bar is not erased from its cell, since the whole display is rewritten below.
    gc.blink = false;
    gc.visible = false;
    gc.drawn = false;
    drive_mode = 0;
    ex_gmode = 0;
    // Cleared before the hook runs: the hook refuses to change geometry while set up.
    tk_setup_done = false;
    if ((pc::video_get_mode() & 0x7F) != start_mode) pc::video_set_mode(start_mode);
    // A saved adapter state takes precedence, and the hook is then not called. Clearing the flag
    // keeps the same state from being applied twice.
    if (have_saved_vga_state) {
        pc::video_restore_state(saved_vga_state);
        saved_vga_state.clear();
        have_saved_vga_state = false;
    } else if (ex_txtmodechg) {
        // With textmode_hook installed, an accepted call also leaves the start-up geometry in
        // ex_crt_columns and ex_crt_rows, where the next set-up finds it.
        ex_txtmodechg(int16_t(ex_orig_columns), int16_t(ex_orig_rows));
    }
    for (int r = 0; r < ex_orig_rows; ++r)
        for (int c = 0; c < ex_orig_columns; ++c) {
            // Without saved cells the screen is filled with 0x0720, a space in attribute 7.
            uint16_t cell = ex_orig_data ? ex_orig_data[size_t(r) * ex_orig_columns + c] : 0x0720;
            pc::video_put_cell(c, r, cell & 0xFF, cell >> 8, nullptr, 8, 8);
        }
    delete[] ex_orig_data;
    ex_orig_data = nullptr;
    pc::video_set_cursor_pos(start_cursor_col, start_cursor_row);
    pc::video_set_cursor_shape(start_cursor_first, start_cursor_last);
    // Swapping with an empty vector gives the memory back, which clear() would not guarantee.
    std::vector<uint16_t>().swap(screen_image);
    std::vector<uint16_t>().swap(shown_cells);
    shown_cells_valid = false;
    // Only the pointers are cleared; nothing they lead to is freed here.
    ex_listhead = ex_listtail = nullptr;
    ex_cursor_owner = nullptr;
    // Lets the next set-up capture the screen anew instead of reusing this state.
    tk_startup_saved = false;
}

// The values the definitions at the top of this file give.
void tk_reset_screen() {
    // Frees only the font record. Its table belongs to the ROM font or to soft_font, which is
    // released further down, when no record points to it any more.
    delete ex_font;
    ex_font = nullptr;
    ex_adapter = ex_display = ex_vmode = 0;
    ex_crt_columns = ex_crt_rows = 0;
    ex_hdots = ex_vdots = 0;
    ex_cell_width = ex_cell_height = 8;
    ex_gmode = 0;
    ex_blinkbit = 1;
    ex_display_on = 1;
    ex_txtmodechg = nullptr;
    delete[] ex_orig_data;
    ex_orig_data = nullptr;
    ex_orig_columns = 0;
    ex_orig_rows = 25;
    // The display itself is not touched here; tk_reset closes the windows before it gets this far.
    tk_setup_done = tk_startup_saved = false;
    tk_fastsave = 0;
    std::vector<uint16_t>().swap(screen_image);
    std::vector<uint16_t>().swap(shown_cells);
    shown_cells_valid = false;
    drive_mode = 0;
    start_mode = 3;
    start_cursor_col = start_cursor_row = 0;
    start_cursor_first = 6;
    start_cursor_last = 7;
    std::vector<uint8_t>().swap(saved_vga_state);
    have_saved_vga_state = false;
    gc = GCursor{};
    std::vector<uint8_t>().swap(soft_font);
    std::vector<uint8_t>().swap(second_font);
    second_font_height = 0;
}

// ---------------------------------------------------------------- cursor

void tk_show_cursor(bool visible, int16_t column, int16_t row, int16_t first, int16_t last) {
    if (!tk_setup_done) return;
    if (ex_gmode) {
        // Taken off first, while gc.col and gc.row still name the old cell. A new position outside
        // the grid is kept, but gc_put_back draws nothing there.
        gc_take_off();
        gc.visible = visible;
        gc.col = column;
        gc.row = row;
        int16_t top = max_scan_line();
        gc.first = std::clamp<int16_t>(first, 0, top);
        gc.last = std::clamp<int16_t>(last, 0, top);
        gc_put_back();
    } else if (visible) {
        pc::video_set_cursor_pos(column, row);
        pc::video_set_cursor_shape(first, last);
    } else {
        pc::video_set_cursor_shape(0x20, 0);
    }
}

int16_t d_gcursor_shape(int16_t first, int16_t last) {
    TkOp op(OP_D_GCURSOR);
    gc_take_off();
    int16_t top = max_scan_line();
    gc.first = int16_t((first & 0x20) | std::clamp<int16_t>(first & 0x1F, 0, top));
    gc.last = std::clamp<int16_t>(last, 0, top);
    gc_put_back();
    return 0;
}

void d_gcursor_getshape(int16_t* first, int16_t* last) {
    if (first) *first = gc.first;
    if (last) *last = gc.last;
}

int16_t d_gcursor_pos(int16_t column, int16_t row) {
    TkOp op(OP_D_GCURSOR);
    gc_take_off();
    // The grid is 0 by 0 before set-up. Treating it as at least 1 keeps the upper bound at 0, as
    // std::clamp must not get one below the lower.
    gc.col = std::clamp<int16_t>(column, 0, int16_t(std::max<int>(ex_crt_columns, 1) - 1));
    gc.row = std::clamp<int16_t>(row, 0, int16_t(std::max<int>(ex_crt_rows, 1) - 1));
    gc_put_back();
    return 0;
}

void d_gcursor_getpos(int16_t* column, int16_t* row) {
    if (column) *column = gc.col;
    if (row) *row = gc.row;
}

int16_t d_gcursor_visible(int16_t flag) {
    TkOp op(OP_D_GCURSOR);
    // Returned so that a caller can put the earlier state back.
    int16_t old = gc.visible;
    gc_take_off();
    gc.visible = flag != 0;
    gc_put_back();
    return old;
}

// The cursor blinks 4 times a second (125 ms on, 125 ms off) while its blink is running.
int16_t d_graphic_blink(int16_t flag) {
    TkOp op(OP_D_GCURSOR);
    int16_t old = gc.blink;
    gc_take_off();
    gc.blink = flag != 0;
    // Starts with the bright half, so the cursor appears at once and stays for a full 125000
    // microseconds.
    gc.phase = true;
    gc.next_toggle = pc::usec_now64() + 125000;
    gc_put_back();
    return old;
}

// Nothing here runs by itself, so the blink moves only as often as this is called. A late call
// toggles once and counts on from now, so missed periods are not made up.
void d_gcursor_tick() {
    if (!gc.blink) return;
    uint64_t now = pc::usec_now64();
    if (now < gc.next_toggle) return;
    gc.next_toggle = now + 125000;
    gc_take_off();
    gc.phase = !gc.phase;
    gc_put_back();
}

// ---------------------------------------------------------------- public operations

int16_t d_vidtype() {
    TkOp op(OP_D_VIDTYPE);
    ex_vmode = int16_t(pc::video_get_mode());
    // The combination code gives adapter and display together: 7 and 8 both mean adapter 5, with
    // display 2 and 1. An unlisted code gives 0 for both. textmode_hook chooses its row checks by
    // ex_adapter, so detection belongs before set-up.
    int dcc = pc::video_display_combination();
    int16_t adapter = 0, display = 1;
    switch (dcc) {
    case 1:
        adapter = 1;
        display = 2;
        break;
    case 2:
        adapter = 2;
        break;
    case 4:
        adapter = 3;
        break;
    case 5:
        adapter = 3;
        display = 2;
        break;
    case 7:
        adapter = 5;
        display = 2;
        break;
    case 8:
        adapter = 5;
        break;
    case 10:
    case 12:
        adapter = 4;
        break;
    case 11:
        adapter = 4;
        display = 2;
        break;
    default:
        adapter = 0;
        display = 0;
        break;
    }
    ex_adapter = adapter;
    ex_display = display;
    return adapter;
}

int16_t d_textmode(int16_t columns, int16_t rows) {
    TkOp op(OP_D_TEXTMODE);
    // A geometry wanted once the display is set up is not taken (nor kept for a later set-up):
    // the screen's cells are held for the one it has, and a grid larger than them ran off
    // their end.
    if (tk_setup_done) return 0;
    // Only records the request. The mode changes when tk_display_setup calls the hook, so a
    // geometry that the adapter cannot show is not noticed here.
    ex_crt_columns = Uword(columns);
    ex_crt_rows = Uword(rows);
    ex_txtmodechg = textmode_hook;
    if (rows == 43 && columns == 90 && (ex_adapter == 6 || ex_adapter == 7))
        ex_defaults.syswrtmode = 3;
    return 0;
}

_font_table* d_biosfont(int16_t height) {
    TkOp op(OP_D_BIOSFONT);
    if (height != 8 && height != 14 && height != 16) return nullptr;
    const uint8_t* table = pc::rom_font(height);
    if (!table) return nullptr;
    // The new record is made before the old one is deleted, so a failure leaves the current font
    // in use. The result stays owned here: the next successful call or a reset frees it, and
    // callers must not.
    _font_table* f = new (std::nothrow) _font_table{8, uint8_t(height), table};
    if (!f) return nullptr;
    delete ex_font;
    ex_font = f;
    return f;
}

int16_t g_init(int16_t mode) {
    TkOp op(OP_G_INIT);
    // Before set-up the start-up state has to be captured now, because initgraph changes the mode.
    // After set-up only the mode already in use is accepted, as the cell grid was built for it.
    if (!tk_setup_done)
        tk_take_startup_state();
    else if (mode != int16_t(ex_defaults.syswrtmode))
        return tk_fail(E_GRAPHICS_MODE);
    int driver, gmode;
    // Each pair has the resolution that kModeTable gives for the mode, such as EGAHI with 640 by
    // 350 for mode 6. Mode 4 has no pair and is refused.
    switch (mode) {
    case 3:
        driver = HERCMONO;
        gmode = HERCMONOHI;
        break;
    case 5:
        driver = EGA;
        gmode = EGALO;
        break;
    case 6:
        driver = EGA;
        gmode = EGAHI;
        break;
    case 7:
        driver = MCGA;
        gmode = MCGAHI;
        break;
    case 8:
        driver = VGA;
        gmode = VGAHI;
        break;
    case 4:
        return tk_fail(E_GRAPHICS_MODE);
    default:
        return tk_fail(E_MODE);
    }
    bool found = false;
    std::string dir = driver_directory(&found);
    initgraph(&driver, &gmode, found ? dir.c_str() : nullptr);
    if (graphresult() != grOk) return tk_fail(E_MODE);
    if (tk_setup_done) {
        // The library's mode set cleared the display: compose and write every cell again.
        int16_t was = ex_display_on;
        ex_display_on = 0;
        shown_cells_valid = false;
        // tk_flush writes nothing while this is 0, so it is on for the repaint even if the program
        // had switched it off. The earlier value returns afterwards.
        ex_display_on = 1;
        tk_repaint_all();
        tk_flush_all(true);
        ex_display_on = was;
    }
    return 0;
}

int16_t g_info(Window window, int16_t kind) {
    TkOp op(OP_G_INFO);
    // Results are in dots, cells times the font size, so there is no answer without a font.
    if (!ex_font) return tk_fail(E_NO_FONT);
    if (!tk_valid(window)) return tk_fail(E_NOT_WINDOW);
    const ViewRec* v = window->view;
    const int cw = ex_font->width, ch = ex_font->height;
    int r;
    switch (kind) {
    case GI_BWIDTH:
        r = cw * v->bwidth;
        break;
    case GI_BHEIGHT:
        r = ch * v->bheight;
        break;
    case GI_VHEIGHT:
        r = ch * v->vheight;
        break;
    case GI_VWIDTH:
        r = cw * v->vwidth;
        break;
    case GI_BUFFER_X:
        // The buffer's origin lies left of the view by the scrolled columns: column 10 scrolled by
        // 3 with 8-dot cells gives 56. It turns negative when the scroll exceeds the column.
        r = cw * (v->column - v->hscroll);
        break;
    case GI_BUFFER_Y:
        r = ch * (v->row - v->vscroll);
        break;
    case GI_VIEW_X:
        r = cw * v->column;
        break;
    case GI_VIEW_Y:
        r = ch * v->row;
        break;
    case GI_LEVEL:
        r = v->level;
        break;
    default:
        // An unknown kind gives -1 without recording an error. A buffer position can also be -1
        // times a cell size, so a negative result alone is no sign of failure.
        return -1;
    }
    return int16_t(r);
}

// ---------------------------------------------------------------- fonts, BIOS data, colours

namespace {
// Shows changed glyphs or colours on what is already on the screen.
void redraw_display() {
    if (!tk_setup_done || !ex_display_on) return;
    // The cells have not changed, only how they look, so a comparison would find nothing to write.
    tk_invalidate_shadow();
    tk_flush_all(true);
}

// Glyph heights the cell code can draw (the cursor bar copies at most 32 rows).
bool valid_height(int h) {
    return h >= 1 && h <= 32;
}
} // namespace

int16_t d_softfont(const uint8_t* glyphs, int16_t height, int16_t first, int16_t count) {
    TkOp op(OP_D_SOFTFONT);
    if (!ex_font) return tk_fail(E_NO_FONT);
    // The glyphs must match the active height, and the range must stay within 256 characters:
    // first 250 with count 10 is refused.
    if (!glyphs || height != ex_font->height || first < 0 || count < 1 || first + count > 256)
        return tk_fail(E_FONT_ARGUMENT);
    const size_t h = ex_font->height;
    // The first call copies the whole active font and later calls patch that copy, so glyphs from
    // several calls add up. After d_biosfont the table differs again, and a fresh copy drops them.
    if (ex_font->table != soft_font.data()) {
        try {
            soft_font.assign(ex_font->table, ex_font->table + 256 * h);
        } catch (const std::bad_alloc&) {
            return tk_fail(E_NO_MEMORY);
        }
        ex_font->table = soft_font.data();
    }
    // Glyph 128 of a 14-line font goes to byte 1792.
    std::copy(glyphs, glyphs + size_t(count) * h, soft_font.begin() + long(size_t(first) * h));
    redraw_display();
    return 0;
}

int16_t d_twofonts(const uint8_t* glyphs, int16_t height) {
    TkOp op(OP_D_TWOFONTS);
    if (!glyphs) {
        std::vector<uint8_t>().swap(second_font);
        second_font_height = 0;
        redraw_display();
        return 0;
    }
    if (!valid_height(height)) return tk_fail(E_FONT_ARGUMENT);
    try {
        // Takes a copy of all 256 glyphs, so the caller need not keep its table. A height other
        // than the active font's is accepted, but the font stays out of use until the heights
        // agree.
        second_font.assign(glyphs, glyphs + 256 * size_t(height));
    } catch (const std::bad_alloc&) {
        return tk_fail(E_NO_MEMORY);
    }
    second_font_height = height;
    redraw_display();
    return 0;
}

// The bytes of segment 0x40 the virtual adapter keeps: video mode (0x49), columns (0x4A),
// cursor of page 0 (0x50 column, 0x51 row), cursor shape (0x60 last line, 0x61 first line),
// tick count (0x6C-0x6F), rows - 1 (0x84), character height (0x85). Every other byte is 0.
Uword d_biosvalue(Uword offset, int16_t word) {
    TkOp op(OP_D_BIOSVALUE);
    auto byte = [](unsigned at) -> unsigned {
        int col = 0, row = 0, first = 0, last = 0;
        pc::video_get_cursor_pos(&col, &row);
        pc::video_get_cursor_shape(&first, &last);
        const unsigned rows = unsigned(pc::video_rows_byte()) + 1;
        const unsigned cols = unsigned(pc::video_columns());
        // Dots per row, such as 400 lines over 25 rows giving 16. The lower limit of 1 prevents a
        // division by zero.
        const unsigned height =
            pc::video_is_graphics()
                ? unsigned(pc::video_height()) / std::max(rows, 1u)
                : unsigned(pc::video_height()) / unsigned(std::max(pc::video_text_rows(), 1));
        switch (at) {
        case 0x49:
            return unsigned(pc::video_get_mode()) & 0xFF;
        case 0x4A:
            return cols & 0xFF;
        case 0x4B:
            return cols >> 8 & 0xFF;
        case 0x50:
            return unsigned(col) & 0xFF;
        case 0x51:
            return unsigned(row) & 0xFF;
        case 0x60:
            return unsigned(last) & 0xFF;
        case 0x61:
            return unsigned(first) & 0xFF;
        case 0x6C:
        case 0x6D:
        case 0x6E:
        case 0x6F:
            // The count is stored low byte first, so 0x6D gives bits 8 to 15.
            return pc::kb_ticks() >> (8 * (at - 0x6C)) & 0xFF;
        case 0x84:
            return (rows - 1) & 0xFF;
        case 0x85:
            return height & 0xFF;
        case 0x86:
            return height >> 8 & 0xFF;
        default:
            return 0;
        }
    };
    // The data area is 256 bytes long; a word at its last byte reads 0 beyond it.
    if (offset > 0xFF) return 0;
    unsigned v = byte(offset);
    // The byte at offset is the low half: a word at 0x50 with the cursor in column 5 of row 2
    // reads 0x0205.
    if (word) v |= (offset < 0xFF ? byte(offset + 1u) : 0u) << 8;
    return Uword(v);
}

int16_t d_read_vgacolor(int16_t reg, int16_t* red, int16_t* green, int16_t* blue) {
    TkOp op(OP_D_READ_VGACOLOR);
    // Only the first 16 registers can be reached. Null result pointers are skipped, so a caller
    // may ask for one component.
    if (reg < 0 || reg > 15) return tk_fail(E_FONT_ARGUMENT);
    uint8_t r, g, b;
    pc::video_get_dac(reg, &r, &g, &b);
    if (red) *red = r;
    if (green) *green = g;
    if (blue) *blue = b;
    return 0;
}

int16_t d_set_vgacolor(int16_t reg, int16_t red, int16_t green, int16_t blue) {
    TkOp op(OP_D_SET_VGACOLOR);
    if (reg < 0 || reg > 15) return tk_fail(E_FONT_ARGUMENT);
    // All three are checked before anything is written, so a refused call leaves the old colour
    // whole. Components have 6 bits, hence the limit of 63.
    for (int16_t v : {red, green, blue})
        if (v < 0 || v > 63) return tk_fail(E_FONT_ARGUMENT);
    // The framebuffer keeps colour indices, so the host repaints with the new colour.
    pc::video_set_dac(reg, uint8_t(red), uint8_t(green), uint8_t(blue));
    return 0;
}
