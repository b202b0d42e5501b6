// Fields: editing keys, punctuation, pictures and ranges, last position, mouse, validation,
// number conversions and errors; and a fuzz run of the editor.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "events_test_util.h"
#include "toolkit/internal/field.h"

namespace {
using namespace tktest;

// Each test gets a fresh 60 x 8 window whose content starts at screen column 5, row 5, so a field
// processed at (1, 1) shows at screen (6, 6). Input is queued first and f_process then consumes
// it, so a queued list has to finish with something that ends the edit, such as Enter or the key
// that fills the last position.
class FieldsTest : public EventTest {
  protected:
    Window w = nullptr;
    void SetUp() override {
        EventTest::SetUp();
        w = w_open(5, 5, 60, 8);
        ASSERT_NE(w, nullptr);
    }
    // ex_insert is a global that the Ins key changes, so it is put back here; otherwise a test
    // that ends in insert mode would change how typing works in the next one. The fields go before
    // the base class takes the toolkit down.
    void TearDown() override {
        ex_insert = 0;
        for (Field f : made)
            f_free(f); // those already freed are refused harmlessly
        EventTest::TearDown();
    }
    std::vector<Field> made;
    // Only fields that were really created are remembered, so a test can pass a bad mask and check
    // for the null result without upsetting TearDown.
    Field make(const char* prompt, const char* mask) {
        Field f = f_create(prompt, mask);
        if (f) made.push_back(f);
        return f;
    }
    // Takes int so that character literals and KEY_ codes can stand in one list.
    static void keys(const std::vector<int>& ks) {
        for (int k : ks)
            pc::headless_key(k);
    }
    // Gives the input positions alone, without the fixed characters of the mask: "___.__" holding
    // 12.70 reads "01270". The array is zeroed and holds 256 characters, so masks used here must
    // stay shorter than that.
    static std::string buffer(Field f) {
        char b[256] = {};
        f_getbuffer(f, b);
        return b;
    }
    // Gives the same content laid into the mask, so the field above reads "012.70".
    static std::string masked(Field f) {
        char b[256] = {};
        f_getmasked(f, b);
        return b;
    }
};

// Digits are entered from the left, and typing the point shifts those already there up against it.
// For '1' '2' '.' '7' the integer part "12" becomes "012", the 7 goes into the first decimal
// position and the untouched last one keeps its fill, giving "012.70".
TEST_F(FieldsTest, PunctuationMovesTheIntegerPartBeforeThePoint) {
    struct {
        std::vector<int> keys;
        const char* shown;
        int end;
    } cases[] = {
        {{'5', '.', 13}, "005.00", 13},
        {{'1', '2', '.', 13}, "012.00", 13},
        {{'1', '2', '.', '7', 13}, "012.70", 13},
        {{'.', '2', '5'}, "000.25", '5'}, // nothing before the point: zeros
        {{'1', '2', '3', '.', '4', 13}, "123.40", 13},
        {{'1', '2', '3', '4', '5'}, "123.45", '5'}, // the last position leaves the field
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Field f = make("SP: ", "___.__");
        ASSERT_EQ(f_picture(f, "999.99"), 0);
        f_range(f, 36);
        // The fill character here is '0', which is why positions nobody typed in appear as zeros
        // in the expected texts.
        EXPECT_EQ(buffer(f), "00000");
        keys(c.keys);
        EXPECT_EQ(f_process(w, 1, 1, f), c.end);
        EXPECT_EQ(masked(f), c.shown);
        // The length 10 is the four characters of the prompt plus the six of the mask.
        EXPECT_EQ(row_text(6, 6, 10), std::string("SP: ") + c.shown);
        f_free(f);
    }
}

TEST_F(FieldsTest, RangeRefusesCharactersAndBeeps) {
    d_change(D_FBEEPERR, 1);
    Field f = make("", "_____");
    f_range(f, 36);
    // '1' is stored, '-' and 'a' are refused with one beep each and do not move the cursor, so '2'
    // lands in the second position.
    keys({'1', '-', 'a', '2', KEY_ENTER});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(f_process(w, 1, 1, f), 13);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\a\a");
    EXPECT_EQ(buffer(f), "12000"); // digits and point: the fill is '0'

    // Digits only: a point is refused unless the mask has one later on.
    Field g = make("", "___");
    f_range(g, 4);
    keys({'1', '.', KEY_ENTER});
    ::testing::internal::CaptureStdout();
    f_process(w, 1, 2, g);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\a");
    EXPECT_EQ(buffer(g), "100");
    // With a point in the mask the same range takes '.' as a move: the 1 shifts to "01", the 5
    // becomes the first decimal, and nothing beeps.
    Field h = make("", "__.__");
    f_range(h, 4);
    keys({'1', '.', '5', KEY_ENTER});
    ::testing::internal::CaptureStdout();
    f_process(w, 1, 3, h);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(masked(h), "01.50");

    d_change(D_FBEEPERR, 0); // no beep without fbeeperr
    keys({'x', KEY_ENTER});
    ::testing::internal::CaptureStdout();
    f_process(w, 1, 3, h);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(FieldsTest, LastPositionAndReturnFlag) {
    Field f = make("", "__");
    f_range(f, 4);
    // No Enter is queued: by default the character that fills the last position ends the edit and
    // is itself the result.
    keys({'1', '2'});
    EXPECT_EQ(f_process(w, 0, 0, f), '2'); // filled the last position: leaves with that key
    f_return(f, 1);
    // With the return flag on, the cursor stays on the last position after filling it. '3' and '4'
    // give "34", then '5' overwrites the 4, and only Right ends the edit.
    keys({'3', '4', '5', KEY_RIGHT});
    EXPECT_EQ(f_process(w, 0, 0, f), KEY_RIGHT); // keeps editing; Right at the last leaves
    EXPECT_EQ(buffer(f), "35");
    keys({KEY_LEFT});
    EXPECT_EQ(f_process(w, 0, 0, f), KEY_LEFT); // Left at the first position
    keys({KEY_LEFT, KEY_LEFT, '9', KEY_ENTER});
    // Arriving after a Left the cursor starts at the last position.
    EXPECT_EQ(f_process(w, 0, 0, f), KEY_LEFT);
}

TEST_F(FieldsTest, EditingKeys) {
    struct {
        const char* start;
        std::vector<int> keys;
        const char* end;
        bool insert;
    } cases[] = {
        {"abcdef p", {KEY_END, 'x', 13}, "abcdef x", false}, // End: the last position
        {"abcdef  ", {KEY_RIGHT, KEY_RIGHT, 8, 13}, "acdef   ", false},
        {"abcdef  ", {8, 13}, "abcdef  ", false}, // Backspace at the first position
        {"abcdef  ", {KEY_DEL, KEY_DEL, 13}, "cdef    ", false},
        {"abcdef  ", {KEY_RIGHT, KEY_INS, 'X', 'Y', 13}, "aXYbcdef", true},
        {"abcdef  ", {KEY_RIGHT, KEY_RIGHT, KEY_CTRL_END, 13}, "ab      ", false},
        {"abcdef  ", {KEY_RIGHT, KEY_CTRL_HOME, 'q', 13}, "q       ", false},
        {"ab cd ef", {KEY_CTRL_RIGHT, KEY_CTRL_RIGHT, 'X', 13}, "ab cd Xf", false},
        {"ab cd ef", {KEY_END, KEY_CTRL_LEFT, 'X', 13}, "ab cd Xf", false},
        {"ab cd ef", {KEY_END, KEY_CTRL_LEFT, KEY_CTRL_LEFT, KEY_HOME, 'Z', 13}, "Zb cd ef", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.start);
        // The case that presses Ins leaves the global flag on, so each case has to start from
        // overwrite mode again.
        ex_insert = 0;
        Field f = make("", "________");
        // Without this flag the 'x' typed in the last position would end the edit with 'x' instead
        // of the Enter that every case expects.
        f_return(f, 1);
        f_setbuffer(f, c.start);
        keys(c.keys);
        // Two traces: Right, Right, Backspace stands on 'c' and removes the 'b' before it, closing
        // the gap to "acdef". Right, Ins, 'X', 'Y' pushes "bcdef" two places on, and the two
        // trailing blanks drop off the end.
        EXPECT_EQ(f_process(w, 0, 0, f), 13);
        EXPECT_EQ(buffer(f), c.end);
        // Insert mode outlives the call that switched it on, as f_process does not restore it.
        EXPECT_EQ(ex_insert != 0, c.insert);
        f_free(f);
    }
}

TEST_F(FieldsTest, PictureCharactersAdmitAndConvert) {
    struct {
        const char* picture;
        const char* typed;
        const char* buffer;
    } cases[] = {
        {"&&&", "abc", "ABC"}, {"LLL", "ABC", "abc"}, {"YYY", "yxN", "yNN"}, {"***", "a b", "a*b"},
        {"999", "1a2", "120"}, {"!!!", "a1;", "A1;"}, {"NNN", "a-1", "a1 "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.picture);
        Field f = make("", "___");
        ASSERT_EQ(f_picture(f, c.picture), 0);
        // Three characters fill the mask, so without the flag the third would end the edit and
        // leave the Enter queued for the next case.
        f_return(f, 1);
        for (const char* p = c.typed; *p; ++p)
            pc::headless_key(*p);
        pc::headless_key(KEY_ENTER);
        EXPECT_EQ(f_process(w, 0, 0, f), 13);
        // A refused character takes up no position: with "999", typing "1a2" stores 1 and 2 side
        // by side and the third position keeps its fill '0'. Other pictures convert instead of
        // refusing, as "***" turns a typed blank into '*'.
        EXPECT_EQ(buffer(f), c.buffer);
        f_free(f);
    }
}

TEST_F(FieldsTest, RightAlignedEntry) {
    Field f = make("", "_____");
    f_justify(f, FJ_RIGHT, 0);
    // Text grows from the right edge: "   12", Backspace takes it back to "    1", and '3' makes "
    // 13".
    keys({'1', '2', KEY_BACKSPACE, '3', KEY_ENTER});
    EXPECT_EQ(f_process(w, 0, 0, f), 13);
    EXPECT_EQ(buffer(f), "   13");
    // Each digit pushes the earlier ones left, through "  134" and " 1345" to "13456", at which
    // point no blank is left.
    keys({'4', '5', '6'}); // full now: leaves with the key that filled it
    EXPECT_EQ(f_process(w, 0, 0, f), '6');
    EXPECT_EQ(buffer(f), "13456");
    keys({'7', KEY_ENTER}); // a full field refuses more
    f_process(w, 0, 0, f);
    EXPECT_EQ(buffer(f), "13456");
}

TEST_F(FieldsTest, MouseMovesTheCursorInsideAndEndsEditingElsewhere) {
    Field f = make("Name: ", "______");
    // Press on the fourth input position (window column 1 + 6 + 3, screen column 5 + 10).
    click(cx(15), cy(6));
    // Mouse events are read before keys, so the cursor has already moved when 'x' is taken,
    // although all were queued together.
    keys({'x', KEY_ENTER});
    EXPECT_EQ(f_process(w, 1, 1, f), 13);
    EXPECT_EQ(buffer(f), "   x  ");
    // A press elsewhere in the window ends editing; the event stays queued for the caller.
    click(cx(40), cy(8));
    EXPECT_EQ(f_process(w, 1, 1, f), EV_LPRESS);
    Mouse_State m{};
    EXPECT_EQ(s_getkey(&m), EV_LPRESS);
    // The event's column counts from the window's content: screen column 40 less the window's 5.
    EXPECT_EQ(m.col, 35);
    // Outside every window a press ends editing only with mclickexit.
    d_change(D_MCLICKEXIT, 0);
    click(cx(2), cy(20));
    keys({'y', KEY_ENTER});
    EXPECT_EQ(f_process(w, 1, 1, f), 13);
    d_change(D_MCLICKEXIT, 1);
    click(cx(2), cy(20));
    EXPECT_EQ(f_process(w, 1, 1, f), EV_LPRESS);
}

// Running total over all calls to help. A call without a reference adds 100, so it cannot be
// mistaken for one that received the field's own value of 7.
int help_sum = 0;
void help(void* ref) {
    help_sum += ref ? *static_cast<int*>(ref) : 100;
}

TEST_F(FieldsTest, HelpKeyCallsTheHelpFunctionAndEditingGoesOn) {
    Field f = make("", "___");
    keys({KEY_F1, 'a', KEY_ENTER});
    EXPECT_EQ(f_process(w, 0, 0, f), 13); // no help function: nothing happens
    EXPECT_EQ(buffer(f), "a  ");
    int ref = 7;
    f_helpref(f, &ref);
    f_helpfunc(help);
    keys({KEY_F1, KEY_ENTER});
    f_process(w, 0, 0, f);
    EXPECT_EQ(help_sum, 7);
    // The range below refuses 'z', which now calls help with the same reference: 7 + 7 = 14.
    d_change(D_FHELPERR, 1); // refused characters call it too
    f_range(f, 4);
    keys({'z', KEY_ENTER});
    f_process(w, 0, 0, f);
    EXPECT_EQ(help_sum, 14);
    // The help function is set for all fields, not for one, so it must be removed or F1 in a later
    // test would still call it.
    f_helpfunc(nullptr);
}

// These totals are never reset, so the expected value of 1 holds only while a single edit has used
// the callbacks.
int begin_calls = 0, end_calls = 0;
int16_t on_begin(Field) {
    return ++begin_calls, 0;
}
int16_t on_end(Field) {
    return ++end_calls, 1;
}
// Stores only digits (mode 1); refuses to leave with Tab (mode 0).
int16_t only_digits(Field, Uword c) {
    // In mode 1 the result 2 stores the character and 0 drops it.
    return (c >= '0' && c <= '9') ? 2 : 0;
}
// In mode 0 the result 4 swallows the key and editing goes on, while 0 lets the key have its usual
// effect. The meaning of 0 thus differs from that in only_digits.
int16_t no_tab(Field, Uword key) {
    return key == KEY_TAB ? 4 : 0;
}

TEST_F(FieldsTest, BeginEndAndValidationCalls) {
    Field f = make("", "____");
    f_calls(f, on_begin, on_end);
    f_validate(f, only_digits, 1);
    keys({'1', 'a', '2', KEY_ENTER});
    EXPECT_EQ(f_process(w, 0, 0, f), 13);
    EXPECT_EQ(buffer(f), "12  ");
    // Checked before the second f_process below, which runs the same begin and end functions
    // again.
    EXPECT_EQ(begin_calls, 1);
    EXPECT_EQ(end_calls, 1);
    f_validate(f, no_tab, 0);
    // Tab is swallowed, 'z' overwrites the 1 in the first position, and Esc ends the edit. Esc
    // does not bring the old text back, so "z2" stays.
    keys({KEY_TAB, 'z', KEY_ESC});
    EXPECT_EQ(f_process(w, 0, 0, f), 27);
    EXPECT_EQ(buffer(f), "z2  ");
}

TEST_F(FieldsTest, StartClearClearsOnTheFirstTypedKey) {
    Field f = make("", "____");
    f_setbuffer(f, "abcd");
    EXPECT_EQ(f_startclear(f, 1), 0);
    keys({'x', KEY_ENTER});
    f_process(w, 0, 0, f);
    EXPECT_EQ(buffer(f), "x   ");
    keys({KEY_RIGHT, 'y', KEY_ENTER}); // a key first: the text stays
    f_process(w, 0, 0, f);
    EXPECT_EQ(buffer(f), "xy  ");
}

// A refused key changes nothing, so the first admitted one still replaces the old value;
// a point typed first starts the new value as well.
TEST_F(FieldsTest, StartClearWaitsForTheFirstAdmittedKey) {
    struct {
        std::vector<int> typed;
        double value;
    } cases[] = {
        {{'-', '5', '0'}, 50},        {{' ', '7'}, 7},
        {{'x', '1', '2'}, 12},        {{'.', '5'}, 0.5},
        {{'-', '.', '2', '5'}, 0.25}, {{'4', '-', '2'}, 42},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value);
        Field f = make("", "___.___");
        ASSERT_EQ(f_picture(f, "999.999"), 0);
        f_fillchar(f, ' '); // blanks read as nothing, as in the dialogs
        // The old value has a digit in all six positions, so any that wrongly survives shows in
        // the result: '.' '5' must read 0.5, not 130.5.
        ASSERT_EQ(f_setfloat(f, 130.875, 1, 0), 0);
        f_startclear(f, 1);
        std::vector<int> ks = c.typed;
        ks.push_back(KEY_ENTER);
        keys(ks);
        f_process(w, 0, 0, f);
        // For '-' '5' '0' the minus is refused and leaves the clearing still due; '5' then clears
        // the field and the rest reads 50. In '4' '-' '2' the clearing is already done, so the
        // refused minus must not start it again and the result is 42.
        EXPECT_DOUBLE_EQ(f_getfloat(f), c.value);
    }
}

TEST_F(FieldsTest, SetFloatWidthsTruncationAndSign) {
    struct {
        const char* mask;
        double v;
        int pad, sign;
        const char* shown;
        double back;
    } cases[] = {
        {"___.__", 1234.5, 1, 0, "234.50", 234.5},
        {"___.__", -2.5, 1, 0, "  2.50", 2.5},
        {"___.__", -2.5, 1, 1, " -2.50", -2.5},
        {"___.__", 2.5, 0, 0, "002.50", 2.5},
        {"___.__", 2.5, 1, 1, " +2.50", 2.5},
        {"__.___", 0.0125, 0, 0, "00.013", 0.013},
        {"____", 12.7, 0, 0, "0013", 13}, // no decimal positions: no point printed
        {"____", 12.7, 1, 0, "  13", 13},
        {"___.__", NAN, 1, 0, "  0.00", 0},
        {"___.__", INFINITY, 1, 0, "999.99", 999.99},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mask << " " << c.v);
        Field f = make("", c.mask);
        // Pad 1 fills with blanks and 0 with zeros. With sign 0 the minus is lost, so -2.5 reads
        // back as 2.5. Values too wide lose their leading digits (1234.5 becomes 234.50), but
        // infinity becomes the largest number the mask can show.
        ASSERT_EQ(f_setfloat(f, c.v, int16_t(c.pad), int16_t(c.sign)), 0);
        EXPECT_EQ(masked(f), c.shown);
        EXPECT_DOUBLE_EQ(f_getfloat(f), c.back);
        f_free(f);
    }
    Field f = make("", "___.__");
    f_setbuffer(f, "");
    EXPECT_EQ(buffer(f), "     ");
    EXPECT_EQ(f_getfloat(f), 0);
    // The pad flag takes 0 or 1; 2 is refused.
    EXPECT_EQ(f_setfloat(f, 1, 2, 0), -1);
    EXPECT_EQ(ex_werrno, E_FLAG);
}

TEST_F(FieldsTest, SetIntAndGetInt) {
    struct {
        int v, pad, sign, rjust;
        const char* buffer;
        int back;
    } cases[] = {
        {42, 1, 0, 1, "   42", 42},   {42, 0, 0, 1, "00042", 42}, {42, 1, 0, 0, "42   ", 42},
        {-42, 1, 1, 1, "  -42", -42}, {42, 1, 1, 1, "  +42", 42}, {-7, 0, 0, 1, "-0007", -7},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        Field f = make("", "_____");
        // The result is 5, the number of input positions. Unlike f_setfloat, a negative number
        // keeps its minus even with sign 0, and with zero padding the minus goes first: -7 gives
        // "-0007".
        EXPECT_EQ(f_setint(f, int16_t(c.v), int16_t(c.pad), int16_t(c.sign), int16_t(c.rjust)), 5);
        EXPECT_EQ(buffer(f), c.buffer);
        EXPECT_EQ(f_getint(f), c.back);
        f_free(f);
    }
    Field f = make("", "_____");
    f_setlong(f, 1234567, 1, 0, 1);
    EXPECT_EQ(buffer(f), "34567"); // leading digits beyond the width are dropped
    f_setbuffer(f, "99999");
    // The value is capped at the 16-bit maximum, where f_getlong returns it whole.
    EXPECT_EQ(f_getint(f), 32767);
    EXPECT_EQ(f_getlong(f), 99999);
    // Reading skips the leading blank and stops at the first character that is not a digit, so the
    // 4 after the x does not count.
    f_setbuffer(f, " 12x4");
    EXPECT_EQ(f_getint(f), 12);
}

TEST_F(FieldsTest, FillCharactersFollowPictureRangeAndOwnFill) {
    Field f = make("", "____");
    EXPECT_EQ(buffer(f), "    ");
    // Setting a range empties the field with the fill that suits it, so each call here wipes what
    // the one before left.
    f_range(f, 4);
    EXPECT_EQ(buffer(f), "0000");
    f_range(f, 2);
    EXPECT_EQ(buffer(f), "AAAA");
    f_range(f, 12);
    EXPECT_EQ(buffer(f), "    ");
    ASSERT_EQ(f_picture(f, "9AL*"), 0);
    // With a picture each position has its own fill: '0' for 9, 'A' for A, 'a' for L and '*' for
    // *.
    EXPECT_EQ(buffer(f), "0Aa*");
    // An explicit fill character overrides those of the picture.
    f_fillchar(f, '.');
    EXPECT_EQ(buffer(f), "....");
    f_setbuffer(f, "ab");
    f_range_noclear(f, 4);
    EXPECT_EQ(buffer(f), "ab  ");
    char s[8];
    // The trailing blanks are left out of both the string and the returned length.
    EXPECT_EQ(f_getstring(f, s), 2);
    EXPECT_STREQ(s, "ab");
}

TEST_F(FieldsTest, FailuresSetTheirErrorNumbers) {
    Field f = make("", "___.__");
    // The picture has five characters and the mask six; the lengths must agree.
    ASSERT_EQ(f_picture(f, "99.99"), -1);
    EXPECT_EQ(ex_werrno, E_PICTURE);
    EXPECT_EQ(ex_werrfunc, 161);
    EXPECT_EQ(buffer(f), "     "); // unchanged
    EXPECT_EQ(f_protect(f, 2), -1);
    EXPECT_EQ(ex_werrno, E_FLAG);
    // There are 20 slots, so offset 19 is the last one accepted and 20 the first refused.
    EXPECT_EQ(f_editkeys(F_EDITKEY_SLOT + 20, 1), -1);
    EXPECT_EQ(ex_werrno, E_EDIT_SELECTOR);
    EXPECT_EQ(f_editkeys(F_EDITKEY_SLOT + 19, KEY_F3), 0);
    // 102 codes before the closing zero are one too many. Putting a zero at index 101 below leaves
    // 101, which is accepted.
    std::vector<Uword> many(102, 9);
    many.push_back(0);
    EXPECT_EQ(f_termkeys(many.data()), -1);
    EXPECT_EQ(ex_werrno, E_TERMLIST);
    many[101] = 0;
    EXPECT_EQ(f_termkeys(many.data()), 0);
    f_termkeys(nullptr);
    EXPECT_EQ(f_process(w, 55, 0, f), -1); // 55 + 6 > 60
    EXPECT_EQ(ex_werrno, E_FIELD_FIT);
    // The window has rows 0 to 7, so row 8 is the first outside it.
    EXPECT_EQ(f_process(w, 0, 8, f), -1);
    EXPECT_EQ(ex_werrno, E_FIELD_FIT);
    EXPECT_EQ(f_process(nullptr, 0, 0, f), -1);
    EXPECT_EQ(ex_werrno, E_NOT_WINDOW);
    // A mask without any '_' has no input position, and no field is created.
    EXPECT_EQ(make("", "abc"), nullptr);
    f_free(f);
    // -1 could also be a stored number, so only ex_werrno tells the failure apart; f_getfloat
    // reports the same failure as 0.
    EXPECT_EQ(f_getint(f), -1);
    EXPECT_EQ(ex_werrno, E_NOT_REGISTERED);
    EXPECT_EQ(f_getfloat(f), 0);
    EXPECT_EQ(f_free(f), -1);
    EXPECT_EQ(f_clearall(nullptr), -1);
    EXPECT_EQ(ex_werrno, E_NOT_WINDOW);
    EXPECT_EQ(f_clearall(w), 0);
}

TEST_F(FieldsTest, ProtectedFieldIsShownNotEdited) {
    Field f = make("P: ", "___");
    f_setbuffer(f, "abc");
    f_protect(f, 1);
    // No key is queued: f_process draws the field and returns 0 without waiting for input.
    EXPECT_EQ(f_process(w, 2, 2, f), 0);
    EXPECT_EQ(row_text(7, 7, 6), "P: abc");
    f_echo(f, '*');
    f_process(w, 2, 2, f);
    EXPECT_EQ(row_text(7, 7, 6), "P: ***");
}

// Random keys and mouse events against random fields: the editor never breaks its buffer.
TEST_F(FieldsTest, FuzzedEditingKeepsTheBufferToItsMask) {
    // The fixed seed makes a failing run repeat itself with the same build.
    std::mt19937 rng(12345);
    const char* masks[] = {
        "___.__", "______________________", "_", "(___) ___-____", "__/__/__", "_.___", "ab_c__d"};
    // The 14 characters here and the 7 masks above are matched by the literal moduli below, which
    // must change along with them.
    const char* pictures = "9#.ANU&!uLlY*X";
    const int special[] = {
        KEY_BACKSPACE, KEY_TAB,      KEY_ENTER,     KEY_ESC,       KEY_SHIFT_TAB,  KEY_F1,
        KEY_LEFT,      KEY_RIGHT,    KEY_UP,        KEY_DOWN,      KEY_HOME,       KEY_END,
        KEY_INS,       KEY_DEL,      KEY_CTRL_PGUP, KEY_CTRL_PGDN, KEY_CTRL_RIGHT, KEY_CTRL_LEFT,
        KEY_CTRL_HOME, KEY_CTRL_END, KEY_PGUP,      KEY_PGDN};
    Mouse_State m{};
    int inputs = 0;
    while (inputs < 100000) {
        Field f = make("F: ", masks[rng() % 7]);
        ASSERT_NE(f, nullptr);
        const size_t mlen = f->mask.size();
        if (rng() % 2) {
            std::string pic;
            // One picture character per mask character, fixed ones included, since f_picture
            // refuses any other length.
            for (size_t i = 0; i < mlen; ++i)
                pic += pictures[rng() % 14];
            ASSERT_EQ(f_picture(f, pic.c_str()), 0);
        }
        f_range(f, int16_t(rng() % 64));
        f_return(f, int16_t(rng() % 2));
        f_startclear(f, int16_t(rng() % 2));
        // These three draws are independent, so a field may get none, one or several of the
        // justifications in turn.
        if (rng() % 4 == 0) f_justify(f, FJ_RIGHT, 0);
        if (rng() % 4 == 0) f_justify(f, FJ_BEFORE_CHAR, '.');
        if (rng() % 4 == 0) f_justify(f, FJ_OFFSET, int16_t(rng() % 30));
        const int batch = 200 + int(rng() % 600);
        for (int i = 0; i < batch; ++i, ++inputs) {
            // Out of ten inputs about five are printable characters, three are editing keys, one
            // is any code from 1 to 0xFFFE and one is a mouse state.
            const unsigned r = rng() % 10;
            if (r < 5)
                pc::headless_key(KEY_SPACE + int(rng() % 95));
            else if (r < 8)
                pc::headless_key(special[rng() % (sizeof special / sizeof *special)]);
            else if (r < 9)
                pc::headless_key(1 + int(rng() % 0xFFFE));
            else
                pc::headless_mouse(int(rng() % 640), int(rng() % 350), int(rng() % 8));
        }
        // Events are read before keys, so this Esc is the last input taken and gives the final
        // f_process something to end on.
        pc::headless_key(KEY_ESC);
        // The widest field is 3 + 22 = 25 columns, so even at column 19 it fits the 60-column
        // window. A negative result below can therefore not be a plain misfit.
        const int16_t col = int16_t(rng() % 20), row = int16_t(rng() % 8);
        // Many inputs end an edit, so f_process is called again until the batch is used up. The
        // guard stops the loop should the input never drain.
        for (int guard = 0; guard < 100000; ++guard) {
            const int key = f_process(w, col, row, f);
            ASSERT_GE(key, 0);
            // The central invariant: one buffer character for each '_' of the mask, whatever was
            // typed.
            ASSERT_EQ(f->buffer.size(), size_t(std::count(f->mask.begin(), f->mask.end(), '_')));
            ASSERT_LE(f->buffer.size(), mlen);
            // Left in the queue, the event would end the next call at once, and every one after
            // it.
            if (key >= EV_FIRST) s_getclick(&m); // the caller takes the event that ended it
            if (!k_ready() && !s_keyready()) break;
        }
        f_free(f);
    }
    ex_insert = 0;
}

} // namespace
