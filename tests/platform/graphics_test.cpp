/*
 * Draws on a headless screen and compares the framebuffer with the exact set of pixels expected.
 * start() gives a test a fresh screen in a chosen mode, and lit() or lit_fast() turns the
 * framebuffer into a set of coordinates. Random lines and polylines are checked against
 * reference_line(), a slow but direct calculation, and text against the ROM font's bits. Drawing
 * calls take viewport coordinates while the framebuffer is read in screen coordinates, so tests
 * with a viewport add its origin to what they expect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/video.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Driver and mode are taken by value because initgraph wants pointers to them. The default is the
// 640x350 screen. A failed ASSERT here leaves only this helper, not the test that called it.
void start(int driver = EGA, int mode = EGAHI) {
    pc::headless_start();
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk);
}

// Screen pixels of a colour (any non-zero colour when color < 0).
Pixels lit(int color = -1) {
    Pixels p;
    const uint8_t* fb = pc::video_framebuffer();
    for (int y = 0; y < pc::video_height(); ++y)
        for (int x = 0; x < pc::video_width(); ++x) {
            // The framebuffer has one byte per pixel, row after row without padding: (5, 1) on a
            // 640-wide screen is byte 645.
            uint8_t c = fb[y * pc::video_width() + x];
            if (color < 0 ? c != 0 : c == color) p.insert({x, y});
        }
    return p;
}

TEST(Graphics, StartsWithColour15SolidFillAndScreenViewport) {
    start();
    EXPECT_EQ(pc::video_get_mode(), 0x10);
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 349);
    EXPECT_EQ(getcolor(), 15);
    EXPECT_EQ(getbkcolor(), 0);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 0);
    EXPECT_EQ(vp.top, 0);
    EXPECT_EQ(vp.right, 639);
    EXPECT_EQ(vp.bottom, 349);
    // Both corners belong to the bar, so equal corners still fill one pixel.
    bar(0, 0, 0, 0);
    EXPECT_EQ(getpixel(0, 0), 15); // solid fill in colour 15 until changed
}

TEST(Graphics, DriverModesPickTheAdapterModes) {
    struct Case {
        int driver, mode, bios, result;
    } cases[] = {
        {EGA, EGALO, 0x0E, grOk},
        {EGA, EGAHI, 0x10, grOk},
        {VGA, VGAHI, 0x12, grOk},
        {VGA, VGAMED, 0x10, grOk},
        {MCGA, MCGAHI, 0x11, grOk},
        {DETECT, 0, 0x12, grOk},
        {HERCMONO, HERCMONOHI, 3, grNotDetected},
        {EGA, 7, 3, grInvalidMode},
    };
    for (const Case& c : cases) {
        // A fresh start for each case: the two refused ones expect mode 3, which shows that a
        // failed initgraph doesn't leave the screen in a graphics mode.
        pc::headless_start();
        // Copies, since initgraph gets pointers and the case's own values are still needed for the
        // messages.
        int d = c.driver, m = c.mode;
        initgraph(&d, &m, "");
        EXPECT_EQ(graphresult(), c.result) << c.driver << "/" << c.mode;
        EXPECT_EQ(pc::video_get_mode(), c.bios) << c.driver << "/" << c.mode;
    }
}

struct LineCase {
    int x1, y1, x2, y2;
    Pixels want;
};

TEST(Graphics, LinesIncludeBothEndPointsInEitherDirection) {
    // Halves round up: from (0,0) to (4,2) the exact y at x = 1 is 0.5 and lights row 1, and at x
    // = 3 it is 1.5 and lights row 2.
    const LineCase cases[] = {
        {10, 5, 14, 5, {{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}},
        {3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {7, 7, 7, 7, {{7, 7}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {5, 0, 0, 2, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}, {5, 0}}},
    };
    for (const LineCase& c : cases) {
        start();
        line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(lit(15), c.want) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
        cleardevice();
        // Swapping the ends must not move a pixel. Rounding that depended on the direction of
        // travel would break this at the halves.
        line(c.x2, c.y2, c.x1, c.y1);
        EXPECT_EQ(lit(15), c.want) << "reversed " << c.x1 << "," << c.y1;
    }
}

TEST(Graphics, RectangleHasInclusiveCornersAndEmptyInside) {
    start();
    rectangle(2, 2, 5, 4);
    // The outline of a 4 by 3 box: 12 pixels less the 2 inside.
    Pixels want = {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {2, 3}, {5, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 4}};
    EXPECT_EQ(lit(), want);
}

TEST(Graphics, BarFillsWithoutOutline) {
    start();
    setcolor(14);
    setfillstyle(SOLID_FILL, 4);
    bar(5, 4, 2, 2); // corners in either order
    Pixels want;
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 5; ++x)
            want.insert({x, y});
    EXPECT_EQ(lit(4), want);
    EXPECT_TRUE(lit(14).empty());
    setfillstyle(EMPTY_FILL, 4);
    // An empty fill paints background colour 0 over what was there, whatever colour was given with
    // it; pixels beside the bar keep theirs.
    bar(3, 3, 4, 3);
    EXPECT_EQ(getpixel(3, 3), 0);
    EXPECT_EQ(getpixel(2, 3), 4);
}

TEST(Graphics, ViewportOffsetsAndClips) {
    start();
    setviewport(100, 100, 109, 109, 1);
    // Runs from x = -5 to 20, which is screen columns 95 to 120; the viewport keeps columns 100 to
    // 109 on row 105.
    line(-5, 5, 20, 5);
    putpixel(0, 0, 2);
    putpixel(10, 0, 2); // just outside
    Pixels want;
    for (int x = 100; x <= 109; ++x)
        want.insert({x, 105});
    EXPECT_EQ(lit(15), want);
    EXPECT_EQ(lit(2), (Pixels{{100, 100}}));
    EXPECT_EQ(getpixel(0, 0), 2); // reads are viewport-relative too

    setfillstyle(SOLID_FILL, 3);
    bar(-50, 8, 50, 200);
    Pixels bar_px = lit(3);
    EXPECT_EQ(bar_px.size(), 20u); // rows 108, 109 of the 10 columns
    // The set is ordered by x and then y, so its first element is the leftmost column's top pixel.
    EXPECT_EQ(*bar_px.begin(), std::make_pair(100, 108));

    cleardevice();
    setviewport(100, 100, 109, 109, 0); // no clipping: offset only
    line(-5, 5, 20, 5);
    // All 26 pixels from -5 to 20 appear, both ends included.
    EXPECT_EQ(lit(15).size(), 26u);
    EXPECT_TRUE(lit(15).count({95, 105}));
}

TEST(Graphics, ClippedLineKeepsThePixelsOfTheWholeLine) {
    start();
    line(0, 0, 300, 77);
    Pixels whole = lit(15);
    cleardevice();
    setviewport(50, 10, 120, 40, 1);
    // The same line as before in screen terms: adding the origin (50, 10) gives (0, 0) to (300,
    // 77). Clipping by moving the ends to rounded points on the border would alter the slope and
    // shift pixels.
    line(-50, -10, 250, 67);
    Pixels clipped = lit(15);
    Pixels want;
    for (auto p : whole)
        if (p.first >= 50 && p.first <= 120 && p.second >= 10 && p.second <= 40) want.insert(p);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(clipped, want);
}

TEST(Graphics, HugeCoordinatesAreClippedNotWalked) {
    start();
    // The ends are 4,000,000,000 apart, more than a 32-bit int holds, and stepping over each pixel
    // would take billions of steps for the 640 that show.
    line(-2000000000, 10, 2000000000, 10);
    EXPECT_EQ(lit(15).size(), 640u);
}

TEST(Graphics, FarOffEndPointsStillGiveTheExactLine) {
    // The walk's first step there needs more than 64 bits; the pixels are the line's own.
    start();
    line(-2000000000, -2000000000, 2000000000, 2000000000);
    Pixels diagonal;
    for (int i = 0; i < 350; ++i)
        diagonal.insert({i, i});
    EXPECT_EQ(lit(15), diagonal);
    cleardevice();
    // The exact column is 102 + y / 1,000,000,000, so for rows 0 to 349 it rounds to 102.
    line(100, -2000000000, 100 + 4, 2000000000); // steep: the column moves near the middle only
    Pixels column = lit(15);
    EXPECT_EQ(column.size(), 350u);
    for (auto [x, y] : column)
        EXPECT_EQ(x, 102) << "row " << y;
}

// The line as first drawn here, one floor division per pixel: the exact line rounded half up
// along the major axis, clipped to the box. The incremental walk must light the same pixels.
Pixels reference_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t l, int64_t t,
                      int64_t r, int64_t b) {
    // C++ division cuts toward zero, but rounding half up needs the floor. The quotient is lowered
    // by one when there is a remainder and the signs differ: -1 / 2 gives 0 and becomes -1.
    auto floor_div = [](int64_t a, int64_t d) {
        int64_t q = a / d, m = a % d;
        return (m != 0 && ((m < 0) != (d < 0))) ? q - 1 : q;
    };
    Pixels p;
    auto plot = [&](int64_t x, int64_t y) {
        if (x >= l && x <= r && y >= t && y <= b) p.insert({int(x), int(y)});
    };
    int64_t dx = x2 - x1, dy = y2 - y1;
    // A single point has no major axis, and both formulas below would divide by zero.
    if (dx == 0 && dy == 0) {
        plot(x1, y1);
        return p;
    }
    if (std::llabs(dx) >= std::llabs(dy)) {
        // Always walks toward larger x, so the divisor is positive and a line and its reverse
        // round their halves alike. The steep branch does the same with y.
        if (dx < 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            dx = -dx;
            dy = -dy;
        }
        // Adding dx before dividing by 2 * dx adds one half. From (0,0) to (4,2), x = 1 gives (4 +
        // 4) / 8 = 1 and x = 2 gives (8 + 4) / 8 = 1. Limiting x to the box keeps far-off ends
        // cheap; plot still has to check y.
        for (int64_t x = std::max(x1, l); x <= std::min(x2, r); ++x)
            plot(x, y1 + floor_div(2 * (x - x1) * dy + dx, 2 * dx));
    } else {
        if (dy < 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            dx = -dx;
            dy = -dy;
        }
        for (int64_t y = std::max(y1, t); y <= std::min(y2, b); ++y)
            plot(x1 + floor_div(2 * (y - y1) * dx + dy, 2 * dy), y);
    }
    return p;
}

// The lit pixels, found quickly: the randomized comparison below looks at thousands of screens.
Pixels lit_fast() {
    Pixels p;
    const uint8_t* fb = pc::video_framebuffer();
    const int w = pc::video_width();
    const size_t n = size_t(w) * pc::video_height();
    // Jumps from one non-zero byte to the next, then splits the offset into column and row by the
    // width. The result equals lit() without a colour.
    for (const uint8_t* at = fb;
         (at = std::find_if(at, fb + n, [](uint8_t c) { return c != 0; })) != fb + n; ++at)
        p.insert({int((at - fb) % w), int((at - fb) / w)});
    return p;
}

TEST(Graphics, LinesLightThePixelsOfTheRoundedExactLine) {
    // A fixed seed repeats the same lines on every run with the same library, so a failure can be
    // reproduced.
    std::mt19937 gen(20261222);
    struct Clip {
        int l, t, r, b, on;
    };
    const Clip clips[] = {
        {0, 0, 639, 349, 1}, {50, 10, 120, 40, 1}, {200, 100, 210, 300, 1}, {30, 40, 600, 300, 0}};
    for (const Clip& v : clips) {
        start();
        setviewport(v.l, v.t, v.r, v.b, v.on);
        // Without clipping the viewport still shifts the coordinates, but the whole screen becomes
        // the limit.
        const int64_t bl = v.on ? v.l : 0, bt = v.on ? v.t : 0;
        const int64_t br = v.on ? v.r : 639, bb = v.on ? v.b : 349;
        // Short lines, lines across the screen and lines that start far outside it.
        const int spans[] = {8, 700, 5000};
        for (int span : spans) {
            std::uniform_int_distribution<int> coord(-span, span + 640);
            for (int n = 0; n < 250; ++n) {
                const int x1 = coord(gen), y1 = coord(gen);
                // Every fifth line is 0 to 2 columns wide and every seventh 0 or 1 rows high. When
                // both apply, as for n = 0, the line can shrink to a single dot.
                const int x2 = n % 5 == 0 ? x1 + n % 3 : coord(gen); // some steep and dots
                const int y2 = n % 7 == 0 ? y1 + n % 2 : coord(gen);
                cleardevice();
                line(x1, y1, x2, y2);
                const Pixels want =
                    reference_line(v.l + x1, v.t + y1, v.l + x2, v.t + y2, bl, bt, br, bb);
                // Stops at the first difference, since one wrong rule would otherwise print a
                // report for thousands of lines.
                ASSERT_EQ(lit_fast(), want)
                    << x1 << "," << y1 << " to " << x2 << "," << y2 << " in viewport " << v.l << ","
                    << v.t << " clip " << v.on;
            }
        }
    }
}

TEST(Graphics, PolylinesLightTheirSegmentsPixels) {
    std::mt19937 gen(7);
    struct Clip {
        int l, t, r, b;
    };
    for (const Clip& v : {Clip{0, 0, 639, 349}, Clip{100, 50, 400, 200}}) {
        start();
        setviewport(v.l, v.t, v.r, v.b, 1);
        // Trend-like runs two pixels apart and free zigzags, some leaving the viewport.
        for (int n = 0; n < 300; ++n) {
            // From 2 to 20 points, so the shortest polyline is a single segment.
            const int count = 2 + n % 19;
            std::vector<int> pts;
            std::uniform_int_distribution<int> step(-3, 3), any(-60, 700);
            int x = any(gen), y = any(gen) / 2;
            for (int i = 0; i < count; ++i) {
                pts.push_back(x);
                pts.push_back(y);
                // Even rounds advance two columns at a time with a rise of at most 3, odd rounds
                // jump anywhere.
                if (n % 2 == 0) {
                    x += 2;
                    y += step(gen);
                } else {
                    x = any(gen);
                    y = any(gen) / 2;
                }
            }
            cleardevice();
            drawpoly(count, pts.data());
            Pixels want;
            for (int i = 0; i + 1 < count; ++i) {
                Pixels seg =
                    reference_line(v.l + pts[2 * i], v.t + pts[2 * i + 1], v.l + pts[2 * i + 2],
                                   v.t + pts[2 * i + 3], v.l, v.t, v.r, v.b);
                // Neighbouring segments share an end point, and the set counts it once.
                want.insert(seg.begin(), seg.end());
            }
            ASSERT_EQ(lit_fast(), want) << "polyline " << n << " in viewport " << v.l << "," << v.t;
        }
    }
}

TEST(Graphics, TextSetsTheGlyphBitsAndClipsAtTheViewport) {
    std::mt19937 gen(11);
    start();
    setviewport(40, 30, 300, 120, 1);
    // A glyph is 8 bytes, one per row from the top, with the highest bit as the leftmost pixel.
    const uint8_t* font = pc::rom_font(8);
    // Character codes start at 1 because a 0 would end the string early.
    std::uniform_int_distribution<int> pos(-30, 300), ch(1, 255);
    for (int n = 0; n < 200; ++n) {
        char text[6];
        for (int i = 0; i < 5; ++i)
            text[i] = char(ch(gen));
        text[5] = '\0';
        const int x = pos(gen), y = pos(gen) / 2;
        setfillstyle(SOLID_FILL, 1);
        // Larger than the viewport on all sides, so it wipes the previous round's text from the
        // whole viewport and needs the clipping to stay inside it.
        bar(-40, -30, 600, 400); // the viewport's background: text leaves it where bits are clear
        setcolor(14);
        outtextxy(x, y, text);
        for (int sy = 30; sy <= 120; ++sy)
            for (int sx = 40; sx <= 300; ++sx) {
                // Turns a screen pixel into a position within the 40 by 8 block of text. With x =
                // -10, screen column 40 gives gx = 10: the second character, third column, mask
                // 0x20. The cast to uint8_t below matters because char may be signed and codes
                // above 127 would index before the font.
                const int gx = sx - 40 - x, gy = sy - 30 - y;
                bool on = false;
                if (gx >= 0 && gx < 40 && gy >= 0 && gy < 8)
                    on = font[8 * uint8_t(text[gx / 8]) + gy] & (0x80 >> (gx % 8));
                ASSERT_EQ(pc::video_framebuffer()[sy * 640 + sx], on ? 14 : 1)
                    << "text at " << x << "," << y << " pixel " << sx << "," << sy;
            }
        EXPECT_EQ(pc::video_framebuffer()[29 * 640 + 40], 0); // nothing outside the viewport
    }
}

// Mirror images of a pixel set about (cx, cy).
bool symmetric(const Pixels& p, int cx, int cy, bool diagonal) {
    for (auto [x, y] : p) {
        int dx = x - cx, dy = y - cy;
        // Requires the left-right and top-bottom mirror images of each pixel; the diagonal check
        // adds the swap of dx and dy, which completes the eight-way symmetry.
        if (!p.count({cx - dx, cy + dy}) || !p.count({cx + dx, cy - dy})) return false;
        if (diagonal && !p.count({cx + dy, cy + dx})) return false;
    }
    return true;
}

TEST(Graphics, CircleIsSymmetricAndRoundOnTheMonitor) {
    // 640x480 has square pixels: eight-way symmetry, radius r both ways.
    start(VGA, VGAHI);
    circle(50, 50, 5);
    Pixels c = lit();
    EXPECT_TRUE(symmetric(c, 50, 50, true));
    for (auto p : {std::make_pair(55, 50), {45, 50}, {50, 45}, {50, 55}})
        EXPECT_TRUE(c.count(p));
    EXPECT_FALSE(c.count({50, 50}));
    for (auto [x, y] : c)
        EXPECT_LE(std::max(std::abs(x - 50), std::abs(y - 50)), 5);

    // 640x350 pixels are tall: radius 10 spans 7 rows up and down.
    start();
    // The 350 rows fill the height that 480 square pixels would: 10 * 350 / 480 is about 7.3,
    // hence 7 rows.
    circle(100, 100, 10);
    c = lit();
    EXPECT_TRUE(symmetric(c, 100, 100, false));
    for (auto p : {std::make_pair(110, 100), {90, 100}, {100, 93}, {100, 107}})
        EXPECT_TRUE(c.count(p));
    for (auto [x, y] : c)
        EXPECT_LE(std::abs(y - 100), 7);

    start();
    // A radius of 0 still lights the centre.
    circle(20, 20, 0);
    EXPECT_EQ(lit(), (Pixels{{20, 20}}));
}

TEST(Graphics, ArcRunsCounterClockwiseFromThreeOClock) {
    start();
    circle(100, 100, 10);
    Pixels full = lit();
    cleardevice();
    arc(100, 100, 0, 180, 10);
    Pixels upper = lit();
    EXPECT_TRUE(upper.count({110, 100}));
    EXPECT_TRUE(upper.count({90, 100}));
    EXPECT_TRUE(upper.count({100, 93}));
    // Rows grow downward, so the angles 0 to 180 are the rows above 100. Row 100 is left out of
    // this comparison because both arc ends lie on it.
    for (auto p : full) {
        if (p.second < 100) {
            EXPECT_TRUE(upper.count(p)) << p.first << "," << p.second;
        } else if (p.second > 100) {
            EXPECT_FALSE(upper.count(p)) << p.first << "," << p.second;
        }
    }
    Pixels mirrored;
    for (auto [x, y] : upper)
        mirrored.insert({200 - x, y});
    EXPECT_EQ(mirrored, upper);

    // 270 to 90 wraps through 0: the right half.
    cleardevice();
    arc(100, 100, 270, 90, 10);
    for (auto [x, y] : lit())
        EXPECT_GE(x, 100);
    EXPECT_TRUE(lit().count({100, 107}));
    EXPECT_TRUE(lit().count({110, 100}));
}

TEST(Graphics, DrawpolyOfNPointsDrawsNMinusOneSegments) {
    start();
    const int pts[] = {0, 0, 4, 0, 4, 4, 0, 4};
    drawpoly(4, pts);
    Pixels p = lit();
    // Three sides of 5 pixels share two corners: 15 - 2 = 13.
    EXPECT_EQ(p.size(), 13u);
    EXPECT_FALSE(p.count({0, 2})); // no closing segment back to the start
    EXPECT_TRUE(p.count({0, 4}));
    EXPECT_TRUE(p.count({4, 2}));
}

TEST(Graphics, TextPutsGlyphBitsAtTheTopLeftOverTheBackground) {
    start();
    setfillstyle(SOLID_FILL, 1);
    bar(0, 0, 100, 50);
    setcolor(14);
    outtextxy(10, 20, "AB");
    const uint8_t* f = pc::rom_font(8);
    for (int ch = 0; ch < 2; ++ch)
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b) {
                bool on = f[('A' + ch) * 8 + r] & (0x80 >> b);
                EXPECT_EQ(getpixel(10 + 8 * ch + b, 20 + r), on ? 14 : 1)
                    << ch << " " << r << " " << b;
            }
    EXPECT_EQ(textwidth("AB"), 16);
    EXPECT_EQ(textheight("AB"), 8);
    EXPECT_EQ(getpixel(9, 20), 1);
    // The row just below the 8-row glyphs, like the column left of the text above, keeps the bar's
    // colour.
    EXPECT_EQ(getpixel(10, 28), 1);
}

TEST(Graphics, GetAndPutImageRoundTrip) {
    start();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            putpixel(40 + x, 60 + y, (x * 7 + y * 3) % 16);
    std::vector<uint8_t> img(imagesize(40, 60, 69, 79));
    // An image takes 4 bytes beyond its pixels, which take one byte each.
    ASSERT_EQ(img.size(), 4u + 30 * 20);
    getimage(40, 60, 69, 79, img.data());
    putimage(300, 200, img.data(), COPY_PUT);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(getpixel(300 + x, 200 + y), (x * 7 + y * 3) % 16) << x << "," << y;
    EXPECT_EQ(getpixel(299, 200), 0);
    EXPECT_EQ(getpixel(330, 200), 0);
    // XOR of the image with its own copy must leave every pixel 0.
    putimage(300, 200, img.data(), XOR_PUT);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(getpixel(300 + x, 200 + y), 0);
    // A whole-width strip of 51 rows stays below 32,767 bytes, as window saves need.
    EXPECT_LT(imagesize(0, 0, 639, 50), 32767u);
    std::vector<uint8_t> strip(imagesize(0, 40, 639, 90));
    getimage(0, 40, 639, 90, strip.data());
    // The strip would cover rows 320 to 370, but the screen ends at 349, so 30 of its 51 rows are
    // drawn.
    putimage(0, 320, strip.data(), COPY_PUT); // runs off the bottom: clipped, no overrun
    EXPECT_EQ(getpixel(41, 340), 7);          // strip row 20 is screen row 60
    // Strip row 29 is screen row 69, the pattern's row 9 and column 1: (7 + 27) % 16 = 2.
    EXPECT_EQ(getpixel(41, 349), (1 * 7 + 9 * 3) % 16);
}

} // namespace
