// ROM fonts: code page 437 glyph tables, 256 glyphs of `height` bytes, bit 7 the leftmost pixel.
#pragma once
#include <cstdint>

namespace pc {
extern const uint8_t kFont8x8[256 * 8];
extern const uint8_t kFont8x14[256 * 14];
extern const uint8_t kFont8x16[256 * 16];
// The table for height 8, 14 or 16; null for any other height.
const uint8_t* rom_font(int height);
} // namespace pc
