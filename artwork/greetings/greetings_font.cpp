// The greetings font: 'a' to 'z' in a bold sans, 32 × 32 each, gold with a
// blue-violet outline, 0 outside. The text shows every second texel of every
// second row, so strokes and outline are drawn at least two texels wide, and
// the x-height is stretched (ascenders and descenders shortened) so that the
// letters stay legible at 16 × 16 on the pebble.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "artwork/entries.h"
#include "artwork/fonts.h"
#include "artwork/greetings/greetings_art.h"
#include "effects/greetings/greetings.h"

namespace greetings_art {

namespace {

constexpr FontSpec FONT{"DejaVu Sans", "Bold", "TrueType", "fonts-dejavu-core"};
constexpr int N = GLYPH_SIZE;
constexpr int OVERSAMPLE = 8;  // the outline is rendered this much finer
constexpr int SUB = 4;         // coverage samples per texel and axis

// Rows of the glyph box: margin, ascender part, x-height, descender, margin.
constexpr double MARGIN = 2, ASCENT_ROWS = 5, X_HEIGHT_ROWS = 18, DESCENT_ROWS = 5;
constexpr double BASELINE_ROW = MARGIN + ASCENT_ROWS + X_HEIGHT_ROWS;
constexpr double INK_WIDTH = N - 2 * MARGIN;

struct Bitmap {
    int width = 0, rows = 0, left = 0, top = 0;  // top: rows above the baseline
    std::vector<uint8_t> coverage;
    double at(int x, int y) const {  // y counted downward from the bitmap's top row
        if (x < 0 || y < 0 || x >= width || y >= rows) return 0;
        return coverage[static_cast<size_t>(y * width + x)] / 255.0;
    }
};

struct Font {
    FT_Library library{};
    FT_Face face{};
    Font() {
        if (FT_Init_FreeType(&library)) throw std::runtime_error("FreeType does not start");
        const std::string file = find_font(FONT);
        if (FT_New_Face(library, file.c_str(), 0, &face)) {
            FT_Done_FreeType(library);
            throw std::runtime_error("cannot open the font " + file);
        }
    }
    ~Font() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    Bitmap render(char c, int pixel_size) const {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size));
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER))
            throw std::runtime_error(std::string("no glyph for ") + c);
        const FT_GlyphSlot g = face->glyph;
        Bitmap b;
        b.width = static_cast<int>(g->bitmap.width);
        b.rows = static_cast<int>(g->bitmap.rows);
        b.left = g->bitmap_left;
        b.top = g->bitmap_top;
        b.coverage.resize(static_cast<size_t>(b.width * b.rows));
        for (int y = 0; y < b.rows; ++y)
            for (int x = 0; x < b.width; ++x)
                b.coverage[static_cast<size_t>(y * b.width + x)] = g->bitmap.buffer[y * g->bitmap.pitch + x];
        return b;
    }
};

// Height above the baseline in the rendered outline (pixels at the large
// size) of a height `y` above the glyph box's baseline row, in texels.
double source_height(double y, double x_height, double ascent, double descent) {
    if (y >= X_HEIGHT_ROWS) return x_height + (y - X_HEIGHT_ROWS) * (ascent - x_height) / ASCENT_ROWS;
    if (y >= 0) return y * x_height / X_HEIGHT_ROWS;
    return y * descent / DESCENT_ROWS;
}

using Grid = std::array<double, N * N>;

// Coverage of one letter on the 32 × 32 grid.
Grid letter_coverage(const Font& font, char c, int pixel_size, double x_scale, double x_height, double ascent,
                     double descent) {
    const Bitmap b = font.render(c, pixel_size);
    // Centred on its ink across the box.
    const double ink_centre = b.left + b.width / 2.0;
    Grid g{};
    for (int Y = 0; Y < N; ++Y)
        for (int X = 0; X < N; ++X) {
            double sum = 0;
            for (int sy = 0; sy < SUB; ++sy)
                for (int sx = 0; sx < SUB; ++sx) {
                    const double ty = BASELINE_ROW - (Y + (sy + 0.5) / SUB);
                    const double tx = X + (sx + 0.5) / SUB - N / 2.0;
                    const double py = source_height(ty, x_height, ascent, descent);
                    const double px = ink_centre + tx / x_scale;
                    sum += b.at(static_cast<int>(std::floor(px)) - b.left, b.top - 1 - static_cast<int>(std::floor(py)));
                }
            g[static_cast<size_t>(Y * N + X)] = sum / (SUB * SUB);
        }
    return g;
}

}  // namespace

std::vector<uint8_t> draw_font() {
    const Font font;
    // Sizes of the lower case at the large size: x-height from 'x', ascent
    // from 'l', descent from 'p'.
    const int pixel_size = 30 * OVERSAMPLE;
    const Bitmap x = font.render('x', pixel_size), l = font.render('l', pixel_size), p = font.render('p', pixel_size);
    const double x_height = x.top, ascent = l.top, descent = p.rows - p.top;
    // The x-height fills its rows; across, the widest letter fits the box.
    const double scale = X_HEIGHT_ROWS / x_height;
    double widest = 0;
    for (char c = 'a'; c <= 'z'; ++c) widest = std::max(widest, static_cast<double>(font.render(c, pixel_size).width));
    const double x_scale = std::min(scale, INK_WIDTH / widest);

    std::vector<uint8_t> out(FONT_BYTES, 0);
    for (char c = 'a'; c <= 'z'; ++c) {
        const Grid cover = letter_coverage(font, c, pixel_size, x_scale, x_height, ascent, descent);
        const auto ink = [&](int X, int Y) {
            return X >= 0 && Y >= 0 && X < N && Y < N && cover[static_cast<size_t>(Y * N + X)] >= 0.42;
        };
        int top = N, bottom = -1;
        for (int Y = 0; Y < N; ++Y)
            for (int X = 0; X < N; ++X)
                if (ink(X, Y)) top = std::min(top, Y), bottom = std::max(bottom, Y);
        uint8_t* glyph = out.data() + (c - 'a') * GLYPH_BYTES;
        for (int Y = 0; Y < N; ++Y)
            for (int X = 0; X < N; ++X) {
                uint8_t& t = glyph[Y * N + X];
                if (ink(X, Y)) {
                    // Gold, bright at the top, deeper toward the foot; the
                    // edges that face the upper left catch the light, those
                    // facing the lower right fall into shadow.
                    const double down = bottom > top ? static_cast<double>(Y - top) / (bottom - top) : 0.5;
                    int entry = down < 0.3 ? 1 : down < 0.65 ? 2 : 3;
                    if (!ink(X - 2, Y - 2)) entry = 1;
                    else if (!ink(X + 2, Y + 2)) entry = down < 0.5 ? 3 : 4;
                    t = static_cast<uint8_t>(entry);
                    continue;
                }
                // The outline: two texels round the ink, lighter blue on the
                // lit side, deep blue on the shadow side.
                int lit = 0, near = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (dx * dx + dy * dy <= 5 && ink(X + dx, Y + dy)) {
                            ++near;
                            lit += dx + dy;
                        }
                if (near) t = static_cast<uint8_t>(lit > 0 ? 10 : 13);
            }
    }
    return out;
}

namespace {

std::vector<uint8_t> write_font() {
    std::vector<uint8_t> bytes = draw_font();
    bytes.resize(GREETINGS_FONT.room, 0);
    return bytes;
}

}  // namespace

}  // namespace greetings_art

namespace {
const bool registered = register_artwork({"greetings font", GREETINGS_FONT, greetings_art::write_font});
}  // namespace
