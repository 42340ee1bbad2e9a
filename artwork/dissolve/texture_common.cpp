/*
 * Turns a colour function of picture units into palette indices and packs them into a texture
 * record. render_texture evaluates the function at every sample, and texels_from_samples averages
 * those colours unrounded before it picks an entry. write_texture_record then joins header,
 * palette and texels. The geometry, noise and colour helpers keep no state.
 */
#include "artwork/dissolve/texture_common.h"

#include <algorithm>
#include <limits>

#include "driver/resource.h"
#include "artwork/noise.h"

namespace dissolve_art {

FramePoint frame_at(double x, double y) {
    const double fx = std::abs(x) - FRAME_X, fy = std::abs(y) - FRAME_Y;
    // The huge lozenge value makes a test against LOZENGE_SIZE fail here even if the caller
    // ignores inside.
    if (fx <= 0 && fy <= 0) return {false, 0, 1e9};
    const bool side = fx > fy;
    const double depth = side ? fx : fy;
    const double along = side ? y : x;
    const double centre = side ? 8.5 : 7.5;  // the middle of the visible band
    // Lozenges repeat every 14 units, and s is the offset from the nearest centre. At (136.5, 30)
    // depth is 8.5 and s is 30 - 28 = 2, so lozenge is 2.
    const double s = along - 14 * std::round(along / 14);
    return {true, depth, std::abs(s) + std::abs(depth - centre) * 1.2};
}

double ray_inside(double x, double y, bool& long_ray) {
    const double r = std::hypot(x, y);
    const double a = std::atan2(y, x) * RAY_COUNT / (2 * PI);
    const double f = std::abs(a - std::round(a));
    // a runs from -6 to 6, so adding RAY_COUNT keeps the remainder at 0 or 1. Both ends are even,
    // so the ray across the atan2 seam has one length.
    long_ray = std::lround(a + RAY_COUNT) % 2 == 0;
    const double outer = long_ray ? RAY_OUTER : RAY_OUTER - 9;
    if (r < SUN_RADIUS || r >= outer) return -1;
    // Half the ray's width in ray spacings: 0.5 at the sun, where neighbours meet, 0 at the tip.
    // On a long ray's axis at r = 35.5 it is 0.25 of an 18.6-unit spacing, about 4.65 units.
    const double half = 0.5 * (1 - (r - SUN_RADIUS) / (outer - SUN_RADIUS));
    return (half - f) * 2 * PI * r / RAY_COUNT;
}

LeafPoint wreath_leaf_at(double x, double y) {
    const double r = std::hypot(x, y);
    if (r < WREATH_INNER - 2 || r > WREATH_OUTER + 2) return {-1, 0};
    constexpr double MIDDLE = (WREATH_INNER + WREATH_OUTER) / 2;
    // Only the two leaves nearest in angle can cover the point.
    const double turn = (std::atan2(y, x) / (2 * PI) + 1) * WREATH_LEAVES;
    const int nearest = static_cast<int>(std::floor(turn));
    LeafPoint best{-1, 0};
    // The + 1 in turn keeps k positive. WREATH_LEAVES is even, so k and k + 20 lean alike and the
    // alternation closes round the ring.
    for (int k = nearest - 1; k <= nearest + 1; ++k) {
        const double phi = 2 * PI * (k + 0.5) / WREATH_LEAVES;
        const double dx = x - MIDDLE * std::cos(phi), dy = y - MIDDLE * std::sin(phi);
        // Laurel leaves, leaning alternately out and in along the ring.
        const double lean = phi + PI / 2 + (((k % 2) + 2) % 2 ? 0.6 : -0.6);
        const double along = dx * std::cos(lean) + dy * std::sin(lean);
        const double across = -dx * std::sin(lean) + dy * std::cos(lean);
        const double s = leaf_shape(along, across, 8.5, 4.4);
        if (s > best.shape) best = {s, across};
    }
    return best;
}



double fbm(double x, double y, int seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * value_noise(x, y, seed + 17 * o);
        norm += amp;
        x = x * 2.03 + 1.7;
        y = y * 2.03 - 0.9;
        amp *= 0.5;
    }
    // Dividing by the amplitudes used, 0.875 for three octaves, makes this a weighted mean;
    // octaves must be at least 1.
    return sum / norm;
}

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Rgb scale(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }

Rgb ramp_at(int index, double t) {
    const std::span<const KeyColour> keys = DISSOLVE_RAMPS[index].keys;
    const double pos = std::clamp(t, 0.0, 1.0) * static_cast<double>(keys.size() - 1);
    // At t = 1 the cap keeps seg + 1 valid and f becomes 1. With five keys, t = 0.6 gives pos 2.4,
    // seg 2 and f 0.4. A ramp needs at least two keys, because size() - 2 is unsigned.
    const size_t seg = std::min(static_cast<size_t>(pos), keys.size() - 2);
    const double f = pos - static_cast<double>(seg);
    const KeyColour a = keys[seg], b = keys[seg + 1];
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}


namespace {

uint8_t component(double c) { return static_cast<uint8_t>(c < 0 ? 0 : c > 63 ? 63 : c + 0.5); }

// Colours quantised to 6 bits a component, looked up once each.
class NearestTable {
public:
    uint8_t find(Rgb c) {
        const int r = component(c.r), g = component(c.g), b = component(c.b);
        // Six bits a component, so (1, 2, 3) uses slot 4096 + 128 + 3 = 4227; -1 marks a slot not
        // searched yet.
        int16_t& slot = table_[static_cast<size_t>((r << 12) | (g << 6) | b)];
        if (slot < 0) slot = search(r, g, b);
        return static_cast<uint8_t>(slot);
    }

    static int16_t search(int r, int g, int b) {
        int best = 0;
        long best_d = std::numeric_limits<long>::max();
        for (int e = 0; e < 256; ++e) {
            const int dr = r - DISSOLVE_PALETTE[static_cast<size_t>(3 * e)];
            const int dg = g - DISSOLVE_PALETTE[static_cast<size_t>(3 * e + 1)];
            const int db = b - DISSOLVE_PALETTE[static_cast<size_t>(3 * e + 2)];
            const long d = 3L * dr * dr + 5L * dg * dg + 2L * db * db;
            // The strict comparison gives ties to the lowest entry.
            if (d < best_d) {
                best_d = d;
                best = e;
            }
        }
        return static_cast<int16_t>(best);
    }

private:
    std::vector<int16_t> table_ = std::vector<int16_t>(64 * 64 * 64, -1);
};

}  // namespace

uint8_t nearest_entry(Rgb c) { return static_cast<uint8_t>(NearestTable::search(component(c.r), component(c.g), component(c.b))); }

std::vector<uint8_t> texels_from_samples(const std::vector<Rgb>& samples) {
    NearestTable nearest;
    std::vector<uint8_t> texels(TEXTURE_SIDE * TEXTURE_SIDE);
    for (int v = 0; v < TEXTURE_SIDE; ++v)
        for (int u = 0; u < TEXTURE_SIDE; ++u) {
            Rgb sum{0, 0, 0};
            for (int j = 0; j < SUBSAMPLES; ++j)
                for (int i = 0; i < SUBSAMPLES; ++i) {
                    // Samples lie row by row: the middle sample of texel u = 2, v = 1 is at row 4,
                    // column 7.
                    const Rgb& c = samples[static_cast<size_t>((v * SUBSAMPLES + j) * SAMPLE_SIDE + u * SUBSAMPLES + i)];
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            texels[static_cast<size_t>(v * TEXTURE_SIDE + u)] = nearest.find(scale(sum, 1.0 / (SUBSAMPLES * SUBSAMPLES)));
        }
    return texels;
}

std::vector<uint8_t> render_texture(const std::function<Rgb(double x, double y)>& colour) {
    std::vector<Rgb> samples(static_cast<size_t>(SAMPLE_SIDE) * SAMPLE_SIDE);
    for (int j = 0; j < SAMPLE_SIDE; ++j)
        for (int i = 0; i < SAMPLE_SIDE; ++i) samples[static_cast<size_t>(j * SAMPLE_SIDE + i)] = colour(sample_x(i), sample_y(j));
    return texels_from_samples(samples);
}

std::vector<uint8_t> write_texture_record(const std::vector<uint8_t>& texels) {
    std::vector<uint8_t> record(TEXTURE_RECORD_BYTES, 0);
    // The header carries only the size and the colour count, for a reader's eye.
    const uint8_t header[TEXTURE_PALETTE_OFFSET] = {'T', 'X', 0, 1, 0, 1, 0, 1, 0, 0};
    std::copy(std::begin(header), std::end(header), record.begin());
    std::copy(DISSOLVE_PALETTE.begin(), DISSOLVE_PALETTE.end(), record.begin() + TEXTURE_PALETTE_OFFSET);
    // Surplus texels are cut off, and a short vector leaves index 0 in the rest.
    std::copy(texels.begin(), texels.begin() + std::min<size_t>(texels.size(), TEXTURE_TEXELS),
              record.begin() + TEXTURE_TEXELS_OFFSET);
    return record;
}

}  // namespace dissolve_art
