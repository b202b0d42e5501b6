// The graphics library on the adapter's framebuffer.
#include "platform/graphics.h"

#include <algorithm>
#include <array>
#include <bit>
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
    int text_mode = 3; // mode to go back to on closegraph
    viewporttype vp{0, 0, 639, 349, 1};
    int color = 15, bkcolor = 0;
    int fill_pattern = SOLID_FILL, fill_color = 15;
};
State G;

int maxx() {
    return pc::video_width() - 1;
}
int maxy() {
    return pc::video_height() - 1;
}

// Clip box in screen pixels: the viewport when clipping is on, else the screen.
struct Box {
    int64_t l, t, r, b;
};
Box clip_box() {
    if (G.vp.clip) return {G.vp.left, G.vp.top, G.vp.right, G.vp.bottom};
    return {0, 0, maxx(), maxy()};
}

// The framebuffer and clip box, taken once per drawing call rather than per pixel.
struct Canvas {
    uint8_t* fb; // null outside graphics modes: nothing is drawn
    int64_t stride;
    Box c;
};
Canvas canvas() {
    return {pc::video_framebuffer(), pc::video_width(), clip_box()};
}

// Plots at screen coordinates inside the clip box; no touch (callers touch once).
inline void plot(const Canvas& k, int64_t x, int64_t y, int color) {
    if (!k.fb || x < k.c.l || x > k.c.r || y < k.c.t || y > k.c.b) return;
    k.fb[size_t(y * k.stride + x)] = uint8_t(color & 15);
}

// A line between screen points, end points included (the first one only with `first`: a
// polyline's segments share their end points). The minor coordinate is the exact line
// rounded half up: at step k of the major axis, floor((2 k d + m) / 2m) for major length m
// and minor length d, carried from step to step as a quotient and a remainder (Bresenham's
// walk). Clipping only limits the steps taken, so a clipped line shows the very pixels of
// the whole one.
void raw_line(const Canvas& k, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int color,
              bool first = true) {
    if (!k.fb) return;
    const Box& c = k.c;
    const uint8_t ink = uint8_t(color & 15);
    int64_t dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 && dy == 0) {
        if (first) plot(k, x1, y1, color);
        return;
    }
    const bool xmajor = std::llabs(dx) >= std::llabs(dy);
    const bool swapped = xmajor ? dx < 0 : dy < 0;
    if (swapped) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        dx = -dx;
        dy = -dy;
    }
    // Major axis a (from a1, length m > 0), minor axis b (from b1, length d, |d| <= m).
    const int64_t a1 = xmajor ? x1 : y1, a2 = xmajor ? x2 : y2;
    const int64_t b1 = xmajor ? y1 : x1, b2 = xmajor ? y2 : x2;
    const int64_t m = xmajor ? dx : dy, d = xmajor ? dy : dx;
    const int64_t from = std::max(a1 + (!first && !swapped ? 1 : 0), xmajor ? c.l : c.t);
    const int64_t to = std::min(a2 - (!first && swapped ? 1 : 0), xmajor ? c.r : c.b);
    if (from > to) return;
    const int64_t lo = xmajor ? c.t : c.l, hi = xmajor ? c.b : c.r;
    const int64_t den = 2 * m, inc = 2 * d;
    // The first step's quotient and remainder (0 <= rem < den). Past the first end point only
    // when clipped or when that point is left out; the numerator can pass 64 bits only for
    // end points far off the screen.
    int64_t q = 0, rem = m;
    const int64_t skip = from - a1;
    if (skip == 1) {
        rem += inc;
    } else if (skip > 1 && skip < (int64_t(1) << 30) && m < (int64_t(1) << 31)) {
        const int64_t num = 2 * skip * d + m;
        q = num / den;
        rem = num % den;
    } else if (skip > 1) {
        const __int128 num = __int128(2) * skip * d + m;
        q = int64_t(num / den);
        rem = int64_t(num % den);
    }
    if (rem >= den) {
        rem -= den;
        ++q;
    } else if (rem < 0) {
        rem += den;
        --q;
    }
    int64_t b = b1 + q;
    const int64_t astep = xmajor ? 1 : k.stride, bstep = xmajor ? k.stride : 1;
    if (std::min(b1, b2) >= lo && std::max(b1, b2) <= hi) {
        // The whole line lies within the clip box across: no test per pixel. The rounded
        // minor coordinate never leaves the range of the end points.
        // Without branches: whether the minor coordinate moves follows the slope, which a
        // branch predictor cannot guess.
        int64_t at = from * astep + b * bstep;
        for (int64_t n = to - from; n >= 0; --n) {
            k.fb[size_t(at)] = ink;
            rem += inc; // |inc| <= den: one correction at most
            const bool up = rem >= den, down = rem < 0;
            rem += down ? den : 0;
            rem -= up ? den : 0;
            at += astep + (up ? bstep : 0) - (down ? bstep : 0);
        }
        return;
    }
    for (int64_t a = from; a <= to; ++a) {
        if (b >= lo && b <= hi) k.fb[size_t(a * astep + b * bstep)] = ink;
        rem += inc;
        if (rem >= den) {
            rem -= den;
            ++b;
        } else if (rem < 0) {
            rem += den;
            --b;
        }
    }
}

// The walk of raw_line for a segment whose end points both lie inside the clip box, so no
// pixel needs clipping: the trend's polylines are made of these, two or three pixels long.
inline void inside_line(uint8_t* fb, int stride, int x1, int y1, int x2, int y2, uint8_t ink,
                        bool first) {
    int dx = x2 - x1, dy = y2 - y1;
    if (dx == 2 && !first && dy >= -2 && dy <= 2) {
        // Two steps right, the trend's spacing: the middle pixel's row is floor((2 dy + 2) / 4).
        fb[(y1 + ((dy + 1) >> 1)) * stride + x1 + 1] = ink;
        fb[y2 * stride + x2] = ink;
        return;
    }
    if (dx == 0 && dy == 0) {
        if (first) fb[y1 * stride + x1] = ink;
        return;
    }
    const bool xmajor = std::abs(dx) >= std::abs(dy);
    const bool swapped = xmajor ? dx < 0 : dy < 0;
    if (swapped) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        dx = -dx;
        dy = -dy;
    }
    const int m = xmajor ? dx : dy, den = 2 * m, inc = 2 * (xmajor ? dy : dx);
    const int astep = xmajor ? 1 : stride, bstep = xmajor ? stride : 1;
    int at = y1 * stride + x1, rem = m, n = m + 1;
    if (!first) {
        --n;
        if (!swapped) { // leave out the first end point: start one step in
            at += astep;
            rem += inc;
            const bool up = rem >= den, down = rem < 0;
            rem += (down ? den : 0) - (up ? den : 0);
            at += (up ? bstep : 0) - (down ? bstep : 0);
        }
    }
    for (; n > 0; --n) {
        fb[at] = ink;
        rem += inc;
        const bool up = rem >= den, down = rem < 0;
        rem += (down ? den : 0) - (up ? den : 0);
        at += astep + (up ? bstep : 0) - (down ? bstep : 0);
    }
}

// Vertical radius that makes a circle look round on the 4:3 monitor: 640x350 pixels are
// taller than wide, so a radius of 10 spans 7 rows there (and 10 rows at 640x480).
int64_t y_radius(int64_t r) {
    int64_t w = pc::video_width(), h = pc::video_height();
    if (w <= 0 || h <= 0) return r;
    return (r * h * 4 * 2 + w * 3) / (w * 3 * 2); // r * (h/3) / (w/4), rounded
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
        for (auto it = oct.rbegin(); it != oct.rend(); ++it)
            pts->push_back({it->second, it->first});
        return;
    }
    if (rx == 0 || ry == 0) {
        for (int64_t x = rx; x >= 0; --x)
            pts->push_back({x, 0});
        for (int64_t y = 1; y <= ry; ++y)
            pts->push_back({0, y});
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
            if (e < best) {
                best = e;
                nx = cx;
                ny = cy;
            }
        };
        consider(x - 1, y + 1);
        consider(x, y + 1);
        consider(x - 1, y);
        x = nx;
        y = ny;
        pts->push_back({x, y});
    }
}

using Offsets = std::vector<std::pair<int64_t, int64_t>>;

// Screen offsets from the centre of an ellipse outline; with angles, only the points whose
// direction lies in [st, en] degrees counter-clockwise from three o'clock.
void outline_offsets(int64_t rx, int64_t ry, bool whole, double st, double en, Offsets* out) {
    Offsets q;
    quadrant(rx, ry, &q);
    out->clear();
    for (auto [x, y] : q) {
        const int64_t sx[4] = {x, -x, -x, x}, sy[4] = {y, y, -y, -y};
        for (int i = 0; i < 4; ++i) {
            if (!whole) {
                // Angle on the circle the ellipse was stretched from (screen y grows down).
                double a = std::atan2(double(sy[i]) * rx, double(sx[i]) * ry) * 180.0 / M_PI;
                if (a < 0) a += 360.0;
                bool in = (a >= st && a <= en) || (a + 360.0 >= st && a + 360.0 <= en);
                if (!in) continue;
            }
            out->push_back({sx[i], -sy[i]});
        }
    }
}

// The overview redraws the same few small outlines (pumps, valve tops) at every update: their
// offsets are kept, so the angle of each point is worked out once.
const Offsets& outline(int64_t rx, int64_t ry, bool whole, double st, double en, Offsets* scratch) {
    struct Kept {
        int64_t rx, ry;
        bool whole;
        double st, en;
        Offsets offsets;
    };
    static std::vector<Kept> kept; // the most recent last
    constexpr size_t kKeep = 8;
    constexpr int64_t kLargest = 256; // larger outlines are drawn without being kept
    for (const Kept& o : kept)
        if (o.rx == rx && o.ry == ry && o.whole == whole && (whole || (o.st == st && o.en == en)))
            return o.offsets;
    if (rx > kLargest || ry > kLargest) {
        outline_offsets(rx, ry, whole, st, en, scratch);
        return *scratch;
    }
    if (kept.size() >= kKeep) kept.erase(kept.begin());
    kept.push_back({rx, ry, whole, st, en, {}});
    outline_offsets(rx, ry, whole, st, en, &kept.back().offsets);
    return kept.back().offsets;
}

// Draws the ellipse outline around screen point (cx, cy); with angles, only the points
// whose direction lies in [st, en] degrees counter-clockwise from three o'clock.
void ellipse(int64_t cx, int64_t cy, int64_t rx, int64_t ry, bool whole, double st, double en) {
    const Canvas k = canvas();
    if (!k.fb) return;
    Offsets scratch;
    for (auto [dx, dy] : outline(rx, ry, whole, st, en, &scratch))
        plot(k, cx + dx, cy + dy, G.color);
}

void fill_rect(int64_t l, int64_t t, int64_t r, int64_t b, int color) {
    const Canvas k = canvas();
    const Box& c = k.c;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    l = std::max(l, c.l);
    t = std::max(t, c.t);
    r = std::min(r, c.r);
    b = std::min(b, c.b);
    if (!k.fb || l > r || t > b) return;
    for (int64_t y = t; y <= b; ++y)
        std::memset(k.fb + size_t(y * k.stride + l), color & 15, size_t(r - l + 1));
}

} // namespace

namespace pc::detail {
void graphics_reset() {
    G = State{};
}
} // namespace pc::detail

int register_egavga_driver() {
    return VGA;
}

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
    if (d == EGA)
        bios = m == EGALO ? 0x0E : m == EGAHI ? 0x10 : -1;
    else if (d == VGA)
        bios = m == VGALO ? 0x0E : m == VGAMED ? 0x10 : m == VGAHI ? 0x12 : -1;
    else if (d == MCGA)
        bios = m == MCGAHI ? 0x11 : -1;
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

int getmaxx() {
    return maxx();
}
int getmaxy() {
    return maxy();
}

void setviewport(int left, int top, int right, int bottom, int clip) {
    if (left < 0 || top < 0 || right > maxx() || bottom > maxy() || left > right || top > bottom) {
        G.result = -11; // grError: the viewport stays as it was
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

void setcolor(int color) {
    G.color = color & 15;
}
int getcolor() {
    return G.color;
}
// The background colour is what clearing fills with; pixels already drawn keep theirs.
void setbkcolor(int color) {
    G.bkcolor = color & 15;
}
int getbkcolor() {
    return G.bkcolor;
}
// Only empty (background) and solid fills exist here; any other pattern fills solid.
void setfillstyle(int pattern, int color) {
    G.fill_pattern = pattern;
    G.fill_color = color & 15;
}

void putpixel(int x, int y, int color) {
    plot(canvas(), int64_t(G.vp.left) + x, int64_t(G.vp.top) + y, color);
    pc::video_touch();
}

int getpixel(int x, int y) {
    int64_t sx = int64_t(G.vp.left) + x, sy = int64_t(G.vp.top) + y;
    const uint8_t* fb = pc::video_framebuffer();
    if (!fb || sx < 0 || sy < 0 || sx > maxx() || sy > maxy()) return 0;
    return fb[size_t(sy) * pc::video_width() + size_t(sx)];
}

void line(int x1, int y1, int x2, int y2) {
    raw_line(canvas(), int64_t(G.vp.left) + x1, int64_t(G.vp.top) + y1, int64_t(G.vp.left) + x2,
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
    // One canvas and one touch for the whole polyline: the trend draws six of them per sample.
    const Canvas k = canvas();
    if (!k.fb) return;
    const int64_t ox = G.vp.left, oy = G.vp.top;
    const uint8_t ink = uint8_t(G.color & 15);
    auto inside = [&k](int64_t x, int64_t y) {
        return x >= k.c.l && x <= k.c.r && y >= k.c.t && y <= k.c.b;
    };
    int64_t x1 = ox + polypoints[0], y1 = oy + polypoints[1];
    bool in1 = inside(x1, y1);
    for (int i = 1; i < numpoints; ++i) {
        const int64_t x2 = ox + polypoints[2 * i], y2 = oy + polypoints[2 * i + 1];
        const bool in2 = inside(x2, y2);
        if (in1 && in2)
            inside_line(k.fb, int(k.stride), int(x1), int(y1), int(x2), int(y2), ink, i == 1);
        else
            raw_line(k, x1, y1, x2, y2, G.color, i == 1);
        x1 = x2;
        y1 = y2;
        in1 = in2;
    }
    pc::video_touch();
}

// For each glyph row byte, the 8 pixels it sets, as bytes in screen order (the leftmost pixel,
// bit 7, first in memory).
constexpr auto kGlyphMask = [] {
    std::array<uint64_t, 256> t{};
    for (int g = 0; g < 256; ++g)
        for (int b = 0; b < 8; ++b)
            if (g & (0x80 >> b)) t[size_t(g)] |= uint64_t(0xFF) << (8 * b);
    return t;
}();
static_assert(std::endian::native == std::endian::little, "glyph masks are laid out little-endian");

// Text pixels are clipped one by one at the viewport; the background stays as it is.
void outtextxy(int x, int y, const char* text) {
    if (!text) return;
    const Canvas k = canvas();
    if (!k.fb) return;
    const uint8_t* font = pc::rom_font(8);
    const uint64_t ink_bytes = 0x0101010101010101ull * uint8_t(G.color & 15);
    int64_t sx = int64_t(G.vp.left) + x, sy = int64_t(G.vp.top) + y;
    for (size_t i = 0; text[i]; ++i, sx += 8) {
        const uint8_t* g = font + 8 * uint8_t(text[i]);
        if (sx >= k.c.l && sx + 7 <= k.c.r && sy >= k.c.t && sy + 7 <= k.c.b) {
            // Each glyph row's eight pixels at once: ink where its bits are set.
            uint8_t* row = k.fb + size_t(sy * k.stride + sx);
            for (int r = 0; r < 8; ++r, row += k.stride) {
                uint64_t px;
                std::memcpy(&px, row, 8);
                const uint64_t mask = kGlyphMask[g[r]];
                px = (px & ~mask) | (ink_bytes & mask);
                std::memcpy(row, &px, 8);
            }
            continue;
        }
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b)
                if (g[r] & (0x80 >> b)) plot(k, sx + b, sy + r, G.color);
    }
    pc::video_touch();
}

int textwidth(const char* text) {
    return text ? int(std::strlen(text) * 8) : 0;
}
int textheight(const char* /*text*/) {
    return 8;
}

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
    out[0] = uint8_t((w - 1) & 0xFF);
    out[1] = uint8_t((w - 1) >> 8);
    out[2] = uint8_t((h - 1) & 0xFF);
    out[3] = uint8_t((h - 1) >> 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[4 + size_t(y) * w + x] = uint8_t(getpixel(left + x, top + y));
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
            case XOR_PUT:
                p ^= s;
                break;
            case OR_PUT:
                p |= s;
                break;
            case AND_PUT:
                p &= s;
                break;
            case NOT_PUT:
                p = ~s & 15;
                break;
            default:
                p = s;
                break;
            }
        }
    pc::video_touch();
}
