/*
 * Checks the ROM fonts and the video layer through the pc:: calls. The font tests read bitmaps
 * straight from rom_font, where a glyph takes h bytes, one per row, so character ch starts at ch *
 * h. They need no video start. The video tests work on state shared inside pc::, so each calls
 * headless_start before it sets a mode, writes cells or text memory and reads the result back as
 * cells, framebuffer bytes or rendered pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "platform/video.h"

namespace {

// Column bits of a glyph row: bit 7 is the leftmost pixel.
constexpr uint8_t kLeft = 0x80, kRight = 0x01;

// The parameter is the font height in rows, which is also the number of bytes per glyph.
class LineGlyphs : public ::testing::TestWithParam<int> {};

TEST_P(LineGlyphs, MeetAtTheCellEdges) {
    const int h = GetParam();
    const uint8_t* f = pc::rom_font(h);
    ASSERT_NE(f, nullptr);
    const uint8_t* horiz = f + 196 * h;  // ─
    const uint8_t* vert = f + 179 * h;   // │
    const uint8_t* corner = f + 218 * h; // ┌
    int mid = -1;
    // The last full row wins, and -1 stays if there is none; the assertion below then stops the
    // test before mid is used as an index.
    for (int r = 0; r < h; ++r)
        if (horiz[r] == 0xFF) mid = r;
    ASSERT_GE(mid, 0) << "196 has no full-width row";
    for (int r = 0; r < h; ++r) {
        EXPECT_NE(vert[r], 0) << "179 has a gap on row " << r;
        EXPECT_EQ(vert[r], vert[0]) << "179 wanders on row " << r;
    }
    // ┌: its horizontal stroke runs on 196's row to the right edge, its vertical stroke
    // in 179's column down to the bottom edge, and nothing reaches the top or left edge.
    EXPECT_TRUE(corner[mid] & kRight);
    // Masking with vert[0] asks only that the column's own pixels are set in the bottom row; other
    // pixels there would pass.
    EXPECT_EQ(corner[h - 1] & vert[0], vert[0]);
    EXPECT_EQ(corner[0], 0);
    // If the vertical stroke itself touched the left edge, the corner would have to as well, so
    // the check applies only when it does not.
    if (!(vert[0] & kLeft)) {
        for (int r = 0; r < h; ++r)
            EXPECT_FALSE(corner[r] & kLeft) << "row " << r;
    }
}

TEST_P(LineGlyphs, DoubleLinesJoinTheirNeighbours) {
    const int h = GetParam();
    const uint8_t* f = pc::rom_font(h);
    auto g = [&](int ch) { return f + ch * h; };
    // ═ has two full rows; ║ the same two columns on every row.
    std::vector<int> rows;
    for (int r = 0; r < h; ++r)
        if (g(205)[r] == 0xFF) rows.push_back(r);
    // An assertion rather than an expectation, because rows[0] and rows[1] are read below.
    ASSERT_EQ(rows.size(), 2u);
    for (int r = 0; r < h; ++r)
        ASSERT_EQ(g(186)[r], g(186)[0]) << r;
    EXPECT_EQ(__builtin_popcount(g(186)[0]), 4);
    // Across a cell edge the strokes line up: ╔═╗ along the rows, ║ below ╔ down the columns.
    for (int r = 0; r < h; ++r) {
        bool on_row = r == rows[0] || r == rows[1];
        EXPECT_EQ((g(201)[r] & kRight) != 0, on_row) << "╔ right edge, row " << r;
        EXPECT_EQ((g(187)[r] & kLeft) != 0, on_row) << "╗ left edge, row " << r;
        EXPECT_EQ((g(206)[r] & kLeft) != 0, on_row) << "╬ left edge, row " << r;
    }
    // Whole bytes are compared here, so the row next to the cell edge must hold both strokes of
    // 186 and no other pixel.
    EXPECT_EQ(g(201)[h - 1], g(186)[0]);
    EXPECT_EQ(g(200)[0], g(186)[0]);
    EXPECT_EQ(g(206)[0], g(186)[0]);
    EXPECT_EQ(g(206)[h - 1], g(186)[0]);
    // Double glyphs are not the single ones.
    EXPECT_NE(std::vector<uint8_t>(g(201), g(201) + h), std::vector<uint8_t>(g(218), g(218) + h));
}

INSTANTIATE_TEST_SUITE_P(Fonts, LineGlyphs, ::testing::Values(8, 14, 16));

TEST(Fonts, EveryVisibleCharacterHasItsOwnGlyph) {
    for (int h : {8, 14, 16}) {
        const uint8_t* f = pc::rom_font(h);
        // Codes 0 and 255 are left out of the loop and 32 is skipped, so these three may be blank
        // or alike without failing.
        for (int ch = 1; ch < 255; ++ch) {
            if (ch == 32) continue;
            bool any = false;
            for (int r = 0; r < h; ++r)
                any |= f[ch * h + r] != 0;
            EXPECT_TRUE(any) << "character " << ch << " of the " << h << "-row font is blank";
            // A glyph shared by two characters is a stand-in for one of them.
            for (int other = 1; other < ch; ++other)
                if (other != 32 && std::equal(f + ch * h, f + ch * h + h, f + other * h))
                    ADD_FAILURE() << h << "-row font: " << ch << " looks like " << other;
        }
    }
    // A height without a font gives a null pointer, not the nearest font.
    EXPECT_EQ(pc::rom_font(12), nullptr);
}

TEST(Fonts, TrianglesPointTheirWay) {
    // 16 (►) and 17 (◄) are drawn by hand: the tip row is the widest and points right/left.
    for (int h : {8, 14, 16}) {
        const uint8_t* f = pc::rom_font(h);
        int widest = 0;
        // The strict comparison keeps the first of equally wide rows.
        for (int r = 0; r < h; ++r)
            if (__builtin_popcount(f[16 * h + r]) > __builtin_popcount(f[16 * h + widest]))
                widest = r;
        // Bit 1 is the seventh pixel from the left, so the tip stops one column short of the cell
        // edge.
        EXPECT_TRUE(f[16 * h + widest] & 0x02) << h;
        EXPECT_TRUE(f[16 * h] == 0 || f[16 * h] == 0x80) << h;
        for (int r = 0; r < h; ++r) {
            uint8_t right = f[16 * h + r], left = f[17 * h + r];
            // Both triangles must fill the same rows. In each filled row 16 starts at the leftmost
            // pixel and 17 reaches bit 1, the columns where their upright sides stand.
            EXPECT_EQ(right != 0, left != 0) << h << " row " << r;
            if (right) {
                EXPECT_TRUE(right & 0x80) << h << " row " << r;
            }
            if (left) {
                EXPECT_TRUE(left & 0x02) << h << " row " << r;
            }
        }
    }
}

TEST(Video, StartsIn80x25TextWithBlankCells) {
    pc::headless_start();
    EXPECT_EQ(pc::video_get_mode(), 3);
    EXPECT_FALSE(pc::video_is_graphics());
    EXPECT_EQ(pc::video_columns(), 80);
    // This byte holds the number of rows less one: 24 for 25 rows.
    EXPECT_EQ(pc::video_rows_byte(), 24);
    EXPECT_EQ(pc::video_display_combination(), 8);
    ASSERT_NE(pc::video_text_memory(), nullptr);
    // The low byte is the character, 0x20 for a space, and the high byte the attribute, 7.
    EXPECT_EQ(pc::video_text_memory()[0], 0x0720);
    // A refused mode returns false and must leave the current one in place.
    EXPECT_FALSE(pc::video_set_mode(0x13));
    EXPECT_EQ(pc::video_get_mode(), 3);
}

// Rows are scan lines divided by font height, rounded down: 350 / 8 gives 43. The height counts
// whole rows only, so that case is 43 * 8 = 344 pixels high, not 350.
TEST(Video, TextRowsFollowScanLinesAndFont) {
    struct Case {
        int lines, font, rows;
    } cases[] = {
        {400, 16, 25}, {400, 8, 50},  {350, 8, 43},  {350, 14, 25},
        {400, 14, 28}, {200, 16, 12}, {200, 14, 14}, {350, 16, 21},
    };
    for (const Case& c : cases) {
        // Starting afresh for each case keeps the previous scan lines and font out of the next
        // result.
        pc::headless_start();
        pc::video_set_scan_lines(c.lines);
        pc::video_set_mode(3);
        pc::video_load_rom_font(c.font);
        EXPECT_EQ(pc::video_text_rows(), c.rows) << c.lines << " lines, font " << c.font;
        EXPECT_EQ(pc::video_height(), c.rows * c.font);
    }
}

TEST(Video, CellsDrawGlyphsAndReadBack) {
    pc::headless_start();
    ASSERT_TRUE(pc::video_set_mode(0x10));
    const uint8_t* f = pc::rom_font(14);
    // Attribute 0x1E is foreground 14 on background 1, the two values expected in the framebuffer
    // below.
    pc::video_put_cell(3, 2, 'K', 0x1E, f + 'K' * 14, 8, 14);
    uint8_t ch = 0, attr = 0;
    pc::video_get_cell(3, 2, &ch, &attr);
    EXPECT_EQ(ch, 'K');
    EXPECT_EQ(attr, 0x1E);
    pc::video_get_cell(4, 2, &ch, &attr);
    EXPECT_EQ(ch, ' ');
    EXPECT_EQ(attr, 7);
    pc::video_get_cell(80, 0, &ch, &attr); // off the grid
    EXPECT_EQ(ch, ' ');
    EXPECT_EQ(pc::video_cell_columns(), 80);
    EXPECT_EQ(pc::video_cell_rows(), 25);
    const uint8_t* fb = pc::video_framebuffer();
    for (int r = 0; r < 14; ++r)
        for (int b = 0; b < 8; ++b) {
            // The framebuffer has one byte per pixel and 640 per line. Column 3, row 2 therefore
            // starts at 28 * 640 + 24 = 17944.
            bool on = f['K' * 14 + r] & (0x80 >> b);
            EXPECT_EQ(fb[(2 * 14 + r) * 640 + 3 * 8 + b], on ? 14 : 1);
        }
}

// Text modes: bit 7 blinks (background cut to 3 bits) or brightens. Graphics modes have no
// blinking: the whole high nibble is the background either way.
TEST(Video, BlinkBitIsBlinkOrBrightBackground) {
    pc::headless_start();
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    // Attribute 0xC0 on a space shows background only. Its high nibble is 12; with bit 7 taken for
    // blinking, 4 remains.
    pc::video_text_memory()[0] = 0xC020;
    for (bool blink : {false, true}) {
        pc::video_set_blink(blink);
        pc::detail::render_screen(&px, &w, &h);
        EXPECT_EQ(px[0], blink ? 4 : 12);
    }
    pc::video_set_mode(0x10);
    const uint8_t* f = pc::rom_font(14);
    for (bool blink : {false, true}) {
        pc::video_set_blink(blink);
        pc::video_put_cell(0, 0, ' ', 0xC0, f + 32 * 14, 8, 14);
        EXPECT_EQ(pc::video_framebuffer()[0], 12);
    }
}

TEST(Video, StateSaveAndRestoreBringsBackModeMemoryAndCursor) {
    pc::headless_start();
    pc::video_text_memory()[5] = 0x4F41;
    pc::video_set_cursor_pos(7, 3);
    pc::video_set_cursor_shape(0x20, 7);
    // Taken before the save, so the check below proves that a restore moves the generation forward
    // and does not bring back the saved number.
    uint64_t gen = pc::video_generation();
    std::vector<uint8_t> saved = pc::video_save_state();
    pc::video_set_mode(0x10);
    pc::video_set_cursor_pos(0, 0);
    pc::video_restore_state(saved);
    EXPECT_EQ(pc::video_get_mode(), 3);
    EXPECT_EQ(pc::video_text_memory()[5], 0x4F41);
    int c, r, first, last;
    pc::video_get_cursor_pos(&c, &r);
    pc::video_get_cursor_shape(&first, &last);
    EXPECT_EQ(c, 7);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(first, 0x20);
    EXPECT_GT(pc::video_generation(), gen);
    // A damaged state changes nothing.
    saved.resize(saved.size() / 2);
    // A mode other than the saved 3 is set first, so even a partly applied restore of the mode
    // would show.
    pc::video_set_mode(0x12);
    pc::video_restore_state(saved);
    EXPECT_EQ(pc::video_get_mode(), 0x12);
}

} // namespace
