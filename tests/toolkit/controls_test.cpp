// Controls: the main window's button bar, button geometry and drawing, mouse behaviours,
// disabled controls, check boxes, radio groups, field controls, items and errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "events_test_util.h"
#include "toolkit/internal/control.h"
#include "toolkit/internal/field.h"

namespace {
using namespace tktest;

class ControlsTest : public EventTest {
  protected:
    Window w = nullptr;
    void SetUp() override {
        EventTest::SetUp();
        w = w_open(1, 1, 78, 23); // the main window: view from screen cell 1,1
        ASSERT_NE(w, nullptr);
    }
    // Screen cell of buffer cell (col, row) of w.
    static int sx(int col) { return col + 1; }
    static int sy(int row) { return row + 1; }
};

TEST_F(ControlsTest, ButtonBarButtonsPostOnTheLeftPressAndGreyOut) {
    Control b = c_add_button(w, " Loop  ", 2, 18, BTN_LOOP, 0x80);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(c_read(b, CI_COLUMN), 2); // no frame, no shadow: exactly where it was asked
    EXPECT_EQ(c_read(b, CI_WIDTH), 7);
    EXPECT_EQ(c_read(b, CI_HEIGHT), 1);
    EXPECT_EQ(c_read(b, CI_FLAGS) & 0x37, 0x11);
    EXPECT_EQ(row_text(sy(18), sx(2), 7), " Loop  ");
    EXPECT_EQ(cell(sx(3), sy(18)).attr, 7);

    click(cx(sx(4)), cy(sy(18)));
    pc::headless_key('z');
    std::vector<Uword> codes = codes_until('z');
    EXPECT_EQ(std::count(codes.begin(), codes.end(), BTN_LOOP), 1);

    EXPECT_EQ(c_change(b, CI_DISABLED, 1, 1), 0);
    EXPECT_EQ(cell(sx(3), sy(18)).attr, 0x78);
    click(cx(sx(4)), cy(sy(18)));
    c_change(b, CI_PRESSED, 1, 1); // nor does activating it do anything
    pc::headless_key('z');
    codes = codes_until('z');
    EXPECT_EQ(std::count(codes.begin(), codes.end(), BTN_LOOP), 0);

    EXPECT_EQ(c_change(b, CI_DISABLED, 0, 1), 1);
    EXPECT_EQ(cell(sx(3), sy(18)).attr, 7);
    EXPECT_EQ(c_change(b, CI_PRESSED, 1, 1), 0);
    Mouse_State m{};
    EXPECT_EQ(s_getkey(&m), BTN_LOOP);
    EXPECT_EQ(m.control, b);
    EXPECT_EQ(c_read(b, CI_PRESSED), 0); // activation clears the pushed-in flag
}

TEST_F(ControlsTest, DefaultFlagsGiveFrameAndShadowThatStartTwoColumnsLeft) {
    EXPECT_EQ(c_add_button(w, "  OK  ", 1, 5, KEY_ENTER, 0), nullptr);
    EXPECT_EQ(ex_werrno, E_CONTROL_OUTSIDE);
    EXPECT_EQ(ex_werrfunc, 129);
    EXPECT_EQ(c_getcontrol(w, 0), nullptr); // nothing left behind
    EXPECT_EQ(w->regions, nullptr);
    Control b = c_add_button(w, "  OK  ", 2, 5, KEY_ENTER, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(c_read(b, CI_COLUMN), 0);
    EXPECT_EQ(c_read(b, CI_ROW), 4);
    EXPECT_EQ(c_read(b, CI_WIDTH), 6 + 2 + 1);
    EXPECT_EQ(c_read(b, CI_HEIGHT), 1 + 2 + 1);
    EXPECT_EQ(c_read(b, CI_FLAGS) & 0x37, 0x21);
    // Frame in the first eight columns, shadow column at the ninth; bottom row from column 1.
    EXPECT_EQ(row_text(sy(4), sx(0), 9), std::string("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF\xDC"));
    EXPECT_EQ(row_text(sy(5), sx(0), 9), std::string("\xB3  OK  \xB3\xDB"));
    EXPECT_EQ(row_text(sy(7), sx(0), 9), std::string(" \xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"));
    EXPECT_EQ(cell(sx(8), sy(5)).attr, 0x78);
    EXPECT_EQ(c_add_button(w, "x", 77, 0, 1, 0), nullptr);
}

TEST_F(ControlsTest, ARowOfButtonsLooksWholeInEveryFocusState) {
    // Three framed, shadowed buttons eight columns apart, as the dialogs have them: each
    // frame lies over its left neighbour's shadow column. Whichever has the focus, and in
    // whatever order the focus went, the three frames and the shadow row are whole.
    Control b[3] = {c_add_button(w, "  OK  ", 5, 6, KEY_ENTER, 0),
                    c_add_button(w, "CANCEL", 13, 6, KEY_ESC, 0),
                    c_add_button(w, " HELP ", 21, 6, KEY_F1, 0)};
    for (Control c : b)
        ASSERT_NE(c, nullptr);
    const std::string top = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
                      bottom = "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9";
    const std::string rows[4] = {top + top + top + "\xDC",
                                 "\xB3  OK  \xB3\xB3"
                                 "CANCEL\xB3\xB3 HELP \xB3\xDB",
                                 bottom + bottom + bottom + "\xDB", " " + std::string(24, '\xDF')};
    const int orders[][4] = {{0, 1, 2, 0}, {2, 1, 0, 2}, {1, 0, 2, 1}, {1, 2, 1, 0}};
    for (const auto& order : orders) {
        for (int step = 0; step < 4; ++step) {
            for (int n = 0; n < 3; ++n)
                c_change(b[n], CI_FOCUS, n == order[step] ? 1 : 0, 1);
            for (int r = 0; r < 4; ++r)
                EXPECT_EQ(row_text(sy(5 + r), sx(3), 25), rows[r])
                    << "focus on " << order[step] << " (step " << step << "), row " << r;
        }
    }
    // A pushed-in button slides under its right neighbour and comes out whole again.
    c_change(b[1], CI_PRESSED, 1, 1);
    EXPECT_EQ(row_text(sy(5), sx(19), 9), top + "\xDC"); // HELP's frame stays on top
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(row_text(sy(5 + r), sx(3), 25), rows[r]) << r;
}

TEST_F(ControlsTest, ReleaseButtonPostsOnlyWhenReleasedOverItself) {
    Control b = c_add_button(w, " Go ", 10, 5, BTN_RESET, 0x200); // shadow: acts on release
    ASSERT_NE(b, nullptr);
    pc::headless_mouse(cx(sx(11)), cy(sy(5)), 1);
    pc::headless_mouse(cx(sx(40)), cy(sy(15)), 0);
    pc::headless_key('z');
    std::vector<Uword> codes = codes_until('z');
    EXPECT_EQ(std::count(codes.begin(), codes.end(), BTN_RESET), 0);
    EXPECT_EQ(row_text(sy(5), sx(10), 5), std::string(" Go \xDC")); // drawn out again

    click(cx(sx(11)), cy(sy(5)));
    pc::headless_key('z');
    codes = codes_until('z');
    EXPECT_EQ(std::count(codes.begin(), codes.end(), BTN_RESET), 1);
}

TEST_F(ControlsTest, PushedInButtonMovesItsFaceOverTheShadow) {
    w_putsat(w, 10, 5, "......");
    w_putsat(w, 10, 6, "......");
    Control b = c_add_button(w, "Ab", 10, 5, 1, 0x200);
    EXPECT_EQ(row_text(sy(5), sx(10), 4), std::string("Ab\xDC."));
    EXPECT_EQ(row_text(sy(6), sx(10), 4), std::string(".\xDF\xDF."));
    c_change(b, CI_PRESSED, 1, 0); // pressed, drawn pushed in; activation then clears it
    ASSERT_NE(w->controls, nullptr);
    w->controls->pressed = 1;
    c_draw(b);
    EXPECT_EQ(row_text(sy(5), sx(10), 4), std::string(".Ab."));
    EXPECT_EQ(row_text(sy(6), sx(10), 4), std::string("...."));
    c_delete(b);
    EXPECT_EQ(row_text(sy(5), sx(10), 4), std::string("...."));
}

// Where the pointer was each time a tracked button was drawn, and whether it was pushed in.
struct DrawSeen {
    int pressed, x;
};
std::vector<DrawSeen> draws_seen;
void record_draw(Control c) {
    int x = 0, y = 0, b = 0;
    pc::mouse_get(&x, &y, &b);
    draws_seen.push_back({c_read(c, CI_PRESSED), x});
}

// A button that acts on release takes the pointer one cell along with its face while it is
// pushed in, towards the shadow, and gives it back on the release; without a shadow the face
// stays and so does the pointer.
TEST_F(ControlsTest, PushedInFaceTakesThePointerAlong) {
    struct Case {
        Uword flags;
        int dx;
    };
    for (Case k : {Case{0x200, 8}, Case{0x100, -8}, Case{0x421, 0}}) {
        SCOPED_TRACE(testing::Message() << std::hex << k.flags);
        Control b = c_add_button(w, " Go ", 10, 5, BTN_RESET, k.flags);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(c_userdraw(b, record_draw), 0);
        draws_seen.clear();
        const int x0 = cx(sx(12)), y0 = cy(sy(5));
        const std::string script = "press " + std::to_string(x0) + " " + std::to_string(y0) +
                                   "\nrelease " + std::to_string(x0 + k.dx) + " " +
                                   std::to_string(y0) + "\n";
        ASSERT_TRUE(pc::headless_load_script(script, nullptr));
        std::vector<Uword> codes;
        Mouse_State m{};
        for (Uword c; (c = s_getkey(&m)) != EV_LRELEASE;)
            codes.push_back(c);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), BTN_RESET), 1);
        ASSERT_EQ(draws_seen.size(), 2u);
        EXPECT_EQ(draws_seen[0].pressed, 1);
        EXPECT_EQ(draws_seen[0].x, x0 + k.dx);
        EXPECT_EQ(draws_seen[1].pressed, 0);
        EXPECT_EQ(draws_seen[1].x, x0);
        int x = 0, y = 0, buttons = 0;
        pc::mouse_get(&x, &y, &buttons);
        EXPECT_EQ(x, x0);
        EXPECT_EQ(c_delete(b), 0);
    }
}

TEST_F(ControlsTest, HotKeyMarksAndMultiLineLabels) {
    Control b = c_add_button(w, "~L~oop\nLine two", 5, 3, 1, 0x2080);
    EXPECT_STREQ(c_get_textptr(b), "Loop\nLine two");
    EXPECT_EQ(c_read(b, CI_WIDTH), 8);
    EXPECT_EQ(c_read(b, CI_HEIGHT), 2);
    EXPECT_EQ(row_text(sy(3), sx(5), 8), "Loop    "); // left-aligned by 0x2000
    EXPECT_EQ(cell(sx(5), sy(3)).attr, 15);           // the hot key in bhighlight
    EXPECT_EQ(cell(sx(6), sy(3)).attr, 7);
    struct {
        const char* in;
        const char* text;
        int start, end;
    } marks[] = {
        {"A~~B", "A~B", 0, 0},
        {"~Open", "Open", 0, 1},
        {"Sa~ve~ as", "Save as", 2, 4},
    };
    for (auto& m : marks) {
        Control c = c_add_checkbox(w, m.in, 5, 10, 0, 0, nullptr);
        EXPECT_STREQ(c_get_textptr(c), m.text);
        EXPECT_EQ(c_read(c, CI_HKSTART), m.start);
        EXPECT_EQ(c_read(c, CI_HKEND), m.end);
        c_delete(c);
    }
}

TEST_F(ControlsTest, CheckBoxTogglesAndWritesItsVariable) {
    int16_t v = 1;
    Control c = c_add_checkbox(w, "Noise", 5, 8, 0xD0AA, 0, &v);
    EXPECT_EQ(row_text(sy(8), sx(5), 8), "[X]Noise");
    c_change(c, CI_PRESSED, 1, 1); // activation posts the code and toggles
    EXPECT_EQ(v, 0);
    EXPECT_EQ(row_text(sy(8), sx(5), 3), "[ ]");
    Mouse_State m{};
    EXPECT_EQ(s_getkey(&m), 0xD0AA);
    click(cx(sx(9)), cy(sy(8))); // press released over it: activation
    pc::headless_key('z');
    std::vector<Uword> codes = codes_until('z');
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0xD0AA), 1);
    EXPECT_EQ(v, 1);
    c_change(c, CI_FLAGS, 0x400 | 0x21, 0); // posts, leaves the mark alone
    c_change(c, CI_PRESSED, 1, 1);
    EXPECT_EQ(v, 1);
    Control after = c_add_checkbox(w, "Tail", 5, 9, 0, 0x21, nullptr); // box after the label
    EXPECT_EQ(row_text(sy(9), sx(5), 7), "Tail[ ]");
    EXPECT_NE(after, nullptr);
}

TEST_F(ControlsTest, RadioGroupsUnmarkOnlyTheirOwnMembers) {
    int16_t a = 1, b = 0, c = 0, x = 1, y = 0;
    Control ra = c_add_radio(w, " AUTO ", 5, 3, 0, 1, 0x1100, &a);
    Control rb = c_add_radio(w, " MANL ", 5, 4, 0, 1, 0x1100, &b);
    Control rc = c_add_radio(w, " HOLD ", 5, 5, 0, 1, 0x1100, &c);
    Control rx = c_add_radio(w, " PB ", 20, 3, 0, 2, 0x1100, &x);
    Control ry = c_add_radio(w, " GAIN ", 20, 4, 0, 2, 0x1100, &y);
    EXPECT_EQ(row_text(sy(3), sx(5), 3), "(\x07)");
    c_change(rb, CI_MARKED, 1, 1);
    EXPECT_EQ(c_read(ra, CI_MARKED), 0);
    EXPECT_EQ(c_read(rb, CI_MARKED), 1);
    EXPECT_EQ(c_read(rc, CI_MARKED), 0);
    EXPECT_EQ(c_read(rx, CI_MARKED), 1);
    EXPECT_EQ((std::vector<int>{a, b, c, x, y}), (std::vector<int>{0, 1, 0, 1, 0}));
    EXPECT_EQ(row_text(sy(3), sx(5), 3), "( )");
    click(cx(sx(8)), cy(sy(5))); // a click marks the third
    pc::headless_key('z');
    codes_until('z');
    EXPECT_EQ((std::vector<int>{a, b, c, x, y}), (std::vector<int>{0, 0, 1, 1, 0}));
    EXPECT_EQ(c_read(ry, CI_MARKED), 0);
}

TEST_F(ControlsTest, FieldControlPassesTabBackAndConsumesEnter) {
    Field f = f_create("SP High Limit: ", "___.__");
    f_picture(f, "999.99");
    Control fc = c_add_field(w, f, 3, 2, 0);
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(c_read(fc, CI_WIDTH), 15 + 6);
    EXPECT_EQ(c_get_field(fc), f);
    EXPECT_EQ(row_text(sy(2), sx(3), 21), "SP High Limit: 000.00");
    EXPECT_EQ(cell(sx(3), sy(2)).attr, 0x70);
    c_change(fc, CI_FOCUS, 1, 1);
    EXPECT_EQ(cell(sx(3), sy(2)).attr, 0x7F);

    for (int k : {int('1'), int('2'), int('.'), int('5'), KEY_TAB})
        pc::headless_key(k);
    c_change(fc, CI_PRESSED, 1, 1);
    EXPECT_EQ(row_text(sy(2), sx(18), 6), "012.50");
    Mouse_State m{};
    EXPECT_EQ(s_getkey(&m), KEY_TAB); // Tab is passed back to the caller's loop
    EXPECT_EQ(c_read(fc, CI_PRESSED), 0);

    for (int k : {int('7'), KEY_ENTER, int('z')})
        pc::headless_key(k);
    c_change(fc, CI_PRESSED, 1, 1);
    EXPECT_EQ(s_getkey(&m), 'z'); // Enter was consumed
    EXPECT_DOUBLE_EQ(f_getfloat(f), 712.5);
    EXPECT_EQ(f_gettermkeys()[0], 27); // the previous list is back
    EXPECT_EQ(f_gettermkeys()[1], 0);

    // A click on the field edits it with the cursor where the user clicked.
    click(cx(sx(3 + 15 + 4)), cy(sy(2)));
    for (int k : {int('9'), KEY_ESC, int('z')})
        pc::headless_key(k);
    EXPECT_EQ(codes_until('z'), std::vector<Uword>{}); // the editor read the release too
    EXPECT_DOUBLE_EQ(f_getfloat(f), 712.9);
}

TEST_F(ControlsTest, AClickOnAProtectedFieldIsTakenOnce) {
    Field f = f_create("Secret: ", "_____");
    f_setbuffer(f, "*****");
    f_protect(f, 1);
    Control fc = c_add_field(w, f, 3, 2, 0);
    ASSERT_NE(fc, nullptr);
    // The press was put back for an editor that never reads it, and the field took it again
    // for ever; a stuck run is ended by the alarm rather than hanging the suite.
    alarm(10);
    click(cx(sx(3 + 8 + 1)), cy(sy(2)));
    pc::headless_key('z');
    codes_until('z');
    alarm(0);
    EXPECT_EQ(row_text(sy(2), sx(3), 13), "Secret: *****");
    EXPECT_EQ(c_read(fc, CI_PRESSED), 0);
}

TEST_F(ControlsTest, DeletingAndClosingFreeControlsAndTheirFields) {
    EXPECT_EQ(c_delete(nullptr), 0);
    Field f = f_create("A: ", "__");
    Control fc = c_add_field(w, f, 3, 2, 0x100); // framed
    EXPECT_EQ(c_read(fc, CI_WIDTH), 3 + 2 + 2);
    EXPECT_EQ(c_read(fc, CI_HEIGHT), 3);
    Control b = c_add_button(w, "B", 10, 10, 1, 0x80);
    EXPECT_EQ(c_getcontrol(w, 0), b);
    EXPECT_EQ(c_getcontrol(w, 1), fc);
    EXPECT_EQ(c_get_field(b), nullptr);
    EXPECT_EQ(ex_werrno, E_NOT_FIELD_CONTROL);
    EXPECT_EQ(c_read(b, 43), -1);
    EXPECT_EQ(ex_werrno, E_CONTROL_ITEM);
    EXPECT_EQ(c_change(b, CI_CODE, 1, 0), -1);
    EXPECT_EQ(ex_werrno, E_CONTROL_ITEM);
    EXPECT_EQ(c_sethandler(b, nullptr), -1);
    EXPECT_EQ(ex_werrno, E_NO_FUNCTION);
    EXPECT_EQ(c_delete(fc), 0);
    EXPECT_EQ(f_free(f), -1); // went with its control
    EXPECT_EQ(ex_werrno, E_NOT_REGISTERED);
    EXPECT_EQ(c_read(fc, CI_KIND), -1);
    EXPECT_EQ(ex_werrno, E_CONTROL);
    EXPECT_EQ(row_text(sy(1), sx(3), 7), "       ");

    Field g = f_create("G: ", "__");
    c_add_field(w, g, 3, 5, 0);
    w_close(w);
    EXPECT_EQ(f_free(g), -1);
    EXPECT_EQ(c_read(b, CI_KIND), -1);
    EXPECT_EQ(ex_werrno, E_CONTROL);
}

TEST_F(ControlsTest, MovingRedrawsAtTheNewPlace) {
    Control b = c_add_button(w, "Mv", 5, 5, 1, 0x80);
    EXPECT_EQ(c_move(b, 76, 5), 0);
    EXPECT_EQ(row_text(sy(5), sx(5), 2), "  ");
    EXPECT_EQ(row_text(sy(5), sx(76), 2), "Mv");
    EXPECT_EQ(c_move(b, 77, 5), -1);
    EXPECT_EQ(ex_werrno, E_CONTROL_OUTSIDE);
    click(cx(sx(77)), cy(sy(5)));
    pc::headless_key('z');
    const auto codes = codes_until('z');
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), 1);
}

TEST_F(ControlsTest, RenderedDialog) {
    Window d = w_open(10, 4, 50, 10);
    w_umessage(d, "[ LIMITS ]");
    Field f = f_create("SP High Limit: ", "___.__");
    f_picture(f, "999.99");
    f_setfloat(f, 100, 0, 0);
    Control fc = c_add_field(d, f, 2, 1, 0);
    c_change(fc, CI_FOCUS, 1, 1);
    c_add_button(d, "  OK  ", 8, 6, KEY_ENTER, 0);
    c_add_button(d, "CANCEL", 20, 6, KEY_ESC, 0);
    int16_t mode = 1;
    c_add_radio(d, " AUTO ", 2, 3, 0, 1, 0x1100, &mode);
    const char* out = std::getenv("KORVAL_CONTROLS_PNG");
    if (out) {
        EXPECT_TRUE(pc::host_write_png(out));
    }
    EXPECT_EQ(row_text(5, 12, 21), "SP High Limit: 100.00");
}

} // namespace
