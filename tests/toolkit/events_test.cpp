// Keyboard and mouse events: order of the stream, the record, regions, queue and ring limits,
// the idle hook, hot keys, confinement, double clicks, dragging and scroll bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events_test_util.h"
#include "platform/graphics.h"

namespace {
using namespace tktest;

class EventsTest : public EventTest {};

TEST_F(EventsTest, KeysArriveAsTheirCodesWithAKeyRecord) {
    for (int k : {KEY_F1, KEY_ALT_X, KEY_ENTER, int('a'), KEY_SHIFT_TAB})
        pc::headless_key(k);
    for (int want : {KEY_F1, KEY_ALT_X, KEY_ENTER, int('a'), KEY_SHIFT_TAB}) {
        Mouse_State m{};
        m.col = 5;
        ASSERT_EQ(s_getkey(&m), want);
        EXPECT_EQ(m.event_code, want);
        EXPECT_EQ(m.x, -1);
        EXPECT_EQ(m.y, 0);
        EXPECT_EQ(m.col, 0);
        EXPECT_EQ(m.row, 0);
        EXPECT_EQ(m.window, nullptr);
        EXPECT_EQ(m.control, nullptr);
    }
}

TEST_F(EventsTest, EventsComeBeforeKeysThatArrivedFirst) {
    pc::headless_key('k');
    click(cx(40), cy(12));
    EXPECT_EQ(codes_until('k'), (std::vector<Uword>{EV_LPRESS, EV_LRELEASE}));
}

TEST_F(EventsTest, UngetkeyPutsAKeyInFrontWithAKeyRecord) {
    pc::headless_key('a');
    ASSERT_EQ(k_ungetkey(KEY_ESC), 0);
    Mouse_State m{};
    EXPECT_EQ(s_getkey(&m), KEY_ESC);
    EXPECT_EQ(m.x, -1);
    EXPECT_EQ(s_getkey(&m), 'a');
}

TEST_F(EventsTest, KeyRingHoldsSixtyFourCodes) {
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(k_addkey(Uword(100 + i)), 0);
    EXPECT_EQ(k_addkey(1), -1);
    EXPECT_EQ(ex_werrno, E_KEYRING_FULL);
    EXPECT_EQ(ex_werrfunc, 151);
    EXPECT_EQ(k_ungetkey(1), -1);
    EXPECT_EQ(ex_werrfunc, 97);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(k_getkey(), Uword(100 + i));
    EXPECT_EQ(k_ready(), 0);
}

TEST_F(EventsTest, RecordNamesWindowAndBufferCell) {
    Window w = w_open(10, 5, 20, 6); // bordered: border at column 9 and 30, rows 4 and 11
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w_size(w, 40, 10), 0);
    ASSERT_EQ(w_viewscroll(w, 3, 2), 0);
    struct {
        int sc, sr;
        bool inwin;
        int col, row;
    } cases[] = {
        {10, 5, true, 3, 2},   // view's top-left cell: plus the scroll position
        {29, 10, true, 22, 7}, // view's bottom-right cell
        {9, 5, true, -1, 2},   // left border: left of the view stays negative
        {30, 5, true, 40, 2},  // right border: the buffer width
        {12, 11, true, 5, 10}, // bottom border: the buffer height
        {12, 4, true, 5, -1},  // top border
        {50, 20, false, -1, -1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sc << "," << c.sr);
        pc::headless_mouse(cx(c.sc), cy(c.sr), 1);
        Mouse_State m{};
        ASSERT_EQ(s_getkey(&m), EV_LPRESS);
        EXPECT_EQ(m.window, c.inwin ? w : nullptr);
        EXPECT_EQ(m.col, c.col);
        EXPECT_EQ(m.row, c.row);
        EXPECT_EQ(m.x, cx(c.sc));
        EXPECT_EQ(m.y, cy(c.sr));
        EXPECT_EQ(m.buttons, 1);
        EXPECT_EQ(m.count, 1);
        EXPECT_EQ(m.time, pc::ms_since_midnight());
        pc::headless_mouse(cx(c.sc), cy(c.sr), 0);
        ASSERT_EQ(s_getkey(&m), EV_LRELEASE);
        EXPECT_EQ(m.buttons, 0);
    }
}

TEST_F(EventsTest, MovesAreQueuedPerHeldButtonOnlyWhenTheCellChanges) {
    pc::headless_mouse(cx(5), cy(5), 0);
    pc::headless_mouse(cx(5) + 2, cy(5) + 1, 0); // same cell: nothing new
    pc::headless_key('z');
    EXPECT_EQ(codes_until('z'), (std::vector<Uword>{EV_MOVE}));
    pc::headless_mouse(cx(5), cy(5), 3);
    pc::headless_mouse(cx(6), cy(5), 3);
    pc::headless_key('z');
    EXPECT_EQ(codes_until('z'), (std::vector<Uword>{EV_LPRESS, EV_RPRESS, EV_LDRAG, EV_RDRAG}));
}

int region_calls = 0;
Mouse_State seen_event{};
void count_region(Mouse_State* m) {
    ++region_calls;
    seen_event = *m;
}
// Reads the stream again from inside the handler: its own region must not be re-entered.
void nested_region(Mouse_State*) {
    ++region_calls;
    Mouse_State m{};
    seen_event.event_code = s_getkey(&m);
}

TEST_F(EventsTest, RegionConsumesItsEventAndOthersPassThrough) {
    Window w = w_open(10, 5, 20, 6);
    ASSERT_EQ(s_activate(w, 0, 0, 4, 2, count_region, EV_LPRESS), 0);
    click(cx(11), cy(6));                 // inside: left press consumed
    pc::headless_mouse(cx(11), cy(6), 2); // right press there: returned
    pc::headless_mouse(cx(11), cy(6), 0);
    pc::headless_key('z');
    // One poll reports the presses of each button, then the releases.
    EXPECT_EQ(codes_until('z'), (std::vector<Uword>{EV_RPRESS, EV_LRELEASE, EV_RRELEASE}));
    EXPECT_EQ(region_calls, 1);
    EXPECT_EQ(seen_event.col, 1);
    EXPECT_EQ(seen_event.row, 1);
    click(cx(16), cy(6)); // column 6: outside the region
    pc::headless_key('z');
    EXPECT_EQ(codes_until('z'), (std::vector<Uword>{EV_LPRESS, EV_LRELEASE}));
    EXPECT_EQ(region_calls, 1);
    EXPECT_EQ(s_activate(w, 0, 0, 1, 1, static_cast<S_Handler>(nullptr), EV_LPRESS), -1);
    EXPECT_EQ(ex_werrno, E_NO_FUNCTION);
    EXPECT_EQ(s_activate(nullptr, 0, 0, 1, 1, count_region, EV_LPRESS), -1);
    EXPECT_EQ(ex_werrno, E_NOT_WINDOW);
}

TEST_F(EventsTest, BusyRegionIsNotReentered) {
    region_calls = 0; // the tests of one process share the counter
    Window w = w_open(10, 5, 20, 6);
    ASSERT_EQ(s_activate(w, 0, 0, 0x7FFF, 0x7FFF, nested_region, EV_LPRESS), 0);
    pc::headless_mouse(cx(12), cy(6), 1);
    pc::headless_mouse(cx(12), cy(6), 0);
    pc::headless_mouse(cx(12), cy(6), 1);
    // The first press runs the handler, which reads the stream: the next event is the release,
    // and the driver reported both presses as one with count 2.
    pc::headless_key('z');
    const auto codes = codes_until('z');
    EXPECT_EQ(region_calls, 1);
    EXPECT_EQ(seen_event.event_code, EV_LRELEASE);
    EXPECT_TRUE(codes.empty());
}

TEST_F(EventsTest, AnchoredRegionCoordinatesFollowViewAndBuffer) {
    Window w = w_open(10, 5, 20, 6);
    ASSERT_EQ(w_size(w, 40, 10), 0);
    ASSERT_EQ(w_viewscroll(w, 5, 0), 0);
    // 0x7FFE: the view's last column (buffer column 5 + 19 = 24); 100: beyond the buffer, so
    // the buffer width (the right border cell).
    ASSERT_EQ(s_activate(w, 0x7FFE, 0, 0x7FFE, 0x7FFF, count_region, EV_LPRESS), 0);
    ASSERT_EQ(s_activate(w, 100, 0, 100, 0x7FFF, count_region, EV_RPRESS), 0);
    // Corners swapped are put right: buffer columns 6 to 8, rows 1 to 3.
    ASSERT_EQ(s_activate(w, 8, 3, 6, 1, count_region, EV_MPRESS), 0);
    struct {
        int sc, sr, buttons;
        bool taken;
    } cases[] = {
        {29, 6, 1, true}, {28, 6, 1, false}, {30, 6, 2, true}, {29, 6, 2, false},
        {11, 6, 4, true}, {10, 7, 4, false}, {13, 8, 4, true}, {13, 9, 4, false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sc << "," << c.sr << " b" << c.buttons);
        region_calls = 0;
        pc::headless_mouse(cx(c.sc), cy(c.sr), c.buttons);
        pc::headless_mouse(cx(c.sc), cy(c.sr), 0);
        pc::headless_key('z');
        const auto codes = codes_until('z');
        EXPECT_EQ(region_calls, c.taken ? 1 : 0);
        EXPECT_EQ(codes.size(), c.taken ? 1u : 2u);
    }
    ASSERT_EQ(s_deactivate(w, 0x7FFE, 0, 0x7FFE, 0x7FFF, 0), 0);
    region_calls = 0;
    click(cx(29), cy(6));
    pc::headless_key('z');
    codes_until('z');
    EXPECT_EQ(region_calls, 0);
}

TEST_F(EventsTest, FocusLimitsRegionHandlersToItsWindow) {
    Window a = w_open(2, 2, 10, 5);
    Window b = w_open(40, 2, 10, 5);
    ASSERT_EQ(s_activate(a, 0, 0, 0x7FFF, 0x7FFF, count_region, EV_LPRESS), 0);
    EXPECT_EQ(s_setfocus(b), nullptr);
    click(cx(3), cy(3));
    Mouse_State m{};
    EXPECT_EQ(s_getkey(&m), EV_LPRESS); // matched, but the focus is elsewhere
    EXPECT_EQ(region_calls, 0);
    EXPECT_EQ(s_getkey(&m), EV_LRELEASE);
    EXPECT_EQ(s_setfocus(a), b);
    click(cx(3), cy(3));
    EXPECT_EQ(s_getkey(&m), EV_LRELEASE);
    EXPECT_EQ(region_calls, 1);
    pc::headless_key('q');
    EXPECT_EQ(s_getkey(&m), 'q');
    EXPECT_EQ(m.window, a); // a key names the focus window
}

TEST_F(EventsTest, QueueHoldsSixteenEventsAndDropsFurtherMouseEvents) {
    pc::headless_advance(1000000);
    Mouse_State m{};
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(s_send_message(Uword(0xD000 + i), &m), 0xD000 + i);
    EXPECT_EQ(s_send_message(0xD100, &m), -1);
    EXPECT_EQ(s_ungetkey(&m), -1);
    click(cx(3), cy(3)); // lost: the queue is full when the mouse is polled
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(s_getkey(&m), 0xD000 + i);
        EXPECT_EQ(m.time, 1000u); // filled in when posted with 0
    }
    // Only the pointer's new place is reported once there is room again.
    pc::headless_key('z');
    EXPECT_EQ(codes_until('z'), std::vector<Uword>{EV_MOVE});
}

int idle_calls = 0, idle_depth = 0, idle_max_depth = 0;
long last_keycount = -1;
void idle(long keycount, long) {
    ++idle_calls;
    last_keycount = keycount;
    ++idle_depth;
    idle_max_depth = std::max(idle_max_depth, idle_depth);
    k_ready(); // polling from the idle hook must not call it again
    --idle_depth;
    pc::host_wake_after(10000);
    if (idle_calls == 5) pc::headless_key('x');
}

TEST_F(EventsTest, WaitingRunsTheIdleHookWithoutReenteringItOrSpinning) {
    ASSERT_TRUE(pc::headless_load_script("wait 10\n", nullptr));
    k_idle(idle);
    const uint64_t t0 = pc::usec_now64();
    Mouse_State m{};
    EXPECT_EQ(s_getkey(&m), 'x');
    EXPECT_GE(idle_calls, 5);
    EXPECT_EQ(idle_max_depth, 1);
    EXPECT_EQ(last_keycount, 0);
    // Between idle calls the host slept until the wake-up the hook asked for.
    EXPECT_GE(pc::usec_now64() - t0, 4u * 10000u);
    EXPECT_EQ(ex_keycount, 1u);
    k_idle(nullptr);
}

// An idle hook that feeds the stream itself, as a program may: what it queues is read at
// once. (With nothing else to come, a headless wait would end the run instead.)
void idle_queues_key(long, long) {
    k_addkey(KEY_ESC);
}
void idle_posts_event(long, long) {
    s_send_message(BTN_LOOP, nullptr);
}

TEST_F(EventsTest, WhatTheIdleHookQueuesIsReadWithoutWaiting) {
    k_idle(idle_queues_key);
    EXPECT_EQ(k_getkey(), KEY_ESC);
    Mouse_State m{};
    EXPECT_EQ(s_getkey(&m), KEY_ESC);
    k_idle(idle_posts_event);
    EXPECT_EQ(s_getkey(&m), BTN_LOOP);
    k_idle(nullptr);
}

int hot_key_seen = 0;
void hot(Uword key) {
    hot_key_seen = key;
}

TEST_F(EventsTest, HotKeysAreTakenOnceSwitchedOnAndFollowTheFocus) {
    Window a = w_open(2, 2, 10, 5);
    Window b = w_open(40, 2, 10, 5);
    ASSERT_EQ(k_activate(KEY_F1, hot, nullptr), 0);
    ASSERT_EQ(k_activate(KEY_F2, hot, b), 0);
    EXPECT_EQ(k_activate(KEY_F3, nullptr, nullptr), -1);
    EXPECT_EQ(ex_werrno, E_NO_FUNCTION);
    pc::headless_key(KEY_F1);
    EXPECT_EQ(k_getkey(), KEY_F1); // hot keys are off until switched on
    ASSERT_EQ(k_activate(-1, nullptr, nullptr), 0);
    for (int k : {KEY_F1, int('a'), KEY_F2, int('b')})
        pc::headless_key(k);
    EXPECT_EQ(k_getkey(), 'a');
    EXPECT_EQ(hot_key_seen, KEY_F1);
    EXPECT_EQ(k_getkey(), KEY_F2); // bound to b, and b has no focus
    hot_key_seen = 0;
    EXPECT_EQ(k_getkey(), 'b');
    s_setfocus(b);
    pc::headless_key(KEY_F2);
    pc::headless_key('c');
    EXPECT_EQ(k_getkey(), 'c');
    EXPECT_EQ(hot_key_seen, KEY_F2);
    s_setfocus(a);
    ASSERT_EQ(w_add_subwindow(a, b, nullptr), 0); // the focus on b's parent counts too
    hot_key_seen = 0;
    pc::headless_key(KEY_F2);
    pc::headless_key('d');
    EXPECT_EQ(k_getkey(), 'd');
    EXPECT_EQ(hot_key_seen, KEY_F2);
}

TEST_F(EventsTest, PointerIsConfinedToTheDialogView) {
    Window w = w_open(10, 5, 20, 6);
    ASSERT_EQ(s_wlimit(w), 0);
    int x = 0, y = 0, b = 0;
    pc::headless_mouse(0, 0, 0);
    pc::mouse_get(&x, &y, &b);
    EXPECT_EQ(x, 10 * 8);
    EXPECT_EQ(y, 5 * 14);
    pc::headless_mouse(639, 349, 0);
    pc::mouse_get(&x, &y, &b);
    EXPECT_EQ(x, 29 * 8);
    EXPECT_EQ(y, 10 * 14);
    // A press counts anywhere in the view's last cells, and nowhere beyond them.
    int count = 0;
    pc::headless_mouse(30 * 8 - 1, 11 * 14 - 1, 1);
    pc::headless_mouse(30 * 8 - 1, 11 * 14 - 1, 0);
    pc::mouse_press_info(0, &count, &x, &y);
    EXPECT_EQ(count, 1);
    pc::headless_mouse(30 * 8, 11 * 14 - 1, 1);
    pc::headless_mouse(30 * 8, 11 * 14 - 1, 0);
    pc::mouse_press_info(0, &count, &x, &y);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(s_wlimit(nullptr), 0);
    pc::headless_mouse(639, 349, 0);
    pc::mouse_get(&x, &y, &b);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 349);
    w_close(w);
    EXPECT_EQ(s_wlimit(w), -1);
    EXPECT_EQ(ex_werrno, E_NOT_WINDOW);
}

TEST_F(EventsTest, DoubleClickWithinAndBeyondTheLimit) {
    Mouse_State first{};
    pc::headless_mouse(cx(3), cy(3), 1);
    ASSERT_EQ(s_getkey(&first), EV_LPRESS);
    pc::headless_mouse(cx(3), cy(3), 0);
    pc::headless_mouse(cx(3), cy(3), 1);
    EXPECT_EQ(s_dblclick(&first, 500), 1); // the release is dropped, the press counts

    pc::headless_mouse(cx(3), cy(3), 0);
    pc::headless_key('z');
    codes_until('z');
    Mouse_State m{};
    pc::headless_mouse(cx(3), cy(3), 1);
    ASSERT_EQ(s_getkey(&first), EV_LPRESS);
    pc::headless_mouse(cx(3), cy(3), 0);
    ASSERT_EQ(s_getkey(&m), EV_LRELEASE);
    pc::headless_advance(600000);
    pc::headless_mouse(cx(3), cy(3), 1);
    EXPECT_EQ(s_dblclick(&first, 500), 0);
    EXPECT_EQ(s_getkey(&m), EV_LPRESS); // too late: put back for the caller

    first.count = 2;
    EXPECT_EQ(s_dblclick(&first, 1), 1);
}

TEST_F(EventsTest, ThumbArithmetic) {
    struct {
        int pos, n, r, cell;
    } thumbs[] = {
        {0, 10, 100, 1}, {50, 10, 100, 6}, {99, 10, 100, 10}, {100, 10, 100, 10},
        {3, 5, 0, 1},    {0, 0, 10, 1},    {7, 1, 7, 1},
    };
    for (auto t : thumbs)
        EXPECT_EQ(s_thumbcell(int16_t(t.pos), int16_t(t.n), int16_t(t.r)), t.cell);
    // The proportional position of every track cell puts the thumb back in that cell.
    for (int n : {1, 3, 10, 17}) {
        for (int r : {1, 5, 10, 20, 100, 999}) {
            for (int c = 1; c <= n; ++c) {
                const int16_t pos = s_thumbpos(int16_t(c), int16_t(n), int16_t(r));
                ASSERT_GE(pos, 0);
                ASSERT_LE(pos, r);
                if (r >= 2 * n) {
                    EXPECT_EQ(s_thumbcell(pos, int16_t(n), int16_t(r)), c) << n << " " << r;
                }
            }
        }
    }
    EXPECT_EQ(s_thumbpos(0, 0, 0), 0);
}

TEST_F(EventsTest, ScrollBarShowsThePositionAndScrollsOnItsArrow) {
    Window w = w_open(10, 5, 20, 6);
    ASSERT_EQ(w_size(w, 20, 30), 0);
    Window bar = s_scrollbar(w, 1, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(cell(30, 5).ch, 24);  // up arrow on the right border
    EXPECT_EQ(cell(30, 10).ch, 25); // down arrow
    EXPECT_EQ(cell(30, 6).ch, 178); // thumb in the first track cell
    EXPECT_EQ(cell(30, 7).ch, 176);
    click(cx(30), cy(10)); // down arrow: one line, released at once so no repeat
    pc::headless_key('z');
    codes_until('z');
    EXPECT_EQ(w_info(w, WI_VSCROLL), 1);
    ASSERT_EQ(w_viewscroll(w, 0, 24), 0); // the end of the range: thumb in the last track cell
    EXPECT_EQ(cell(30, 9).ch, 178);
    EXPECT_EQ(cell(30, 6).ch, 176);
    pc::headless_mouse(cx(30), cy(7), 2); // right button in the track: proportional position
    pc::headless_mouse(cx(30), cy(7), 0);
    pc::headless_key('z');
    codes_until('z');
    EXPECT_EQ(w_info(w, WI_VSCROLL), s_thumbpos(2, 4, 24));
    EXPECT_EQ(s_scrollbar(bar, 1, nullptr), nullptr);
    EXPECT_EQ(ex_werrno, E_BAR_ON_BAR);
    EXPECT_EQ(w_close(w), 0); // the bar closes with its window
    EXPECT_EQ(w_info(bar, WI_HSCROLL), -1);
}

// Both bars of a 20 x 6 view at screen cell (10, 5) follow every view size: each keeps to the
// border beside the view, as long as the view, and nothing of the old bar is left behind.
TEST_F(EventsTest, ScrollBarsFollowTheViewWhenItIsResized) {
    Window w = w_open(10, 5, 20, 6);
    ASSERT_EQ(w_size(w, 40, 30), 0);
    Window vbar = s_scrollbar(w, 1, nullptr);
    Window hbar = s_scrollbar(w, 0, nullptr);
    ASSERT_NE(vbar, nullptr);
    ASSERT_NE(hbar, nullptr);
    struct Size {
        int16_t w, h;
    };
    for (Size z : {Size{20, 4}, Size{14, 4}, Size{14, 9}, Size{25, 9}, Size{20, 6}}) {
        SCOPED_TRACE(testing::Message() << z.w << " x " << z.h);
        ASSERT_EQ(w_viewsize(w, z.w, z.h), 0);
        const int right = 10 + z.w, bottom = 5 + z.h; // border column and row
        EXPECT_EQ(w_info(vbar, WI_COLUMN), right);
        EXPECT_EQ(w_info(vbar, WI_ROW), 5);
        EXPECT_EQ(w_info(vbar, WI_VHEIGHT), z.h);
        EXPECT_EQ(w_info(vbar, WI_BHEIGHT), z.h);
        EXPECT_EQ(w_info(hbar, WI_COLUMN), 10);
        EXPECT_EQ(w_info(hbar, WI_ROW), bottom);
        EXPECT_EQ(w_info(hbar, WI_VWIDTH), z.w);
        EXPECT_EQ(w_info(hbar, WI_BWIDTH), z.w);
        EXPECT_EQ(cell(right, 5).ch, 24);
        EXPECT_EQ(cell(right, bottom - 1).ch, 25);
        EXPECT_EQ(cell(right, 6).ch, 178); // scrolled to the top: thumb in the first track cell
        EXPECT_EQ(cell(10, bottom).ch, 27);
        EXPECT_EQ(cell(right - 1, bottom).ch, 26);
        EXPECT_EQ(cell(right, bottom).ch, 217); // the corner stays the window's
        EXPECT_EQ(cell(right, bottom + 1).ch, ' ');
        EXPECT_EQ(cell(right + 1, 5).ch, ' ');
    }
    // The thumb still shows the position within the new range.
    ASSERT_EQ(w_viewscroll(w, 0, 24), 0);
    EXPECT_EQ(cell(30, 9).ch, 178);
    EXPECT_EQ(w_close(w), 0);
    EXPECT_EQ(w_info(vbar, WI_HSCROLL), -1);
    EXPECT_EQ(w_info(hbar, WI_HSCROLL), -1);
}

// A press on the bottom-right border corner resizes the view while the button is held: by
// the pointer's movement in cells, never beyond the buffer and never below one cell.
TEST_F(EventsTest, DraggingTheCornerResizesTheViewWithinItsBuffer) {
    Window w = w_open(10, 5, 20, 6);
    ASSERT_EQ(w_size(w, 30, 12), 0);
    Window bar = s_scrollbar(w, 1, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(s_activate(w, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, s_wsize, EV_LPRESS), 0);
    struct Drag {
        int tocol, torow, w, h;
    };
    int col = 30, row = 11; // the corner's screen cell
    for (Drag d : {Drag{27, 9, 17, 4}, Drag{70, 24, 30, 12}, Drag{0, 0, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "to " << d.tocol << "," << d.torow);
        std::string script = "press " + std::to_string(cx(col)) + " " + std::to_string(cy(row)) +
                             "\nmove " + std::to_string(cx(d.tocol)) + " " +
                             std::to_string(cy(d.torow)) + "\nrelease " +
                             std::to_string(cx(d.tocol)) + " " + std::to_string(cy(d.torow)) + "\n";
        ASSERT_TRUE(pc::headless_load_script(script, nullptr));
        Mouse_State m{};
        while (s_getkey(&m) != EV_LRELEASE) {
        }
        EXPECT_EQ(w_info(w, WI_VWIDTH), d.w);
        EXPECT_EQ(w_info(w, WI_VHEIGHT), d.h);
        EXPECT_EQ(w_info(w, WI_COLUMN), 10);     // the top-left corner stays
        EXPECT_EQ(w_info(bar, WI_VHEIGHT), d.h); // and the scroll bar goes with the border
        EXPECT_EQ(w_info(bar, WI_COLUMN), 10 + d.w);
        EXPECT_EQ(cell(10 + d.w, 5 + d.h).ch, 217);
        col = 10 + d.w;
        row = 5 + d.h;
    }
}

// The toolkit's pointer count stays the driver's: screen writes hide and show the pointer
// through it, and showing never counts above visible.
TEST_F(EventsTest, PointerCountFollowsTheDriverThroughScreenWrites) {
    EXPECT_EQ(ex_mouse.visible, 0);
    EXPECT_TRUE(pc::mouse_visible());
    Window w = w_open(10, 5, 20, 6);
    ASSERT_EQ(w_putsat(w, 0, 0, "shown while written"), 0);
    EXPECT_EQ(ex_mouse.visible, 0);
    EXPECT_TRUE(pc::mouse_visible());
    s_hidepointer();
    s_hidepointer();
    ASSERT_EQ(w_putsat(w, 0, 1, "written while hidden"), 0);
    ASSERT_EQ(w_moveto(w, 12, 6), 0);
    EXPECT_EQ(ex_mouse.visible, -2);
    s_showpointer();
    EXPECT_EQ(ex_mouse.visible, -1);
    EXPECT_FALSE(pc::mouse_visible());
    s_showpointer();
    s_showpointer();
    EXPECT_EQ(ex_mouse.visible, 0);
    EXPECT_TRUE(pc::mouse_visible());
    s_hidepointer(); // a hide now must hide: the extra show was not counted
    EXPECT_FALSE(pc::mouse_visible());
    EXPECT_EQ(w_close(w), 0);
    EXPECT_EQ(ex_mouse.visible, -1);
    EXPECT_FALSE(pc::mouse_visible());
}

// Dragging out of a window's view scrolls it one line towards the pointer every sbarspeed
// milliseconds (the first step at once), on each axis the pointer has left; back inside, or
// at the end of the range, it stays where it is.
TEST_F(EventsTest, DraggingOutsideTheViewScrollsTowardsThePointer) {
    Window w = w_open(10, 5, 20, 6); // view cells 10..29 x 5..10
    ASSERT_EQ(w_size(w, 24, 12), 0); // ranges: 4 columns, 6 lines
    ASSERT_EQ(s_activate(w, 0, 0, 23, 11, s_outside_scroll, EV_LPRESS), 0);
    auto at = [](int col, int row) {
        return std::to_string(cx(col)) + " " + std::to_string(cy(row));
    };
    // Each drag presses inside, moves, holds for a while and releases; the view's scroll
    // position afterwards, carried on to the next drag.
    struct Drag {
        std::string steps;
        int hscroll, vscroll;
    };
    const Drag drags[] = {
        {"move " + at(15, 14) + "\nwait 0.35\n", 0, 4}, // below: now, +100, +200, +300 ms
        {"move " + at(15, 8) + "\nwait 0.5\n", 0, 4},   // inside: nothing
        {"move " + at(15, 14) + "\nwait 1\n", 0, 6},    // held at the end of the range
        {"move " + at(5, 2) + "\nwait 0.15\n", 0, 4},   // above and left: two lines up, no
                                                        // columns to the left of 0
        {"move " + at(35, 7) + "\nwait 0.25\n", 3, 4},  // right, on a row of the view
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.steps);
        std::string script = "press " + at(15, 8) + "\n" + d.steps + "release " + at(15, 8) + "\n";
        ASSERT_TRUE(pc::headless_load_script(script, nullptr));
        Mouse_State m{};
        while (s_getkey(&m) != EV_LRELEASE) {
        }
        EXPECT_EQ(w_info(w, WI_HSCROLL), d.hscroll) << "columns";
        EXPECT_EQ(w_info(w, WI_VSCROLL), d.vscroll) << "lines";
    }
    Mouse_State none{};
    EXPECT_EQ(s_outside_scroll(&none), -1); // no window, no button
}

TEST_F(EventsTest, DraggingTheTopBorderMovesTheWindowWithinTheScreen) {
    Window w = w_open(10, 5, 20, 6);
    ASSERT_EQ(s_activate(w, -1, -1, 0x7FFF, -1, s_wmove, EV_LPRESS), 0);
    ASSERT_TRUE(
        pc::headless_load_script("press 120 60\nmove 160 88\nmove 0 0\nrelease 0 0\n", nullptr));
    Mouse_State m{};
    while (s_getkey(&m) != EV_LRELEASE) {
    }
    // 120,60 is cell 15,4 (the top border); the window followed by 5,2 and then went as far
    // towards the top-left as its border allows.
    EXPECT_EQ(w_info(w, WI_COLUMN), 1);
    EXPECT_EQ(w_info(w, WI_ROW), 1);
}

int repaints = 0;
// Stands for the program's pixels under its windows: the whole screen in red.
void paintred() {
    ++repaints;
    setfillstyle(SOLID_FILL, 4);
    bar(0, 0, getmaxx(), getmaxy());
}

TEST_F(EventsTest, ADragRepaintsThePixelsUnderTheWindowsThenTheWindowOverThem) {
    Window w = w_open(10, 5, 20, 6);
    ASSERT_EQ(s_activate(w, -1, -1, 0x7FFF, -1, s_wmove, EV_LPRESS), 0);
    s_pixelrepaint(paintred);
    // Two moves of a cell each, then one that stays in the same cell.
    ASSERT_TRUE(pc::headless_load_script(
        "press 120 60\nmove 128 60\nmove 136 60\nmove 138 60\nrelease 138 60\n", nullptr));
    Mouse_State m{};
    while (s_getkey(&m) != EV_LRELEASE) {
    }
    EXPECT_EQ(w_info(w, WI_COLUMN), 12);
    EXPECT_EQ(repaints, 2);
    // The window (border at cells 11..32 x 4..11) is drawn over the red, and only it.
    int red = 0;
    for (int y = 4 * 14; y < 12 * 14; ++y)
        for (int x = 11 * 8; x < 33 * 8; ++x)
            red += pixel(x, y) == 4;
    EXPECT_EQ(red, 0);
    EXPECT_EQ(pixel(10 * 8 + 4, 8 * 14), 4);
    EXPECT_EQ(pixel(34 * 8 + 4, 8 * 14), 4);
    s_pixelrepaint(nullptr);
}

int border_calls = 0;
void border_button(Mouse_State*) {
    ++border_calls;
}

TEST_F(EventsTest, BorderButtonShowsItsGlyphAndAnswersAPress) {
    Window w = w_open(10, 5, 20, 6);
    ASSERT_EQ(s_button(w, 7, 'X', 0x4F, 0, border_button), 0);
    EXPECT_EQ(cell(29, 4).ch, 'X');
    EXPECT_EQ(cell(29, 4).attr, 0x4F);
    click(cx(29), cy(4));
    pc::headless_key('z');
    codes_until('z');
    EXPECT_EQ(border_calls, 1);
    EXPECT_EQ(s_button(w, 8, 'X', -1, 0, border_button), -1);
    EXPECT_EQ(ex_werrno, E_BORDER_POSITION);
    d_change(D_WBRDTYPE, 0xFFFF);
    Window plain = w_open(40, 15, 5, 3);
    EXPECT_EQ(s_button(plain, 1, 'X', -1, 0, border_button), -1);
    EXPECT_EQ(ex_werrno, E_NO_BORDER);
}

} // namespace
