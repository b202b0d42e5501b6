// The headless host's screen as the tests read it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video.h"

namespace testutil {

// Colour index of one screen pixel.
inline int pixel(int x, int y) {
    return pc::video_framebuffer()[size_t(y) * pc::video_width() + x];
}

// Every pixel of the screen, as colour indices.
inline std::vector<uint8_t> framebuffer() {
    const uint8_t* fb = pc::video_framebuffer();
    return std::vector<uint8_t>(fb, fb + size_t(pc::video_width()) * pc::video_height());
}

} // namespace testutil
