// Settings record, colour attributes and schemes, and the error convention shared by the toolkit.
#pragma once
#include "toolkit/errors.h"
#include "toolkit/keys.h"
#include <cstdint>

typedef uint16_t Uword;

// The toolkit's settings: 85 unsigned words addressed by index 0..84 (d_change, d_read).
struct Defaults {
    Uword syswrtmode = 0;
    Uword sysfast = 0;
    Uword sysenv = 1;
    Uword sysborder = 1;
    Uword sysbordcolor = 0;
    Uword mbrdtype = 0;
    Uword mbrdcolor = 0x70;
    Uword mttlcolor = 0x70;
    Uword mttljust = 16;
    Uword mcolor = 0x70;
    Uword mbeep = 0; // 10
    Uword mitemcolor = 0x70;
    Uword mbarcolor = 7;
    Uword mautoclose = 1;
    Uword wbrdtype = 0;
    Uword wbrdcolor = 0x70;
    Uword wumcolor = 15;
    Uword wumjust = 16;
    Uword wlmcolor = 15;
    Uword wlmjust = 16;
    Uword wpencolor = 0x70; // 20
    Uword wdisplay = 1;
    Uword wwordwrap = 1;
    Uword wendless = 0;
    Uword fmaskcolor = 7;
    Uword fpmptcolor = 0x70;
    Uword frange = 1;
    Uword fcheck = 1;
    Uword fbeeperr = 0;
    Uword fhelperr = 0;
    Uword freturn = 0; // 30
    Uword hkey = KEY_F1;
    Uword wltmcolor = 15;
    Uword wltmjust = 16;
    Uword wrtmcolor = 15;
    Uword wrtmjust = 16;
    Uword mkeycolor = 0x7F;
    Uword wautoscroll = 1;
    Uword sysvgasave = 0;
    Uword wshadow = 0;
    Uword wshadcolor = 0; // 40
    Uword mshadow = 0;
    Uword mshadcolor = 0;
    Uword sysclear = 1;
    Uword sysbackground = 32;
    Uword sysbgcolor = 0x70;
    Uword sbarup = 24;
    Uword sbardown = 25;
    Uword sbarleft = 27;
    Uword sbarright = 26;
    Uword sbarmark = 178; // 50
    Uword sbarspace = 176;
    Uword sbarspeed = 100;
    Uword selbutton = 1;
    Uword sbarmarkcolor = 0;
    Uword sbarspacecolor = 0;
    Uword sbararrowcolor = 0;
    Uword mmaxrows = 0;
    Uword mmaxcols = 0x7FFF;
    Uword wbackground = 32;
    Uword mhelpcolor = 7; // 60
    Uword sysblink = 0xFFFF;
    Uword hotkeycode = 126;
    Uword bcolor = 7;
    Uword bselcolor = 7;
    Uword bfocuscolor = 15;
    Uword bsfocuscolor = 15;
    Uword bhighlight = 15;
    Uword bshadowcolor = 0x78;
    Uword chkcolor = 0x70;
    Uword chkhlcolor = 0x7F; // 70
    Uword chkfocuscolor = 0x7F;
    Uword chkxcolor = 0x70;
    Uword chkxfcolor = 0x7F;
    Uword graycolor = 0x78;
    Uword mvlines = 0;
    Uword mclickexit = 1;
    Uword fcycle = 0;
    Uword cpromptcolor = 0x70;
    Uword cdatacolor = 0x70;
    Uword cpromptfocus = 0x7F; // 80
    Uword cdatafocus = 0x7F;
    Uword cpromptselect = 0x70;
    Uword cdataselect = 7;
    Uword reserved = 0;
};
static_assert(sizeof(Defaults) == 85 * sizeof(Uword), "Defaults must be 85 packed words");

// Indices of d_change and d_read: D_ and the field's name in capitals.
enum : int16_t {
    D_SYSWRTMODE = 0,
    D_SYSFAST = 1,
    D_SYSENV = 2,
    D_SYSBORDER = 3,
    D_SYSBORDCOLOR = 4,
    D_MBRDTYPE = 5,
    D_MBRDCOLOR = 6,
    D_MTTLCOLOR = 7,
    D_MTTLJUST = 8,
    D_MCOLOR = 9,
    D_MBEEP = 10,
    D_MITEMCOLOR = 11,
    D_MBARCOLOR = 12,
    D_MAUTOCLOSE = 13,
    D_WBRDTYPE = 14,
    D_WBRDCOLOR = 15,
    D_WUMCOLOR = 16,
    D_WUMJUST = 17,
    D_WLMCOLOR = 18,
    D_WLMJUST = 19,
    D_WPENCOLOR = 20,
    D_WDISPLAY = 21,
    D_WWORDWRAP = 22,
    D_WENDLESS = 23,
    D_FMASKCOLOR = 24,
    D_FPMPTCOLOR = 25,
    D_FRANGE = 26,
    D_FCHECK = 27,
    D_FBEEPERR = 28,
    D_FHELPERR = 29,
    D_FRETURN = 30,
    D_HKEY = 31,
    D_WLTMCOLOR = 32,
    D_WLTMJUST = 33,
    D_WRTMCOLOR = 34,
    D_WRTMJUST = 35,
    D_MKEYCOLOR = 36,
    D_WAUTOSCROLL = 37,
    D_SYSVGASAVE = 38,
    D_WSHADOW = 39,
    D_WSHADCOLOR = 40,
    D_MSHADOW = 41,
    D_MSHADCOLOR = 42,
    D_SYSCLEAR = 43,
    D_SYSBACKGROUND = 44,
    D_SYSBGCOLOR = 45,
    D_SBARUP = 46,
    D_SBARDOWN = 47,
    D_SBARLEFT = 48,
    D_SBARRIGHT = 49,
    D_SBARMARK = 50,
    D_SBARSPACE = 51,
    D_SBARSPEED = 52,
    D_SELBUTTON = 53,
    D_SBARMARKCOLOR = 54,
    D_SBARSPACECOLOR = 55,
    D_SBARARROWCOLOR = 56,
    D_MMAXROWS = 57,
    D_MMAXCOLS = 58,
    D_WBACKGROUND = 59,
    D_MHELPCOLOR = 60,
    D_SYSBLINK = 61,
    D_HOTKEYCODE = 62,
    D_BCOLOR = 63,
    D_BSELCOLOR = 64,
    D_BFOCUSCOLOR = 65,
    D_BSFOCUSCOLOR = 66,
    D_BHIGHLIGHT = 67,
    D_BSHADOWCOLOR = 68,
    D_CHKCOLOR = 69,
    D_CHKHLCOLOR = 70,
    D_CHKFOCUSCOLOR = 71,
    D_CHKXCOLOR = 72,
    D_CHKXFCOLOR = 73,
    D_GRAYCOLOR = 74,
    D_MVLINES = 75,
    D_MCLICKEXIT = 76,
    D_FCYCLE = 77,
    D_CPROMPTCOLOR = 78,
    D_CDATACOLOR = 79,
    D_CPROMPTFOCUS = 80,
    D_CDATAFOCUS = 81,
    D_CPROMPTSELECT = 82,
    D_CDATASELECT = 83,
    D_RESERVED = 84,
};

// The live settings.
extern Defaults ex_defaults;

// Sets field `index` to `value`, returns the previous value; index outside 0..84:
// E_DEFAULTS_INDEX, -1.
int16_t d_change(int16_t index, Uword value);
// Field `index`; outside 0..84: E_DEFAULTS_INDEX, -1.
int16_t d_read(int16_t index);
// The whole record: a copy of the live settings, and putting a copy back.
Defaults d_get();
int16_t d_put(Defaults settings);

// Colour attribute: foreground + 16 * background (+8 bright, +0x80 blink), cut to 8 bits.
int16_t d_colorattr(int16_t foreground, int16_t background, int16_t bright, int16_t blink);
int16_t d_monoattr(int16_t reverse, int16_t bright, int16_t blink, int16_t underline);

// Colour schemes: 32 slots of 8 role bytes; slots 0..16 predefined, the count only grows.
constexpr int kSchemeSlots = 32;
extern uint8_t ex_colorschemes[kSchemeSlots][8];
extern int16_t ex_schemecount;
// Stores the seven bytes (byte 7 = 0) in the next free slot (slot 31 once all are used),
// applies it, returns the slot.
int16_t d_colorset(int16_t bg, int16_t normal, int16_t title, int16_t highlight, int16_t focus,
                   int16_t bar, int16_t shadow);
// Writes the slot's bytes into the colour fields; slots 8..15 switch blinking off.
// Returns 0; a slot outside 0..31 returns -1.
int16_t d_colorscheme(int16_t slot);
// ex_blinkbit = (flag != 0) and tells the adapter. Returns the previous ex_blinkbit.
int16_t d_setblink(int16_t flag);

// Error convention: ex_libfunc = operation now running; on failure ex_werrno = error number,
// ex_werrfunc = failing operation, then the error hook is called (default: does nothing, 0).
extern int16_t ex_libfunc;
extern int16_t ex_werrno;
extern int16_t ex_werrfunc;
extern int16_t (*ex_errhook)(int16_t werrno, int16_t werrfunc);
