#include "dialogs/dialog.h"

#include <string>

#include "fixture.h"

using namespace dlgtest;

namespace {

// Four buttons; the fourth (index 3) lies beyond the highest focus index 2.
struct Four {
    Dialog dlg{20, 5, 40, 8, "[ TEST ]"};
    Four() {
        dlg.addbutton(" A ", 4, 1, 0x1001);
        dlg.addbutton(" B ", 12, 1, 0x1002);
        dlg.addbutton("ESC", 20, 1, 27);
        dlg.addbutton(" D ", 28, 1, 0x1004);
    }
};

int focused(const Dialog& d) {
    int n = -1, count = 0;
    for (std::size_t i = 0; i < 4; ++i)
        if (c_read(d.ctl(i), CI_FOCUS) == 1) {
            n = static_cast<int>(i);
            ++count;
        }
    return count == 1 ? n : -2; // exactly one control holds the focus
}

} // namespace

TEST_F(Headless, FocusMovesAndWrapsAtTheHighestIndex) {
    struct Case {
        std::initializer_list<int> moves;
        int want;
    };
    const Case cases[] = {
        {{}, 0},
        {{KEY_TAB}, 1},
        {{KEY_TAB, KEY_TAB, KEY_TAB}, 0}, // past the highest index back to 0
        {{KEY_SHIFT_TAB}, 2},             // below 0 to the highest index, never to 3
        {{KEY_UP}, 2},
        {{KEY_DOWN, KEY_DOWN}, 2},
        {{KEY_DOWN, KEY_UP}, 0},
        {{KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_DOWN}, 2},
    };
    for (const auto& c : cases) {
        Four f;
        keys(c.moves);
        keys({KEY_ENTER});
        EXPECT_EQ(f.dlg.run(2, 0), KEY_ENTER);
        EXPECT_EQ(f.dlg.focus(), c.want);
        EXPECT_EQ(focused(f.dlg), c.want);
    }
}

TEST_F(Headless, FocusPassesOverDisabledControls) {
    struct Case {
        std::initializer_list<int> disabled;
        std::initializer_list<int> moves;
        int want;
    };
    const Case cases[] = {
        {{1}, {KEY_TAB}, 2},
        {{1}, {KEY_TAB, KEY_SHIFT_TAB}, 0},
        {{1, 2}, {KEY_TAB}, 0},     // past the highest index back to 0
        {{0}, {}, 1},               // a disabled first control is not where it opens
        {{0}, {KEY_UP, KEY_UP}, 1}, // 1 -> 2 -> (0 disabled) 1
        {{0, 1, 2}, {KEY_TAB}, 0},  // nothing to move to: it stays
    };
    for (const auto& c : cases) {
        Four f;
        for (int i : c.disabled)
            c_change(f.dlg.ctl(static_cast<std::size_t>(i)), CI_DISABLED, 1, 1);
        keys(c.moves);
        keys({KEY_ENTER});
        EXPECT_EQ(f.dlg.run(2, 0), KEY_ENTER);
        EXPECT_EQ(f.dlg.focus(), c.want);
    }
}

TEST_F(Headless, FocusLeavesAControlDisabledUnderIt) {
    // A key's handler (or an edit's, as a new Lambda takes Compare's row away) disables
    // controls while the dialog runs: a focused one hands the focus on, as a Tab would.
    struct Case {
        std::initializer_list<int> disabled; // by the 'x' key, focus on control 1
        int want;
    };
    const Case cases[] = {
        {{1}, 2},
        {{1, 2}, 0},    // past the highest index
        {{2}, 1},       // another control: the focus stays
        {{0, 1, 2}, 1}, // nothing to move to
    };
    for (const auto& c : cases) {
        Four f;
        f.dlg.onkey([&](Uword key) {
            if (key != 'x') return;
            for (int i : c.disabled)
                c_change(f.dlg.ctl(static_cast<std::size_t>(i)), CI_DISABLED, 1, 1);
        });
        keys({KEY_TAB, 'x', KEY_ENTER});
        EXPECT_EQ(f.dlg.run(2, 0), KEY_ENTER);
        EXPECT_EQ(f.dlg.focus(), c.want);
        EXPECT_EQ(focused(f.dlg), c.want);
    }
}

namespace {
Dialog* disabling = nullptr;
// A field's after-edit call that disables control 1 of `disabling`.
int16_t disableone(Field) {
    c_change(disabling->ctl(1), CI_DISABLED, 1, 1);
    return 0;
}
} // namespace

TEST_F(Headless, AClickedEditThatDisablesTheFocusedControlMovesTheFocusOn) {
    // With the focus on control 1, a click edits the field and its call disables control 1:
    // the edit ends inside the toolkit, yet the focus goes on to control 2 before OK.
    Dialog dlg(20, 5, 40, 8, "[ TEST ]");
    disabling = &dlg;
    Field f = dlg.field("Lambda: ", "___.___", "999.999", 36, disableone);
    dlg.setfloat(f, 24.0);
    dlg.addfield(f, 2, 0);
    dlg.addbutton(" B ", 4, 2, 0x1002);
    dlg.addbutton(" C ", 12, 2, 0x1003);
    std::string err;
    ASSERT_TRUE(pc::headless_load_script("key Tab\nclick " + std::to_string(31 * 8 + 4) + " " +
                                             std::to_string(5 * 14 + 7) +
                                             "\ntype 5\nkey Enter\nkey Enter\n",
                                         &err))
        << err;
    EXPECT_EQ(dlg.run(2, 0), KEY_ENTER);
    EXPECT_TRUE(dlg.edited(f));
    EXPECT_EQ(dlg.focus(), 2);
    EXPECT_EQ(c_read(dlg.ctl(1), CI_FOCUS), 0);
    EXPECT_EQ(c_read(dlg.ctl(2), CI_FOCUS), 1);
}

TEST_F(Headless, SpaceActivatesTheFocusedControlAndOtherCodesAreIgnored) {
    Four f;
    // A, F2 and a posted button code are not the loop's business; Space on ESC ends it.
    keys({'a', KEY_F2, KEY_SPACE, KEY_TAB, KEY_TAB, KEY_SPACE});
    EXPECT_EQ(f.dlg.run(2, 0), KEY_ESC);
    EXPECT_EQ(f.dlg.focus(), 2);
}

TEST_F(Headless, HelpShowsTheDialogsPageOnlyWhenItHasOne) {
    {
        Four f;
        keys({KEY_F1, KEY_F1, KEY_ESC});
        EXPECT_EQ(f.dlg.run(2, 5), KEY_ESC);
    }
    ASSERT_EQ(helpvisits().size(), 2u);
    EXPECT_EQ(helpvisits()[0].page, 5);
    {
        Four f;
        keys({KEY_F1, KEY_ENTER});
        EXPECT_EQ(f.dlg.run(2, 0), KEY_ENTER);
    }
    EXPECT_EQ(helpvisits().size(), 2u);
}

TEST_F(Headless, EverythingIsFreedWhenTheDialogEnds) {
    Window w;
    Control c;
    Field fd;
    {
        Dialog dlg(20, 5, 40, 8, "[ TEST ]");
        fd = dlg.field("Value: ", "___.__", "999.99", 36);
        dlg.addfield(fd, 2, 0);
        c = dlg.addbutton(" OK ", 4, 3, KEY_ENTER);
        w = dlg.win();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c_read(c, CI_KIND), 1);
        keys({KEY_ENTER});
        dlg.run(1, 0);
    }
    EXPECT_EQ(c_read(c, CI_KIND), -1);
    EXPECT_EQ(f_free(fd), -1);
    EXPECT_EQ(w_close(w), -1);
}

TEST_F(Headless, FieldTextLosesOnlyTrailingBlanks) {
    Dialog dlg(20, 5, 40, 8, "[ TEST ]");
    Field f = dlg.field("Name: ", "____________", "XXXXXXXXXXXX", 1);
    char out[32];
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"korval.log", "korval.log"}, {" a b", " a b"}, {"", ""}, {"abcdefghijkl", "abcdefghijkl"}};
    for (const auto& c : cases) {
        f_setbuffer(f, c.in);
        fieldtext(f, out, sizeof out);
        EXPECT_STREQ(out, c.want);
    }
    fieldtext(f, out, 5); // a short destination still ends its string
    EXPECT_STREQ(out, "abcd");
}

TEST_F(Headless, RealValuesTooWideForTheFieldShowItsLargestValue) {
    Dialog dlg(20, 5, 40, 8, "[ TEST ]");
    Field two = dlg.field("A: ", "__.__", "99.99", 36);
    Field three = dlg.field("B: ", "___.___", "999.999", 36);
    Field one = dlg.field("C: ", "___._", "99.99", 36);
    const struct {
        Field f;
        double in, want;
    } cases[] = {
        {two, 99.999, 99.99}, // rounds up past the places
        {two, 99.994, 99.99}, // rounds down, still fits
        {two, 12.5, 12.5},           {two, 250.0, 99.99},
        {two, -12.5, 12.5}, // no sign place: the magnitude
        {three, 1234.5678, 999.999}, {three, 47.12345, 47.123},
        {one, 1000.0, 999.9}, // the mask's places count, not the picture's
        {one, 20.0, 20.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        dlg.setfloat(c.f, c.in);
        EXPECT_DOUBLE_EQ(f_getfloat(c.f), c.want);
    }
}

TEST_F(Headless, IntegersTooWideForTheFieldShowItsLargestValue) {
    // A loaded file may hold what no field lets a user type: an alarm limit of 100 % read
    // "00" and one of -50 read "50" (the leading places fell off).
    Dialog dlg(20, 5, 40, 8, "[ TEST ]");
    Field two = dlg.field("A: ", "__", "99", 4);
    Field four = dlg.field("B: ", "____", "9999", 4);
    const struct {
        Field f;
        int16_t in, pad, want;
    } cases[] = {
        {two, 100, 1, 99}, {two, 99, 1, 99},       {two, 7, 1, 7},      {two, -50, 1, -9},
        {two, -9, 1, -9},  {four, 32767, 0, 9999}, {four, 400, 0, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        dlg.setint(c.f, c.in, c.pad);
        EXPECT_EQ(f_getint(c.f), c.want);
    }
}

namespace {
// One field of each kind the dialogs have and an OK button, each field at row 0, 1 or 2 of
// a window whose view starts at screen column 20, row 5.
struct Form {
    Dialog dlg{20, 5, 40, 8, "[ TEST ]"};
    Field real = dlg.field("Lambda: ", "___.___", "999.999", 36);
    Field alarm = dlg.field("Alarm: ", "__", "99", 4);
    Field name = dlg.field("Name: ", "____________", "XXXXXXXXXXXX", 1);
    Form() {
        dlg.setfloat(real, 24.0);
        dlg.setint(alarm, 90, 1);
        f_setbuffer(name, "korval.log");
        dlg.addfield(real, 2, 0);
        dlg.addfield(alarm, 2, 1);
        dlg.addfield(name, 2, 2);
        dlg.addbutton("  OK  ", 4, 4, KEY_ENTER);
    }
    // As the field shows it, fixed characters included, without trailing blanks.
    static std::string text(Field f) {
        char out[64] = {};
        f_getmasked(f, out);
        std::string s = out;
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
};
} // namespace

TEST_F(Headless, TypingReplacesTheFieldAndEditingKeysEditItInPlace) {
    const struct {
        const char* what;
        int field; // 0 real, 1 alarm, 2 name
        std::vector<int> keys;
        const char* want; // the field's text after the dialog's OK
    } cases[] = {
        {"a typed number replaces the old one", 0, {KEY_SPACE, '1', '6', KEY_ENTER}, " 16.000"},
        {"with its point", 0, {KEY_SPACE, '1', '.', '5', KEY_ENTER}, "  1.500"},
        {"decimals alone", 0, {KEY_SPACE, '.', '2', '5', KEY_ENTER}, "  0.250"},
        // A digit typed into the last place ends the edit by itself.
        {"End goes to the last place and the edit goes on",
         0,
         {KEY_SPACE, KEY_END, '5'},
         " 24.005"},
        {"Home goes to the first place",
         0,
         {KEY_SPACE, KEY_END, KEY_HOME, '1', KEY_ENTER},
         "124.000"},
        {"Right keeps the content",
         0,
         {KEY_SPACE, KEY_RIGHT, KEY_RIGHT, '7', KEY_ENTER},
         " 27.000"},
        {"Backspace edits in place",
         0,
         {KEY_SPACE, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_BACKSPACE, '8', KEY_ENTER},
         " 28.000"},
        {"an alarm limit", 1, {KEY_SPACE, '5', KEY_ENTER}, " 5"},
        {"a file name",
         2,
         {KEY_SPACE, 'h', '1', 'r', 'u', 'n', '.', 'l', 'o', 'g', KEY_ENTER},
         "h1run.log"},
        {"a file name edited at its end",
         2,
         {KEY_SPACE, KEY_END, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, 's',
          KEY_ENTER},
         "korval.s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form f;
        tabs(c.field);
        for (int k : c.keys)
            pc::headless_key(k);
        keys({KEY_ENTER}); // OK
        EXPECT_EQ(f.dlg.run(3, 0), KEY_ENTER);
        const Field fields[] = {f.real, f.alarm, f.name};
        EXPECT_EQ(f.text(fields[c.field]), c.want);
        EXPECT_TRUE(f.dlg.edited(fields[c.field]));
        for (int n = 0; n < 3; ++n) {
            if (n == c.field) continue;
            EXPECT_FALSE(f.dlg.edited(fields[n])) << n;
        }
        EXPECT_FALSE(k_ready()); // every key went where it was meant to
    }
}

TEST_F(Headless, AClickThatStartsAnEditStillLetsTypingReplaceTheWholeField) {
    // A click on the 4 of " 24.000" (screen column 20 + 2 + 8 + 2) puts the cursor there;
    // what is typed first still replaces the content from its first place.
    Form f;
    pc::headless_mouse(32 * 8 + 4, 5 * 14 + 7, 1);
    pc::headless_mouse(32 * 8 + 4, 5 * 14 + 7, 0);
    ASSERT_TRUE(pc::headless_load_script("type 16\nkey Enter\nkey Enter\n", nullptr));
    EXPECT_EQ(f.dlg.run(3, 0), KEY_ENTER);
    EXPECT_EQ(f.text(f.real), " 16.000");
}

TEST_F(Headless, OkStoresOnlyEditedValues) {
    Form f;
    const double shown_negative = -50.0; // the field shows 50.000
    f.dlg.setfloat(f.real, shown_negative);
    keys({KEY_SPACE, KEY_ENTER, KEY_ENTER}); // an edit that changes nothing, then OK
    EXPECT_EQ(f.dlg.run(3, 0), KEY_ENTER);
    EXPECT_FALSE(f.dlg.edited(f.real));
    EXPECT_EQ(f.dlg.real(f.real, shown_negative), -50.0);
    EXPECT_EQ(f.dlg.integer(f.alarm, 120), 120);
    Form g;
    keys({KEY_SPACE, '5', '0', '.', KEY_ENTER, KEY_TAB, KEY_SPACE, '7', KEY_ENTER, KEY_ENTER});
    EXPECT_EQ(g.dlg.run(3, 0), KEY_ENTER);
    EXPECT_EQ(g.dlg.real(g.real, -50.0), 50.0); // typed over: the typed value
    EXPECT_EQ(g.dlg.integer(g.alarm, 120), 7);
}
