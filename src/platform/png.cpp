// PNG screenshots: 8-bit palette images with the adapter's 16 colours as they are set now.
#include <png.h>

#include <cstdio>

#include "platform/internal.h"
#include "platform/video.h"

namespace pc::detail {

// Fails before the file is opened when a side is not positive or `indices` holds fewer than width
// * height entries; surplus entries are ignored.
bool write_png(const std::string& path, const std::vector<uint8_t>& indices, int width, int height,
               bool two_colour) {
    if (width <= 0 || height <= 0 || indices.size() < size_t(width) * height) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so a failure in a later png_ call
    // also lands here and the half-written file is removed.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(path.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color pal[16];
    for (int i = 0; i < 16; ++i) {
        // The 2-colour mode shows any set pixel white.
        uint32_t rgb = video_palette_rgb(two_colour ? (i ? 15 : 0) : i);
        pal[i] = {png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)};
    }
    png_set_PLTE(png, info, pal, 16);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        // The mask keeps each index inside the 16-entry palette: 0x1F is written as 15.
        for (int x = 0; x < width; ++x)
            row[size_t(x)] = indices[size_t(y) * width + x] & 15;
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose flushes what stdio still buffers, so a full disk may show up only here.
    return std::fclose(f) == 0;
}

} // namespace pc::detail
