// The sdl host's picture arithmetic: letterbox, nearest-neighbour scaling, changed rows.
#include "platform/present.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using pc::detail::Band;
using pc::detail::Rect;

constexpr uint32_t kBar = 0xDEADBEEF; // what the output holds outside the picture

uint32_t colour(int i) {
    return 0xFF000000u | uint32_t(i * 0x111111);
}

struct Output {
    int w, h;
    std::vector<uint32_t> px;
    Output(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_, kBar) {}
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(px.data()); }
    int pitch() const { return w * 4; }
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

const uint32_t* lut() {
    static uint32_t t[16];
    for (int i = 0; i < 16; ++i)
        t[i] = colour(i);
    return t;
}

std::vector<uint8_t> random_screen(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> s(size_t(w) * h);
    for (uint8_t& p : s)
        p = uint8_t(rng() & 15);
    return s;
}

// Every output pixel shows the source pixel floor(o * src / frame); nothing outside the
// frame is written.
void expect_nearest(const Output& out, const Rect& f, const std::vector<uint8_t>& src, int sw,
                    int sh) {
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            bool inside = x >= f.x && x < f.x + f.w && y >= f.y && y < f.y + f.h;
            uint32_t want = kBar;
            if (inside) {
                int sx = int(int64_t(x - f.x) * sw / f.w), sy = int(int64_t(y - f.y) * sh / f.h);
                want = colour(src[size_t(sy) * sw + sx]);
            }
            ASSERT_EQ(out.at(x, y), want)
                << "output " << x << "," << y << " frame " << f.w << "x" << f.h;
        }
}

TEST(Letterbox, LargestCentredFourByThree) {
    struct Case {
        int w, h;
        Rect want;
    };
    const Case cases[] = {
        {1280, 960, {0, 0, 1280, 960}},
        {1600, 960, {160, 0, 1280, 960}},
        {1280, 1200, {0, 120, 1280, 960}},
        {641, 480, {0, 0, 640, 480}},
        {1921, 1080, {240, 0, 1440, 1080}},
        {320, 240, {0, 0, 320, 240}},
        {1, 1, {0, 0, 1, 0}},
        {0, 0, {0, 0, 0, 0}},
        {-5, 100, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Rect r = pc::detail::letterbox(c.w, c.h);
        EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.want.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.want.h) << c.w << "x" << c.h;
    }
}

TEST(Scaler, WholeScreenIsNearestNeighbourInsideTheBars) {
    struct Case {
        int out_w, out_h, src_w, src_h;
    };
    const Case cases[] = {
        {1280, 960, 640, 350},  // the usual window: 2 columns per pixel, rows 2 or 3 high
        {1600, 1000, 640, 350}, // bars left and right
        {1100, 900, 640, 350},  // bars above and below, uneven steps
        {320, 240, 640, 350},   // smaller than the screen: pixels dropped
        {800, 600, 320, 200},   // the 320x200 mode
        {643, 481, 640, 480},
    };
    for (const Case& c : cases) {
        Output out(c.out_w, c.out_h);
        Rect f = pc::detail::letterbox(c.out_w, c.out_h);
        pc::detail::Scaler s;
        s.configure(f, c.src_w, c.src_h);
        auto src = random_screen(c.src_w, c.src_h, uint32_t(c.out_w));
        Rect r = s.paint(Band{0, c.src_h, 0, c.src_w}, src.data(), lut(), out.bytes(), out.pitch());
        EXPECT_EQ(r.x, f.x);
        EXPECT_EQ(r.y, f.y);
        EXPECT_EQ(r.w, f.w);
        EXPECT_EQ(r.h, f.h);
        expect_nearest(out, f, src, c.src_w, c.src_h);
    }
}

// Painting only the changed bands over the previous picture gives the picture of the new
// screen: the bands cover every changed pixel and the returned rectangles cover the bands.
TEST(Scaler, ChangedBandsRepaintToTheNewPicture) {
    const int sw = 640, sh = 350;
    struct Change {
        const char* what;
        std::vector<int> pixels;
    }; // y * sw + x
    std::vector<Change> changes = {
        {"top-left pixel", {0}},
        {"bottom-right pixel", {sh * sw - 1}},
        {"first and last of one row", {100 * sw, 100 * sw + sw - 1}},
        {"two rows far apart", {10 * sw + 5, 300 * sw + 600}},
        {"rows within the gap", {50 * sw + 20, 53 * sw + 400}},
    };
    Change column{"a plot column", {}};
    for (int y = 30; y < 320; y += 3)
        column.pixels.push_back(y * sw + 333);
    changes.push_back(column);
    Change scattered{"scattered rows", {}};
    for (int y = 0; y < sh; y += 9)
        scattered.pixels.push_back(y * sw + (y * 37) % sw);
    changes.push_back(scattered);

    for (int out_w : {1280, 1100, 320}) {
        const int out_h = out_w * 3 / 4 + 17;
        Rect f = pc::detail::letterbox(out_w, out_h);
        pc::detail::Scaler s;
        s.configure(f, sw, sh);
        for (const Change& c : changes) {
            auto prev = random_screen(sw, sh, 7);
            auto cur = prev;
            for (int p : c.pixels)
                cur[size_t(p)] ^= 9;
            Output out(out_w, out_h);
            s.paint(Band{0, sh, 0, sw}, prev.data(), lut(), out.bytes(), out.pitch());
            std::vector<Band> bands;
            pc::detail::diff_bands(prev.data(), cur.data(), sw, sh, &bands);
            ASSERT_FALSE(bands.empty()) << c.what;
            Output marked = out;
            for (const Band& b : bands) {
                Rect r = s.paint(b, cur.data(), lut(), out.bytes(), out.pitch());
                for (int y = r.y; y < r.y + r.h; ++y)
                    for (int x = r.x; x < r.x + r.w; ++x)
                        marked.px[size_t(y) * out_w + x] = 0;
            }
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(out_w);
            expect_nearest(out, f, cur, sw, sh);
            // Every output pixel that differs from the old picture lies in a returned rectangle.
            Output old(out_w, out_h);
            s.paint(Band{0, sh, 0, sw}, prev.data(), lut(), old.bytes(), old.pitch());
            for (size_t i = 0; i < out.px.size(); ++i)
                if (out.px[i] != old.px[i]) {
                    ASSERT_EQ(marked.px[i], 0u) << "pixel " << i;
                }
        }
    }
}

TEST(DiffBands, GroupsNearRowsAndBoundsTheCount) {
    const int w = 640, h = 350;
    std::vector<uint8_t> a(size_t(w) * h, 1), b = a;
    std::vector<Band> bands;
    pc::detail::diff_bands(a.data(), b.data(), w, h, &bands);
    EXPECT_TRUE(bands.empty());

    b[size_t(20) * w + 100] = 2;
    b[size_t(22) * w + 300] = 2; // two rows below: same band
    b[size_t(200) * w + 5] = 2;  // far below: its own band
    pc::detail::diff_bands(a.data(), b.data(), w, h, &bands);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].y0, 20);
    EXPECT_EQ(bands[0].y1, 23);
    EXPECT_EQ(bands[0].x0, 100);
    EXPECT_EQ(bands[0].x1, 301);
    EXPECT_EQ(bands[1].y0, 200);
    EXPECT_EQ(bands[1].y1, 201);
    EXPECT_EQ(bands[1].x0, 5);
    EXPECT_EQ(bands[1].x1, 6);

    // A change on every tenth row: too many bands, sent as one covering them all.
    b = a;
    for (int y = 3; y < h; y += 10)
        b[size_t(y) * w + ((y / 10) % 2 ? 0 : w - 1)] = 7;
    pc::detail::diff_bands(a.data(), b.data(), w, h, &bands);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].y0, 3);
    EXPECT_EQ(bands[0].y1, 344);
    EXPECT_EQ(bands[0].x0, 0);
    EXPECT_EQ(bands[0].x1, w);
}

TEST(OutputToSource, InvertsTheScalingAndHoldsOnTheScreen) {
    Rect f = pc::detail::letterbox(1600, 1000); // {133, 0, 1333, 1000}
    pc::detail::Scaler s;
    s.configure(f, 640, 350);
    // The middle of the output block that shows a source pixel maps back to that pixel.
    for (int sy : {0, 1, 175, 349})
        for (int sx : {0, 1, 320, 639}) {
            double ox0 = f.x + double(sx) * f.w / 640, ox1 = f.x + double(sx + 1) * f.w / 640;
            double oy0 = f.y + double(sy) * f.h / 350, oy1 = f.y + double(sy + 1) * f.h / 350;
            int x = -1, y = -1;
            pc::detail::output_to_source(f, 640, 350, (ox0 + ox1) / 2, (oy0 + oy1) / 2, &x, &y);
            EXPECT_EQ(x, sx);
            EXPECT_EQ(y, sy);
        }
    struct Case {
        double ox, oy;
        int x, y;
    };
    const Case held[] = {
        {10, 500, 0, 175},       // left bar
        {1590, 999.9, 639, 349}, // right bar, last row
        {-1e12, -1e12, 0, 0},
        {1e300, 1e300, 639, 349},
    };
    for (const Case& c : held) {
        int x = -1, y = -1;
        pc::detail::output_to_source(f, 640, 350, c.ox, c.oy, &x, &y);
        EXPECT_EQ(x, c.x) << c.ox;
        EXPECT_EQ(y, c.y) << c.oy;
    }
    int x = -1, y = -1;
    pc::detail::output_to_source(Rect{}, 640, 350, 50, 50, &x, &y); // no picture yet
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

} // namespace
