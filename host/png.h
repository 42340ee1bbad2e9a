// PNG output through libpng.
#pragma once

#include <cstdint>
#include <string>

// An 8-bit paletted image; `palette` is 256 × (r, g, b) in 8 bits.
bool write_paletted_png(const std::string& path, const uint8_t* pixels, int width, int height,
                        const uint8_t* palette);
// A 24-bit image, rows of width × (r, g, b).
bool write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height);
// A 32-bit image with its alpha (not premultiplied), rows of width × (r, g, b, a).
bool write_rgba_png(const std::string& path, const uint8_t* rgba, int width, int height);
