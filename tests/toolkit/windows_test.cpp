// Windows: fit, writing, messages, borders and junctions, shadows, overlap, sub-windows, saves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../common/tempdir.h"
#include "platform/graphics.h"
#include "windows_test_util.h"

namespace {
using namespace tktest;

// Drives the window calls on a headless 80 x 25 screen and reads the result back as characters,
// attributes and pixels. Window calls take coordinates relative to the window's buffer, while
// cell, row_text and pixel use screen positions, so many expected values are the window's origin
// plus an offset. A window's position is the first cell of its view; a border lies one cell
// outside that, and a shadow beyond the border. New windows take border, shadow and colours from
// the settings record, so tests change those fields before opening.
class WindowsTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        korval_setup();
    }
};

TEST_F(WindowsTest, OpenFitsTheScreenWithBorderAndShadow) {
    // The border needs one cell on every side: a 78 x 23 view at (1, 1) fills columns 0 to 79 and
    // rows 0 to 24, and one more column or row fails. Border 0xFFFF means none, which allows 80 x
    // 25 at (0, 0). Shadow 4 takes another column on the right and a row below: with width 77 the
    // border is in column 78 and the shadow in 79.
    struct {
        int col, row, w, h;
        Uword border, shadow;
        int err;
    } cases[] = {
        {0, 1, 10, 5, 0, 0, E_OFF_SCREEN},
        {1, 1, 78, 23, 0, 0, 0},
        {1, 1, 79, 23, 0, 0, E_OFF_SCREEN},
        {1, 1, 78, 24, 0, 0, E_OFF_SCREEN},
        {0, 0, 80, 25, 0xFFFF, 0, 0},
        {0, 0, 81, 25, 0xFFFF, 0, E_OFF_SCREEN},
        {1, 1, 77, 22, 0, 4, 0},
        {1, 1, 78, 22, 0, 4, E_OFF_SCREEN},
        {1, 1, 10, 5, 0, 2, E_OFF_SCREEN},
        {2, 2, 10, 5, 0, 3, 0},
        {1, 1, 0, 5, 0, 0, E_SIZE},
        {1, 1, 5, -1, 0, 0, E_SIZE},
    };
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << c.col << "," << c.row << " " << c.w << "x" << c.h);
        d_change(D_WBRDTYPE, c.border);
        d_change(D_WSHADOW, c.shadow);
        // A successful open is expected to leave 0 here, so an error from the previous row must
        // not linger.
        ex_werrno = 0;
        Window w = w_open(int16_t(c.col), int16_t(c.row), int16_t(c.w), int16_t(c.h));
        EXPECT_EQ(w != nullptr, c.err == 0);
        EXPECT_EQ(ex_werrno, c.err);
        if (w) w_close(w);
    }
}

TEST_F(WindowsTest, PutsAtTheLastColumnAndOnePast) {
    Window w = w_open(1, 1, 10, 3);
    // Five characters from column 5 end in column 9, the last one. On screen that is columns 6 to
    // 10, as the view starts at (1, 1).
    EXPECT_EQ(w_putsat(w, 5, 1, "abcde"), 0);
    EXPECT_EQ(row_text(2, 6, 5), "abcde");
    // A string that does not fit is refused whole, not cut: the row stays blank.
    EXPECT_EQ(w_putsat(w, 5, 2, "abcdef"), -1);
    EXPECT_EQ(ex_werrno, E_OUTSIDE_BUFFER);
    EXPECT_EQ(ex_werrfunc, 38);
    EXPECT_EQ(row_text(3, 6, 5), "     ");
    // Each position lies just one step outside the 10 x 3 buffer, one for each edge.
    for (auto [col, row] : {std::pair{-1, 0}, {0, 3}, {0, -1}, {10, 0}}) {
        EXPECT_EQ(w_putsat(w, int16_t(col), int16_t(row), "x"), -1);
        EXPECT_EQ(ex_werrno, E_OUTSIDE_BUFFER);
    }
    EXPECT_EQ(w_putcat(w, 9, 2, 'Q'), 0);
    EXPECT_EQ(cell(10, 3).ch, 'Q');
    EXPECT_EQ(w_putcat(w, 10, 2, 'Q'), -1);
    EXPECT_EQ(ex_werrno, E_OUTSIDE_BUFFER);
    w_pencolor(w, 0x1E);
    // Centring leaves (10 - 3) / 2 = 3 cells before the text, hence screen column 1 + 3.
    EXPECT_EQ(w_puts_centered(w, 0, "mid"), 0);
    EXPECT_EQ(row_text(1, 1 + 3, 3), "mid");
    EXPECT_EQ(cell(4, 1).attr, 0x1E);
}

TEST_F(WindowsTest, OnlyChangedCellsReachTheDisplay) {
    Window w = w_open(1, 1, 40, 3);
    w_putsat(w, 0, 0, "the same line");
    // The counter tells whether output reached the display: an identical write must leave it
    // alone, and a write that differs in one character moves it by one.
    uint64_t g = pc::video_generation();
    w_putsat(w, 0, 0, "the same line");
    EXPECT_EQ(pc::video_generation(), g);
    w_putsat(w, 0, 0, "the same lime");
    EXPECT_EQ(pc::video_generation(), g + 1);
}

TEST_F(WindowsTest, MessagesArePlacedByJustificationAndLimitedByTheSide) {
    Window w = w_open(10, 5, 20, 6);
    EXPECT_EQ(w_umessage(w, "[ LOOP ]"), 0); // 8 on a side of 20: starts 6 cells in
    EXPECT_EQ(row_text(4, 10, 20),
              std::string(6, char(196)) + "[ LOOP ]" + std::string(6, char(196)));
    EXPECT_EQ(cell(16, 4).attr, 15);
    // This value right-aligns the message: its 3 characters end in column 29, the last of the
    // side, and so start at 10 + 20 - 3 = 27. Row 11 is the bottom border, 5 + 6.
    d_change(D_WLMJUST, 18);
    EXPECT_EQ(w_lmessage(w, "end"), 0);
    EXPECT_EQ(row_text(11, 27, 3), "end");
    // Here the message starts at the top of the left side and runs downwards, one character per
    // row from row 5.
    d_change(D_WLTMJUST, 17);
    EXPECT_EQ(w_ltmessage(w, "ab"), 0);
    EXPECT_EQ(cell(9, 5).ch, 'a');
    EXPECT_EQ(cell(9, 6).ch, 'b');
    // A message on a vertical side is limited by the view's height, so 6 characters fit and 7 do
    // not.
    EXPECT_EQ(w_rtmessage(w, "123456"), 0);
    EXPECT_EQ(w_rtmessage(w, "1234567"), -1);
    EXPECT_EQ(ex_werrno, E_TEXT_TOO_LONG);
    EXPECT_EQ(w_umessage(w, std::string(20, 'x').c_str()), 0);
    EXPECT_EQ(w_umessage(w, std::string(21, 'x').c_str()), -1);
    EXPECT_EQ(ex_werrno, E_TEXT_TOO_LONG);
    // The refused 21-character message leaves the previous one in place.
    EXPECT_EQ(row_text(4, 10, 20), std::string(20, 'x'));
    // A null message removes the text and brings the border line back.
    EXPECT_EQ(w_umessage(w, nullptr), 0);
    EXPECT_EQ(row_text(4, 10, 20), std::string(20, char(196)));
    d_change(D_WBRDTYPE, 0xFFFF);
    Window bare = w_open(40, 5, 10, 3);
    EXPECT_EQ(w_umessage(bare, "t"), -1);
    EXPECT_EQ(ex_werrno, E_NO_BORDER);
}

TEST_F(WindowsTest, BorderColourFollowsTheMessageWhenAsked) {
    d_change(D_SYSBORDCOLOR, 1);
    d_change(D_WUMCOLOR, 0x4E);
    Window w = w_open(10, 5, 20, 6);
    w_umessage(w, "T");
    // The one-letter title sits at column 10 + (20 - 1) / 2 = 19, so column 10 shows that the line
    // itself changes colour, not just the cells of the text.
    EXPECT_EQ(cell(10, 4).attr, 0x4E); // top side in the message colour
    EXPECT_EQ(cell(9, 5).attr, 0x70);  // left side keeps the border colour
}

TEST_F(WindowsTest, BorderSetsAndSingleCharacterBorders) {
    // A 5 x 2 view at (10, 5) puts the border in columns 9 and 15 and rows 4 and 7. A type such as
    // '*' is used as the character for every border cell, while the other types select line sets
    // that may mix styles: 0x0800 has a double top and single sides and bottom.
    struct {
        Uword type;
        uint8_t tl, top, tr, side, bl, bottom;
    } cases[] = {
        {0x0000, 218, 196, 191, 179, 192, 196}, {0x0F00, 201, 205, 187, 186, 200, 205},
        {0x0800, 213, 205, 184, 179, 192, 196}, {0x1000, 219, 223, 219, 219, 219, 220},
        {'*', '*', '*', '*', '*', '*', '*'},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.type);
        d_change(D_WBRDTYPE, c.type);
        Window w = w_open(10, 5, 5, 2);
        EXPECT_EQ(cell(9, 4).ch, c.tl);
        EXPECT_EQ(cell(10, 4).ch, c.top);
        EXPECT_EQ(cell(15, 4).ch, c.tr);
        EXPECT_EQ(cell(15, 5).ch, c.side);
        EXPECT_EQ(cell(9, 7).ch, c.bl);
        EXPECT_EQ(cell(10, 7).ch, c.bottom);
        w_close(w);
    }
}

TEST_F(WindowsTest, BordersJoinLinesBeneathThem) {
    d_change(D_WBRDTYPE, 0xFFFF);
    // Without a border this window covers the whole screen, so its buffer coordinates equal screen
    // coordinates.
    Window back = w_open(0, 0, 80, 25);
    w_linev(back, 0, 0, 24, 20);      // a single vertical line in column 20
    w_linev(back, 0x0F00, 0, 24, 30); // a double one in column 30
    w_lineh(back, 0, 0, 79, 12);      // a single horizontal line in row 12
    d_change(D_WBRDTYPE, 0);
    Window w = w_open(15, 5, 20, 4); // extent columns 14..35, rows 4..9
    // The junction's arm points away from the window, because the part of the line inside is
    // covered: up from the top side (193), down from the bottom side (194).
    EXPECT_EQ(cell(20, 4).ch, 193);  // top side over the single line
    EXPECT_EQ(cell(20, 9).ch, 194);  // bottom side over it
    EXPECT_EQ(cell(30, 4).ch, 208);  // top side over the double line
    w_close(w);
    Window tall = w_open(15, 10, 20, 4); // left side at column 14 crosses row 12
    // The horizontal line meets both sides, so the left border gets an arm to the left (180) and
    // the right border one to the right (195).
    EXPECT_EQ(cell(14, 12).ch, 180);
    EXPECT_EQ(cell(35, 12).ch, 195);
    w_close(tall);
    // With this setting at 0 the border ignores what lies beneath and draws its plain line, even
    // over column 20.
    d_change(D_SYSBORDER, 0);
    Window plain = w_open(15, 5, 20, 4);
    EXPECT_EQ(cell(20, 4).ch, 196);
    w_close(plain);
}

TEST_F(WindowsTest, ShadowTintsCellsBelowAndRightAndLeavesCornersClear) {
    d_change(D_WBRDTYPE, 0xFFFF);
    d_change(D_WPENCOLOR, 0x1F);
    Window back = w_open(0, 0, 80, 25);
    w_fillchar(back, 0, 0, 79, 24, 'x');
    d_change(D_WBRDTYPE, 0);
    d_change(D_WPENCOLOR, 0x70);
    d_change(D_WSHADOW, 4);
    d_change(D_WSHADCOLOR, 0x08);
    w_shadowchange(nullptr, 0, 0, 0, 0, 0, 0);
    // The shadow fills column 31 in rows 5 to 10 and row 10 in columns 10 to 31. It is shifted by
    // one cell, which leaves (31, 4) and (9, 10) clear.
    Window dlg = w_open(10, 5, 20, 4); // extent 9..30 x 4..9
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(cell(31, 5).ch, 'x');
    EXPECT_EQ(cell(31, 5).attr, 0x08);  // mask 255: the shadow colour replaces the attribute
    EXPECT_EQ(cell(31, 10).attr, 0x08); // corner
    EXPECT_EQ(cell(10, 10).attr, 0x08); // bottom strip from the second border column
    EXPECT_EQ(cell(31, 4).attr, 0x1F);  // clear corner cells
    EXPECT_EQ(cell(9, 10).attr, 0x1F);
    // Shadow cells count as part of the window that casts them. The clear corners yield no window
    // at all, even though the one behind shows through there.
    EXPECT_EQ(w_at(31, 5), dlg);
    EXPECT_EQ(w_at(31, 4), nullptr);
    EXPECT_EQ(w_at(9, 10), nullptr);
    EXPECT_EQ(w_at(40, 20), back);
    // Mask 0x70 keeps the foreground and takes the shadow's background; side characters drawn.
    EXPECT_EQ(w_shadowchange(dlg, 4, 0x40, 0x70, 177, 178, 219), 0);
    EXPECT_EQ(cell(31, 5).ch, 177);
    EXPECT_EQ(cell(12, 10).ch, 178);
    EXPECT_EQ(cell(31, 10).ch, 219);
    // Characters of 0 bring the covered text back. The colour is worked out from the covered
    // cell's own attribute, not from the earlier shadow: 0x1F keeps 0x0F outside the mask and
    // takes 0x40 from the shadow, giving 0x4F.
    EXPECT_EQ(w_shadowchange(dlg, 4, 0x40, 0x70, 0, 0, 0), 0);
    EXPECT_EQ(cell(31, 5).ch, 'x');
    EXPECT_EQ(cell(31, 5).attr, 0x4F);
    EXPECT_EQ(w_shadowchange(dlg, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(cell(31, 5).attr, 0x1F);
    EXPECT_EQ(w_info(dlg, WI_SHADOW), 0);
}

TEST_F(WindowsTest, CoveredCellsStayHiddenAndAppearWhenUncovered) {
    // Both values of the setting must lead to the same screen contents.
    for (Uword fast : {Uword(1), Uword(0)}) {
        SCOPED_TRACE(fast);
        // The second pass runs in the same test without a new SetUp, so the windows of the first
        // have to go.
        w_closeall();
        d_change(D_SYSFAST, fast);
        Window low = w_open(5, 5, 30, 5);
        Window top = w_open(10, 6, 10, 2);
        EXPECT_EQ(w_info(low, WI_LEVEL), 2);
        EXPECT_EQ(w_info(top, WI_LEVEL), 0);
        // The 20 characters cover screen columns 5 to 24, and the upper window with its border
        // hides 9 to 20. That leaves "0123" on the left and, from column 21, the character at
        // offset 16, 'G'.
        w_putsat(low, 0, 2, "0123456789ABCDEFGHIJ"); // row 7 on screen, crosses the top window
        EXPECT_EQ(row_text(7, 5, 4), "0123");
        EXPECT_EQ(cell(11, 7).ch, ' '); // under top's view
        EXPECT_EQ(cell(9, 7).ch, 179);  // top's left border is kept
        EXPECT_EQ(row_text(7, 21, 4), "GHIJ");
        w_off(top);
        // Text written while covered was kept in the lower window's buffer, so it shows up without
        // being written again.
        EXPECT_EQ(row_text(7, 5, 20), "0123456789ABCDEFGHIJ");
        EXPECT_EQ(w_info(low, WI_LEVEL), 0);
        w_on(top);
        EXPECT_EQ(cell(11, 7).ch, ' ');
        // Sending the upper window to the back uncovers the same text as hiding it, but the window
        // stays open and can be brought to the front again.
        w_back(top);
        EXPECT_EQ(row_text(7, 5, 20), "0123456789ABCDEFGHIJ");
        w_front(top);
        EXPECT_EQ(cell(11, 7).ch, ' ');
        w_close(top);
        EXPECT_EQ(row_text(7, 5, 20), "0123456789ABCDEFGHIJ");
    }
}

TEST_F(WindowsTest, WritesUnderAShadowTakeTheShadowColour) {
    d_change(D_SYSFAST, 1);
    Window low = w_open(5, 5, 30, 10);
    // Set after the lower window is open, so that only the upper one casts a shadow.
    d_change(D_WSHADOW, 4);
    d_change(D_WSHADCOLOR, 0x08);
    Window top = w_open(10, 6, 10, 2); // shadow column 21, rows 6..9
    w_putsat(low, 16, 3, "S");         // screen (21, 8)
    EXPECT_EQ(cell(21, 8).ch, 'S');
    EXPECT_EQ(cell(21, 8).attr, 0x08);
    w_close(top);
    EXPECT_EQ(cell(21, 8).ch, 'S');
    // The tint exists only on the screen: the lower window's buffer kept its own colour, which
    // returns once the shadow is gone.
    EXPECT_EQ(cell(21, 8).attr, 0x70);
}

TEST_F(WindowsTest, ClosingAParentClosesItsSubWindows) {
    Window parent = w_open(5, 5, 40, 10);
    Window a = w_open(7, 7, 5, 2);
    Window b = w_open(70, 7, 5, 2); // a sub-window may lie outside its parent
    Window other = w_open(60, 2, 5, 2);
    ASSERT_EQ(w_add_subwindow(parent, a, nullptr), 0);
    ASSERT_EQ(w_add_subwindow(parent, b, nullptr), 0);
    // A window has at most one parent, and the refused call leaves the existing link alone, as the
    // checks below show.
    EXPECT_EQ(w_add_subwindow(other, a, nullptr), -1);
    EXPECT_EQ(ex_werrno, E_ALREADY_SUBWINDOW);
    // The window is already a child of parent, so accepting this would close a loop.
    EXPECT_EQ(w_add_subwindow(a, parent, nullptr), -1);
    EXPECT_EQ(w_get_parent(a), parent);
    EXPECT_EQ(w_get_child(parent), a);
    EXPECT_EQ(w_get_sibling(a), b);
    // Children move by the same distance as the parent, here one column and one row: 7 becomes 8
    // and 70 becomes 71.
    EXPECT_EQ(w_moveto(parent, 6, 6), 0);
    EXPECT_EQ(w_info(a, WI_COLUMN), 8);
    EXPECT_EQ(w_info(b, WI_COLUMN), 71);
    EXPECT_EQ(w_info(b, WI_ROW), 8);
    // The move is all or nothing: four columns would put b's view at 75 to 79 and its border in
    // column 80, so neither the parent nor any child moves. Three columns put the border in 79,
    // which fits.
    EXPECT_EQ(w_moveto(parent, 10, 6), -1); // b's border would reach column 80
    EXPECT_EQ(ex_werrno, E_OFF_SCREEN);
    EXPECT_EQ(w_info(parent, WI_COLUMN), 6);
    EXPECT_EQ(w_info(b, WI_COLUMN), 71);
    EXPECT_EQ(w_moveto(parent, 9, 6), 0); // b's border ends on the last column
    EXPECT_EQ(w_info(b, WI_COLUMN), 74);
    EXPECT_EQ(w_close(parent), 0);
    EXPECT_FALSE(tk_valid(a));
    EXPECT_FALSE(tk_valid(b));
    EXPECT_EQ(w_info(a, WI_HSCROLL), -1);
    EXPECT_EQ(ex_werrno, E_NOT_WINDOW);
    // This window was never attached, because its only part was as the refused second parent, so
    // it survives the close and cannot be detached.
    EXPECT_TRUE(tk_valid(other));
    EXPECT_EQ(w_del_subwindow(other), -1);
    EXPECT_EQ(ex_werrno, E_NOT_SUBWINDOW);
}

// The handler is a plain function, so its log and the event it should refuse live in a global that
// the test clears first.
struct HandlerLog {
    std::vector<int> events;
    int16_t refuse_event = 0;
} subwin_log;
int16_t log_handler(Window, Window, int16_t event, int16_t phase, int16_t, int16_t) {
    // Event and phase are packed into one number, so 41 is event 4 in phase 1. Logging comes
    // before the refusal, so refused requests appear too.
    subwin_log.events.push_back(event * 10 + phase);
    if (phase == W_ASK && event == subwin_log.refuse_event) return -1;
    return 0;
}

TEST_F(WindowsTest, SubWindowHandlerIsAskedAndToldAndMayRefuse) {
    subwin_log = {};
    Window parent = w_open(5, 5, 40, 10);
    Window child = w_open(7, 7, 5, 2);
    w_add_subwindow(parent, child, log_handler);
    subwin_log.refuse_event = W_EV_CLOSE;
    // One refusal stops the whole close, and both windows stay valid.
    EXPECT_EQ(w_close(parent), -1);
    EXPECT_TRUE(tk_valid(parent));
    EXPECT_TRUE(tk_valid(child));
    subwin_log.refuse_event = 0;
    w_off(parent);
    EXPECT_EQ(w_info(child, WI_SHOWN), 0);
    w_on(parent);
    EXPECT_EQ(w_info(child, WI_SHOWN), 1);
    // The refused close leaves only its question, 10, with no 11 after it. Hiding and showing each
    // log the question and then the notice: 40, 41, 50, 51.
    EXPECT_EQ(subwin_log.events, (std::vector<int>{10, 40, 41, 50, 51}));
    subwin_log.events.clear();
    w_close(parent);
    EXPECT_EQ(subwin_log.events, (std::vector<int>{10, 11}));
    EXPECT_FALSE(tk_valid(child));
}

TEST_F(WindowsTest, EndlessWindowScrollsWhenWrittenPastTheLastRow) {
    d_change(D_WENDLESS, 1);
    Window w = w_open(1, 1, 10, 3);
    w_putsat(w, 0, 0, "one");
    w_putsat(w, 0, 1, "two");
    w_putsat(w, 0, 2, "three");
    // Row 3 is one past the end, so the contents move up by one and the text lands in the last
    // row; "one" is lost.
    EXPECT_EQ(w_putsat(w, 0, 3, "four"), 0);
    EXPECT_EQ(row_text(1, 1, 5), "two  ");
    EXPECT_EQ(row_text(2, 1, 5), "three");
    EXPECT_EQ(row_text(3, 1, 5), "four ");
    d_change(D_WENDLESS, 0);
    // The same write fails in a window opened with the setting off.
    Window plain = w_open(20, 1, 10, 3);
    EXPECT_EQ(w_putsat(plain, 0, 3, "four"), -1);
    EXPECT_EQ(ex_werrno, E_OUTSIDE_BUFFER);
}

TEST_F(WindowsTest, BufferLargerThanTheViewScrollsAndResizes) {
    Window w = w_open(1, 1, 10, 3);
    w_putsat(w, 0, 0, "keep");
    // The buffer may not become smaller than the view, which is 10 columns wide.
    EXPECT_EQ(w_size(w, 5, 3), -1);
    EXPECT_EQ(ex_werrno, E_VIEW_TOO_LARGE);
    EXPECT_EQ(w_size(w, 200, 200), -1);
    EXPECT_EQ(ex_werrno, E_BUFFER_TOO_LARGE);
    // Enlarging the buffer keeps its contents, and the view still shows 10 x 3 cells of it.
    ASSERT_EQ(w_size(w, 80, 10), 0);
    EXPECT_EQ(row_text(1, 1, 4), "keep");
    w_putsat(w, 70, 9, "far");
    EXPECT_EQ(w_poscurs(w, 72, 9), 0); // autoscroll brings it into view
    // The view scrolls just far enough to make the cursor its last cell: 72 - 10 + 1 = 63 columns
    // and 9 - 3 + 1 = 7 rows. The text at column 70 then appears 7 cells into the view.
    EXPECT_EQ(w_info(w, WI_HSCROLL), 63);
    EXPECT_EQ(w_info(w, WI_VSCROLL), 7);
    EXPECT_EQ(row_text(3, 1 + 7, 3), "far");
    EXPECT_EQ(w_poscurs(w, 80, 0), -1);
    EXPECT_EQ(ex_werrno, E_CURSOR_OUTSIDE);
    EXPECT_EQ(w_viewscroll(w, 0, 0), 0);
    EXPECT_EQ(row_text(1, 1, 4), "keep");
    EXPECT_EQ(w_viewsize(w, 79, 3), -1); // fits the buffer, not the screen
    EXPECT_EQ(ex_werrno, E_OFF_SCREEN);
    EXPECT_EQ(w_viewsize(w, 0, 3), -1);
    EXPECT_EQ(ex_werrno, E_SIZE);
    // A width of 90 exceeds both the 80-column buffer and the screen; the buffer limit is the one
    // reported.
    EXPECT_EQ(w_viewsize(w, 90, 3), -1);
    EXPECT_EQ(ex_werrno, E_VIEW_TOO_LARGE);
    EXPECT_EQ(w_viewsize(w, 20, 5), 0);
    EXPECT_EQ(w_info(w, WI_VWIDTH), 20);
}

TEST_F(WindowsTest, BoxesFillsAndScrolledAreas) {
    Window w = w_open(1, 1, 20, 8);
    // Both corners are included, so columns 0 to 4 make a box 5 cells wide.
    EXPECT_EQ(w_box(w, 0, 0, 0, 4, 2), 0);
    EXPECT_EQ(row_text(1, 1, 5), "\xDA\xC4\xC4\xC4\xBF");
    EXPECT_EQ(row_text(2, 1, 5), "\xB3   \xB3");
    EXPECT_EQ(w_box(w, 0, 4, 0, 0, 2), -1);
    EXPECT_EQ(ex_werrno, E_BOX_REVERSED);
    // The last column is 19, so a right edge of 20 is one too far.
    EXPECT_EQ(w_box(w, 0, 0, 0, 20, 2), -1);
    EXPECT_EQ(ex_werrno, E_OUTSIDE_BUFFER);
    EXPECT_EQ(w_fillarea(w, 6, 0, 9, 1, '#', 0x4F), 0);
    EXPECT_EQ(cell(7, 1).ch, '#');
    EXPECT_EQ(cell(7, 1).attr, 0x4F);
    // Changes the colour alone: the '#' from the fill before stays.
    EXPECT_EQ(w_fillcolor(w, 6, 0, 6, 0, 0x2A), 0);
    EXPECT_EQ(cell(7, 1).ch, '#');
    EXPECT_EQ(cell(7, 1).attr, 0x2A);
    EXPECT_EQ(w_fillchar(w, 9, 1, 6, 0, 'x'), -1);
    EXPECT_EQ(ex_werrno, E_REVERSED);
    w_putsat(w, 0, 5, "row5");
    w_putsat(w, 0, 6, "row6");
    // Only rows 5 to 7 take part. Row 6 moves to row 5, overwriting "row5", and blanks follow it.
    EXPECT_EQ(w_scrollarea(w, 0, 5, 19, 7, W_UP, 1), 0);
    EXPECT_EQ(row_text(6, 1, 4), "row6");
    EXPECT_EQ(row_text(7, 1, 4), "    ");
    EXPECT_EQ(w_scrollarea(w, 0, 5, 19, 7, W_SCROLL_RIGHT, 2), 0);
    EXPECT_EQ(row_text(6, 1, 6), "  row6");
    w_clear(w);
    EXPECT_EQ(row_text(6, 1, 6), "      ");
}

TEST_F(WindowsTest, FailedOperationsLeaveTheWindowAsItWas) {
    Window w = w_open(10, 10, 10, 3);
    EXPECT_EQ(w_moveto(w, 0, 10), -1);
    EXPECT_EQ(ex_werrno, E_OFF_SCREEN);
    EXPECT_EQ(w_info(w, WI_COLUMN), 10);
    // Without a border the window may sit at (0, 0). Putting the border back there would need
    // column -1, so that call fails and the window stays without one.
    EXPECT_EQ(w_borderchange(w, 0xFFFF, 0), 0);
    EXPECT_EQ(w_moveto(w, 0, 0), 0);
    EXPECT_EQ(w_borderchange(w, 0, 0x70), -1);
    EXPECT_EQ(ex_werrno, E_OFF_SCREEN);
    EXPECT_EQ(w_info(w, WI_BORDER), 0);
    w_close(w);
    // The handle is stale on purpose: every call must notice that it is closed and return -1.
    for (int16_t r : {w_on(w), w_off(w), w_close(w), w_putsat(w, 0, 0, "x"), w_pencolor(w, 1)}) {
        EXPECT_EQ(r, -1);
    }
    EXPECT_EQ(ex_werrno, E_NOT_WINDOW);
}

TEST_F(WindowsTest, DisplayEnableHoldsOutputUntilSwitchedBackOn) {
    Window w = w_open(1, 1, 20, 3);
    // The call returns the previous state, so the first one gives 1 and the later one 0.
    EXPECT_EQ(w_display_enable(0), 1);
    // Writing and opening still work while output is held; the changes collect in the windows and
    // appear together when it is switched back on.
    w_putsat(w, 0, 0, "later");
    Window x = w_open(30, 5, 10, 3);
    EXPECT_EQ(row_text(1, 1, 5), "     ");
    EXPECT_EQ(cell(29, 4).ch, ' ');
    EXPECT_EQ(w_display_enable(1), 0);
    EXPECT_EQ(row_text(1, 1, 5), "later");
    EXPECT_EQ(cell(29, 4).ch, 218);
    // Null asks for the front window; each further call goes one window back until null ends the
    // walk.
    EXPECT_EQ(w_next(nullptr), x);
    EXPECT_EQ(w_next(x), w);
    EXPECT_EQ(w_next(w), nullptr);
}

TEST_F(WindowsTest, GraphicsSaveRestoresPixelsAndRefusesFreedHandles) {
    Window w = w_open(10, 5, 60, 15); // 62 x 17 cells with the border: several strips
    setcolor(14);
    line(100, 100, 300, 200);
    // The framebuffer holds one byte per pixel in rows of 640, which is how the comparison below
    // indexes it.
    std::vector<uint8_t> before(pc::video_framebuffer(), pc::video_framebuffer() + 640 * 350);
    Graph_Save s = g_save_all(w);
    ASSERT_NE(s, nullptr);
    setfillstyle(SOLID_FILL, 4);
    // Painting the whole screen red means that any pixel of the old picture seen later must have
    // come from the restore.
    bar(0, 0, 639, 349);
    EXPECT_EQ(g_restore(s), 0);
    // The saved area includes the border: columns 9 to 70 and rows 4 to 20, in cells of 8 x 14
    // pixels. The end values are exclusive, so x runs from 72 to 567 and y from 56 to 293.
    const int x0 = 9 * 8, x1 = 71 * 8, y0 = 4 * 14, y1 = 21 * 14;
    int same = 0, outside_red = 0;
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) {
            bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            if (in)
                same += pixel(x, y) == before[size_t(y) * 640 + x];
            else
                outside_red += pixel(x, y) == 4;
        }
    EXPECT_EQ(same, (x1 - x0) * (y1 - y0));
    // Everything outside must still be red, which shows that the restore does not write beyond its
    // rectangle.
    EXPECT_EQ(outside_red, 640 * 350 - (x1 - x0) * (y1 - y0));
    EXPECT_EQ(g_free(s), 0);
    // A freed save is refused by both calls, but with different error numbers.
    EXPECT_EQ(g_restore(s), -1);
    EXPECT_EQ(ex_werrno, E_RESTORE_SAVE);
    EXPECT_EQ(g_free(s), -1);
    EXPECT_EQ(ex_werrno, E_NOT_REGISTERED);
}

TEST_F(WindowsTest, DialogOverTheMainWindowInMode6) {
    d_colorset(7, 113, 121, 126, 30, 23, 0);
    d_setblink(0);
    Window main = w_open(1, 1, 78, 23);
    w_umessage(main, "[ KORVAL v2.2 ]");
    w_putsat(main, 1, 0, "File: default.dat");
    // The shadow settings are meant for the dialog alone, so the record is saved here and put back
    // once the dialog is drawn.
    Defaults saved = d_get();
    d_change(D_WSHADOW, 4);
    d_change(D_WSHADCOLOR, 0x08);
    Window dlg = w_open(20, 6, 30, 8);
    w_umessage(dlg, "[ LOOP ]");
    w_putsat(dlg, 2, 1, "Setpoint");
    d_put(saved);
    const testutil::TempDir shots("korval_tkwin");
    // ASSERT ends the test if the picture cannot be written, while the EXPECT checks below carry
    // on after a failure.
    ASSERT_TRUE(pc::host_write_png(shots.str() + "/tkwin_dialog.png"));

    EXPECT_EQ(row_text(0, 32, 15), "[ KORVAL v2.2 ]"); // (78 - 15) / 2 = 31 cells into the side
    EXPECT_EQ(cell(32, 0).attr, 0x79);
    EXPECT_EQ(row_text(1, 2, 17), "File: default.dat");
    EXPECT_EQ(cell(19, 5).ch, 218);
    // The 30 x 8 view at (20, 6) ends at (49, 13), so the lower right border corner is (50, 14),
    // and the shadow takes column 51 and row 15.
    EXPECT_EQ(cell(50, 14).ch, 217);
    // The title starts (30 - 8) / 2 = 11 cells into the side, at column 20 + 11 = 31.
    EXPECT_EQ(row_text(5, 31, 8), "[ LOOP ]");
    EXPECT_EQ(row_text(7, 22, 8), "Setpoint");
    EXPECT_EQ(cell(22, 7).attr, 0x71);
    EXPECT_EQ(cell(51, 6).attr, 0x08);  // shadow column right of the border, second row on
    EXPECT_EQ(cell(51, 5).attr, 0x71);  // clear corner: main window's cell
    EXPECT_EQ(cell(20, 15).attr, 0x08); // shadow row below
    EXPECT_EQ(cell(19, 15).attr, 0x71);
    // Pixels: a blank shadow cell shows its black background (attribute 0x08), the dialog
    // light grey, the title's glyphs light blue (0x79).
    EXPECT_EQ(pixel(51 * 8 + 3, 6 * 14 + 7), 0);
    EXPECT_EQ(pixel(40 * 8, 10 * 14), 7);
    // The letter is the third character of the title, in column 33 of row 5. The count is only
    // given a lower bound, so the test does not depend on the glyph's exact shape.
    int blue = 0;
    for (int y = 5 * 14; y < 6 * 14; ++y)
        for (int x = 33 * 8; x < 34 * 8; ++x)
            blue += pixel(x, y) == 9; // the 'L' of LOOP
    EXPECT_GT(blue, 8);
    // Closing the dialog must also remove its shadow and border: the main window's blank cells
    // return with attribute 0x71, whose background is light grey, pixel value 7.
    w_close(dlg);
    EXPECT_EQ(cell(51, 6).attr, 0x71);
    EXPECT_EQ(cell(19, 5).ch, ' ');
    EXPECT_EQ(pixel(51 * 8 + 3, 6 * 14 + 7), 7);
}

} // namespace
