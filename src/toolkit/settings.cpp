// Settings record, colour attributes and schemes, error convention.
#include "toolkit/settings.h"

#include <cstddef>
#include <cstring>

#include "platform/video.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/reset.h"
#include "toolkit/screen.h"

// Holds the live settings record and the operations that read, change, save and replace it,
// together with colour attributes, the scheme table and the error convention. The record can be
// reached by field name or as an array of words by index, and the asserts below tie the two views
// together. A scheme is a row of eight bytes which d_colorscheme spreads over the colour fields;
// d_colorset fills a row and then applies it the same way. Failures reported through tk_fail go
// into global error state before the hook runs, so that state describes the latest such failure.
// tk_reset_settings puts the record, schemes and error state back to their starting values.
Defaults ex_defaults;
int16_t ex_libfunc = 0;
int16_t ex_werrno = 0;
int16_t ex_werrfunc = 0;

// Gives ex_errhook a callable target from the start; its result is ignored by tk_fail.
static int16_t no_error_hook(int16_t, int16_t) {
    return 0;
}
int16_t (*ex_errhook)(int16_t, int16_t) = no_error_hook;

// Returns -1 so that a caller can record the error and leave in one statement, as d_change does
// with "return tk_fail(...)".
int16_t tk_fail(int16_t err) {
    ex_werrno = err;
    // Copied because ex_libfunc follows the running operation, while ex_werrfunc has to keep
    // naming the one that failed.
    ex_werrfunc = ex_libfunc;
    // Both globals are set by now, so a hook may read them as well as its arguments. A null hook
    // is allowed and skips the call.
    if (ex_errhook) ex_errhook(err, ex_libfunc);
    return -1;
}

// Each index names its own field of the record.
static_assert(offsetof(Defaults, syswrtmode) == D_SYSWRTMODE * sizeof(Uword));
// These checks guard the pointer arithmetic in field(): a field inserted, moved or resized without
// renumbering its index stops the build instead of making d_change write to a neighbour. For
// example, D_MBEEP is 10, so mbeep must start at byte 20.
static_assert(offsetof(Defaults, sysfast) == D_SYSFAST * sizeof(Uword));
static_assert(offsetof(Defaults, sysenv) == D_SYSENV * sizeof(Uword));
static_assert(offsetof(Defaults, sysborder) == D_SYSBORDER * sizeof(Uword));
static_assert(offsetof(Defaults, sysbordcolor) == D_SYSBORDCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, mbrdtype) == D_MBRDTYPE * sizeof(Uword));
static_assert(offsetof(Defaults, mbrdcolor) == D_MBRDCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, mttlcolor) == D_MTTLCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, mttljust) == D_MTTLJUST * sizeof(Uword));
static_assert(offsetof(Defaults, mcolor) == D_MCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, mbeep) == D_MBEEP * sizeof(Uword));
static_assert(offsetof(Defaults, mitemcolor) == D_MITEMCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, mbarcolor) == D_MBARCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, mautoclose) == D_MAUTOCLOSE * sizeof(Uword));
static_assert(offsetof(Defaults, wbrdtype) == D_WBRDTYPE * sizeof(Uword));
static_assert(offsetof(Defaults, wbrdcolor) == D_WBRDCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, wumcolor) == D_WUMCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, wumjust) == D_WUMJUST * sizeof(Uword));
static_assert(offsetof(Defaults, wlmcolor) == D_WLMCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, wlmjust) == D_WLMJUST * sizeof(Uword));
static_assert(offsetof(Defaults, wpencolor) == D_WPENCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, wdisplay) == D_WDISPLAY * sizeof(Uword));
static_assert(offsetof(Defaults, wwordwrap) == D_WWORDWRAP * sizeof(Uword));
static_assert(offsetof(Defaults, wendless) == D_WENDLESS * sizeof(Uword));
static_assert(offsetof(Defaults, fmaskcolor) == D_FMASKCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, fpmptcolor) == D_FPMPTCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, frange) == D_FRANGE * sizeof(Uword));
static_assert(offsetof(Defaults, fcheck) == D_FCHECK * sizeof(Uword));
static_assert(offsetof(Defaults, fbeeperr) == D_FBEEPERR * sizeof(Uword));
static_assert(offsetof(Defaults, fhelperr) == D_FHELPERR * sizeof(Uword));
static_assert(offsetof(Defaults, freturn) == D_FRETURN * sizeof(Uword));
static_assert(offsetof(Defaults, hkey) == D_HKEY * sizeof(Uword));
static_assert(offsetof(Defaults, wltmcolor) == D_WLTMCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, wltmjust) == D_WLTMJUST * sizeof(Uword));
static_assert(offsetof(Defaults, wrtmcolor) == D_WRTMCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, wrtmjust) == D_WRTMJUST * sizeof(Uword));
static_assert(offsetof(Defaults, mkeycolor) == D_MKEYCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, wautoscroll) == D_WAUTOSCROLL * sizeof(Uword));
static_assert(offsetof(Defaults, sysvgasave) == D_SYSVGASAVE * sizeof(Uword));
static_assert(offsetof(Defaults, wshadow) == D_WSHADOW * sizeof(Uword));
static_assert(offsetof(Defaults, wshadcolor) == D_WSHADCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, mshadow) == D_MSHADOW * sizeof(Uword));
static_assert(offsetof(Defaults, mshadcolor) == D_MSHADCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, sysclear) == D_SYSCLEAR * sizeof(Uword));
static_assert(offsetof(Defaults, sysbackground) == D_SYSBACKGROUND * sizeof(Uword));
static_assert(offsetof(Defaults, sysbgcolor) == D_SYSBGCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, sbarup) == D_SBARUP * sizeof(Uword));
static_assert(offsetof(Defaults, sbardown) == D_SBARDOWN * sizeof(Uword));
static_assert(offsetof(Defaults, sbarleft) == D_SBARLEFT * sizeof(Uword));
static_assert(offsetof(Defaults, sbarright) == D_SBARRIGHT * sizeof(Uword));
static_assert(offsetof(Defaults, sbarmark) == D_SBARMARK * sizeof(Uword));
static_assert(offsetof(Defaults, sbarspace) == D_SBARSPACE * sizeof(Uword));
static_assert(offsetof(Defaults, sbarspeed) == D_SBARSPEED * sizeof(Uword));
static_assert(offsetof(Defaults, selbutton) == D_SELBUTTON * sizeof(Uword));
static_assert(offsetof(Defaults, sbarmarkcolor) == D_SBARMARKCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, sbarspacecolor) == D_SBARSPACECOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, sbararrowcolor) == D_SBARARROWCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, mmaxrows) == D_MMAXROWS * sizeof(Uword));
static_assert(offsetof(Defaults, mmaxcols) == D_MMAXCOLS * sizeof(Uword));
static_assert(offsetof(Defaults, wbackground) == D_WBACKGROUND * sizeof(Uword));
static_assert(offsetof(Defaults, mhelpcolor) == D_MHELPCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, sysblink) == D_SYSBLINK * sizeof(Uword));
static_assert(offsetof(Defaults, hotkeycode) == D_HOTKEYCODE * sizeof(Uword));
static_assert(offsetof(Defaults, bcolor) == D_BCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, bselcolor) == D_BSELCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, bfocuscolor) == D_BFOCUSCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, bsfocuscolor) == D_BSFOCUSCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, bhighlight) == D_BHIGHLIGHT * sizeof(Uword));
static_assert(offsetof(Defaults, bshadowcolor) == D_BSHADOWCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, chkcolor) == D_CHKCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, chkhlcolor) == D_CHKHLCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, chkfocuscolor) == D_CHKFOCUSCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, chkxcolor) == D_CHKXCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, chkxfcolor) == D_CHKXFCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, graycolor) == D_GRAYCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, mvlines) == D_MVLINES * sizeof(Uword));
static_assert(offsetof(Defaults, mclickexit) == D_MCLICKEXIT * sizeof(Uword));
static_assert(offsetof(Defaults, fcycle) == D_FCYCLE * sizeof(Uword));
static_assert(offsetof(Defaults, cpromptcolor) == D_CPROMPTCOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, cdatacolor) == D_CDATACOLOR * sizeof(Uword));
static_assert(offsetof(Defaults, cpromptfocus) == D_CPROMPTFOCUS * sizeof(Uword));
static_assert(offsetof(Defaults, cdatafocus) == D_CDATAFOCUS * sizeof(Uword));
static_assert(offsetof(Defaults, cpromptselect) == D_CPROMPTSELECT * sizeof(Uword));
static_assert(offsetof(Defaults, cdataselect) == D_CDATASELECT * sizeof(Uword));
static_assert(offsetof(Defaults, reserved) == D_RESERVED * sizeof(Uword));

// Treats the record as an array of words, so index 9 gives mcolor. There is no range check here;
// callers must first confirm that the index is within 0..84.
static Uword* field(int16_t index) {
    return reinterpret_cast<Uword*>(&ex_defaults) + index;
}

int16_t d_change(int16_t index, Uword value) {
    TkOp op(OP_D_CHANGE);
    // 84 is D_RESERVED, the last word of the record, so this limit has to move if fields are
    // added.
    if (index < 0 || index > 84) return tk_fail(E_DEFAULTS_INDEX);
    Uword* f = field(index);
    // The old value must be fetched before the store, since it is the result.
    Uword old = *f;
    *f = value;
    // The unsigned word is returned as signed: a stored 0xFFFF, the starting value of sysblink,
    // comes back as -1.
    return static_cast<int16_t>(old);
}

int16_t d_read(int16_t index) {
    TkOp op(OP_D_READ);
    if (index < 0 || index > 84) return tk_fail(E_DEFAULTS_INDEX);
    // Same signed conversion as in d_change, so words above 0x7FFF read as negative numbers.
    return static_cast<int16_t>(*field(index));
}

// The result is a separate copy: editing it changes nothing until it is handed to d_put. The pair
// can therefore save the settings around a temporary change.
Defaults d_get() {
    TkOp op(OP_D_GET);
    return ex_defaults;
}

int16_t d_put(Defaults settings) {
    TkOp op(OP_D_PUT);
    // Replaces all 85 words at once without checking values. Only the record changes; the adapter
    // is not told, so a new sysblink does not by itself alter blinking.
    ex_defaults = settings;
    return 0;
}

int16_t d_colorattr(int16_t foreground, int16_t background, int16_t bright, int16_t blink) {
    TkOp op(OP_D_COLORATTR);
    // The parts are added rather than ORed, so with bright the foreground should be 0..7 or the
    // extra 8 carries into the background. Foreground 7 on background 1 gives 23; bright makes it
    // 31, and blink then makes it 159.
    int v = foreground + 16 * background;
    // Only the exact value 1 switches bright or blink on; other nonzero values count as off.
    if (bright == 1) v += 8;
    if (blink == 1) v += 0x80;
    return static_cast<int16_t>(v & 0xFF);
}

int16_t d_monoattr(int16_t reverse, int16_t bright, int16_t blink, int16_t underline) {
    TkOp op(OP_D_MONOATTR);
    // Reverse wins over underline when both are 1. Reverse with bright gives 0x78, and adding
    // blink gives 0xF8, the largest result, so no cut to 8 bits is needed.
    int v = reverse == 1 ? 0x70 : underline == 1 ? 1 : 7;
    if (bright == 1) v += 8;
    if (blink == 1) v += 0x80;
    return static_cast<int16_t>(v);
}

// Bytes 0..6 of a row follow the parameter order of d_colorset, and byte 7 goes to sysbackground;
// kRoles decides which fields receive each byte. Seventeen rows are given here, and the other
// fifteen start as zeros until d_colorset fills them.
uint8_t ex_colorschemes[kSchemeSlots][8] = {
    {7, 7, 15, 15, 112, 112, 8, 0},          {1, 112, 31, 121, 113, 16, 112, 219},
    {2, 112, 47, 122, 114, 32, 112, 219},    {3, 112, 63, 123, 115, 48, 112, 219},
    {4, 112, 79, 124, 116, 64, 112, 219},    {5, 112, 95, 125, 117, 80, 112, 219},
    {6, 112, 111, 126, 118, 96, 112, 219},   {112, 112, 127, 127, 15, 7, 120, 219},
    {135, 7, 143, 143, 112, 112, 8, 0},      {9, 112, 144, 121, 121, 31, 112, 219},
    {10, 112, 160, 122, 122, 47, 112, 219},  {11, 112, 176, 123, 123, 63, 112, 219},
    {12, 112, 192, 124, 124, 79, 112, 219},  {13, 112, 208, 125, 125, 95, 112, 219},
    {14, 112, 224, 126, 126, 111, 112, 219}, {15, 112, 240, 127, 15, 15, 120, 219},
    {7, 7, 15, 1, 120, 112, 15, 0},
};
// Number of rows in use and also the index of the next free one, so the first d_colorset call gets
// slot 17. It must match the rows listed above and the value in tk_reset_settings.
int16_t ex_schemecount = 17;

namespace {
// The scheme table as the program starts with it, for tk_reset.
struct SchemeTable {
    // Wrapped in a struct because a function, here the lambda below, cannot return a plain array.
    uint8_t rows[kSchemeSlots][8];
};
// The live table has constant initialisers, so it is already filled when this lambda runs. The
// copy is const, so later d_colorset calls cannot change what a reset restores.
const SchemeTable kStartSchemes = [] {
    SchemeTable t;
    std::memcpy(t.rows, ex_colorschemes, sizeof t.rows);
    return t;
}();
} // namespace

// The record's values come from the member initialisers of Defaults. ex_blinkbit and the adapter's
// blink setting are left as they are.
void tk_reset_settings() {
    ex_defaults = Defaults{};
    ex_libfunc = ex_werrno = ex_werrfunc = 0;
    ex_errhook = no_error_hook;
    // Restores all 32 rows, which also clears slots 17..31 filled by d_colorset.
    std::memcpy(ex_colorschemes, kStartSchemes.rows, sizeof ex_colorschemes);
    ex_schemecount = 17;
}

namespace {
// The colour-role table in its writing order: field and the scheme byte it receives.
struct Role {
    // A pointer to member, so the table names fields directly and does not depend on the D_
    // indices.
    Uword Defaults::*field;
    uint8_t byte;
};
// Several fields share one byte, so a scheme colours related items alike: byte 5 goes to
// mbarcolor, bcolor and bselcolor. Fields not listed, such as sysbordcolor, graycolor and the sbar
// colours, keep their values when a scheme is applied.
constexpr Role kRoles[] = {
    {&Defaults::mbrdcolor, 1},    {&Defaults::mttlcolor, 2},     {&Defaults::mcolor, 1},
    {&Defaults::mitemcolor, 1},   {&Defaults::mbarcolor, 5},     {&Defaults::wbrdcolor, 1},
    {&Defaults::wumcolor, 2},     {&Defaults::wlmcolor, 2},      {&Defaults::wpencolor, 1},
    {&Defaults::fmaskcolor, 4},   {&Defaults::fpmptcolor, 1},    {&Defaults::wltmcolor, 2},
    {&Defaults::wrtmcolor, 2},    {&Defaults::mkeycolor, 3},     {&Defaults::wshadcolor, 6},
    {&Defaults::mshadcolor, 6},   {&Defaults::sysbgcolor, 0},    {&Defaults::mhelpcolor, 1},
    {&Defaults::bcolor, 5},       {&Defaults::bselcolor, 5},     {&Defaults::bfocuscolor, 4},
    {&Defaults::bsfocuscolor, 4}, {&Defaults::bhighlight, 3},    {&Defaults::bshadowcolor, 6},
    {&Defaults::chkcolor, 1},     {&Defaults::chkhlcolor, 3},    {&Defaults::chkfocuscolor, 4},
    {&Defaults::chkxcolor, 1},    {&Defaults::chkxfcolor, 4},    {&Defaults::sysbackground, 7},
    {&Defaults::cpromptcolor, 1}, {&Defaults::cdatacolor, 1},    {&Defaults::cpromptfocus, 3},
    {&Defaults::cdatafocus, 3},   {&Defaults::cpromptselect, 1}, {&Defaults::cdataselect, 4},
};
static_assert(sizeof(kRoles) / sizeof(kRoles[0]) == 36);
} // namespace

// A bad slot returns -1 directly, without tk_fail, so ex_werrno stays unchanged and the hook is
// not called. Slots not yet filled by d_colorset are accepted and write zeros.
int16_t d_colorscheme(int16_t slot) {
    TkOp op(OP_D_COLORSCHEME);
    if (slot < 0 || slot >= kSchemeSlots) return -1;
    // With slot 1, for example, sysbgcolor becomes 1, mcolor 112 and mbarcolor 16.
    for (const Role& r : kRoles)
        ex_defaults.*r.field = ex_colorschemes[slot][r.byte];
    // Rows 8..15 contain attributes with bit 7 set, such as 144 (0x90), which must show as a
    // bright background rather than blink. Other slots leave the blink setting alone, so applying
    // one later does not turn blinking back on.
    if (slot >= 8 && slot <= 15) d_setblink(0);
    return 0;
}

int16_t d_colorset(int16_t bg, int16_t normal, int16_t title, int16_t highlight, int16_t focus,
                   int16_t bar, int16_t shadow) {
    TkOp op(OP_D_COLORSET);
    // Once every slot is taken the last one is reused, so the count never passes 32.
    int16_t slot = ex_schemecount < kSchemeSlots ? ex_schemecount++ : kSchemeSlots - 1;
    // The order here fixes the meaning of bytes 0..6 and must agree with the byte numbers in
    // kRoles. Each value is cut to its low 8 bits when stored, so 256 becomes 0.
    const int16_t bytes[7] = {bg, normal, title, highlight, focus, bar, shadow};
    for (int i = 0; i < 7; ++i)
        ex_colorschemes[slot][i] = static_cast<uint8_t>(bytes[i]);
    // Written explicitly because a reused slot 31 is overwritten in place; applying the row then
    // sets sysbackground to 0.
    ex_colorschemes[slot][7] = 0;
    // The slot is 17 or higher with the starting count, so this call does not touch blinking.
    d_colorscheme(slot);
    return slot;
}

// Any nonzero flag counts as 1. The previous state is returned so that a caller can restore it
// with a second call; the sysblink field is not updated.
int16_t d_setblink(int16_t flag) {
    TkOp op(OP_D_SETBLINK);
    int16_t old = ex_blinkbit;
    ex_blinkbit = flag != 0;
    pc::video_set_blink(ex_blinkbit != 0);
    return old;
}
