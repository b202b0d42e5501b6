#include "display/gwin.h"

#include "display/trend.h"
#include "toolkit/screen.h"

Window mainwin = nullptr;
Window gwindow = nullptr;
Defaults tmpdef;
int16_t oleft = 0, otop = 0, oright = 0, obottom = 0;

void screensettings() {
    d_change(0, 6);
    d_change(1, 1);
    d_biosfont(14);
    d_textmode(80, 50);
}

bool openframe() {
    mainwin = w_open(1, 1, 78, 23);
    tmpdef = d_get();
    d_change(14, static_cast<Uword>(-1));
    d_change(20, 0);
    gwindow = w_open(1, 4, 78, 14);
    d_put(tmpdef);
    return mainwin != nullptr && gwindow != nullptr;
}

void initgwin() {
    oleft = static_cast<int16_t>(g_info(gwindow, 7));
    otop = static_cast<int16_t>(g_info(gwindow, 8));
    oright = static_cast<int16_t>(oleft + g_info(gwindow, 4));
    obottom = static_cast<int16_t>(otop + g_info(gwindow, 3));
    clrgbuff();
}
