// Screen modes, adapter answer, ROM font, display set-up and restore, graphics start.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fonts.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "windows_test_util.h"

namespace {
using namespace tktest;
using ScreenTest = ToolkitTest;

int16_t (*real_hook)(int16_t, int16_t) = nullptr;
int hook_cols = -1, hook_rows = -1;
int16_t recording_hook(int16_t c, int16_t r) {
    hook_cols = c;
    hook_rows = r;
    return real_hook(c, r);
}

TEST_F(ScreenTest, KorvalStartUpGivesMode6With80x25CellsOf8x14) {
    korval_setup();
    real_hook = ex_txtmodechg;
    ASSERT_NE(real_hook, nullptr);
    ex_txtmodechg = recording_hook;
    d_change(D_SYSFAST, 1);
    Window main = w_open(1, 1, 78, 23);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(hook_cols, 80);
    EXPECT_EQ(hook_rows, 25);
    EXPECT_EQ(pc::video_get_mode(), 0x10);
    EXPECT_EQ(ex_gmode, 1);
    EXPECT_EQ(ex_crt_columns, 80);
    EXPECT_EQ(ex_crt_rows, 25);
    EXPECT_EQ(ex_hdots, 640);
    EXPECT_EQ(ex_vdots, 350);
    EXPECT_EQ(ex_cell_width, 8);
    EXPECT_EQ(ex_cell_height, 14);
    // The main window's single-line border fills the screen's edge cells.
    EXPECT_EQ(cell(0, 0).ch, 218);
    EXPECT_EQ(cell(79, 24).ch, 217);
    EXPECT_EQ(cell(0, 0).attr, 0x70);
    EXPECT_EQ(cell(1, 1).ch, 32);
    EXPECT_EQ(cell(1, 1).attr, 0x70);
    // The geometry hook refuses once the display is set up.
    EXPECT_EQ(real_hook(80, 25), -1);
    EXPECT_EQ(ex_werrno, E_GEOMETRY_SET);
}

TEST_F(ScreenTest, VideoTypeAnswersVgaWithColourDisplay) {
    EXPECT_EQ(d_vidtype(), 5);
    EXPECT_EQ(ex_adapter, 5);
    EXPECT_EQ(ex_display, 1);
    EXPECT_EQ(ex_vmode, 3);
}

TEST_F(ScreenTest, BiosFontRejectsOtherHeightsAndKeepsTheActiveFont) {
    _font_table* f = d_biosfont(14);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 8);
    EXPECT_EQ(f->height, 14);
    EXPECT_EQ(f->table, pc::rom_font(14));
    for (int16_t h : {int16_t(12), int16_t(0), int16_t(15)}) {
        EXPECT_EQ(d_biosfont(h), nullptr);
        EXPECT_EQ(ex_font, f);
    }
    _font_table* g = d_biosfont(8);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(ex_font, g);
    EXPECT_EQ(ex_font->height, 8);
}

TEST_F(ScreenTest, GraphicsInfoNeedsAFontAndAnOpenWindow) {
    d_change(D_SYSWRTMODE, 2);
    EXPECT_EQ(g_info(nullptr, GI_VIEW_X), -1);
    EXPECT_EQ(ex_werrno, E_NO_FONT);
    Window w = w_open(1, 1, 10, 5);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(g_info(w, GI_VIEW_X), -1);
    EXPECT_EQ(ex_werrno, E_NO_FONT);
    d_biosfont(14);
    EXPECT_EQ(g_info(w, GI_VIEW_X), 8);
    w_close(w);
    EXPECT_EQ(g_info(w, GI_VIEW_X), -1);
    EXPECT_EQ(ex_werrno, E_NOT_WINDOW);
}

TEST_F(ScreenTest, GraphicsInfoOfTheTrendArea) {
    korval_setup();
    Window main = w_open(1, 1, 78, 23);
    ASSERT_NE(main, nullptr);
    d_change(D_WBRDTYPE, 0xFFFF);
    d_change(D_WPENCOLOR, 0);
    Window g = w_open(1, 4, 78, 14);
    ASSERT_NE(g, nullptr);
    struct {
        int kind, want;
    } cases[] = {
        {GI_BWIDTH, 624}, {GI_BHEIGHT, 196}, {GI_VHEIGHT, 196}, {GI_VWIDTH, 624},
        {GI_BUFFER_X, 8}, {GI_BUFFER_Y, 56}, {GI_VIEW_X, 8},    {GI_VIEW_Y, 56},
        {GI_LEVEL, 0},    {10, -1},          {0, -1}, // 10 and 0: no such kind
    };
    for (auto c : cases)
        EXPECT_EQ(g_info(g, int16_t(c.kind)), c.want) << "kind " << c.kind;
    // The main window lies under the trend area's view.
    EXPECT_EQ(g_info(main, GI_LEVEL), 2);
    w_size(g, 100, 20);
    w_viewscroll(g, 3, 2);
    EXPECT_EQ(g_info(g, GI_BUFFER_X), 8 * (1 - 3));
    EXPECT_EQ(g_info(g, GI_BUFFER_Y), 14 * (4 - 2));
}

// Mode 9 is past the mode table (27); without a font the font test refuses it first (25).
TEST_F(ScreenTest, ModeBeyondTheTableFallsBackToBiosText) {
    struct Case {
        bool font;
        int16_t error;
    };
    for (Case k : {Case{true, E_MODE}, Case{false, E_NO_FONT}}) {
        SCOPED_TRACE(k.font ? "with a font" : "without a font");
        reset_toolkit();
        if (k.font) {
            ASSERT_NE(d_biosfont(14), nullptr);
        }
        d_change(D_SYSWRTMODE, 9);
        Window w = w_open(2, 2, 10, 3);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(ex_werrno, k.error);
        EXPECT_EQ(ex_defaults.syswrtmode, 2);
        EXPECT_EQ(ex_gmode, 0);
        EXPECT_FALSE(pc::video_is_graphics());
        w_putsat(w, 0, 0, "Text");
        EXPECT_EQ(row_text(2, 2, 4), "Text");
        EXPECT_EQ(pc::video_text_memory()[2 * 80 + 2], 0x7000 | 'T');
        EXPECT_EQ(w_close(w), 0);
    }
}

TEST_F(ScreenTest, GraphicsModeWithoutAFontFallsBackToText) {
    d_change(D_SYSWRTMODE, 6);
    Window w = w_open(2, 2, 10, 3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ex_werrno, E_NO_FONT);
    EXPECT_EQ(ex_defaults.syswrtmode, 2);
    EXPECT_FALSE(pc::video_is_graphics());
}

TEST_F(ScreenTest, EveryGraphicsModeOfTheTableRuns) {
    struct {
        int mode, bios, font, cols, rows;
    } cases[] = {
        {4, 0x0D, 8, 40, 25},  {5, 0x0E, 8, 80, 25},  {6, 0x10, 14, 80, 25},
        {7, 0x11, 16, 80, 30}, {8, 0x12, 16, 80, 30}, {8, 0x12, 14, 80, 34},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.mode);
        pc::headless_start();
        reset_toolkit();
        d_vidtype();
        d_biosfont(int16_t(c.font));
        d_change(D_SYSWRTMODE, Uword(c.mode));
        Window w = w_open(1, 1, 10, 3);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(pc::video_get_mode(), c.bios);
        EXPECT_EQ(ex_crt_columns, c.cols);
        EXPECT_EQ(ex_crt_rows, c.rows);
        w_putsat(w, 0, 0, "M");
        EXPECT_EQ(cell(1, 1).ch, 'M');
        // The bottom-right cell of the grid is reachable.
        Window corner = w_open(int16_t(c.cols - 2), int16_t(c.rows - 2), 1, 1);
        ASSERT_NE(corner, nullptr);
        w_putcat(corner, 0, 0, 'Z');
        EXPECT_EQ(cell(c.cols - 2, c.rows - 2).ch, 'Z');
        w_closeall();
        EXPECT_EQ(pc::video_get_mode(), 3);
    }
}

TEST_F(ScreenTest, HerculesModeIsRefusedAndTextIsUsed) {
    d_biosfont(14);
    d_change(D_SYSWRTMODE, 3);
    Window w = w_open(1, 1, 10, 3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ex_werrno, E_MODE);
    EXPECT_EQ(ex_defaults.syswrtmode, 2);
    EXPECT_FALSE(pc::video_is_graphics());
}

TEST_F(ScreenTest, TextGeometryHookSetsFiftyRowsInATextMode) {
    d_vidtype();
    d_textmode(80, 50);
    Window w = w_open(1, 1, 10, 3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(pc::video_text_rows(), 50);
    EXPECT_EQ(ex_crt_rows, 50);
    Window low = w_open(1, 47, 10, 1);
    ASSERT_NE(low, nullptr);
    w_putsat(low, 0, 0, "row48");
    EXPECT_EQ(row_text(47, 1, 5), "row48");
}

TEST_F(ScreenTest, AGeometryWantedOnceSetUpLeavesTheScreenItHas) {
    // The program's start-up order run a second time over a display that is up: its 80 x 50
    // text geometry must not become the grid of the 80 x 25 cells the screen holds.
    korval_setup();
    Window w = w_open(1, 1, 10, 3);
    ASSERT_NE(w, nullptr);
    korval_setup();
    EXPECT_EQ(ex_crt_columns, 80);
    EXPECT_EQ(ex_crt_rows, 25);
    Window low = w_open(1, 23, 10, 1);
    ASSERT_NE(low, nullptr);
    w_putsat(low, 0, 0, "row24");
    EXPECT_EQ(row_text(23, 1, 5), "row24");
}

TEST_F(ScreenTest, RowsTheAdapterCannotShowEndTheProgram) {
    EXPECT_EXIT(
        {
            d_vidtype();
            d_textmode(80, 30);
            w_open(1, 1, 10, 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ScreenTest, StartUpScreenShowsThroughWithoutClearing) {
    uint16_t* text = pc::video_text_memory();
    const char* msg = "C:\\> korval";
    for (int i = 0; msg[i]; ++i)
        text[3 * 80 + i] = uint16_t(0x0700 | uint8_t(msg[i]));
    korval_setup();
    d_change(D_SYSCLEAR, 0);
    Window w = w_open(20, 10, 10, 3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(row_text(3, 0, 11), msg);
    EXPECT_EQ(cell(0, 3).attr, 7);
    // The glyph is drawn: some pixel of the 'C' cell is light grey.
    int lit = 0;
    for (int y = 3 * 14; y < 4 * 14; ++y)
        for (int x = 0; x < 8; ++x)
            lit += pixel(x, y) == 7;
    EXPECT_GT(lit, 5);
}

TEST_F(ScreenTest, ClosingTheLastWindowRestoresTheStartUpScreen) {
    uint16_t* text = pc::video_text_memory();
    for (int i = 0; i < 80 * 25; ++i)
        text[i] = uint16_t(0x1F00 | ('a' + i % 26));
    pc::video_set_cursor_pos(5, 7);
    pc::video_set_cursor_shape(6, 7);
    korval_setup();
    Window a = w_open(1, 1, 78, 23);
    Window b = w_open(5, 5, 20, 5);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(pc::video_is_graphics());
    w_close(b);
    EXPECT_TRUE(pc::video_is_graphics());
    w_close(a);
    EXPECT_EQ(pc::video_get_mode(), 3);
    EXPECT_EQ(pc::video_text_rows(), 25);
    text = pc::video_text_memory();
    int same = 0;
    for (int i = 0; i < 80 * 25; ++i)
        same += text[i] == uint16_t(0x1F00 | ('a' + i % 26));
    EXPECT_EQ(same, 80 * 25);
    int col, row, first, last;
    pc::video_get_cursor_pos(&col, &row);
    pc::video_get_cursor_shape(&first, &last);
    EXPECT_EQ(col, 5);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(ex_listhead, nullptr);
    // A later open sets up again.
    Window c = w_open(1, 1, 10, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(pc::video_is_graphics());
}

TEST_F(ScreenTest, GraphicsStartRefusesModesItCannotDrive) {
    d_biosfont(14);
    struct {
        int mode, err;
    } cases[] = {{4, E_GRAPHICS_MODE}, {9, E_MODE}, {0, E_MODE}, {3, E_MODE}};
    for (auto c : cases) {
        EXPECT_EQ(g_init(int16_t(c.mode)), -1);
        EXPECT_EQ(ex_werrno, c.err) << c.mode;
        EXPECT_EQ(ex_werrfunc, 165);
    }
    d_change(D_SYSWRTMODE, 6);
    EXPECT_EQ(g_init(6), 0);
    Window w = w_open(1, 1, 10, 3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(g_init(5), -1);
    EXPECT_EQ(ex_werrno, E_GRAPHICS_MODE);
}

TEST_F(ScreenTest, GraphicsStartAfterSetUpRepaintsTheWindows) {
    korval_setup();
    Window w = w_open(1, 1, 20, 3);
    w_putsat(w, 0, 0, "still here");
    ASSERT_EQ(g_init(6), 0);
    EXPECT_EQ(row_text(1, 1, 10), "still here");
    int lit = 0;
    for (int x = 8; x < 16; ++x)
        for (int y = 14; y < 28; ++y)
            lit += pixel(x, y) == 0; // black glyph on light grey
    EXPECT_GT(lit, 5);
}

TEST_F(ScreenTest, GraphicsCursorIsDrawnInItsOwnersCell) {
    korval_setup();
    d_change(D_WPENCOLOR, 0x1F);
    Window w = w_open(10, 5, 20, 4);
    w_poscurs(w, 3, 2);
    tk_set_cursor_owner(w);
    // Cursor shape of a graphics window: scan lines 12 and 13 of the 14-line cell.
    const int x0 = 13 * 8, y0 = 7 * 14;
    for (int y = 12; y < 14; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixel(x0 + x, y0 + y), 15);
    EXPECT_EQ(pixel(x0, y0 + 5), 1);
    // A window above that covers the cell takes the cursor off.
    Window top = w_open(12, 6, 5, 3);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(pixel(x0, y0 + 13), 1); // a blank cell of the top window
    w_close(top);
    EXPECT_EQ(pixel(x0, y0 + 13), 15);
    tk_set_cursor_owner(nullptr);
    EXPECT_EQ(pixel(x0, y0 + 13), 1);
}

// Graphics cells take their background from the whole high nibble, whatever the blink
// setting: there is no blinking in graphics modes.
TEST_F(ScreenTest, GraphicsBackgroundUsesTheWholeHighNibble) {
    korval_setup();
    d_setblink(1);
    d_change(D_WPENCOLOR, 0xC0); // light red background, black text
    Window w = w_open(10, 5, 4, 2);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(pixel(10 * 8, 5 * 14), 12);
    EXPECT_EQ(pixel(13 * 8 + 7, 6 * 14 + 13), 12);
}

// The 8 x 14 pixels of screen cell (col, row): a row of 8 colour indices per scan line.
std::vector<int> cell_pixels(int col, int row) {
    std::vector<int> px;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x)
            px.push_back(pixel(col * 8 + x, row * 14 + y));
    return px;
}
// What a glyph of the 14-line ROM font looks like in the given colours.
std::vector<int> glyph_pixels(const uint8_t* glyph, int fg, int bg) {
    std::vector<int> px;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x)
            px.push_back((glyph[y] & (0x80 >> x)) ? fg : bg);
    return px;
}

TEST_F(ScreenTest, SoftFontReplacesOnlyTheGivenGlyphsOnTheScreen) {
    uint8_t glyphs[2 * 14];
    for (int y = 0; y < 14; ++y) {
        glyphs[y] = 0xFF;                     // 'A': a solid block
        glyphs[14 + y] = y & 1 ? 0x0F : 0xF0; // 'B': a chequer of half cells
    }
    EXPECT_EQ(d_softfont(glyphs, 14, 'A', 2), -1); // no font yet
    EXPECT_EQ(ex_werrno, E_NO_FONT);
    korval_setup();
    d_change(D_WPENCOLOR, 0x1E); // yellow on blue
    Window w = w_open(10, 5, 6, 1);
    ASSERT_EQ(w_putsat(w, 0, 0, "ABC"), 0);
    const uint8_t* rom = pc::rom_font(14);
    std::vector<uint8_t> rom_before(rom, rom + 256 * 14);
    ASSERT_EQ(d_softfont(glyphs, 14, 'A', 2), 0);
    // Already drawn cells show the new glyphs at once; 'C' keeps its ROM glyph.
    EXPECT_EQ(cell_pixels(10, 5), std::vector<int>(8 * 14, 14));
    EXPECT_EQ(cell_pixels(11, 5), glyph_pixels(glyphs + 14, 14, 1));
    EXPECT_EQ(cell_pixels(12, 5), glyph_pixels(rom + 'C' * 14, 14, 1));
    ASSERT_EQ(w_putsat(w, 3, 0, "A"), 0); // and so do cells drawn afterwards
    EXPECT_EQ(cell_pixels(13, 5), std::vector<int>(8 * 14, 14));
    EXPECT_EQ(cell(13, 5).ch, 'A'); // the cell is still an 'A'
    EXPECT_EQ(std::memcmp(rom, rom_before.data(), rom_before.size()), 0);
    // A second load keeps the first one's glyphs; the last character can be loaded.
    ASSERT_EQ(d_softfont(glyphs, 14, 255, 1), 0);
    EXPECT_EQ(ex_font->table[255 * 14 + 3], 0xFF);
    EXPECT_EQ(ex_font->table['A' * 14 + 3], 0xFF);
    struct Bad {
        const uint8_t* data;
        int16_t height, first, count;
    };
    for (Bad b : {Bad{nullptr, 14, 'A', 1}, Bad{glyphs, 16, 'A', 1}, Bad{glyphs, 14, -1, 1},
                  Bad{glyphs, 14, 255, 2}, Bad{glyphs, 14, 'A', 0}}) {
        SCOPED_TRACE(testing::Message() << b.height << " " << b.first << " " << b.count);
        ex_werrno = 0;
        EXPECT_EQ(d_softfont(b.data, b.height, b.first, b.count), -1);
        EXPECT_EQ(ex_werrno, E_FONT_ARGUMENT);
    }
    // A ROM font chosen again brings back the ROM glyphs.
    ASSERT_NE(d_biosfont(14), nullptr);
    EXPECT_EQ(ex_font->table, rom);
}

// Two fonts: a cell whose attribute has bit 3 set is drawn with the second font in the
// foreground of bits 0-2; other cells keep the first font.
TEST_F(ScreenTest, SecondFontServesAttributesWithBit3) {
    std::vector<uint8_t> solid(256 * 14, 0xFF), short_font(256 * 8, 0xFF);
    korval_setup();
    d_change(D_WPENCOLOR, 0x1E); // yellow (bit 3 set) on blue
    Window bright = w_open(10, 5, 4, 1);
    d_change(D_WPENCOLOR, 0x16); // brown (bit 3 clear) on blue
    Window dark = w_open(10, 7, 4, 1);
    ASSERT_EQ(w_putsat(bright, 0, 0, "x"), 0);
    ASSERT_EQ(w_putsat(dark, 0, 0, "x"), 0);
    const uint8_t* rom = pc::rom_font(14);
    ASSERT_EQ(d_twofonts(solid.data(), 14), 0);
    EXPECT_EQ(cell_pixels(10, 5), std::vector<int>(8 * 14, 6)); // 0x1E & 7, solid glyph
    EXPECT_EQ(cell_pixels(11, 5), std::vector<int>(8 * 14, 6)); // even a space
    EXPECT_EQ(cell_pixels(10, 7), glyph_pixels(rom + 'x' * 14, 6, 1));
    EXPECT_EQ(cell(10, 5).attr, 0x1E); // the cell keeps its attribute
    // A second font of another height is not used: one font, four foreground bits.
    ASSERT_EQ(d_twofonts(short_font.data(), 8), 0);
    EXPECT_EQ(cell_pixels(10, 5), glyph_pixels(rom + 'x' * 14, 14, 1));
    ASSERT_EQ(d_twofonts(solid.data(), 14), 0);
    ASSERT_EQ(d_twofonts(nullptr, 0), 0); // back to one font
    EXPECT_EQ(cell_pixels(10, 5), glyph_pixels(rom + 'x' * 14, 14, 1));
    EXPECT_EQ(d_twofonts(solid.data(), 0), -1);
    EXPECT_EQ(ex_werrno, E_FONT_ARGUMENT);
    EXPECT_EQ(d_twofonts(solid.data(), 33), -1);
}

TEST_F(ScreenTest, BiosValuesAnswerTheAdapterState) {
    // Before any set-up the adapter is in 80 x 25 text with the 16-line font.
    EXPECT_EQ(d_biosvalue(0x49, 0), 3);
    EXPECT_EQ(d_biosvalue(0x85, 1), 16);
    korval_setup();
    Window w = w_open(1, 1, 78, 23);
    ASSERT_NE(w, nullptr);
    pc::video_set_cursor_pos(5, 7);
    pc::video_set_cursor_shape(6, 7);
    pc::headless_advance(10'000'000); // ten seconds: 182 ticks
    struct Case {
        Uword offset;
        int16_t word;
        Uword value;
    };
    const uint32_t ticks = pc::kb_ticks();
    for (Case c : {Case{0x49, 0, 0x10}, Case{0x4A, 1, 80}, Case{0x4A, 0, 80}, Case{0x4B, 0, 0},
                   Case{0x84, 0, 24}, Case{0x85, 1, 14}, Case{0x50, 1, 0x0705}, Case{0x51, 0, 7},
                   Case{0x60, 1, 0x0607}, Case{0x6C, 1, Uword(ticks)},
                   Case{0x6E, 1, Uword(ticks >> 16)}, Case{0x10, 1, 0}, Case{0x62, 0, 0},
                   Case{0xFF, 1, 0}, Case{0x100, 0, 0}, Case{0xFFFF, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.offset << " word " << c.word);
        EXPECT_EQ(d_biosvalue(c.offset, c.word), c.value);
    }
    EXPECT_GE(ticks, 182u);
}

// The colour of palette entry `index` in a PNG file written by the host.
uint32_t png_palette_entry(const std::string& path, int index) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = bytes.find("PLTE");
    if (at == std::string::npos || at + 4 + 3 * (index + 1) > bytes.size()) return 0xFFFFFFFF;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at + 4 + 3 * index);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

TEST_F(ScreenTest, ColourRegistersAreReadSetAndShownInScreenshots) {
    korval_setup();
    Window w = w_open(1, 1, 20, 3);
    ASSERT_NE(w, nullptr);
    int16_t r = -1, g = -1, b = -1;
    ASSERT_EQ(d_read_vgacolor(6, &r, &g, &b), 0); // brown: the standard 0xAA5500
    EXPECT_EQ(r, 42);
    EXPECT_EQ(g, 21);
    EXPECT_EQ(b, 0);
    ASSERT_EQ(d_set_vgacolor(6, 63, 32, 1), 0);
    ASSERT_EQ(d_read_vgacolor(6, &r, &g, &b), 0);
    EXPECT_EQ(r, 63);
    EXPECT_EQ(g, 32);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(pc::video_palette_rgb(6), 0xFF8204u);
    const std::string path = testing::TempDir() + "korval_dac.png";
    ASSERT_TRUE(pc::host_write_png(path));
    EXPECT_EQ(png_palette_entry(path, 6), 0xFF8204u);
    EXPECT_EQ(png_palette_entry(path, 4), 0xAA0000u);
    std::remove(path.c_str());
    struct Bad {
        int16_t reg, r, g, b;
    };
    for (Bad x : {Bad{16, 0, 0, 0}, Bad{-1, 0, 0, 0}, Bad{6, 64, 0, 0}, Bad{6, 0, -1, 0},
                  Bad{6, 0, 0, 64}}) {
        SCOPED_TRACE(testing::Message() << x.reg << " " << x.r << " " << x.g << " " << x.b);
        ex_werrno = 0;
        EXPECT_EQ(d_set_vgacolor(x.reg, x.r, x.g, x.b), -1);
        EXPECT_EQ(ex_werrno, E_FONT_ARGUMENT);
    }
    EXPECT_EQ(d_read_vgacolor(16, &r, &g, &b), -1);
    ASSERT_EQ(d_read_vgacolor(6, &r, &g, &b), 0); // refused changes left it as set
    EXPECT_EQ(r, 63);
    // The last window closing sets the start-up mode, which brings back the standard colours.
    ASSERT_EQ(w_close(w), 0);
    ASSERT_EQ(d_read_vgacolor(6, &r, &g, &b), 0);
    EXPECT_EQ(r, 42);
    EXPECT_EQ(g, 21);
}

TEST_F(ScreenTest, TextModeCursorFollowsItsOwnerAndHidesWhenCovered) {
    Window w = w_open(10, 5, 20, 4);
    int first, last, col, row;
    pc::video_get_cursor_shape(&first, &last);
    EXPECT_TRUE(first & 0x20); // nobody owns the cursor after set-up
    w_poscurs(w, 4, 1);
    tk_set_cursor_owner(w);
    pc::video_get_cursor_pos(&col, &row);
    pc::video_get_cursor_shape(&first, &last);
    EXPECT_EQ(col, 14);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(last, 7);
    Window top = w_open(12, 5, 5, 3);
    pc::video_get_cursor_shape(&first, &last);
    EXPECT_TRUE(first & 0x20);
    w_close(top);
    pc::video_get_cursor_shape(&first, &last);
    EXPECT_FALSE(first & 0x20);
    w_close(w);
}

} // namespace
