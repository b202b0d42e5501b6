// Settings record, colour attributes and schemes, and the error convention shared by the toolkit.
#pragma once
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
    Uword mbeep = 0;             // 10
    Uword mitemcolor = 0x70;
    Uword mbarcolor = 7;
    Uword mautoclose = 1;
    Uword wbrdtype = 0;
    Uword wbrdcolor = 0x70;
    Uword wumcolor = 15;
    Uword wumjust = 16;
    Uword wlmcolor = 15;
    Uword wlmjust = 16;
    Uword wpencolor = 0x70;      // 20
    Uword wdisplay = 1;
    Uword wwordwrap = 1;
    Uword wendless = 0;
    Uword fmaskcolor = 7;
    Uword fpmptcolor = 0x70;
    Uword frange = 1;
    Uword fcheck = 1;
    Uword fbeeperr = 0;
    Uword fhelperr = 0;
    Uword freturn = 0;           // 30
    Uword hkey = 0x3B00;
    Uword wltmcolor = 15;
    Uword wltmjust = 16;
    Uword wrtmcolor = 15;
    Uword wrtmjust = 16;
    Uword mkeycolor = 0x7F;
    Uword wautoscroll = 1;
    Uword sysvgasave = 0;
    Uword wshadow = 0;
    Uword wshadcolor = 0;        // 40
    Uword mshadow = 0;
    Uword mshadcolor = 0;
    Uword sysclear = 1;
    Uword sysbackground = 32;
    Uword sysbgcolor = 0x70;
    Uword sbarup = 24;
    Uword sbardown = 25;
    Uword sbarleft = 27;
    Uword sbarright = 26;
    Uword sbarmark = 178;        // 50
    Uword sbarspace = 176;
    Uword sbarspeed = 100;
    Uword selbutton = 1;
    Uword sbarmarkcolor = 0;
    Uword sbarspacecolor = 0;
    Uword sbararrowcolor = 0;
    Uword mmaxrows = 0;
    Uword mmaxcols = 0x7FFF;
    Uword wbackground = 32;
    Uword mhelpcolor = 7;        // 60
    Uword sysblink = 0xFFFF;
    Uword hotkeycode = 126;
    Uword bcolor = 7;
    Uword bselcolor = 7;
    Uword bfocuscolor = 15;
    Uword bsfocuscolor = 15;
    Uword bhighlight = 15;
    Uword bshadowcolor = 0x78;
    Uword chkcolor = 0x70;
    Uword chkhlcolor = 0x7F;     // 70
    Uword chkfocuscolor = 0x7F;
    Uword chkxcolor = 0x70;
    Uword chkxfcolor = 0x7F;
    Uword graycolor = 0x78;
    Uword mvlines = 0;
    Uword mclickexit = 1;
    Uword fcycle = 0;
    Uword cpromptcolor = 0x70;
    Uword cdatacolor = 0x70;
    Uword cpromptfocus = 0x7F;   // 80
    Uword cdatafocus = 0x7F;
    Uword cpromptselect = 0x70;
    Uword cdataselect = 7;
    Uword reserved = 0;
};
static_assert(sizeof(Defaults) == 85 * sizeof(Uword), "Defaults must be 85 packed words");

// The live settings.
extern Defaults ex_defaults;

// Sets field `index` to `value`, returns the previous value; index outside 0..84: error 3, -1.
int16_t d_change(int16_t index, Uword value);
// Field `index`; outside 0..84: error 3, -1.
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
