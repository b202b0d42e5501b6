/*
 * Does the arithmetic that takes a screen of colour indices to a letterboxed output. letterbox
 * chooses the frame, diff_bands finds what changed between two screens, and Scaler paints those
 * bands into the frame from tables that configure builds, so configure must run before paint.
 * output_to_source goes the other way, from an output position back to a source pixel. Only Scaler
 * keeps state between calls.
 */
#include "platform/present.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pc::detail {
namespace {
// Unchanged rows up to this many between two changed ones are painted with them: one
// rectangle costs more to send than a few rows of pixels.
constexpr int kBandGap = 4;
// Beyond this many separate bands the whole changed area goes as one.
constexpr size_t kMaxBands = 24;
} // namespace

// Cross-multiplying compares the shapes without fractions. For 1920x1080, 5760 > 4320, so the
// height limits: the frame is 1440x1080 with x = 240. An output without area gives an empty Rect.
Rect letterbox(int out_w, int out_h) {
    Rect r;
    if (out_w <= 0 || out_h <= 0) return r;
    if (int64_t(out_w) * 3 > int64_t(out_h) * 4) {
        r.h = out_h;
        r.w = int(int64_t(out_h) * 4 / 3);
    } else {
        r.w = out_w;
        r.h = int(int64_t(out_w) * 3 / 4);
    }
    r.x = (out_w - r.w) / 2;
    r.y = (out_h - r.h) / 2;
    return r;
}

void output_to_source(const Rect& f, int src_w, int src_h, double ox, double oy, int* x, int* y) {
    double fx = f.w > 0 ? std::floor((ox - f.x) * src_w / f.w) : 0.0;
    double fy = f.h > 0 ? std::floor((oy - f.y) * src_h / f.h) : 0.0;
    // Clamped as doubles first: a huge or non-finite position must not overflow an int.
    if (!std::isfinite(fx)) fx = 0.0;
    if (!std::isfinite(fy)) fy = 0.0;
    *x = int(std::clamp(fx, 0.0, double(std::max(src_w - 1, 0))));
    *y = int(std::clamp(fy, 0.0, double(std::max(src_h - 1, 0))));
}

void diff_bands(const uint8_t* prev, const uint8_t* cur, int w, int h, std::vector<Band>* out) {
    out->clear();
    for (int y = 0; y < h; ++y) {
        const uint8_t* a = prev + size_t(y) * w;
        const uint8_t* b = cur + size_t(y) * w;
        if (std::memcmp(a, b, size_t(w)) == 0) continue;
        int x0 = 0, x1 = w;
        // Neither scan needs a bounds check: memcmp has just shown that the row holds at least one
        // differing pixel, and both stop there.
        while (a[x0] == b[x0])
            ++x0;
        while (a[x1 - 1] == b[x1 - 1])
            --x1;
        // y1 is exclusive, so the difference counts the unchanged rows between. After a band
        // ending at y1 = 11, row 15 still joins it (4) and row 16 starts a new one (5).
        if (!out->empty() && y - out->back().y1 <= kBandGap) {
            Band& last = out->back();
            last.y1 = y + 1;
            last.x0 = std::min(last.x0, x0);
            last.x1 = std::max(last.x1, x1);
        } else {
            out->push_back(Band{y, y + 1, x0, x1});
        }
    }
    if (out->size() > kMaxBands) {
        // Bands are in row order, so the first and last give the vertical extent; x0 = w and x1 =
        // 0 are starting values for min and max.
        Band all{out->front().y0, out->back().y1, w, 0};
        for (const Band& b : *out) {
            all.x0 = std::min(all.x0, b.x0);
            all.x1 = std::max(all.x1, b.x1);
        }
        out->assign(1, all);
    }
}

void Scaler::configure(const Rect& frame, int src_w, int src_h) {
    frame_ = frame;
    src_w_ = std::max(src_w, 0);
    src_h_ = std::max(src_h, 0);
    const int fw = std::max(frame.w, 0), fh = std::max(frame.h, 0);
    col_src_.resize(size_t(fw));
    for (int ox = 0; ox < fw; ++ox)
        col_src_[size_t(ox)] = int(int64_t(ox) * src_w_ / fw);
    // First output column (row) showing source column x: ceil(x * fw / src_w).
    col_start_.resize(size_t(src_w_) + 1);
    // Rounding up here matches the rounding down in col_src_. With 640 columns in a 1440 wide
    // frame, column 1 starts at ceil(2.25) = 3, and output columns 0 to 2 map to source 0. The
    // extra last entry is the frame width, so column x always ends where x + 1 starts.
    for (int x = 0; x <= src_w_; ++x)
        col_start_[size_t(x)] = src_w_ ? int((int64_t(x) * fw + src_w_ - 1) / src_w_) : 0;
    row_start_.resize(size_t(src_h_) + 1);
    for (int y = 0; y <= src_h_; ++y)
        row_start_[size_t(y)] = src_h_ ? int((int64_t(y) * fh + src_h_ - 1) / src_h_) : 0;
}

Rect Scaler::paint(const Band& band, const uint8_t* src, const uint32_t* lut, uint8_t* dst,
                   int pitch) const {
    // Taking y0 and x0 as lower bounds turns a reversed band into an empty one.
    const int y0 = std::clamp(band.y0, 0, src_h_), y1 = std::clamp(band.y1, y0, src_h_);
    const int x0 = std::clamp(band.x0, 0, src_w_), x1 = std::clamp(band.x1, x0, src_w_);
    const int ox0 = col_start_[size_t(x0)], ox1 = col_start_[size_t(x1)];
    Rect out{frame_.x + ox0, frame_.y + row_start_[size_t(y0)], ox1 - ox0,
             row_start_[size_t(y1)] - row_start_[size_t(y0)]};
    if (out.w <= 0 || out.h <= 0) return Rect{};
    const size_t bytes = size_t(ox1 - ox0) * 4;
    for (int y = y0; y < y1; ++y) {
        const int r0 = row_start_[size_t(y)], r1 = row_start_[size_t(y) + 1];
        if (r0 == r1) continue; // a shrunken picture skips some source rows
        auto* first = reinterpret_cast<uint32_t*>(dst + size_t(frame_.y + r0) * pitch) + frame_.x;
        const uint8_t* s = src + size_t(y) * src_w_;
        // Only the first output row of a source row goes through the lookup; its repeats are
        // copied from it below.
        for (int ox = ox0; ox < ox1; ++ox)
            first[ox] = lut[s[col_src_[size_t(ox)]] & 15];
        for (int r = r0 + 1; r < r1; ++r)
            std::memcpy(reinterpret_cast<uint32_t*>(dst + size_t(frame_.y + r) * pitch) + frame_.x +
                            ox0,
                        first + ox0, bytes);
    }
    return out;
}

} // namespace pc::detail
