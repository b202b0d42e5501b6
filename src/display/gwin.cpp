/*
 * Sets the screen up and opens two nested windows, then records the inner one's pixel edges for
 * drawing; initgwin reads gwindow, so openframe must succeed first.
 */
#include "display/gwin.h"

#include "display/trend.h"
#include "toolkit/events.h"
#include "toolkit/screen.h"

Window mainwin = nullptr;
Window gwindow = nullptr;
Defaults tmpdef;
int16_t oleft = 0, otop = 0, oright = 0, obottom = 0;

void screensettings() {
    d_change(D_SYSWRTMODE, 6);
    d_change(D_SYSFAST, 1);
    d_biosfont(14);
    d_textmode(80, 50);
}

bool openframe() {
    mainwin = w_open(1, 1, 78, 23);
    // Taken before the two changes below, so that d_put undoes both and later windows keep their
    // border.
    tmpdef = d_get();
    d_change(D_WBRDTYPE, static_cast<Uword>(-1));
    d_change(D_WPENCOLOR, 0);
    gwindow = w_open(1, 4, 78, 14);
    d_put(tmpdef);
    // The second window is tried even when the first fails.
    return mainwin != nullptr && gwindow != nullptr;
}

void initgwin() {
    oleft = static_cast<int16_t>(g_info(gwindow, GI_VIEW_X));
    otop = static_cast<int16_t>(g_info(gwindow, GI_VIEW_Y));
    oright = static_cast<int16_t>(oleft + g_info(gwindow, GI_VWIDTH));
    obottom = static_cast<int16_t>(otop + g_info(gwindow, GI_VHEIGHT));
    clrgbuff();
    // A dialog dragged over the view (the file box) uncovers it again.
    s_pixelrepaint(drawview);
}
