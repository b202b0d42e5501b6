// tk_reset: every piece of toolkit state a program run can change comes back to its start value.
#include "toolkit/reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "toolkit/fields.h"
#include "toolkit/internal/field.h"
#include "toolkit/internal/window_compose.h"
#include "toolkit/menus.h"
#include "windows_test_util.h"

namespace {

template <class T> std::string bytes_of(const T& v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Every toolkit global a program can see, by name, as bytes. tk_termkeys is left out: it is
// built at load time in its own file, so this file cannot read it before that for certain.
std::map<std::string, std::string> globals() {
    std::map<std::string, std::string> g;
#define PIECE(v) g[#v] = bytes_of(v)
    // screen.h
    PIECE(ex_font);
    PIECE(ex_adapter);
    PIECE(ex_display);
    PIECE(ex_vmode);
    PIECE(ex_crt_columns);
    PIECE(ex_crt_rows);
    PIECE(ex_hdots);
    PIECE(ex_vdots);
    PIECE(ex_cell_width);
    PIECE(ex_cell_height);
    PIECE(ex_gmode);
    PIECE(ex_blinkbit);
    PIECE(ex_display_on);
    PIECE(ex_txtmodechg);
    PIECE(ex_orig_data);
    PIECE(ex_orig_columns);
    PIECE(ex_orig_rows);
    // settings.h
    PIECE(ex_defaults);
    PIECE(ex_libfunc);
    PIECE(ex_werrno);
    PIECE(ex_werrfunc);
    PIECE(ex_errhook);
    PIECE(ex_colorschemes);
    PIECE(ex_schemecount);
    // events.h
    PIECE(ex_keycount);
    PIECE(ex_eventcount);
    PIECE(ex_idle);
    PIECE(ex_focus);
    PIECE(ex_mouse);
    // fields.h and the field editor
    PIECE(ex_insert);
    PIECE(ex_fautoscroll);
    PIECE(tk_editkeys);
    PIECE(tk_field_help);
    PIECE(tk_field_current);
    PIECE(tk_field_defer_regions);
    // inside: window list, display flags, repaint batching
    PIECE(ex_listhead);
    PIECE(ex_listtail);
    PIECE(ex_cursor_owner);
    PIECE(tk_setup_done);
    PIECE(tk_startup_saved);
    PIECE(tk_fastsave);
    PIECE(tkwin::batch_depth);
    PIECE(tkwin::flush_pending);
#undef PIECE
    return g;
}

// Taken while the test program loads, before any test has run: the start values.
const std::map<std::string, std::string> kAtLoad = globals();

int hot_calls = 0;
void hot_handler(Uword) {
    ++hot_calls;
}
void idle_hook(long, long) {}
void help_hook(void*) {}
int16_t menu_help(int16_t) {
    return 0;
}
int16_t count_errors(int16_t, int16_t) {
    return 0;
}

// Pixels of one 8x14 screen cell, row by row.
std::vector<int> cell_pixels(int col, int row) {
    std::vector<int> px;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x)
            px.push_back(tktest::pixel(col * 8 + x, row * 14 + y));
    return px;
}

class Reset : public tktest::ToolkitTest {};

TEST_F(Reset, EveryGlobalComesBackToItsStartValue) {
    // The fixture has reset once; a run then changes everything it can reach.
    ASSERT_EQ(globals(), kAtLoad) << "the fixture's reset differs from the start values";
    korval_setup();
    ASSERT_EQ(s_open(), 0);
    d_setblink(0); // bright backgrounds: ex_blinkbit 0 once the display is set up
    d_change(D_WBRDTYPE, 3);
    d_colorset(1, 2, 3, 4, 5, 6, 7);
    ex_errhook = count_errors;
    EXPECT_EQ(w_close(nullptr), -1); // an error: ex_werrno and ex_werrfunc set
    Window w = w_open(2, 2, 30, 8);
    Window v = w_open(10, 5, 20, 6);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(v, nullptr);
    s_setfocus(w);
    d_set_vgacolor(3, 1, 2, 3);
    k_idle(idle_hook);
    k_addkey('x');
    pc::headless_key('y');
    k_ready(); // reads the system key: ex_keycount moves
    Mouse_State m{};
    m.event_code = 0x1234;
    s_send_message(0x1234, &m);
    ex_insert = 1;
    ex_fautoscroll = 0;
    f_editkeys(F_EDITKEY_SLOT, 0x1111);
    const Uword terms[] = {13, KEY_UP, 0};
    f_termkeys(terms);
    f_helpfunc(help_hook);
    m_helpcall(menu_help);
    d_gcursor_visible(1);
    tkwin::batch_depth = 2;
    tkwin::flush_pending = true;

    // The run reached every one but these, which keep their start value in this set-up; all
    // are checked after the reset either way.
    const std::vector<std::string> unmoved = {
        "ex_display_on", "ex_cell_width", "ex_orig_rows",     "ex_cursor_owner",
        "ex_eventcount", "ex_keycount",   "tk_field_current", "tk_field_defer_regions"};
    for (const auto& [name, value] : globals()) {
        const bool kept = std::find(unmoved.begin(), unmoved.end(), name) != unmoved.end();
        EXPECT_EQ(kAtLoad.at(name) == value, kept) << name;
    }

    tk_reset();
    const auto after = globals();
    for (const auto& [name, value] : kAtLoad)
        EXPECT_EQ(after.at(name), value) << name;
    EXPECT_EQ(std::vector<Uword>(f_gettermkeys(), f_gettermkeys() + 2),
              (std::vector<Uword>{27, 0}));
}

TEST_F(Reset, QueuesHotKeysAndHeldObjectsAreGone) {
    korval_setup();
    ASSERT_EQ(s_open(), 0);
    Window w = w_open(2, 2, 30, 8);
    ASSERT_NE(w, nullptr);
    // A full key ring, events waiting, a hot key of no window, and things no window owns.
    while (k_addkey('k') == 0) {
    }
    Mouse_State m{};
    m.event_code = 0x2222;
    s_send_message(0x2222, &m);
    ASSERT_EQ(k_activate('h', hot_handler, nullptr), 0);
    ASSERT_EQ(k_activate(-1, nullptr, nullptr), 0);
    ASSERT_EQ(k_getkey(), 'k');
    ASSERT_EQ(k_ungetkey('h'), 0);
    EXPECT_EQ(k_ready(), 1); // the 'h' in front went to its handler; the other keys wait
    ASSERT_EQ(hot_calls, 1);
    ASSERT_EQ(k_addkey('k'), 0); // the ring is full again
    Menu menu = m_create("Menu", 5, 5, 10, 3);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(m_additem(menu, "One"), nullptr);
    Field loose = f_create("Name", "____");
    ASSERT_NE(loose, nullptr);
    Graph_Save save = g_save_all(w);
    ASSERT_NE(save, nullptr);
    Window bar = s_scrollbar(w, 1, nullptr);
    ASSERT_NE(bar, nullptr);
    d_gcursor_pos(4, 3);
    d_gcursor_shape(2, 5);
    d_graphic_blink(1);

    tk_reset();
    // Held objects are freed: their handles are refused (and the sanitizer build sees no leak).
    EXPECT_EQ(m_free(menu), -1);
    EXPECT_EQ(f_free(loose), -1);
    EXPECT_EQ(g_free(save), -1);
    EXPECT_EQ(m_selmenu(), nullptr);
    // The graphics cursor is back at its start: top-left, no shape, hidden, not blinking.
    int16_t col = -1, row = -1, first = -1, last = -1;
    d_gcursor_getpos(&col, &row);
    d_gcursor_getshape(&first, &last);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(d_graphic_blink(0), 0);
    EXPECT_EQ(d_gcursor_visible(0), 0);

    // A new start: the ring and the queue are empty, and the old hot key takes nothing.
    pc::headless_start();
    korval_setup();
    ASSERT_EQ(s_open(), 0);
    EXPECT_EQ(k_ready(), 0);
    // Only the new start's report of the pointer comes; the old message went with the queue.
    std::vector<Uword> events;
    for (Mouse_State s{}; s_keyready();)
        events.push_back(s_getclick(&s));
    EXPECT_LE(events.size(), 1u);
    EXPECT_EQ(std::count(events.begin(), events.end(), Uword(0x2222)), 0);
    // With hot keys switched on again, the old one is an ordinary key.
    ASSERT_EQ(k_activate(-1, nullptr, nullptr), 0);
    k_addkey('h');
    EXPECT_EQ(k_ready(), 1);
    EXPECT_EQ(k_getkey(), 'h');
    EXPECT_EQ(hot_calls, 1);
}

TEST_F(Reset, CellsAreDrawnWithTheRomFontAgain) {
    const uint8_t* rom = pc::rom_font(14);
    ASSERT_NE(rom, nullptr);
    // One soft glyph for 'A' and a second font, so bit 3 of the attribute picks it.
    std::vector<uint8_t> solid(14, 0xFF), second(256 * 14, 0x81);
    const auto draw_a = [] {
        Window w = w_open(2, 2, 10, 3);
        w_putcat(w, 0, 0, 'A');
        return w;
    };
    korval_setup();
    ASSERT_EQ(d_softfont(solid.data(), 14, 'A', 1), 0);
    ASSERT_EQ(d_twofonts(second.data(), 14), 0);
    ASSERT_NE(draw_a(), nullptr);
    const std::vector<int> changed = cell_pixels(2, 2);

    tk_reset();
    pc::headless_start();
    korval_setup();
    ASSERT_NE(draw_a(), nullptr);
    const std::vector<int> fresh = cell_pixels(2, 2);
    EXPECT_NE(fresh, changed);
    // The cell shows the ROM glyph: its lit pixels are exactly the font's bits.
    const int bg = fresh[0] == fresh[7] && !(rom['A' * 14] & 0x81) ? fresh[0] : -1;
    ASSERT_NE(bg, -1);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(fresh[y * 8 + x] != bg, (rom['A' * 14 + y] & (0x80 >> x)) != 0)
                << "pixel " << x << "," << y;
}

} // namespace
