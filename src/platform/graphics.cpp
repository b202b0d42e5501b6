// The graphics library on the adapter's framebuffer.
#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/fonts.h"
#include "platform/host.h"
#include "platform/internal.h"
#include "platform/video.h"

namespace {

struct State {
    bool open = false;
    int result = grOk;
    int text_mode = 3;  // mode to go back to on closegraph
    viewporttype vp{0, 0, 639, 349, 1};
    int color = 15, bkcolor = 0;
    int fill_pattern = SOLID_FILL, fill_color = 15;
};
State G;

int maxx() { return pc::video_width() - 1; }
int maxy() { return pc::video_height() - 1; }

// Clip box in screen pixels: the viewport when clipping is on, else the screen.
struct Box { int64_t l, t, r, b; };
Box clip_box() {
    if (G.vp.clip) return {G.vp.left, G.vp.top, G.vp.right, G.vp.bottom};
    return {0, 0, maxx(), maxy()};
}

// Plots at screen coordinates inside the clip box; no touch (callers touch once).
inline void plot(const Box& c, int64_t x, int64_t y, int color) {
    if (x < c.l || x > c.r || y < c.t || y > c.b) return;
    uint8_t* fb = pc::video_framebuffer();
    if (!fb) return;
    fb[size_t(y) * pc::video_width() + size_t(x)] = uint8_t(color & 15);
}

int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b, r = a % b;
    return (r != 0 && ((r < 0) != (b < 0))) ? q - 1 : q;
}

// A line between screen points, end points included. The minor coordinate is the exact
// line rounded half up, computed per step, so clipping only limits the steps taken and a
// clipped line shows the very pixels of the whole one.
void raw_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int color) {
    Box c = clip_box();
    int64_t dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 && dy == 0) {
        plot(c, x1, y1, color);
        return;
    }
    bool xmajor = std::llabs(dx) >= std::llabs(dy);
    if (xmajor) {
        if (dx < 0) { std::swap(x1, x2); std::swap(y1, y2); dx = -dx; dy = -dy; }
        int64_t from = std::max(x1, c.l), to = std::min(x2, c.r);
        for (int64_t x = from; x <= to; ++x)
            plot(c, x, y1 + floor_div(2 * (x - x1) * dy + dx, 2 * dx), color);
    } else {
        if (dy < 0) { std::swap(x1, x2); std::swap(y1, y2); dx = -dx; dy = -dy; }
        int64_t from = std::max(y1, c.t), to = std::min(y2, c.b);
        for (int64_t y = from; y <= to; ++y)
            plot(c, x1 + floor_div(2 * (y - y1) * dx + dy, 2 * dy), y, color);
    }
}

// Vertical radius that makes a circle look round on the 4:3 monitor: 640x350 pixels are
// taller than wide, so a radius of 10 spans 7 rows there (and 10 rows at 640x480).
int64_t y_radius(int64_t r) {
    int64_t w = pc::video_width(), h = pc::video_height();
    if (w <= 0 || h <= 0) return r;
    return (r * h * 4 * 2 + w * 3) / (w * 3 * 2);  // r * (h/3) / (w/4), rounded
}

// The outline points of an ellipse about the origin in its first quadrant (x, y >= 0),
// from (rx, 0) to (0, ry); callers mirror them into the other three.
void quadrant(int64_t rx, int64_t ry, std::vector<std::pair<int64_t, int64_t>>* pts) {
    pts->clear();
    if (rx == ry) {
        // Midpoint circle over one octant, mirrored on the diagonal: round both ways.
        int64_t x = rx, y = 0, d = 1 - rx;
        std::vector<std::pair<int64_t, int64_t>> oct;
        while (y <= x) {
            oct.push_back({x, y});
            ++y;
            if (d < 0) {
                d += 2 * y + 1;
            } else {
                --x;
                d += 2 * (y - x) + 1;
            }
        }
        *pts = oct;
        for (auto it = oct.rbegin(); it != oct.rend(); ++it) pts->push_back({it->second, it->first});
        return;
    }
    if (rx == 0 || ry == 0) {
        for (int64_t x = rx; x >= 0; --x) pts->push_back({x, 0});
        for (int64_t y = 1; y <= ry; ++y) pts->push_back({0, y});
        return;
    }
    // Walk from (rx, 0) to (0, ry), each step to the neighbour nearest the true ellipse.
    const double a2 = double(rx) * rx, b2 = double(ry) * ry;
    auto err = [&](int64_t x, int64_t y) { return std::fabs(x * x / a2 + y * y / b2 - 1.0); };
    int64_t x = rx, y = 0;
    pts->push_back({x, y});
    while (x > 0 || y < ry) {
        int64_t nx = x, ny = y;
        double best = 1e300;
        auto consider = [&](int64_t cx, int64_t cy) {
            if (cx < 0 || cy > ry) return;
            double e = err(cx, cy);
            if (e < best) { best = e; nx = cx; ny = cy; }
        };
        consider(x - 1, y + 1);
        consider(x, y + 1);
        consider(x - 1, y);
        x = nx;
        y = ny;
        pts->push_back({x, y});
    }
}

// Draws the ellipse outline around screen point (cx, cy); with angles, only the points
// whose direction lies in [st, en] degrees counter-clockwise from three o'clock.
void ellipse(int64_t cx, int64_t cy, int64_t rx, int64_t ry, bool whole, double st, double en) {
    Box c = clip_box();
    std::vector<std::pair<int64_t, int64_t>> q;
    quadrant(rx, ry, &q);
    for (auto [x, y] : q) {
        const int64_t sx[4] = {x, -x, -x, x}, sy[4] = {y, y, -y, -y};
        for (int k = 0; k < 4; ++k) {
            if (!whole) {
                // Angle on the circle the ellipse was stretched from (screen y grows down).
                double a = std::atan2(double(sy[k]) * rx, double(sx[k]) * ry) * 180.0 / M_PI;
                if (a < 0) a += 360.0;
                bool in = (a >= st && a <= en) || (a + 360.0 >= st && a + 360.0 <= en);
                if (!in) continue;
            }
            plot(c, cx + sx[k], cy - sy[k], G.color);
        }
    }
}

void fill_rect(int64_t l, int64_t t, int64_t r, int64_t b, int color) {
    Box c = clip_box();
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    l = std::max(l, c.l); t = std::max(t, c.t);
    r = std::min(r, c.r); b = std::min(b, c.b);
    uint8_t* fb = pc::video_framebuffer();
    if (!fb || l > r || t > b) return;
    for (int64_t y = t; y <= b; ++y)
        std::memset(fb + size_t(y) * pc::video_width() + size_t(l), color & 15, size_t(r - l + 1));
}

}  // namespace

namespace pc::detail {
void graphics_reset() { G = State{}; }
}  // namespace pc::detail

int register_egavga_driver() { return VGA; }

void initgraph(int* driver, int* mode, const char* /*path: the driver is built in*/) {
    int d = driver ? *driver : DETECT;
    int m = mode ? *mode : 0;
    int bios = -1;
    if (d == DETECT) {
        if (!pc::host_has_display()) {
            G.result = grNotDetected;
            if (driver) *driver = grNotDetected;
            return;
        }
        d = VGA;
        m = VGAHI;
    }
    if (d == EGA) bios = m == EGALO ? 0x0E : m == EGAHI ? 0x10 : -1;
    else if (d == VGA) bios = m == VGALO ? 0x0E : m == VGAMED ? 0x10 : m == VGAHI ? 0x12 : -1;
    else if (d == MCGA) bios = m == MCGAHI ? 0x11 : -1;
    else {
        // No Hercules or other card behind this adapter.
        G.result = grNotDetected;
        if (driver) *driver = grNotDetected;
        return;
    }
    if (bios < 0) {
        G.result = grInvalidMode;
        if (driver) *driver = grInvalidMode;
        return;
    }
    // closegraph goes back to the text mode that was active before the library started.
    int text_mode = pc::video_is_graphics() ? G.text_mode : pc::video_get_mode();
    pc::video_set_mode(bios);
    G = State{};
    G.open = true;
    G.text_mode = text_mode;
    G.vp = {0, 0, maxx(), maxy(), 1};
    if (driver) *driver = d;
    if (mode) *mode = m;
}

int graphresult() {
    int r = G.result;
    G.result = grOk;
    return r;
}

void closegraph() {
    if (!G.open) return;
    int back = G.text_mode;
    G = State{};
    pc::video_set_mode(back);
}

int getmaxx() { return maxx(); }
int getmaxy() { return maxy(); }

void setviewport(int left, int top, int right, int bottom, int clip) {
    if (left < 0 || top < 0 || right > maxx() || bottom > maxy() || left > right || top > bottom) {
        G.result = -11;  // grError: the viewport stays as it was
        return;
    }
    G.vp = {left, top, right, bottom, clip};
}

void getviewsettings(viewporttype* vp) {
    if (vp) *vp = G.vp;
}

void clearviewport() {
    int clip = G.vp.clip;
    G.vp.clip = 1;
    fill_rect(G.vp.left, G.vp.top, G.vp.right, G.vp.bottom, G.bkcolor);
    G.vp.clip = clip;
    pc::video_touch();
}

void cleardevice() {
    if (uint8_t* fb = pc::video_framebuffer())
        std::memset(fb, G.bkcolor & 15, size_t(pc::video_width()) * pc::video_height());
    pc::video_touch();
}

void setcolor(int color) { G.color = color & 15; }
int getcolor() { return G.color; }
// The background colour is what clearing fills with; pixels already drawn keep theirs.
void setbkcolor(int color) { G.bkcolor = color & 15; }
int getbkcolor() { return G.bkcolor; }
// Only empty (background) and solid fills exist here; any other pattern fills solid.
void setfillstyle(int pattern, int color) {
    G.fill_pattern = pattern;
    G.fill_color = color & 15;
}

void putpixel(int x, int y, int color) {
    plot(clip_box(), int64_t(G.vp.left) + x, int64_t(G.vp.top) + y, color);
    pc::video_touch();
}

int getpixel(int x, int y) {
    int64_t sx = int64_t(G.vp.left) + x, sy = int64_t(G.vp.top) + y;
    const uint8_t* fb = pc::video_framebuffer();
    if (!fb || sx < 0 || sy < 0 || sx > maxx() || sy > maxy()) return 0;
    return fb[size_t(sy) * pc::video_width() + size_t(sx)];
}

void line(int x1, int y1, int x2, int y2) {
    raw_line(int64_t(G.vp.left) + x1, int64_t(G.vp.top) + y1, int64_t(G.vp.left) + x2,
             int64_t(G.vp.top) + y2, G.color);
    pc::video_touch();
}

void rectangle(int left, int top, int right, int bottom) {
    line(left, top, right, top);
    line(right, top, right, bottom);
    line(right, bottom, left, bottom);
    line(left, bottom, left, top);
}

void bar(int left, int top, int right, int bottom) {
    int color = G.fill_pattern == EMPTY_FILL ? G.bkcolor : G.fill_color;
    fill_rect(int64_t(G.vp.left) + left, int64_t(G.vp.top) + top, int64_t(G.vp.left) + right,
              int64_t(G.vp.top) + bottom, color);
    pc::video_touch();
}

void circle(int x, int y, int radius) {
    if (radius < 0) return;
    ellipse(int64_t(G.vp.left) + x, int64_t(G.vp.top) + y, radius, y_radius(radius), true, 0, 0);
    pc::video_touch();
}

void arc(int x, int y, int stangle, int endangle, int radius) {
    if (radius < 0) return;
    // Start in [0, 360); the end follows counter-clockwise, a full turn at most.
    double st = ((stangle % 360) + 360) % 360;
    double en = ((endangle % 360) + 360) % 360;
    if (en < st || (en == st && endangle != stangle)) en += 360.0;
    ellipse(int64_t(G.vp.left) + x, int64_t(G.vp.top) + y, radius, y_radius(radius), false, st, en);
    pc::video_touch();
}

void drawpoly(int numpoints, const int* polypoints) {
    if (!polypoints || numpoints <= 0) return;
    if (numpoints == 1) {
        putpixel(polypoints[0], polypoints[1], G.color);
        return;
    }
    for (int i = 0; i + 1 < numpoints; ++i)
        line(polypoints[2 * i], polypoints[2 * i + 1], polypoints[2 * i + 2], polypoints[2 * i + 3]);
}

// Text pixels are clipped one by one at the viewport; the background stays as it is.
void outtextxy(int x, int y, const char* text) {
    if (!text) return;
    Box c = clip_box();
    const uint8_t* font = pc::rom_font(8);
    int64_t sx = int64_t(G.vp.left) + x, sy = int64_t(G.vp.top) + y;
    for (size_t i = 0; text[i]; ++i, sx += 8) {
        const uint8_t* g = font + 8 * uint8_t(text[i]);
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b)
                if (g[r] & (0x80 >> b)) plot(c, sx + b, sy + r, G.color);
    }
    pc::video_touch();
}

int textwidth(const char* text) { return text ? int(std::strlen(text) * 8) : 0; }
int textheight(const char* /*text*/) { return 8; }

unsigned imagesize(int left, int top, int right, int bottom) {
    unsigned w = unsigned(std::abs(right - left)) + 1, h = unsigned(std::abs(bottom - top)) + 1;
    return 4 + w * h;
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
    if (!bitmap) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    int w = right - left + 1, h = bottom - top + 1;
    auto* out = static_cast<uint8_t*>(bitmap);
    out[0] = uint8_t((w - 1) & 0xFF); out[1] = uint8_t((w - 1) >> 8);
    out[2] = uint8_t((h - 1) & 0xFF); out[3] = uint8_t((h - 1) >> 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out[4 + size_t(y) * w + x] = uint8_t(getpixel(left + x, top + y));
}

void putimage(int left, int top, const void* bitmap, int op) {
    if (!bitmap) return;
    const auto* in = static_cast<const uint8_t*>(bitmap);
    int w = (in[0] | in[1] << 8) + 1, h = (in[2] | in[3] << 8) + 1;
    Box c = clip_box();
    uint8_t* fb = pc::video_framebuffer();
    if (!fb) return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int64_t sx = int64_t(G.vp.left) + left + x, sy = int64_t(G.vp.top) + top + y;
            if (sx < c.l || sx > c.r || sy < c.t || sy > c.b) continue;
            uint8_t& p = fb[size_t(sy) * pc::video_width() + size_t(sx)];
            uint8_t s = in[4 + size_t(y) * w + x] & 15;
            switch (op) {
                case XOR_PUT: p ^= s; break;
                case OR_PUT: p |= s; break;
                case AND_PUT: p &= s; break;
                case NOT_PUT: p = ~s & 15; break;
                default: p = s; break;
            }
        }
    pc::video_touch();
}
