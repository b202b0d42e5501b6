// Reading text drawn in the graphics library's 8x8 font back from pixels.
#pragma once
#include <string>

#include "platform/fonts.h"

namespace testutil {

// The n characters drawn in colour c from pixel (x, y) of a width x height picture whose
// colour at a pixel `at(x, y)` gives; '?' for a cell that matches no printable glyph (a cell
// reaching outside the picture matches none).
template <class At> std::string read8x8(At at, int width, int height, int x, int y, int n, int c) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        char found = '?';
        for (int ch = 32; ch < 127 && found == '?'; ++ch) {
            bool match = true;
            for (int r = 0; r < 8 && match; ++r)
                for (int b = 0; b < 8 && match; ++b) {
                    const bool on = pc::kFont8x8[ch * 8 + r] & (0x80 >> b);
                    const int px = x + 8 * i + b, py = y + r;
                    if (px < 0 || py < 0 || px >= width || py >= height)
                        match = false;
                    else if ((at(px, py) == c) != on)
                        match = false;
                }
            if (match) found = static_cast<char>(ch);
        }
        text += found;
    }
    return text;
}

} // namespace testutil
