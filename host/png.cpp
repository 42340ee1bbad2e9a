/*
 * Writes images with 8 bits per channel as PNG files through libpng. The three public writers only
 * choose stride, colour type and palette; write_png does the work and returns false when the file
 * can't be opened, libpng reports an error or the final close fails.
 */
#include "host/png.h"

#include <png.h>

#include <cstdio>

namespace {

bool write_png(const std::string& path, const uint8_t* rows, int width, int height, int stride,
               int color_type, const uint8_t* palette) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so a failure in the calls below also
    // ends here, where both structs are freed and the file is closed.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, color_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    if (palette) {
        // All 256 entries are read, so a palette must hold 768 bytes.
        for (int i = 0; i < 256; ++i) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
        png_set_PLTE(png, info, colours, 256);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rows + static_cast<size_t>(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show only here.
    return std::fclose(f) == 0;
}

}  // namespace

bool write_paletted_png(const std::string& path, const uint8_t* pixels, int width, int height,
                        const uint8_t* palette) {
    return write_png(path, pixels, width, height, width, PNG_COLOR_TYPE_PALETTE, palette);
}

bool write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height) {
    return write_png(path, rgb, width, height, width * 3, PNG_COLOR_TYPE_RGB, nullptr);
}

bool write_rgba_png(const std::string& path, const uint8_t* rgba, int width, int height) {
    return write_png(path, rgba, width, height, width * 4, PNG_COLOR_TYPE_RGB_ALPHA, nullptr);
}
