#include "dialogs/tools.h"

#include <cstdint>

#include "dialogs/compare.h"
#include "dialogs/cover.h"
#include "dialogs/identify.h"
#include "dialogs/score.h"
#include "sim/globals.h"
#include "toolkit/events.h"
#include "toolkit/menus.h"
#include "toolkit/settings.h"

namespace {

struct toolitem {
    const char* text; // ~ marks the hot key
    void (*run)();
    bool tuner;        // writes tuning like AutoTune: not offered under /L
    bool whilerunning; // changes nothing, so it is offered while the simulation runs too
};

// The menu's items in order; a tool that is added later takes a row here.
const toolitem kTools[] = {
    {" ~I~dentify model ", altidentify, false, false},
    {" ~C~ompare tunings", altcompare, true, false},
    {" ~S~core          ", showscore, false, true},
};
constexpr int kCount = sizeof kTools / sizeof kTools[0];
constexpr int16_t kWidth = 17;

} // namespace

void alttools() {
    // While the plant runs the menu opens over the view as SCORE does.
    const viewcover cover;
    // Dialog shadows for the menu too, so it looks like the program's other windows.
    const int16_t shadow = d_change(D_MSHADOW, static_cast<Uword>(d_read(D_WSHADOW)));
    const int16_t shadcolor = d_change(D_MSHADCOLOR, static_cast<Uword>(d_read(D_WSHADCOLOR)));
    Menu m = m_create("[ TOOLS ]", 31, 8, kWidth, kCount);
    d_change(D_MSHADOW, static_cast<Uword>(shadow));
    d_change(D_MSHADCOLOR, static_cast<Uword>(shadcolor));
    if (m == nullptr) return;
    m_limits(m, kWidth, 0x7FFF);
    for (int k = 0; k < kCount; ++k) {
        Menu_Item it = m_additem(m, kTools[k].text);
        m_itemcode(it, static_cast<Uword>(k + 1));
        if ((kTools[k].tuner && lockout == 1) || (simulate == 1 && !kTools[k].whilerunning)) {
            m_itemprotect(it, 1);
            // Greyed, its letter too, so it does not look like a choice.
            const int16_t item = d_read(D_MITEMCOLOR);
            const int16_t grey = static_cast<int16_t>((item & 0xF0) | 0x08);
            m_itemcolor(it, grey, grey, d_read(D_MBARCOLOR));
        }
    }
    Window w = m_display(m);
    // The pointer is put on the first item before it is confined, so the bar starts there
    // (a pointer pulled in by the confinement would move it to the item nearest the pointer).
    s_setpos(w_info(w, WI_COLUMN), w_info(w, WI_ROW));
    s_wlimit(w);
    m_start(m, m_getitem(m, 0));
    const Uword code = m_process(m);
    s_wlimit(nullptr);
    m_free(m);
    if (code >= 1 && code <= kCount) kTools[code - 1].run();
}
