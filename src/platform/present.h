// The sdl host's picture arithmetic, apart from any window so it can be tested alone: the
// letterboxed 4:3 frame, nearest-neighbour scaling of colour indices into 32-bit pixels, and
// the rows that changed between two screens.
#pragma once
#include <cstdint>
#include <vector>

namespace pc::detail {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest 4:3 rectangle centred in an output of out_w x out_h pixels (a VGA monitor shows
// every mode at 4:3, so 640x350 appears at 640x480 proportions).
Rect letterbox(int out_w, int out_h);

// Output pixel position (may be fractional) to the source pixel shown there, held on the
// source (positions in the bars go to the nearest edge).
void output_to_source(const Rect& frame, int src_w, int src_h, double ox, double oy, int* x,
                      int* y);

// Source rows [y0, y1) whose pixels in columns [x0, x1) changed.
struct Band {
    int y0 = 0, y1 = 0, x0 = 0, x1 = 0;
};

// The changed parts of `cur` against `prev` (both w x h), as few bands as is sensible:
// changed rows less than a few rows apart share a band, and very many bands become one.
void diff_bands(const uint8_t* prev, const uint8_t* cur, int w, int h, std::vector<Band>* out);

// Nearest-neighbour scaling of a w x h index screen into `frame` of an output surface.
class Scaler {
  public:
    void configure(const Rect& frame, int src_w, int src_h);
    bool configured_for(const Rect& frame, int src_w, int src_h) const {
        return frame.x == frame_.x && frame.y == frame_.y && frame.w == frame_.w &&
               frame.h == frame_.h && src_w == src_w_ && src_h == src_h_;
    }
    const Rect& frame() const { return frame_; }
    // Paints the band of `src` (src_w x src_h indices) through `lut` into `dst` (32-bit
    // pixels, `pitch` bytes a row) and returns the output rectangle it covered (may be empty).
    Rect paint(const Band& band, const uint8_t* src, const uint32_t* lut, uint8_t* dst,
               int pitch) const;

  private:
    Rect frame_;
    int src_w_ = 0, src_h_ = 0;
    std::vector<int> col_src_;   // output column in the frame -> source column
    std::vector<int> col_start_; // source column -> first output column (src_w + 1 entries)
    std::vector<int> row_start_; // source row -> first output row (src_h + 1 entries)
};

} // namespace pc::detail
