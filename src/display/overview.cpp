// The plant overview: tank, pumps, valves, piping, live numbers and the click hot spots.
#include "display/overview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/gwin.h"
#include "display/numtext.h"
#include "display/trend.h"
#include "platform/graphics.h"
#include "sim/globals.h"
#include "sim/plant.h"
#include "toolkit/events.h"

namespace {
void statecolor(int state) {
    if (state == 0)
        setcolor(4);
    else if (state == 1)
        setcolor(2);
}

// Truncation toward zero of a pixel row, held within 16 bits.
int pixelrow(double y) {
    if (!std::isfinite(y)) return 0;
    if (y > 32767.0) return 32767;
    if (y < -32768.0) return -32768;
    return static_cast<int>(y);
}

// The capacity label. Its place is cleared first: a new capacity drawn over the old text
// would leave a mix of both ("1Q00 GAL"). Leaves the fill solid black, as both callers want.
// An exercise keeps the capacity hidden here as in SIMULATION: with it the level's rate
// could be worked out instead of identified.
void capacity(const plantdef* p) {
    char text[48];
    // Hidden in an exercise; a damaged file's capacity beyond five places would run over the
    // pipes and the pressure loop's numbers.
    const bool fits = p->tankmaxvol > -9999.5 && p->tankmaxvol < 99999.5;
    if (exercise != 1 && fits)
        std::snprintf(text, sizeof text, "%5.0f GAL", p->tankmaxvol);
    else
        std::snprintf(text, sizeof text, "***** GAL");
    setfillstyle(SOLID_FILL, 0);
    bar(oleft + 240, otop + 1, oleft + 240 + textwidth(text) - 1, otop + textheight(text));
    outtextxy(oleft + 240, otop + 1, text);
}

// Seven characters fit a number's box; drawn in full, a damaged file's value ran over the tank
// and past the picture's edge, where no redraw of the view cleared it.
void number(double v, int x, int y, int color) {
    char text[80];
    fixed3text7(v, text);
    setcolor(color);
    outtextxy(x, y, text);
}

bool inside(int x, int y, int left, int right, int top, int bottom) {
    return left < x && x < right && top < y && y < bottom;
}

int16_t inverted(int16_t state) {
    return state == 0 ? 1 : 0;
}
} // namespace

void drawpump(int x, int y, int state) {
    s_hidepointer();
    const int saved = getcolor();
    statecolor(state);
    circle(x, y, 10);
    line(x - 20, y, x, y);
    line(x, y - 7, x + 20, y - 7);
    line(x, y, x - 10, y + 10);
    line(x - 10, y + 10, x + 10, y + 10);
    line(x + 10, y + 10, x, y);
    setcolor(saved);
    s_showpointer();
}

void drawvalve(int x, int y, int state) {
    s_hidepointer();
    const int saved = getcolor();
    statecolor(state);
    line(x - 10, y, x + 10, y);
    line(x - 5, y - 5, x + 5, y + 5);
    line(x + 5, y - 5, x - 5, y + 5);
    line(x - 5, y - 5, x - 5, y + 5);
    line(x + 5, y - 5, x + 5, y + 5);
    line(x, y, x, y - 10);
    line(x - 5, y - 10, x + 5, y - 10);
    arc(x, y - 10, 0, 180, 5);
    setcolor(saved);
    s_showpointer();
}

namespace {
void drawsymbols(const plantdef* p) {
    drawpump(oleft + 40, otop + 47, p->pump1);
    drawpump(oright - 253, obottom - 18, p->pump2);
    drawvalve(oleft + 140, otop + 40, p->loop[0].status);
    drawvalve(oright - 190, otop + 40, p->loop[1].status);
    drawvalve(oright - 100, obottom - 25, p->loop[2].status);
}
} // namespace

void updnums(plantdef* p) {
    const int saved = getcolor();
    struct Box {
        int l, t, r, b;
    };
    const Box boxes[3] = {
        {oleft + 120, otop + 80, oleft + 180, otop + 140},
        {oright - 160, otop + 20, oright - 80, otop + 80},
        {oright - 80, otop + 100, oright - 20, otop + 155},
    };
    const int step[3] = {20, 20, 20};
    for (int i = 0; i < 3; ++i) {
        const Box& box = boxes[i];
        bar(box.l, box.t, box.r, box.b);
        number(p->loop[i].sp, box.l, box.t, 14);
        number(p->loop[i].pv, box.l, box.t + step[i], 2);
        number(p->loop[i].po, box.l, box.t + 2 * step[i], 9);
    }
    setcolor(saved);
}

void setoview(plantdef* p) {
    s_hidepointer();
    const int saved = getcolor();
    setcolor(15);
    rectangle(oleft + 200, obottom - 185, oleft + 350, obottom - 10);
    line(oleft, otop + 47, oleft + 25, otop + 47);
    line(oleft + 50, otop + 40, oleft + 170, otop + 40);
    line(oleft + 170, otop + 40, oleft + 170, otop + 5);
    line(oleft + 170, otop + 5, oleft + 220, otop + 5);
    line(oleft + 220, otop + 5, oleft + 220, otop + 10);
    line(oleft + 370, obottom - 25, oright, obottom - 25);
    line(oright - 170, obottom - 25, oright - 170, otop + 40);
    line(oright - 170, otop + 40, oright - 200, otop + 40);
    line(oright - 200, otop + 40, oright - 200, otop + 5);
    line(oright - 200, otop + 5, oleft + 330, otop + 5);
    line(oleft + 330, otop + 5, oleft + 330, otop + 10);
    drawsymbols(p);
    setcolor(15);
    outtextxy(oleft + 120, otop + 60, "LIC1000");
    outtextxy(oright - 160, otop + 1, "PIC2000");
    outtextxy(oright - 80, otop + 80, "FIC3000");
    updnums(p);
    setcolor(15);
    capacity(p);
    setfillstyle(SOLID_FILL, 0);
    setcolor(saved);
    s_showpointer();
}

void updoview(plantdef* p) {
    const loopdef& level = p->loop[0];
    // A zero level span would divide by zero: the picture then shows an empty tank.
    const double span = level.pvhi - level.pvlo;
    // The level's range spans the tank, empty at its low end.
    double f = span != 0.0 ? (level.pv - level.pvlo) / span : 0.0;
    if (!std::isfinite(f)) f = 0.0;
    // A level beyond its range (a value typed past it) shows a full or an empty tank;
    // unclamped, the bars would paint over the pipes and the status rows outside the picture.
    f = std::clamp(f, 0.0, 1.0);
    s_hidepointer();
    // At a full tank the row above the level is the tank's outline: the erase stays inside.
    bar(oleft + 201, obottom - 184, oleft + 349,
        std::max(pixelrow((obottom - 11) - 174 * f), obottom - 184));
    setfillstyle(SOLID_FILL, 2);
    int saved = getcolor();
    setcolor(level.loophi != 0 ? 4 : 0);
    outtextxy(oleft + 130, obottom - 150, "HI LEVEL");
    setcolor(saved);
    setcolor(level.looplo != 0 ? 4 : 0);
    outtextxy(oleft + 130, obottom - 20, "LO LEVEL");
    setcolor(saved);
    if (f > 0.0) bar(oleft + 201, pixelrow((obottom - 11) - 173 * f), oleft + 349, obottom - 11);
    setfillstyle(SOLID_FILL, 0);
    capacity(p);
    drawsymbols(p);
    updnums(p);
    s_showpointer();
}

void mcur(int x, int y) {
    if (curview == 0) {
        trendreadout(x);
        return;
    }
    if (curview != 1) return;
    if (inside(x, y, oleft + 30, oleft + 50, otop + 37, otop + 57)) {
        plant.pump1 = inverted(plant.pump1);
        drawpump(oleft + 40, otop + 47, plant.pump1);
    } else if (inside(x, y, oright - 263, oright - 243, obottom - 28, obottom - 8)) {
        plant.pump2 = inverted(plant.pump2);
        drawpump(oright - 253, obottom - 18, plant.pump2);
    } else if (inside(x, y, oleft + 130, oleft + 150, otop + 30, otop + 50)) {
        plant.loop[0].status = inverted(plant.loop[0].status);
        drawvalve(oleft + 140, otop + 40, plant.loop[0].status);
    } else if (inside(x, y, oright - 200, oright - 180, otop + 30, otop + 50)) {
        plant.loop[1].status = inverted(plant.loop[1].status);
        drawvalve(oright - 190, otop + 40, plant.loop[1].status);
    } else if (inside(x, y, oright - 110, oright - 90, obottom - 35, obottom - 15)) {
        plant.loop[2].status = inverted(plant.loop[2].status);
        drawvalve(oright - 100, obottom - 25, plant.loop[2].status);
    }
}

void mshow(Mouse_State* state) {
    const int x = state->x, y = state->y;
    if (curview == 0 && !(oleft + 30 < x && x < oright - 60))
        mcur(oleft + 30, y);
    else
        mcur(x, y);
}

void mcursor() {
    s_activate(gwindow, 1, 0, 78, 14, mshow, EV_LPRESS);
}
