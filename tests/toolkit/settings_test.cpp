// Settings record, colour attributes, colour schemes and the error convention.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless.h"
#include "platform/video.h"
#include "toolkit/reset.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"

namespace {

// Exercises the settings record, the attribute helpers, the colour scheme table and the error
// reporting through the public calls. These share global state: the record, the scheme table, the
// error variables and the hook pointer. Each test therefore begins with tk_reset, followed by a
// headless start, and then checks return values against the globals the call changed. Failing
// calls return -1 and leave an error number and a function number behind.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tk_reset();
        pc::headless_start();
    }
};

TEST_F(SettingsTest, FieldsSitAtTheirIndexWithTheirStartValues) {
    // The cast to Uword in the loop matters for index 61: read as a signed 16-bit value, 0xFFFF
    // would compare as -1.
    struct {
        int index;
        Uword value;
    } cases[] = {
        {0, 0},       {2, 1},       {6, 0x70},  {8, 16},    {12, 7},    {14, 0},   {20, 0x70},
        {21, 1},      {31, KEY_F1}, {36, 0x7F}, {43, 1},    {45, 0x70}, {50, 178}, {52, 100},
        {58, 0x7FFF}, {61, 0xFFFF}, {62, 126},  {68, 0x78}, {74, 0x78}, {83, 7},   {84, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(Uword(d_read(int16_t(c.index))), c.value) << "index " << c.index;
    // Pointer subtraction counts fields, not bytes, so this ties a member's place in the struct to
    // the index d_read uses.
    EXPECT_EQ(&ex_defaults.reserved - &ex_defaults.syswrtmode, 84);
    EXPECT_EQ(&ex_defaults.hkey - &ex_defaults.syswrtmode, 31);
}

TEST_F(SettingsTest, ChangeReturnsOldValueAndRefusesIndicesOutsideTheRecord) {
    // Index 84 is the highest one accepted; 85, tried below, is the first past the end.
    EXPECT_EQ(d_change(D_RESERVED, 5), 0);
    EXPECT_EQ(d_read(D_RESERVED), 5);
    EXPECT_EQ(d_change(D_WPENCOLOR, 0x1E), 0x70);
    Defaults before = ex_defaults;
    for (int16_t bad : {int16_t(85), int16_t(-1), int16_t(1000)}) {
        // Cleared on each pass so that the error number must come from this pass. The function
        // number then tells the two calls apart: 103 for d_change, 144 for d_read.
        ex_werrno = 0;
        EXPECT_EQ(d_change(bad, 9), -1);
        EXPECT_EQ(ex_werrno, E_DEFAULTS_INDEX);
        EXPECT_EQ(ex_werrfunc, 103);
        EXPECT_EQ(d_read(bad), -1);
        EXPECT_EQ(ex_werrfunc, 144);
    }
    EXPECT_EQ(std::memcmp(&before, &ex_defaults, sizeof before), 0);
}

TEST_F(SettingsTest, PutBringsBackEveryFieldSavedWithGet) {
    Defaults saved = d_get();
    d_change(D_WBRDTYPE, 0xFFFF);
    d_change(D_WPENCOLOR, 0);
    d_change(D_WSHADOW, 4);
    d_change(D_RESERVED, 77);
    // Proves that the changes took effect and that saved is an independent copy; otherwise the
    // final comparison could pass without d_put doing anything.
    EXPECT_NE(std::memcmp(&saved, &ex_defaults, sizeof saved), 0);
    EXPECT_EQ(d_put(saved), 0);
    EXPECT_EQ(std::memcmp(&saved, &ex_defaults, sizeof saved), 0);
}

TEST_F(SettingsTest, ColourAndMonochromeAttributes) {
    // The parts are added, not ORed: background * 16 + foreground, plus 8 for bright and 128 for
    // blink. The last row gives 240 + 15 + 8 + 128 = 391, which is 0x187 and keeps 0x87; an OR
    // would give 0xFF.
    struct {
        int f, b, bright, blink, want;
    } colour[] = {
        {1, 7, 1, 0, 0x79},   {15, 1, 0, 0, 0x1F},
        {4, 0, 0, 1, 0x84},   {14, 7, 2, 0, 0x7E}, // only 1 counts as set
        {15, 15, 1, 1, 0x87},                      // 391 cut to 8 bits
    };
    for (auto c : colour)
        EXPECT_EQ(d_colorattr(int16_t(c.f), int16_t(c.b), int16_t(c.bright), int16_t(c.blink)),
                  c.want);
    // Reverse gives 0x70, underline 1 and neither 7; bright adds 8 and blink 0x80. Reverse wins
    // over underline, so all four flags give 0x70 + 8 + 0x80 = 0xF8.
    struct {
        int rev, bright, blink, ul, want;
    } mono[] = {
        {1, 0, 0, 0, 0x70}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 7}, {1, 1, 1, 1, 0xF8}, {0, 1, 0, 1, 9},
    };
    for (auto m : mono)
        EXPECT_EQ(d_monoattr(int16_t(m.rev), int16_t(m.bright), int16_t(m.blink), int16_t(m.ul)),
                  m.want);
}

TEST_F(SettingsTest, KorvalColourSetFillsTheRoleFields) {
    // The arguments are decimal and the checks hexadecimal: 113 is 0x71, 121 is 0x79, 126 is 0x7E,
    // 30 is 0x1E and 23 is 0x17. The seventh argument is a colour too, not a slot number; the slot
    // is chosen by the call and returned.
    EXPECT_EQ(d_colorset(7, 113, 121, 126, 30, 23, 0), 17);
    const Defaults& d = ex_defaults;
    EXPECT_EQ(d.sysbgcolor, 7);
    for (Uword v : {d.mbrdcolor, d.mcolor, d.wbrdcolor, d.wpencolor, d.chkcolor, d.cpromptselect})
        EXPECT_EQ(v, 0x71);
    for (Uword v : {d.mttlcolor, d.wumcolor, d.wlmcolor, d.wltmcolor, d.wrtmcolor})
        EXPECT_EQ(v, 0x79);
    for (Uword v : {d.mkeycolor, d.bhighlight, d.chkhlcolor, d.cdatafocus})
        EXPECT_EQ(v, 0x7E);
    for (Uword v : {d.fmaskcolor, d.bfocuscolor, d.chkxfcolor, d.cdataselect})
        EXPECT_EQ(v, 0x1E);
    for (Uword v : {d.mbarcolor, d.bcolor, d.bselcolor})
        EXPECT_EQ(v, 0x17);
    for (Uword v : {d.wshadcolor, d.mshadcolor, d.bshadowcolor})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(d.sysbackground, 0);
    // Fields outside the role table are untouched.
    EXPECT_EQ(d.graycolor, 0x78);
    EXPECT_EQ(d.wbrdtype, 0);
}

TEST_F(SettingsTest, ColourSetReusesSlot31OnceAllSlotsAreTaken) {
    // Slots are handed out in rising order from 17, so these 15 calls use up the table. The
    // counter doubles as the seventh colour, which is why element 6 of row 30 must still be 30
    // afterwards.
    for (int slot = 17; slot < 32; ++slot)
        EXPECT_EQ(d_colorset(1, 2, 3, 4, 5, 6, int16_t(slot)), slot);
    EXPECT_EQ(d_colorset(9, 9, 9, 9, 9, 9, 1), 31);
    EXPECT_EQ(d_colorset(8, 8, 8, 8, 8, 8, 2), 31);
    EXPECT_EQ(ex_colorschemes[31][0], 8);
    EXPECT_EQ(ex_colorschemes[30][6], 30);
    EXPECT_EQ(ex_schemecount, 32);
}

TEST_F(SettingsTest, SchemesEightToFifteenSwitchBlinkingOff) {
    for (int16_t slot = 0; slot < 32; ++slot) {
        // Switched on again for every slot, since a scheme from 8 to 15 would otherwise leave
        // blinking off for the next pass.
        d_setblink(1);
        EXPECT_EQ(d_colorscheme(slot), 0);
        const bool off = slot >= 8 && slot <= 15;
        EXPECT_EQ(ex_blinkbit, off ? 0 : 1) << "slot " << slot;
        EXPECT_EQ(pc::video_blink(), !off) << "slot " << slot;
    }
    EXPECT_EQ(d_colorscheme(32), -1);
    EXPECT_EQ(d_colorscheme(-1), -1);
    d_colorscheme(8);
    // 135 is 128 + 7 and 143 is 128 + 15. With blinking off, the top attribute bit selects a
    // bright background instead of flashing text.
    EXPECT_EQ(ex_defaults.sysbgcolor, 135);
    EXPECT_EQ(ex_defaults.wumcolor, 143);
}

// The hook is a plain function without a context argument, so it leaves what it received in
// globals.
int16_t hook_errno = 0, hook_func = 0, hook_calls = 0;
int16_t recording_hook(int16_t e, int16_t f) {
    hook_errno = e;
    hook_func = f;
    ++hook_calls;
    return 0;
}

TEST_F(SettingsTest, FailuresReachTheErrorHook) {
    // The hook pointer is global and has to be put back. The EXPECT checks do not leave the test
    // on failure, so the last line is still reached.
    auto old = ex_errhook;
    ex_errhook = recording_hook;
    d_change(D_SYSFAST, 1);
    // A successful call records its function number as well, but must not call the hook.
    EXPECT_EQ(ex_libfunc, 103);
    EXPECT_EQ(hook_calls, 0);
    d_read(99);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(hook_errno, 3);
    EXPECT_EQ(hook_func, 144);
    ex_errhook = old;
}

} // namespace
