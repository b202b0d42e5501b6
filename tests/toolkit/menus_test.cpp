#include "toolkit/menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "toolkit/events.h"
#include "toolkit/internal/menu.h"
#include "windows_test_util.h"

namespace {
using tktest::cell;
using tktest::row_text;

const Uword kFileSelect[] = {KEY_ENTER, EV_LRELEASE,   KEY_RIGHT, KEY_LEFT,
                             KEY_TAB,   KEY_SHIFT_TAB, 0};
const Uword kListTerm[] = {KEY_ESC, BTN_FILE_OK, BTN_FILE_CANCEL, 0};

class Menus : public tktest::ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        korval_setup();
        ASSERT_EQ(s_open(), 0);
        k_flush();
    }
    // Menus are not freed with their windows: whatever a test made goes here.
    void TearDown() override {
        for (Menu m : made)
            m_free(m); // one already freed is refused, not freed twice
        ToolkitTest::TearDown();
    }
    Menu make(const char* title, int16_t col, int16_t row, int16_t width, int16_t height) {
        Menu m = m_create(title, col, row, width, height);
        if (m) made.push_back(m);
        return m;
    }
    std::vector<Menu> made;
    // A list like the file box's: `n` names of 12 characters, 12 x 8 view at column 10, row 5.
    Menu list(int n, const char* title = " files ") {
        Menu m = make(title, 10, 5, 12, 8);
        EXPECT_NE(m, nullptr);
        m_selectkeys(m, kFileSelect);
        m_termkeys(m, kListTerm);
        m_limits(m, 12, 0x7FFF);
        for (int k = 0; k < n; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "FILE%02d.DAT  ", k);
            EXPECT_NE(m_additem(m, name), nullptr);
        }
        return m;
    }
    static void keys(std::initializer_list<Uword> codes) {
        for (Uword c : codes)
            k_addkey(c);
    }
    static int16_t row_of(Menu_Item it) { return it ? it->row : -1; }
    // Pixel centre of a screen cell (8 x 14 cells on the 640 x 350 screen).
    static void click(int col, int row, int buttons_after = 0) {
        pc::headless_mouse(col * 8 + 4, row * 14 + 7, 1);
        pc::headless_mouse(col * 8 + 4, row * 14 + 7, buttons_after);
    }
};

TEST_F(Menus, ItemsGoDownOneColumnWithTheFileBoxLimits) {
    Menu m = list(20);
    for (int k = 0; k < 20; ++k) {
        Menu_Item it = m_getitem(m, static_cast<int16_t>(k));
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->col, 0);
        EXPECT_EQ(it->row, k);
    }
    EXPECT_EQ(m->cwidth, 12);
    EXPECT_EQ(m->cheight, 20);
}

TEST_F(Menus, WithoutARowLimitItemsStartNewColumnsBesideTheWidest) {
    Menu m = make(nullptr, 10, 5, 30, 3);
    const char* texts[] = {"a", "bbbb", "cc", "d", "eeeeee", "f", "g"};
    for (const char* t : texts)
        ASSERT_NE(m_additem(m, t), nullptr);
    const struct {
        int col, row;
    } want[] = {{0, 0}, {0, 1}, {0, 2}, {5, 0}, {5, 1}, {5, 2}, {12, 0}};
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(m_getitem(m, static_cast<int16_t>(k))->col, want[k].col);
        EXPECT_EQ(m_getitem(m, static_cast<int16_t>(k))->row, want[k].row);
    }
    // Past the column limit an item is refused and the menu stays as it was.
    m_limits(m, 14, 0);
    EXPECT_EQ(m_additem(m, "hhh"), nullptr);
    EXPECT_EQ(m_getitem(m, 7), nullptr);
    EXPECT_NE(m_additem(m, "hh"), nullptr);
}

TEST_F(Menus, DisplayWritesItemsTitleAndHotKeyColours) {
    Menu m = make(" files ", 10, 5, 12, 4);
    m_additem(m, "~S~ave");
    m_additem(m, ""); // a separator
    m_additem(m, "~Load file");
    Window w = m_display(m);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(m_getwindow(m), w);
    EXPECT_EQ(row_text(5, 10, 4), "Save");
    EXPECT_EQ(cell(10, 5).attr, ex_defaults.mkeycolor);
    EXPECT_EQ(cell(11, 5).attr, ex_defaults.mitemcolor);
    EXPECT_EQ(cell(10, 6).ch, 196);
    EXPECT_EQ(cell(18, 6).ch, 196); // across the column's widest text ("Load file")
    EXPECT_EQ(row_text(7, 10, 9), "Load file");
    EXPECT_EQ(cell(10, 7).attr, ex_defaults.mkeycolor);
    EXPECT_EQ(row_text(4, 12, 7), " files "); // title centred on the top border
    EXPECT_EQ(m_display(m), nullptr);
    EXPECT_EQ(ex_werrno, E_DISPLAYED);
}

TEST_F(Menus, DownPastTheViewScrollsItAndMovesTheThumb) {
    Menu m = list(20);
    Window w = m_display(m);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(s_scrollbar(w, 1, nullptr), nullptr);
    auto thumb_row = [] {
        for (int r = 5; r < 13; ++r)
            if (cell(22, r).ch == 178) return r;
        return -1;
    };
    const int thumb0 = thumb_row();
    for (int k = 0; k < 8; ++k)
        k_addkey(KEY_DOWN);
    k_addkey(KEY_ESC);
    EXPECT_EQ(m_process(m), 27);
    EXPECT_EQ(row_of(m_baritem(m)), 8);
    EXPECT_EQ(w_info(w, WI_VSCROLL), 1);
    EXPECT_EQ(row_text(5, 10, 12), "FILE01.DAT  ");
    // Track of 6 cells over a range of 12 rows: the thumb moves at every second row.
    keys({KEY_DOWN, KEY_ESC});
    m_start(m, m_baritem(m));
    m_process(m);
    EXPECT_EQ(w_info(w, WI_VSCROLL), 2);
    EXPECT_EQ(thumb_row(), thumb0 + 1);
}

TEST_F(Menus, NavigationKeysWrapOrStop) {
    Menu m = list(20);
    ASSERT_NE(m_display(m), nullptr);
    const struct {
        int from;
        Uword key;
        int to;
    } cases[] = {
        {19, KEY_DOWN, 0}, {0, KEY_UP, 19},  {19, KEY_PGDN, 19}, {0, KEY_PGDN, 8},
        {10, KEY_PGUP, 2}, {3, KEY_PGUP, 0}, {7, KEY_HOME, 0},   {7, KEY_END, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << std::hex << c.key);
        m_start(m, m_getitem(m, static_cast<int16_t>(c.from)));
        keys({c.key, KEY_ESC});
        EXPECT_EQ(m_process(m), 27);
        EXPECT_EQ(row_of(m_baritem(m)), c.to);
        EXPECT_EQ(m_lastitem(m), nullptr);
    }
}

TEST_F(Menus, SelectionKeysEndOnTheHighlightedItem) {
    Menu m = list(5);
    ASSERT_NE(m_display(m), nullptr);
    keys({KEY_DOWN, KEY_RIGHT});
    EXPECT_EQ(m_process(m), KEY_RIGHT);
    ASSERT_NE(m_lastitem(m), nullptr);
    EXPECT_EQ(m_lastitem(m)->row, 1);
    EXPECT_EQ(m_selitem(), m_lastitem(m));
    // The item's code, when it has one, is the result.
    m_itemcode(m_getitem(m, 2), 0xD123);
    m_start(m, m_getitem(m, 2));
    keys({KEY_ENTER});
    EXPECT_EQ(m_process(m), 0xD123);
    EXPECT_EQ(m_lastindex(m), 2);
    // Esc ends with no item.
    keys({KEY_ESC});
    EXPECT_EQ(m_process(m), 27);
    EXPECT_EQ(m_lastitem(m), nullptr);
}

TEST_F(Menus, SeparatorsAndProtectedItemsAreNeverLandedOn) {
    Menu m = make(nullptr, 10, 5, 12, 6);
    m_additem(m, "one");
    m_additem(m, "");
    Menu_Item three = m_additem(m, "three");
    m_additem(m, "four");
    m_itemprotect(three, 1);
    ASSERT_NE(m_display(m), nullptr);
    keys({KEY_DOWN, KEY_ENTER});
    m_process(m);
    EXPECT_EQ(m_lastindex(m), 3);
    keys({KEY_UP, KEY_ENTER});
    m_process(m); // starts on the first item again and wraps up to "four"
    EXPECT_EQ(m_lastindex(m), 3);
}

TEST_F(Menus, HotKeysChooseAtOnceWithoutCase) {
    Menu m = make(nullptr, 10, 5, 12, 4);
    m_additem(m, "~S~ave");
    m_additem(m, "~Load");
    m_additem(m, "~~Tilde");
    ASSERT_NE(m_display(m), nullptr);
    EXPECT_EQ(m_getitem(m, 2)->text, "~Tilde");
    EXPECT_EQ(m_getitem(m, 2)->hotkey, 0);
    keys({'l'});
    EXPECT_EQ(m_process(m), 'l');
    EXPECT_EQ(m_lastindex(m), 1);
}

TEST_F(Menus, MouseClickOnAnItemChoosesIt) {
    Menu m = list(5);
    ASSERT_NE(m_display(m), nullptr);
    click(12, 8); // row 3 of the content
    EXPECT_EQ(m_process(m), EV_LRELEASE);
    EXPECT_EQ(m_lastindex(m), 3);
}

// Held below or above the list the highlight goes on walking towards the pointer, one item
// every `sbarspeed` ms (100 at start), as long as the button stays down: a user need not
// jiggle the mouse to reach a name further down.
TEST_F(Menus, AHighlightDraggedOutsideTheViewKeepsWalkingWhileHeld) {
    auto at = [](int col, int row) {
        return std::to_string(col * 8 + 4) + " " + std::to_string(row * 14 + 7);
    };
    struct {
        int row; // screen row the pointer is held on (the view is rows 5 to 12)
        const char* hold;
        int bar;                // content row of the highlight when the button comes up
        Uword ends;             // a release outside chooses nothing: Esc ends the choice
        const char* typed = ""; // typed while the button is still down
    } cases[] = {
        {15, "0.35", 6, KEY_ESC}, // below: at the move, then +100, +200, +300 ms
        {15, "5", 19, KEY_ESC},   // held long: the last item, no wrap to the first
        {2, "0.15", 0, KEY_ESC},  // above: at the move and at +100 ms; the first stays
        {9, "1", 4, EV_LRELEASE}, // inside: the item under the pointer, chosen
        // A key is read while held: Esc ends the choice where the walk got to (it waited for
        // the pointer to move, and a script stalled on it). Last: its release stays unread.
        {15, "0.25", 5, KEY_ESC, "key Esc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Menu m = list(20);
        ASSERT_NE(m_display(m), nullptr);
        const std::string script = "press " + at(12, 7) + "\nmove " + at(12, c.row) + "\nwait " +
                                   c.hold + "\n" + c.typed + "release " + at(12, c.row) +
                                   "\nkey Esc\n";
        ASSERT_TRUE(pc::headless_load_script(script, nullptr));
        EXPECT_EQ(m_process(m), c.ends);
        EXPECT_EQ(row_of(m->bar), c.bar);
        k_flush();
        m_free(m);
    }
}

TEST_F(Menus, APressOutsideEndsTheChoiceAndStaysQueued) {
    Menu m = list(5);
    ASSERT_NE(m_display(m), nullptr);
    pc::headless_mouse(600, 300, 1);
    EXPECT_EQ(m_process(m), 0xFFFF);
    EXPECT_EQ(m_lastitem(m), nullptr);
    ASSERT_TRUE(s_keyready());
    Mouse_State ms{};
    EXPECT_EQ(s_getclick(&ms), EV_LPRESS);
}

TEST_F(Menus, SubMenusHandBackNavigationAndStayOnEsc) {
    Menu top = make(nullptr, 10, 5, 12, 3);
    Menu sub = make(nullptr, 30, 5, 12, 3);
    Menu_Item a = m_additem(top, "alpha");
    m_additem(top, "beta");
    m_additem(sub, "one");
    m_additem(sub, "two");
    m_itemsub(a, sub);
    ASSERT_NE(m_display(top), nullptr);
    // Esc in the sub-menu comes back to the top menu; Down there moves on to "beta".
    keys({KEY_ENTER, KEY_ESC, KEY_DOWN, KEY_ENTER});
    EXPECT_EQ(m_process(top), 13);
    EXPECT_EQ(m_lastindex(top), 1);
    EXPECT_EQ(m_getwindow(sub), nullptr); // opened for the choice, closed after it
    // A choice in the sub-menu ends both.
    m_start(top, a);
    keys({KEY_ENTER, KEY_DOWN, KEY_ENTER});
    EXPECT_EQ(m_process(top), 13);
    EXPECT_EQ(m_lastindex(top), 0);
    EXPECT_EQ(m_lastindex(sub), 1);
}

TEST_F(Menus, ErrorsOfTheInterface) {
    EXPECT_EQ(make(" files ", 10, 5, 6, 8), nullptr);
    EXPECT_EQ(ex_werrno, E_TEXT_TOO_LONG);
    Menu m = list(2);
    EXPECT_EQ(m_process(m), 0xFFFF);
    EXPECT_EQ(ex_werrno, E_NOT_DISPLAYED);
    EXPECT_EQ(m_erase(m), -1);
    EXPECT_EQ(ex_werrno, E_NOT_DISPLAYED);
    Menu_Item it = m_getitem(m, 0);
    EXPECT_EQ(m_item_getname(it, nullptr, 10), -1);
    EXPECT_EQ(ex_werrno, E_NO_FUNCTION);
    Menu other = list(1);
    EXPECT_EQ(m_start(other, it), -1);
    EXPECT_EQ(ex_werrno, E_MENU_ITEM);
    ASSERT_EQ(m_free(m), 0);
    EXPECT_EQ(m_additem(m, "x"), nullptr);
    EXPECT_EQ(ex_werrno, E_MENU);
    EXPECT_EQ(m_itemcode(it, 1), -1);
    EXPECT_EQ(ex_werrno, E_MENU_ITEM);
}

TEST_F(Menus, ItemNameCopiesLikeStrncpy) {
    Menu m = list(1);
    char buf[80];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(m_item_getname(m_getitem(m, 0), buf, 80), 12);
    EXPECT_STREQ(buf, "FILE00.DAT  ");
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(m_item_getname(m_getitem(m, 0), buf, 5), 12);
    EXPECT_EQ(std::string(buf, 6), "FILE0x"); // not terminated when the text is longer
}

TEST_F(Menus, EraseKeepsTheMenuAndFreeClosesItsWindow) {
    Menu m = list(3);
    Window w = m_display(m);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(m_erase(m), 0);
    EXPECT_EQ(m_getwindow(m), nullptr);
    EXPECT_NE(row_text(5, 10, 6), "FILE00");
    ASSERT_NE(m_display(m), nullptr);
    EXPECT_EQ(row_text(5, 10, 6), "FILE00");
    EXPECT_EQ(m_free(m), 0);
    EXPECT_NE(row_text(5, 10, 6), "FILE00");
}
} // namespace
