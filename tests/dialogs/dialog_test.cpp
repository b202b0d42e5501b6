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
