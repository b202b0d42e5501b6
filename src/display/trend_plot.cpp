// The trend view: frame, scales, time axis, traces and the click readout.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "display/gwin.h"
#include "display/numtext.h"
#include "display/overview.h"
#include "display/shell.h"
#include "display/trend.h"
#include "platform/graphics.h"
#include "sim/globals.h"
#include "sim/plant.h"
#include "toolkit/events.h"
#include "toolkit/screen.h"

namespace {
// Truncation toward zero of a label value, held within 16 bits so that any range stays
// printable in a few characters.
int labelvalue(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > 32767.0) return 32767;
    if (v < -32768.0) return -32768;
    return static_cast<int>(v);
}

// A time label: simulated seconds, which a slow controller rate and a high zoom take far past
// 16 bits (every label read 32767 when held to them); held to eight characters, which fit
// the 80 pixels between two labels.
int timelabelvalue(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > 99999999.0) return 99999999;
    if (v < -9999999.0) return -9999999;
    return static_cast<int>(v);
}

// Left of the frame there is room for four characters; a wider label ran over the window's
// border.
int leftlabelvalue(double v) {
    return std::clamp(labelvalue(v), -999, 9999);
}

// The leftmost column the left scale has drawn in since the area was last cleared: a label
// narrower than the one before it clears from there, or the old one's first digit stayed in
// front of it (a Read of a 0..200 range over a 0..2500 one showed "2200").
int leftinked = std::numeric_limits<int>::max();

// A four-character label reaches two columns into the main window's margin left of the view,
// which no view repaints: cleared there in black, each one left a black notch in the frame
// (beside every row, over the overview too). There the margin's own colour goes back instead,
// as the column beside it shows, which no label reaches.
void clearleft(int x0, int y0, int x1, int y1) {
    if (x0 < oleft) {
        setfillstyle(SOLID_FILL, getpixel(x0 - 1, y0));
        bar(x0, y0, std::min(x1, oleft - 1), y1);
        setfillstyle(SOLID_FILL, 0);
        x0 = oleft;
    }
    if (x0 <= x1) bar(x0, y0, x1, y1);
}

void leftlabel(double v, int y) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d", leftlabelvalue(v));
    const int w = textwidth(text), h = textheight(text);
    leftinked = std::min(leftinked, oleft + 30 - w);
    clearleft(leftinked, y, oleft + 28, y + h - 1);
    outtextxy(oleft + 30 - w, y, text);
}

// The rightmost column the right scale has drawn in since the area was last cleared, for the
// same reason: "100" drawn over "1000" read "1000".
int rightinked = std::numeric_limits<int>::min();

// Its text starts on the frame line, so the clear starts on the column after it: a digit's
// second column lies there ("100" becoming " 80" left a dot of the 1 beside the frame).
void rightlabel(double v, int y) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d", labelvalue(v));
    const int w = textwidth(text), h = textheight(text);
    rightinked = std::max(rightinked, oright - 60 + w);
    bar(oright - 59, y, rightinked, y + h - 1);
    outtextxy(oright - 60, y, text);
}

// While it lives, drawing is clipped to the graphics area with its origin at the area's top
// left: whatever a trace's points hold, its lines stay there (drawn over the status rows or
// the buttons, a line stayed after every later clear of the view).
struct graphicsclip {
    viewporttype was{};
    graphicsclip() {
        getviewsettings(&was);
        setviewport(oleft, otop, oright, obottom, 1);
    }
    ~graphicsclip() { setviewport(was.left, was.top, was.right, was.bottom, was.clip); }
};

// drawpoly takes plain ints; the blocks hold 16-bit points in screen pixels. Drawn within a
// graphicsclip.
void polyline(const int16_t* block, int n) {
    if (n <= 0) return;
    int pts[kTrendBlock];
    for (int i = 0; i < 2 * n; i += 2) {
        pts[i] = block[i] - oleft;
        pts[i + 1] = block[i + 1] - otop;
    }
    drawpoly(n, pts);
}

int selectedloop() {
    return (curloop >= 0 && curloop <= 2) ? curloop : 0;
}

// The click readout on show: a view drawn again (under a dragged box) shows it again, or the
// part the box had covered stayed black. Its values are kept as read: the traces run on after
// the click, and read again the numbers changed under a drag.
struct Readout {
    bool shown = false;
    double sp = 0.0, pv = 0.0, po = 0.0;
};
Readout readout;

void drawreadout(const Readout& r) {
    // Seven characters each: a wider value (a damaged file's) ran over the next one.
    char text[80];
    fixed3text7(r.sp, text);
    setfillstyle(SOLID_FILL, 0);
    bar(oleft + 31, otop, oright - 61, otop + 13);
    const int saved = getcolor();
    const int y = otop + 15 - textheight(text) - 4;
    setcolor(14);
    outtextxy(textwidth(text), y, text);
    fixed3text7(r.pv, text);
    setcolor(2);
    outtextxy(3 * textwidth(text), y, text);
    fixed3text7(r.po, text);
    setcolor(9);
    outtextxy(5 * textwidth(text), y, text);
    setcolor(saved);
}
} // namespace

void drawframe() {
    const loopdef& loop = plant.loop[selectedloop()];
    s_hidepointer();
    const int saved = getcolor();
    setcolor(11);
    line(oleft + 30, otop + 14, oright - 60, otop + 14);
    line(oright - 60, otop + 15, oright - 60, obottom - 30);
    line(oleft + 30, obottom - 29, oright - 60, obottom - 29);
    line(oleft + 30, otop + 15, oleft + 30, obottom - 30);
    for (int x = oleft + 32; x <= oright - 60; x += 20)
        line(x, obottom - 29, x, obottom - 26);
    setfillstyle(SOLID_FILL, 0);

    // The scales read as the traces are drawn: the range's low end on the bottom row, its
    // middle and its top; the setpoint shares the PV's.
    const int ym = ((obottom - 30) - (otop + 15)) / 2 + otop + 15;
    const double pvmid = loop.pvlo + loop.pvscale / 2;
    const double pomid = loop.polo + loop.poscale / 2;
    setcolor(10);
    leftlabel(loop.pvlo + loop.pvscale, otop + 15);
    leftlabel(loop.pvlo, obottom - 30);
    leftlabel(pvmid, ym);
    char mid[16];
    std::snprintf(mid, sizeof mid, "%3d", leftlabelvalue(pvmid));
    // The title moves with the middle label's width: its old place goes first.
    const int titley = otop + 15 - textheight(mid) - 4;
    clearleft(leftinked, titley, oleft + 29, titley + textheight(mid) - 1);
    outtextxy(oleft + 30 - textwidth(mid), titley, "PV");

    setcolor(9);
    rightlabel(loop.polo + loop.poscale, otop + 15);
    rightlabel(loop.polo, obottom - 30);
    rightlabel(pomid, ym);
    outtextxy(oright - 60, otop + 15 - textheight("PO") - 4, "PO");

    setcolor(11);
    const int h = textheight("0");
    bar(oleft + 30, obottom - 24, oright - 60, obottom - 24 + h);
    // Labels 40 samples apart; a step of under 10 s that is no whole number of seconds (a fast
    // controller rate) takes a decimal, or whole seconds would repeat (0 1 2 3 4 4 at 0.8 s).
    const double step = plant.zoom * (plant.tloop * 40);
    const bool tenths = step > 0 && step < 10 && step != std::floor(step);
    for (int i = 1; i <= 6; ++i) {
        const double t = plant.zoom * (plant.tloop * 40 * i);
        char text[16];
        if (tenths)
            std::snprintf(text, sizeof text, "%3.1f", t);
        else
            std::snprintf(text, sizeof text, "%3d", timelabelvalue(t));
        outtextxy(oleft + 19 + 80 * i, obottom - 24, text);
    }
    setcolor(saved);
    s_showpointer();
}

void updplot() {
    const int b = selectedloop() * kTrendBlock;
    int n = plant.loop[selectedloop()].gbuffndx / 2;
    if (n < 0) n = 0;
    if (n > kTrendBlock / 2) n = kTrendBlock / 2;
    s_hidepointer();
    const int saved = getcolor();
    {
        const graphicsclip clip;
        if (wrapped == 1) {
            setcolor(getbkcolor());
            polyline(spbuffo + b, n);
            polyline(pvbuffo + b, n);
            polyline(pobuffo + b, n);
        }
        setcolor(14);
        polyline(spbuff + b, n);
        setcolor(2);
        polyline(pvbuff + b, n);
        setcolor(9);
        polyline(pobuff + b, n);
    }
    setcolor(saved);
    s_showpointer();
}

// The whole inside of the frame, rows otop + 15 (the span) to obottom - 30 (0) included:
// a trace at 0 or at its full span lies on those rows and must not outlive a clear. The
// click readout above the frame goes with the traces it was read from (another loop's, or
// traces that restart), so it is cleared too.
// Each clear sets its black fill itself: a window drawn over the view (Identify's plot) may
// have left another.
void clrplot() {
    readout.shown = false;
    setfillstyle(SOLID_FILL, 0);
    bar(oleft + 31, otop, oright - 61, otop + 13);
    bar(oleft + 31, otop + 15, oright - 61, obottom - 30);
}

// Right to oright, where the overview's outlet pipe ends, but not below the area: bar
// includes both corners, and row top + height is the first pixel row of the button bar,
// whose cells are not repainted, so a black line there would show through later windows.
void clrgwin() {
    const int left = g_info(gwindow, GI_VIEW_X), top = g_info(gwindow, GI_VIEW_Y);
    readout.shown = false;
    setfillstyle(SOLID_FILL, 0);
    // What a wide label drew in the margin goes with the view (the overview kept its digits).
    if (leftinked < left)
        clearleft(leftinked, top, left - 1, top + g_info(gwindow, GI_VHEIGHT) - 1);
    leftinked = std::numeric_limits<int>::max();
    rightinked = std::numeric_limits<int>::min();
    bar(left, top, left + g_info(gwindow, GI_VWIDTH), top + g_info(gwindow, GI_VHEIGHT) - 1);
}

void trendreadout(int x) {
    // The sample under the column: left of the trace the oldest, right of it the newest (the
    // entries past the newest hold no sample: they read 0.000 for a time not yet run). No
    // trace, no readout.
    const int written = std::min<int>(plant.loop[selectedloop()].gbuffndx, kTrendBlock);
    if (written <= 0) return;
    int k = x - (oleft + 30);
    if (k < 0) k = 0;
    if (k > written - 1) k = written - 1;
    const int i = selectedloop() * kTrendBlock + k;
    readout = {true, spbuffv[i], pvbuffv[i], pobuffv[i]};
    drawreadout(readout);
}

void showgraph() {
    shell.showmain();
    drawview();
}

void drawview() {
    if (curview == 0) {
        drawframe();
        updplot();
        if (readout.shown) drawreadout(readout);
    } else if (curview == 1) {
        setoview(&plant);
        updoview(&plant);
    }
}
