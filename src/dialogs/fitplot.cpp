/*
 * Plots a bump test by plain pixel drawing over a block of a text window's cells. drawfitplot
 * turns the cell block into pixels, blacks and frames it, derives one scale for the PV and model
 * and another for the output, then hands the series to the line and dot helpers. Nothing is kept
 * between calls, so the caller passes the same block to clearfitplot to paint the plot out. Both
 * entry points keep the mouse pointer hidden while they touch pixels.
 */
#include "dialogs/fitplot.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics.h"
#include "toolkit/events.h"
#include "toolkit/screen.h"

namespace {

// Pixel corners, right and bottom inclusive.
struct box {
    int left, top, right, bottom;
};

constexpr int kCellW = 8, kCellH = 14;

// The block's far corner is the last pixel inside it, hence the - 1: 34 columns from column 38
// span view pixels 304 to 575.
box blockof(Window w, int16_t col, int16_t row, int16_t cols, int16_t rows) {
    const int left = g_info(w, GI_VIEW_X) + col * kCellW, top = g_info(w, GI_VIEW_Y) + row * kCellH;
    return {left, top, left + cols * kCellW - 1, top + rows * kCellH - 1};
}

// A trace scaled to the box as dots every third pixel column, so a trace drawn under it
// shows between them; samples beyond the scale are held at its edges.
void dots(const box& b, const std::vector<double>& t, const std::vector<double>& y, double lo,
          double hi, int color) {
    const std::size_t n = std::min(t.size(), y.size());
    // Written as !(a > b) so that NaN is refused along with an empty span, which would divide by
    // zero below. An empty model gives n = 0 and draws nothing.
    if (n < 2 || !(t[n - 1] > t[0]) || !(hi > lo)) return;
    std::size_t j = 0;
    for (int x = b.left; x <= b.right; x += 3) {
        const double tx = t[0] + (t[n - 1] - t[0]) * (x - b.left) / (b.right - b.left);
        // Times must ascend: j only moves forward, to the last sample earlier than this column's
        // time, whose value is held without interpolation.
        while (j + 1 < n && t[j + 1] < tx)
            ++j;
        if (!std::isfinite(y[j])) continue;
        const double fy = std::clamp((y[j] - lo) / (hi - lo), 0.0, 1.0);
        putpixel(x, b.bottom - static_cast<int>(std::lround(fy * (b.bottom - b.top))), color);
    }
}

// One trace scaled to the box; samples beyond the scale are held at its edges.
void trace(const box& b, const std::vector<double>& t, const std::vector<double>& y, double lo,
           double hi, int color) {
    const std::size_t n = std::min(t.size(), y.size());
    if (n < 2 || !(t[n - 1] > t[0]) || !(hi > lo)) return;
    std::vector<int> pts;
    pts.reserve(2 * n);
    const double w = b.right - b.left, h = b.bottom - b.top;
    for (std::size_t j = 0; j < n; ++j) {
        // A non-finite sample adds no point, so the line joins its neighbours straight across the
        // gap.
        if (!std::isfinite(y[j])) continue;
        const double fx = (t[j] - t[0]) / (t[n - 1] - t[0]);
        const double fy = std::clamp((y[j] - lo) / (hi - lo), 0.0, 1.0);
        pts.push_back(b.left + static_cast<int>(std::lround(fx * w)));
        pts.push_back(b.bottom - static_cast<int>(std::lround(fy * h)));
    }
    setcolor(color);
    drawpoly(static_cast<int>(pts.size() / 2), pts.data());
}

} // namespace

void drawfitplot(Window w, int16_t col, int16_t row, int16_t cols, int16_t rows,
                 const fitplotdata& d) {
    if (w == nullptr) return;
    const int cw = kCellW;
    const box area = blockof(w, col, row, cols, rows);
    s_hidepointer();
    const int saved = getcolor();
    setfillstyle(SOLID_FILL, 0);
    bar(area.left, area.top, area.right, area.bottom);
    setcolor(11);
    rectangle(area.left, area.top, area.right, area.bottom - 12);
    const box plot{area.left + 2, area.top + 2, area.right - 2, area.bottom - 14};

    // The PV scale spans the recorded and model values with a margin, so a small bump fills
    // the plot; the output keeps its own range.
    double lo = INFINITY, hi = -INFINITY;
    for (double v : d.pv)
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    for (double v : d.model)
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // Catches both a flat trace and no finite value at all, where lo is still INFINITY and hi
    // -INFINITY.
    if (!(hi > lo)) {
        lo = d.pvlo;
        hi = d.pvhi;
    }
    // Values from 40 to 50 are drawn on a scale of 39.2 to 50.8.
    const double margin = 0.08 * (hi - lo);
    lo -= margin;
    hi += margin;
    double plo = INFINITY, phi = -INFINITY;
    for (double v : d.po)
        if (std::isfinite(v)) {
            plo = std::min(plo, v);
            phi = std::max(phi, v);
        }
    if (!(phi > plo)) {
        plo = d.polo;
        phi = d.pohi;
    }
    // The wider margin keeps the output's step off the frame: 50 to 60 is drawn on 47.5 to 62.5.
    const double pm = 0.25 * (phi - plo);

    // The order matters: the model's dots go last, or the PV line would cover them.
    trace(plot, d.t, d.po, plo - pm, phi + pm, 9);
    trace(plot, d.t, d.pv, lo, hi, 2);
    dots(plot, d.t, d.model, lo, hi, 13);

    const int ly = area.bottom - 9;
    setcolor(2);
    outtextxy(area.left + 4, ly, "PV");
    setcolor(13);
    outtextxy(area.left + 4 + 4 * cw, ly, "Model");
    setcolor(9);
    outtextxy(area.left + 4 + 11 * cw, ly, "PO");
    setcolor(saved);
    s_showpointer();
}

// Needs a cell to the left to take the colour from, so column 0 is left alone. The pointer is
// hidden before getpixel, which could otherwise read the pointer's own colour.
void clearfitplot(Window w, int16_t col, int16_t row, int16_t cols, int16_t rows) {
    if (w == nullptr || col < 1) return;
    const box area = blockof(w, col, row, cols, rows);
    s_hidepointer();
    const int bg = getpixel(area.left - kCellW / 2, area.top + kCellH / 2);
    setfillstyle(SOLID_FILL, bg);
    bar(area.left, area.top, area.right, area.bottom);
    s_showpointer();
}
