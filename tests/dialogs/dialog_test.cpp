#include "dialogs/dialog.h"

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
        if (c_read(d.ctl(i), 8) == 1) {
            n = static_cast<int>(i);
            ++count;
        }
    return count == 1 ? n : -2;  // exactly one control holds the focus
}

}  // namespace

TEST_F(Headless, FocusMovesAndWrapsAtTheHighestIndex) {
    struct Case {
        std::initializer_list<int> moves;
        int want;
    };
    const Case cases[] = {
        {{}, 0},
        {{Tab}, 1},
        {{Tab, Tab, Tab}, 0},  // past the highest index back to 0
        {{BackTab}, 2},        // below 0 to the highest index, never to 3
        {{Up}, 2},
        {{Down, Down}, 2},
        {{Down, Up}, 0},
        {{Tab, Tab, Tab, Tab, Down}, 2},
    };
    for (const auto& c : cases) {
        Four f;
        keys(c.moves);
        keys({Enter});
        EXPECT_EQ(f.dlg.run(2, 0), Enter);
        EXPECT_EQ(f.dlg.focus(), c.want);
        EXPECT_EQ(focused(f.dlg), c.want);
    }
}

TEST_F(Headless, SpaceActivatesTheFocusedControlAndOtherCodesAreIgnored) {
    Four f;
    // A, F2 and a posted button code are not the loop's business; Space on ESC ends it.
    keys({'a', 0x3C00, Space, Tab, Tab, Space});
    EXPECT_EQ(f.dlg.run(2, 0), Esc);
    EXPECT_EQ(f.dlg.focus(), 2);
}

TEST_F(Headless, HelpShowsTheDialogsPageOnlyWhenItHasOne) {
    {
        Four f;
        keys({F1, F1, Esc});
        EXPECT_EQ(f.dlg.run(2, 5), Esc);
    }
    ASSERT_EQ(helpvisits().size(), 2u);
    EXPECT_EQ(helpvisits()[0].page, 5);
    {
        Four f;
        keys({F1, Enter});
        EXPECT_EQ(f.dlg.run(2, 0), Enter);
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
        c = dlg.addbutton(" OK ", 4, 3, 13);
        w = dlg.win();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c_read(c, 1), 1);
        keys({Enter});
        dlg.run(1, 0);
    }
    EXPECT_EQ(c_read(c, 1), -1);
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
    } cases[] = {{"korval.log", "korval.log"}, {" a b", " a b"}, {"", ""},
                 {"abcdefghijkl", "abcdefghijkl"}};
    for (const auto& c : cases) {
        f_setbuffer(f, c.in);
        fieldtext(f, out, sizeof out);
        EXPECT_STREQ(out, c.want);
    }
    fieldtext(f, out, 5);  // a short destination still ends its string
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
        {two, 99.999, 99.99},     // rounds up past the places
        {two, 99.994, 99.99},     // rounds down, still fits
        {two, 12.5, 12.5},        {two, 250.0, 99.99},
        {two, -12.5, 12.5},       // no sign place: the magnitude
        {three, 1234.5678, 999.999}, {three, 47.12345, 47.123},
        {one, 1000.0, 999.9},     // the mask's places count, not the picture's
        {one, 20.0, 20.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        dlg.setfloat(c.f, c.in);
        EXPECT_DOUBLE_EQ(f_getfloat(c.f), c.want);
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
        dlg.addbutton("  OK  ", 4, 4, 13);
    }
    // As the field shows it, fixed characters included, without trailing blanks.
    static std::string text(Field f) {
        char out[64] = {};
        f_getmasked(f, out);
        std::string s = out;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};
}  // namespace

TEST_F(Headless, TypingReplacesTheFieldAndEditingKeysEditItInPlace) {
    const struct {
        const char* what;
        int field;  // 0 real, 1 alarm, 2 name
        std::vector<int> keys;
        const char* want;  // the field's text after the dialog's OK
    } cases[] = {
        {"a typed number replaces the old one", 0, {Space, '1', '6', Enter}, " 16.000"},
        {"with its point", 0, {Space, '1', '.', '5', Enter}, "  1.500"},
        {"decimals alone", 0, {Space, '.', '2', '5', Enter}, "  0.250"},
        // A digit typed into the last place ends the edit by itself.
        {"End goes to the last place and the edit goes on", 0, {Space, 0x4F00, '5'}, " 24.005"},
        {"Home goes to the first place", 0, {Space, 0x4F00, 0x4700, '1', Enter}, "124.000"},
        {"Right keeps the content", 0, {Space, 0x4D00, 0x4D00, '7', Enter}, " 27.000"},
        {"Backspace edits in place", 0, {Space, 0x4D00, 0x4D00, 0x4D00, 8, '8', Enter}, " 28.000"},
        {"an alarm limit", 1, {Space, '5', Enter}, " 5"},
        {"a file name", 2, {Space, 'h', '1', 'r', 'u', 'n', '.', 'l', 'o', 'g', Enter}, "h1run.log"},
        {"a file name edited at its end", 2, {Space, 0x4F00, 8, 8, 8, 8, 's', Enter}, "korval.s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form f;
        tabs(c.field);
        for (int k : c.keys) pc::headless_key(k);
        keys({Enter});  // OK
        EXPECT_EQ(f.dlg.run(3, 0), Enter);
        const Field fields[] = {f.real, f.alarm, f.name};
        EXPECT_EQ(f.text(fields[c.field]), c.want);
        EXPECT_TRUE(f.dlg.edited(fields[c.field]));
        for (int n = 0; n < 3; ++n) {
            if (n == c.field) continue;
            EXPECT_FALSE(f.dlg.edited(fields[n])) << n;
        }
        EXPECT_FALSE(k_ready());  // every key went where it was meant to
    }
}

TEST_F(Headless, AClickThatStartsAnEditStillLetsTypingReplaceTheWholeField) {
    // A click on the 4 of " 24.000" (screen column 20 + 2 + 8 + 2) puts the cursor there;
    // what is typed first still replaces the content from its first place.
    Form f;
    pc::headless_mouse(32 * 8 + 4, 5 * 14 + 7, 1);
    pc::headless_mouse(32 * 8 + 4, 5 * 14 + 7, 0);
    ASSERT_TRUE(pc::headless_load_script("type 16\nkey Enter\nkey Enter\n", nullptr));
    EXPECT_EQ(f.dlg.run(3, 0), Enter);
    EXPECT_EQ(f.text(f.real), " 16.000");
}

TEST_F(Headless, OkStoresOnlyEditedValues) {
    Form f;
    const double shown_negative = -50.0;  // the field shows 50.000
    f.dlg.setfloat(f.real, shown_negative);
    keys({Space, Enter, Enter});  // an edit that changes nothing, then OK
    EXPECT_EQ(f.dlg.run(3, 0), Enter);
    EXPECT_FALSE(f.dlg.edited(f.real));
    EXPECT_EQ(f.dlg.real(f.real, shown_negative), -50.0);
    EXPECT_EQ(f.dlg.integer(f.alarm, 120), 120);
    Form g;
    keys({Space, '5', '0', '.', Enter, Tab, Space, '7', Enter, Enter});
    EXPECT_EQ(g.dlg.run(3, 0), Enter);
    EXPECT_EQ(g.dlg.real(g.real, -50.0), 50.0);  // typed over: the typed value
    EXPECT_EQ(g.dlg.integer(g.alarm, 120), 7);
}
