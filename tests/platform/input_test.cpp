/*
 * Feeds keys, pointer positions and time into the headless host and checks what a program reads
 * back through the keyboard, clock and mouse calls. headless_start() comes first in those tests so
 * that queues, clock and mouse begin from a known state, and time moves only by headless_advance()
 * in the clock tests. The key translation tests need no host: they pass SDL key symbols and
 * modifiers straight to the translation function and compare its code and its text flag.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <set>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/keyboard.h"
#include "platform/keymap.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {

TEST(Keyboard, ExtendedKeysArriveAsZeroThenScanCode) {
    pc::headless_start();
    EXPECT_FALSE(pc::kb_hit());
    // An empty queue answers -1 because 0 is a real value: it announces that a scan code follows.
    EXPECT_EQ(pc::kb_getch(), -1);
    pc::headless_key('a');
    // A code with a zero low byte is an extended key. It takes two reads, 0 and then the high
    // byte, so a reader that stops after the 0 would take the scan code for a character.
    pc::headless_key(0x3B00); // F1
    pc::headless_key(13);
    EXPECT_TRUE(pc::kb_hit());
    EXPECT_EQ(pc::kb_getch(), 'a');
    EXPECT_EQ(pc::kb_getch(), 0);
    EXPECT_TRUE(pc::kb_hit()); // the scan code still waits
    EXPECT_EQ(pc::kb_getch(), 0x3B);
    EXPECT_EQ(pc::kb_getch(), 13);
    EXPECT_FALSE(pc::kb_hit());
}

TEST(Clock, StartsAtZeroAndWrapsModulo2To32) {
    pc::headless_start();
    EXPECT_EQ(pc::usec_now(), 0u);
    // Five microseconds before the 32-bit counter wraps; ten more bring it to 5, while the 64-bit
    // clock goes on past 2^32.
    pc::headless_advance((1ull << 32) - 5);
    EXPECT_EQ(pc::usec_now(), 0xFFFFFFFBu);
    pc::headless_advance(10);
    EXPECT_EQ(pc::usec_now(), 5u);
    EXPECT_EQ(pc::usec_now64(), (1ull << 32) + 5);
    // Differences taken modulo 2^32 survive the wrap.
    EXPECT_EQ(pc::uclock_t(pc::usec_now() - 0xFFFFFFFBu), 10u);
}

TEST(Clock, HeadlessCalendarAndTicksFollowTheVirtualClock) {
    pc::headless_start();
    pc::headless_advance(uint64_t(86400 + 3723) * 1000000 + 500000); // a day, 1:02:03.5
    std::tm tm = pc::local_time_now();
    // tm_year counts from 1900 and tm_mon from 0, so after one day and an hour the virtual
    // calendar reads 2 January 2000.
    EXPECT_EQ(tm.tm_year, 100);
    EXPECT_EQ(tm.tm_mon, 0);
    EXPECT_EQ(tm.tm_mday, 2);
    EXPECT_EQ(tm.tm_hour, 1);
    EXPECT_EQ(tm.tm_min, 2);
    EXPECT_EQ(tm.tm_sec, 3);
    // Only the time of day counts, so the full day is dropped: 3,723.5 seconds.
    EXPECT_EQ(pc::ms_since_midnight(), 3723500u);
    // Scales milliseconds of the day to 1,573,040 ticks a day, giving 67,791 here. The product is
    // about 5.9 * 10^12, so it needs 64 bits before the division.
    EXPECT_EQ(pc::kb_ticks(), uint32_t(3723500ull * 1573040 / 86400000));
}

TEST(Mouse, ResetAnswersThreeButtonsHiddenAndCentred) {
    pc::headless_start();
    pc::video_set_mode(0x10);
    int buttons = 0;
    ASSERT_TRUE(pc::mouse_reset(&buttons));
    EXPECT_EQ(buttons, 3);
    EXPECT_FALSE(pc::mouse_visible());
    int x, y, b;
    pc::mouse_get(&x, &y, &b);
    // The centre of the 640x350 screen set above, so the mode has to be set before the reset.
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 175);
    EXPECT_EQ(b, 0);
    pc::mouse_show();
    EXPECT_TRUE(pc::mouse_visible());
    // Showing and hiding act like a counter that is visible at 0 and can't rise above it. This
    // extra show is lost, so a single hide is enough; the two hides that follow in all then need
    // two shows.
    pc::mouse_show(); // not above 0
    pc::mouse_hide();
    EXPECT_FALSE(pc::mouse_visible());
    pc::mouse_hide();
    pc::mouse_show();
    EXPECT_FALSE(pc::mouse_visible());
    pc::mouse_show();
    EXPECT_TRUE(pc::mouse_visible());
}

TEST(Mouse, NoneInTheEnvironmentMeansNoDriver) {
    pc::headless_start();
    // The variable is looked at when the mouse is reset: removing it is enough for the next reset
    // to find the mouse, without restarting the host.
    setenv("KORVAL_MOUSE", "none", 1);
    int buttons = -1;
    EXPECT_FALSE(pc::mouse_reset(&buttons));
    unsetenv("KORVAL_MOUSE");
    EXPECT_TRUE(pc::mouse_reset(&buttons));
}

TEST(Mouse, PressAndReleaseCountsResetWhenAsked) {
    pc::headless_start();
    pc::video_set_mode(0x10);
    int n;
    pc::mouse_reset(&n);
    pc::headless_mouse(10, 20, 1);
    pc::headless_mouse(30, 40, 0);
    pc::headless_mouse(50, 60, 1);
    // The last argument is a mask of the buttons held, 1 for left and 2 for right. Left was
    // already down, so going from 1 to 3 counts as a press of the right button only.
    pc::headless_mouse(50, 60, 3); // right pressed as well
    int count, x, y;
    // Here buttons are numbered from 0, not given as a mask. The call returns the mask held now,
    // the presses since the last query and the place of the latest one.
    int state = pc::mouse_press_info(0, &count, &x, &y);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    pc::mouse_press_info(0, &count, &x, &y);
    EXPECT_EQ(count, 0); // reset by the first call
    pc::mouse_release_info(0, &count, &x, &y);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    pc::mouse_press_info(1, &count, &x, &y);
    EXPECT_EQ(count, 1);
    pc::mouse_release_info(2, &count, &x, &y);
    EXPECT_EQ(count, 0);
    int dx, dy;
    pc::mouse_motion(&dx, &dy);
    // Motion adds up from the centre where the reset put the pointer, and reading it starts the
    // sum again.
    EXPECT_EQ(dx, 50 - 320);
    EXPECT_EQ(dy, 60 - 175);
    pc::mouse_motion(&dx, &dy);
    EXPECT_EQ(dx, 0);
}

TEST(Mouse, APressOutsideTheRangeLandsOnNothing) {
    // Held to a dialog, the pointer stops at its edge, but the host's pointer does not: a click
    // aimed at a button of the screen behind pressed the dialog's OK or CANCEL at the edge.
    pc::headless_start();
    pc::video_set_mode(0x10);
    int n, count, x, y;
    pc::mouse_reset(&n);
    pc::mouse_set_xrange(100, 200);
    pc::mouse_set_yrange(50, 150);
    // Outside the range on both axes. The press is dropped, and its release with it, since a
    // release without its press would look like half a click.
    pc::headless_mouse(228, 301, 1);
    pc::headless_mouse(228, 301, 0);
    EXPECT_EQ(pc::mouse_press_info(0, &count, &x, &y), 0);
    EXPECT_EQ(count, 0);
    pc::mouse_release_info(0, &count, &x, &y);
    EXPECT_EQ(count, 0);
    // Pressed inside, dragged out and let go there: the release counts, at the edge.
    pc::headless_mouse(150, 100, 1);
    pc::headless_mouse(300, 100, 0);
    pc::mouse_press_info(0, &count, &x, &y);
    EXPECT_EQ(count, 1);
    pc::mouse_release_info(0, &count, &x, &y);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(x, 200);
    // Drawn where a click would land: the arrow rested on the range's edge (a dialog's OK)
    // while the host's pointer, whose presses are dropped, lay beyond it.
    bool visible = false;
    pc::headless_mouse(300, 100, 0);
    // Gives the place to draw the pointer, which may lie outside the range, unlike the position
    // mouse_get reports.
    pc::detail::mouse_pointer(&x, &y, &visible);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 100);
    pc::mouse_get(&x, &y, nullptr);
    EXPECT_EQ(x, 200); // what the program reads stays held to the range
    pc::headless_mouse(150, 100, 0);
    pc::detail::mouse_pointer(&x, &y, &visible);
    EXPECT_EQ(x, 150);
}

TEST(Mouse, RangesHoldThePositionInside) {
    pc::headless_start();
    pc::video_set_mode(0x10);
    int n;
    pc::mouse_reset(&n);
    pc::mouse_set_xrange(100, 200);
    // Also shows that the bounds may come in either order.
    pc::mouse_set_yrange(150, 50); // swapped bounds are put right
    int x, y, b;
    pc::mouse_get(&x, &y, &b);
    EXPECT_EQ(x, 200); // the centre was outside: pulled in
    EXPECT_EQ(y, 150);
    struct Case {
        int in_x, in_y, want_x, want_y;
    } cases[] = {{0, 0, 100, 50}, {639, 349, 200, 150}, {150, 100, 150, 100}, {-5, 1000, 100, 150}};
    for (const Case& c : cases) {
        pc::headless_mouse(c.in_x, c.in_y, 0);
        pc::mouse_get(&x, &y, &b);
        EXPECT_EQ(x, c.want_x) << c.in_x;
        EXPECT_EQ(y, c.want_y) << c.in_y;
    }
    // Positions set by the program are held to the range just like those from the host.
    pc::mouse_set_pos(0, 0);
    pc::mouse_get(&x, &y, &b);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    pc::headless_mouse(120, 60, 1); // a press is recorded where it was held
    int count;
    pc::mouse_press_info(0, &count, &x, &y);
    EXPECT_EQ(x, 120);
    // A new mode gives the whole new screen back.
    pc::video_set_mode(0x12);
    pc::headless_mouse(639, 479, 0);
    pc::mouse_get(&x, &y, &b);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
}

// A code of 0 means the key itself produces nothing. With drop false its character is left to the
// text input; with drop true any text that comes with the key is to be ignored, or the key would
// arrive twice.
struct KeyCase {
    SDL_Keycode sym;
    uint16_t mod;
    int code;
    bool drop;
};

TEST(KeyTranslation, DesktopKeysGiveTheirPcCodes) {
    // Extended keys carry the scan code in the high byte. Modifiers can change the code: F1 is
    // 0x3B00 alone, 0x5400 with Shift, 0x5E00 with Ctrl and 0x6800 with Alt. Keypad 8 is the up
    // arrow unless Num Lock is on, when it is left to the text input. Ctrl with a semicolon has
    // neither a code nor text, so nothing arrives. The right Alt key acts as Alt unless KMOD_MODE
    // is set too.
    const KeyCase cases[] = {
        {SDLK_a, KMOD_NONE, 0, false},
        {SDLK_a, KMOD_LSHIFT, 0, false},
        {SDLK_1, KMOD_NONE, 0, false},
        {SDLK_SPACE, KMOD_NONE, 0, false},
        {SDLK_RETURN, KMOD_NONE, 13, true},
        {SDLK_KP_ENTER, KMOD_NONE, 13, true},
        {SDLK_ESCAPE, KMOD_NONE, 27, true},
        {SDLK_TAB, KMOD_NONE, 9, true},
        {SDLK_TAB, KMOD_LSHIFT, 0x0F00, true},
        {SDLK_BACKSPACE, KMOD_NONE, 8, true},
        {SDLK_F1, KMOD_NONE, 0x3B00, true},
        {SDLK_F2, KMOD_NONE, 0x3C00, true},
        {SDLK_F4, KMOD_NONE, 0x3E00, true},
        {SDLK_F10, KMOD_NONE, 0x4400, true},
        {SDLK_F1, KMOD_LSHIFT, 0x5400, true},
        {SDLK_F1, KMOD_LCTRL, 0x5E00, true},
        {SDLK_F1, KMOD_LALT, 0x6800, true},
        {SDLK_HOME, KMOD_NONE, 0x4700, true},
        {SDLK_UP, KMOD_NONE, 0x4800, true},
        {SDLK_PAGEUP, KMOD_NONE, 0x4900, true},
        {SDLK_LEFT, KMOD_NONE, 0x4B00, true},
        {SDLK_RIGHT, KMOD_NONE, 0x4D00, true},
        {SDLK_END, KMOD_NONE, 0x4F00, true},
        {SDLK_DOWN, KMOD_NONE, 0x5000, true},
        {SDLK_PAGEDOWN, KMOD_NONE, 0x5100, true},
        {SDLK_INSERT, KMOD_NONE, 0x5200, true},
        {SDLK_DELETE, KMOD_NONE, 0x5300, true},
        {SDLK_LEFT, KMOD_LCTRL, 0x7300, true},
        {SDLK_RIGHT, KMOD_RCTRL, 0x7400, true},
        {SDLK_HOME, KMOD_LCTRL, 0x7700, true},
        {SDLK_END, KMOD_LCTRL, 0x7500, true},
        {SDLK_PAGEUP, KMOD_LCTRL, 0x8400, true},
        {SDLK_PAGEDOWN, KMOD_LCTRL, 0x7600, true},
        {SDLK_KP_8, KMOD_NONE, 0x4800, true},
        {SDLK_KP_8, KMOD_NUM, 0, false},
        {SDLK_a, KMOD_LALT, 0x1E00, true},
        {SDLK_g, KMOD_LALT, 0x2200, true},
        {SDLK_v, KMOD_LALT, 0x2F00, true},
        {SDLK_x, KMOD_LALT, 0x2D00, true},
        {SDLK_x, KMOD_RALT, 0x2D00, true},
        {SDLK_q, KMOD_LALT, 0x1000, true},
        {SDLK_z, KMOD_LALT | KMOD_LSHIFT, 0x2C00, true},
        {SDLK_q, KMOD_RALT | KMOD_MODE, 0, false}, // AltGr composes text
        {SDLK_c, KMOD_LCTRL, 3, true},
        {SDLK_SEMICOLON, KMOD_LCTRL, 0, true},
        {SDLK_RETURN, KMOD_LALT, pc::kHostFullScreen, true},
        {SDLK_PRINTSCREEN, KMOD_NONE, pc::kHostScreenshot, true},
    };
    for (const KeyCase& c : cases) {
        pc::KeyTranslation t = pc::translate_sdl_key(c.sym, c.mod);
        EXPECT_EQ(t.code, c.code) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
        EXPECT_EQ(t.drop_text, c.drop) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
    }
    // Every letter with Alt is its own scan code, none shared.
    std::set<int> codes;
    // SDL's letter symbols are consecutive, so the loop covers a to z. The set merges equal codes,
    // so two letters sharing one would leave fewer than 26.
    for (SDL_Keycode k = SDLK_a; k <= SDLK_z; ++k)
        codes.insert(pc::translate_sdl_key(k, KMOD_LALT).code);
    EXPECT_EQ(codes.size(), 26u);
}

} // namespace
