/*
 * Turns text into a cropped coverage mask, turns masks into signed distance fields, and matches
 * float colours to palette entries. render_text decodes UTF-8, draws each glyph through FreeType
 * onto an oversized canvas and cuts out the ink. signed_distance runs an exact distance transform
 * twice, once towards the ink and once towards the empty space, and joins the two. The palette
 * functions work on their own and keep no state; picture_file hands finished indices to the PCX
 * encoder.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "artwork/pcx.h"
#include "artwork/title/title_art.h"
#include "effects/title/title_palettes.h"

namespace title_art {

namespace {

// Decodes without validating: the lead byte alone sets how many bytes follow, and a sequence cut
// off by the end of the string yields the bits read so far.
std::vector<uint32_t> code_points(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Strips the length marker from the lead byte. For C3 A9, extra is 1, 0xC3 & 0x1F = 3, and
        // 3 << 6 | 0x29 = 0xE9.
        uint32_t cp = extra == 0 ? c : c & (0x3Fu >> extra);
        ++i;
        for (; extra > 0 && i < utf8.size(); --extra, ++i) cp = cp << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
        out.push_back(cp);
    }
    return out;
}

// Squared distance transform of one line (Felzenszwalb and Huttenlocher).
void distance_1d(const std::vector<double>& f, std::vector<double>& d, int n) {
    // v lists the parabolas that form the lower envelope, and parabola v[k] is lowest between z[k]
    // and z[k + 1]. n must be at least 1; f and d may be longer.
    std::vector<int> v(static_cast<size_t>(n));
    std::vector<double> z(static_cast<size_t>(n) + 1);
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<double>::infinity();
    z[1] = std::numeric_limits<double>::infinity();
    // The position where the parabolas rooted at q and p cross; q lies to the right of p, so the
    // divisor is positive.
    auto intersection = [&](int q, int p) {
        return ((f[static_cast<size_t>(q)] + q * q) - (f[static_cast<size_t>(p)] + p * p)) / (2.0 * q - 2.0 * p);
    };
    for (int q = 1; q < n; ++q) {
        double s = intersection(q, v[static_cast<size_t>(k)]);
        // The new parabola undercuts the last one over its whole range, so that one leaves the
        // envelope and the crossing is taken again with its predecessor.
        while (s <= z[static_cast<size_t>(k)]) {  // z[0] is minus infinity: k stays at or above 0
            --k;
            s = intersection(q, v[static_cast<size_t>(k)]);
        }
        ++k;
        v[static_cast<size_t>(k)] = q;
        z[static_cast<size_t>(k)] = s;
        z[static_cast<size_t>(k) + 1] = std::numeric_limits<double>::infinity();
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[static_cast<size_t>(k) + 1] < q) ++k;
        const int p = v[static_cast<size_t>(k)];
        d[static_cast<size_t>(q)] = (q - p) * (q - p) + f[static_cast<size_t>(p)];
    }
}

// Distance from every pixel to the nearest pixel where `seed` is true.
std::vector<double> distance_to(const std::vector<bool>& seed, int w, int h) {
    // Large but finite: with real infinities the intersection of two unseeded pixels would be
    // infinity minus infinity, a NaN. Without any seed the distances come out near 1e10.
    const double inf = 1e20;
    std::vector<double> g(seed.size());
    for (size_t i = 0; i < seed.size(); ++i) g[i] = seed[i] ? 0 : inf;
    const int n = std::max(w, h);
    std::vector<double> f(static_cast<size_t>(n)), d(static_cast<size_t>(n));
    // Columns first, leaving squared distances in g; the row pass takes those as its heights, so
    // the square root must wait until the second pass.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[static_cast<size_t>(y)] = g[static_cast<size_t>(y * w + x)];
        distance_1d(f, d, h);
        for (int y = 0; y < h; ++y) g[static_cast<size_t>(y * w + x)] = d[static_cast<size_t>(y)];
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) f[static_cast<size_t>(x)] = g[static_cast<size_t>(y * w + x)];
        distance_1d(f, d, w);
        for (int x = 0; x < w; ++x) g[static_cast<size_t>(y * w + x)] = std::sqrt(d[static_cast<size_t>(x)]);
    }
    return g;
}

}  // namespace

float Mask::bilinear(double x, double y) const {
    // floor keeps the fractions in 0..1 for negative positions too. Neighbours outside the mask
    // read as 0, so samples fade out across its border.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return a + (b - a) * fy;
}

Mask render_text(const FontSpec& font, const std::string& text, int pixel_size, double tracking) {
    const std::string font_file = find_font(font);
    FT_Library library;
    if (FT_Init_FreeType(&library)) throw std::runtime_error("FreeType does not start");
    FT_Face face;
    if (FT_New_Face(library, font_file.c_str(), 0, &face)) {
        FT_Done_FreeType(library);
        throw std::runtime_error(std::string("cannot open the font ") + font_file);
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size));

    const std::vector<uint32_t> cps = code_points(text);
    const int margin = pixel_size;
    // Room for one em plus tracking per character and an em on both sides; ink that still falls
    // outside is clipped in the copy loop below.
    const int width = static_cast<int>(cps.size()) * (pixel_size + static_cast<int>(tracking) + 2) + 2 * margin;
    const int height = 3 * pixel_size;
    const int baseline = 2 * pixel_size;
    Mask canvas(width, height);
    double pen = margin;
    FT_UInt previous = 0;
    for (uint32_t cp : cps) {
        const FT_UInt glyph = FT_Get_Char_Index(face, cp);
        // Glyph 0 means the font lacks the character, so no kerning is asked for on either side of
        // it.
        if (previous && glyph && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
            pen += static_cast<double>(kern.x) / 64.0;
        }
        // A glyph that fails to load is skipped and leaves the pen and the previous glyph as they
        // were.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        const int left = static_cast<int>(std::lround(pen)) + g->bitmap_left;
        const int top = baseline - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned c = 0; c < g->bitmap.width; ++c) {
                const int x = left + static_cast<int>(c), y = top + static_cast<int>(r);
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const float value = g->bitmap.buffer[r * static_cast<unsigned>(g->bitmap.pitch) + c] / 255.0f;
                // Keeps the stronger coverage where the boxes of neighbouring glyphs overlap, so
                // an empty corner cannot erase ink already drawn.
                canvas.ref(x, y) = std::max(canvas.ref(x, y), value);
            }
        // Advances are in 1/64 pixel: 832 moves the pen 13 pixels. The tracking added after the
        // last letter disappears in the crop.
        pen += static_cast<double>(g->advance.x) / 64.0 + tracking;
        previous = glyph;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (canvas.at(x, y) > 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    // Text without ink gives a mask of size 0 × 0, so callers must cope with zero width.
    if (x1 < 0) return Mask();
    Mask out(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.ref(x - x0, y - y0) = canvas.at(x, y);
    return out;
}

Mask signed_distance(const Mask& mask) {
    const int w = mask.width, h = mask.height;
    std::vector<bool> inside(static_cast<size_t>(w) * static_cast<size_t>(h)), outside(inside.size());
    for (size_t i = 0; i < inside.size(); ++i) {
        inside[i] = mask.v[i] >= 0.5f;
        outside[i] = !inside[i];
    }
    const std::vector<double> to_ink = distance_to(inside, w, h);
    const std::vector<double> to_space = distance_to(outside, w, h);
    Mask out(w, h);
    // Half a pixel either side so that the contour falls between pixels.
    for (size_t i = 0; i < inside.size(); ++i)
        out.v[i] = static_cast<float>(inside[i] ? -(to_space[i] - 0.5) : to_ink[i] - 0.5);
    return out;
}

uint8_t nearest_entry(const Palette& palette, Rgb c, int first, int count) {
    int best = first;
    double best_d = 1e30;
    for (int i = first; i < first + count; ++i) {
        const double dr = palette[static_cast<size_t>(3 * i)] - c.r;
        const double dg = palette[static_cast<size_t>(3 * i + 1)] - c.g;
        const double db = palette[static_cast<size_t>(3 * i + 2)] - c.b;
        // Squared error with green weighted most and blue least. The strict comparison below keeps
        // the lowest index on a tie, and a count of 0 returns first.
        const double d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best_d) best_d = d, best = i;
    }
    return static_cast<uint8_t>(best);
}

uint8_t grey_entry(double ink) {
    const double level = std::clamp(ink, 0.0, 1.0) * 63.0;
    int best = 0;
    for (int i = 1; i < TITLE_GREY_COUNT; ++i)
        if (std::abs(TITLE_GREY_LEVELS[i] - level) < std::abs(TITLE_GREY_LEVELS[best] - level)) best = i;
    return static_cast<uint8_t>(best);
}

std::vector<uint8_t> picture_file(const std::vector<uint8_t>& pixels, const Palette& palette) {
    return encode_pcx(pixels, palette.data());
}

}  // namespace title_art
