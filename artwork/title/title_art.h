// Shared drawing tools of the three title pictures: FreeType lettering, a
// signed distance field, float colour layers and quantisation to a palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "artwork/fonts.h"
#include "core/screen.h"
#include "driver/state.h"

namespace title_art {

constexpr int W = SCREEN_WIDTH, H = SCREEN_HEIGHT;

constexpr FontSpec BOLD_SERIF{"P052", "Bold", "CFF", "fonts-urw-base35"};
constexpr FontSpec ITALIC_SERIF{"P052", "Italic", "CFF", "fonts-urw-base35"};
constexpr FontSpec ROMAN_SERIF{"P052", "Roman", "CFF", "fonts-urw-base35"};

// The show's name and its makers.
constexpr char SHOW_NAME[] = "SELVA LUMEN";
constexpr char GROUP_NAME[] = "Vermillon Lunaire";

// A grey coverage image, 0 (empty) to 1 (ink).
struct Mask {
    int width = 0, height = 0;
    std::vector<float> v;
    Mask() = default;
    Mask(int w, int h) : width(w), height(h), v(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f) {}
    float at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : v[static_cast<size_t>(y * width + x)];
    }
    float& ref(int x, int y) { return v[static_cast<size_t>(y * width + x)]; }
    float bilinear(double x, double y) const;
};

// `text` (UTF-8) set in the font at `pixel_size` pixels to the em, with
// `tracking` extra pixels between letters, cropped to its ink.
Mask render_text(const FontSpec& font, const std::string& text, int pixel_size, double tracking = 0);

// Signed distance to the 0.5 contour of `mask`, in mask pixels: negative inside.
Mask signed_distance(const Mask& mask);

struct Rgb {
    double r = 0, g = 0, b = 0;  // 6-bit scale, 0..63
};
inline Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Nearest entry among entries [first, first + count) of `palette`.
uint8_t nearest_entry(const Palette& palette, Rgb c, int first = 0, int count = 256);

// Entry of the ten-grey palettes whose level is nearest to `ink` (0..1).
uint8_t grey_entry(double ink);

// A picture entry: the PCX file of `pixels` with `palette`.
std::vector<uint8_t> picture_file(const std::vector<uint8_t>& pixels, const Palette& palette);

}  // namespace title_art
