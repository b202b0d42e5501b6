/*
 * Maps a character height to its shared constant table, where glyph c starts at byte c * height.
 */
#include "platform/fonts.h"

namespace pc {
const uint8_t* rom_font(int height) {
    switch (height) {
    case 8:
        return kFont8x8;
    case 14:
        return kFont8x14;
    case 16:
        return kFont8x16;
    default:
        return nullptr;
    }
}
} // namespace pc
