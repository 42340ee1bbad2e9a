// The water picture: the bottom of a jungle pool at dusk seen from above,
// rounded stones on rippled sand with a few fallen leaves, in the grey ramp
// of the water palette.
#include "artwork/water/water_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "artwork/entries.h"
#include "artwork/pcx.h"
#include "effects/water/water.h"

namespace {

constexpr int W = 320;
constexpr int H = 200;
constexpr double PI = 3.14159265358979323846;

// --- value noise ---

double hash2(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / double(0xFFFFFF);
}

double value_noise(double x, double y, int seed) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = hash2(xi, yi, seed), b = hash2(xi + 1, yi, seed);
    const double c = hash2(xi, yi + 1, seed), d = hash2(xi + 1, yi + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

double fbm(double x, double y, int seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * value_noise(x, y, seed + 17 * o);
        norm += amp;
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    return sum / norm;
}

// --- the scene ---

struct Stone {
    double x, y, rx, ry, angle, albedo, bulge;
    int seed;
};

struct Leaf {
    double x, y, length, width, angle, bend, albedo;
};

struct Scene {
    std::array<double, W * H> height{};
    std::array<double, W * H> albedo{};
    std::array<double, W * H> grain{};  // how much fine texture the surface shows
};

// Stones packed without much overlap: large first, then smaller in the gaps.
std::vector<Stone> place_stones() {
    std::mt19937 rng(1994);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Stone> stones;
    const struct {
        int tries;
        double rmin, rmax;
    } sizes[] = {{60, 24, 38}, {120, 12, 19}, {260, 4, 9}};
    for (const auto& s : sizes) {
        for (int t = 0; t < s.tries; ++t) {
            const double r = s.rmin + (s.rmax - s.rmin) * u(rng);
            const double elong = 0.65 + 0.3 * u(rng);
            Stone st{-10 + (W + 20) * u(rng), -10 + (H + 20) * u(rng), r, r * elong, PI * u(rng),
                     0.55 + 0.4 * u(rng), 0.55 + 0.35 * u(rng), static_cast<int>(rng() % 1000)};
            // Leave open sand in a winding channel across the middle.
            const double channel = 100 + 28 * std::sin(st.x / 55.0) - st.y;
            if (std::abs(channel) < 26 + r * 0.6) continue;
            bool free = true;
            for (const Stone& o : stones) {
                const double dx = st.x - o.x, dy = st.y - o.y;
                const double need = 0.82 * (std::max(st.rx, st.ry) + std::max(o.rx, o.ry));
                if (dx * dx + dy * dy < need * need) {
                    free = false;
                    break;
                }
            }
            if (free) stones.push_back(st);
        }
    }
    return stones;
}

void draw_sand(Scene& s) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Ripple marks, crests running across the rows (cheap to encode).
            const double warp = 9 * fbm(x / 70.0, y / 70.0, 3, 3);
            const double ripple = std::sin((y + warp + 0.12 * x) / 5.5 * 2 * PI / 2.2);
            const size_t i = static_cast<size_t>(y * W + x);
            s.height[i] = (0.35 + 0.35 * fbm(x / 50.0, y / 50.0, 9, 2)) * ripple + 2.0 * fbm(x / 90.0, y / 90.0, 5, 2);
            s.albedo[i] = 0.62 + 0.1 * fbm(x / 60.0, y / 40.0, 7, 2);
            s.grain[i] = 0.0;
        }
}

void draw_stone(Scene& s, const Stone& st) {
    const double c = std::cos(st.angle), sn = std::sin(st.angle);
    const int r = static_cast<int>(std::max(st.rx, st.ry) * 1.25) + 2;
    for (int y = std::max(0, static_cast<int>(st.y) - r); y < std::min(H, static_cast<int>(st.y) + r); ++y)
        for (int x = std::max(0, static_cast<int>(st.x) - r); x < std::min(W, static_cast<int>(st.x) + r); ++x) {
            const double dx = x - st.x, dy = y - st.y;
            const double u = (dx * c + dy * sn) / st.rx, v = (-dx * sn + dy * c) / st.ry;
            // A lumpy outline: the radius wobbles with the angle.
            const double a = std::atan2(v, u);
            const double wobble = 1 + 0.09 * std::sin(3 * a + st.seed) + 0.05 * std::sin(5 * a + 2 * st.seed);
            const double q = std::sqrt(u * u + v * v) / wobble;
            if (q >= 1) continue;
            const double dome = std::pow(1 - std::pow(q, 2.4), st.bulge) * std::min(st.rx, st.ry) * 0.9;
            const double h = dome + 1.5;
            const size_t i = static_cast<size_t>(y * W + x);
            if (h <= s.height[i]) continue;
            s.height[i] = h;
            // Banded and mottled stone; the big ones carry a vein of quartz.
            const double mottle = fbm(x / 9.0 + st.seed, y / 9.0, st.seed, 3);
            double alb = st.albedo * (0.85 + 0.3 * mottle);
            if (st.rx > 20 && st.seed % 3 == 0) {
                const double vein = std::abs(std::sin((u * 0.7 + v * 1.3) * 2.2 + st.seed + 2 * mottle));
                if (vein < 0.2) alb = std::min(0.98, alb + 0.15 * (1 - vein / 0.2));
            }
            s.albedo[i] = alb;
            s.grain[i] = 1.0;
        }
}

void draw_leaf(Scene& s, const Leaf& lf) {
    const double c = std::cos(lf.angle), sn = std::sin(lf.angle);
    const int r = static_cast<int>(lf.length) + 4;
    for (int y = std::max(0, static_cast<int>(lf.y) - r); y < std::min(H, static_cast<int>(lf.y) + r); ++y)
        for (int x = std::max(0, static_cast<int>(lf.x) - r); x < std::min(W, static_cast<int>(lf.x) + r); ++x) {
            const double dx = x - lf.x, dy = y - lf.y;
            double u = (dx * c + dy * sn) / lf.length;  // -1..1 along the leaf
            double v = (-dx * sn + dy * c);
            v -= lf.bend * (1 - u * u) * lf.length * 0.25;  // curved midrib
            if (u < -1 || u > 1) continue;
            // Pointed oval: widest a little behind the middle.
            const double t = (u + 1) / 2;
            const double half = lf.width * std::pow(std::sin(PI * t), 0.8) * (1 - 0.25 * t);
            const size_t i = static_cast<size_t>(y * W + x);
            if (u < -1.0 && std::abs(v) < 0.8) continue;
            if (std::abs(v) > half) {
                // The stalk behind the base.
                continue;
            }
            const double across = v / std::max(half, 0.01);
            double alb = lf.albedo * (0.9 + 0.1 * across);
            if (std::abs(v) < 0.8) alb *= 0.7;  // midrib
            // Side veins slanting from the midrib to the edge.
            const double vein = std::sin((std::abs(v) * 0.8 - u * lf.length * 0.5) * 0.9);
            if (vein > 0.92 && std::abs(across) < 0.85) alb *= 0.8;
            if (std::abs(across) > 0.88) alb *= 0.8;  // the curled rim
            s.albedo[i] = alb;
            s.height[i] += 0.6 + 0.8 * (1 - across * across);
            s.grain[i] = 0.0;
        }
}

std::vector<double> shade(const Scene& s) {
    std::vector<double> lum(W * H);
    // Dusk light low from the upper left.
    const double lx = -0.55, ly = -0.45, lz = 0.70;
    const double lnorm = std::sqrt(lx * lx + ly * ly + lz * lz);
    const auto at = [&](int x, int y) {
        x = std::clamp(x, 0, W - 1);
        y = std::clamp(y, 0, H - 1);
        return s.height[static_cast<size_t>(y * W + x)];
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double gx = (at(x + 1, y) - at(x - 1, y)) / 2, gy = (at(x, y + 1) - at(x, y - 1)) / 2;
            const double n = std::sqrt(gx * gx + gy * gy + 1);
            double diffuse = (-gx * lx - gy * ly + lz) / (n * lnorm);
            diffuse = std::max(0.0, diffuse);
            // Shadow: march towards the light over the height field.
            const double h0 = at(x, y);
            double shadow = 1;
            const double rise = lz / std::sqrt(lx * lx + ly * ly);
            for (int k = 1; k < 40; ++k) {
                const double hx = at(static_cast<int>(std::lround(x - 0.77 * k)), static_cast<int>(std::lround(y - 0.63 * k)));
                if (hx > h0 + rise * k * 0.8) {
                    shadow = 0.45 + 0.01 * k;
                    break;
                }
            }
            // Crevices between stones stay dark.
            double around = 0;
            for (int k = -3; k <= 3; k += 3)
                for (int j = -3; j <= 3; j += 3) around += at(x + k, y + j);
            const double occlusion = std::clamp(1 - (around / 9 - h0) * 0.06, 0.55, 1.0);
            const size_t i = static_cast<size_t>(y * W + x);
            const double grain = s.grain[i] * 0.08 * (fbm(x / 1.7, y / 1.7, 31, 2) - 0.5);
            // Deeper water towards the edges.
            const double ex = (x - W / 2.0) / (W / 2.0), ey = (y - H / 2.0) / (H / 2.0);
            const double depth = 1 - 0.28 * std::min(1.0, 0.6 * (ex * ex + ey * ey));
            lum[i] = std::clamp(s.albedo[i] * (0.22 + 0.78 * diffuse * shadow) * occlusion * depth + grain, 0.0, 1.0);
        }
    return lum;
}

// The ramp index that shows a grey level: one index per level (so flat
// levels run long), inside the margin.
uint8_t index_for(double lum) {
    const int lo = WATER_PICTURE_LOWEST, hi = WATER_PICTURE_HIGHEST;
    const int level_lo = water_level(lo), level_hi = water_level(hi);
    const int level = std::clamp(static_cast<int>(std::lround(level_lo + (level_hi - level_lo) * lum)), level_lo, level_hi);
    // The middle of the run of entries that show this level.
    int first = hi, last = lo;
    for (int e = lo; e <= hi; ++e)
        if (water_level(e) == level) {
            first = std::min(first, e);
            last = std::max(last, e);
        }
    if (first > last) {  // a level the ramp skips: the nearest entry below
        for (int e = hi; e >= lo; --e)
            if (water_level(e) <= level) return static_cast<uint8_t>(e);
    }
    return static_cast<uint8_t>((first + last) / 2);
}

std::vector<uint8_t> write_water_picture() { return encode_pcx(draw_water_picture(), WATER_PALETTE.data()); }

const bool registered = register_artwork({"water picture", WATER_PICTURE, write_water_picture});

}  // namespace

std::vector<uint8_t> draw_water_picture() {
    Scene s;
    draw_sand(s);
    for (const Stone& st : place_stones()) draw_stone(s, st);
    const Leaf leaves[] = {{150, 102, 30, 11, 0.45, 0.4, 0.95}, {214, 84, 24, 9, -0.9, -0.5, 0.85},
                           {88, 116, 26, 10, 2.5, 0.3, 0.80},  {268, 128, 22, 8, 1.2, 0.6, 0.90},
                           {36, 92, 20, 8, -0.3, -0.4, 0.85},  {190, 160, 22, 8, 2.0, -0.3, 0.75},
                           {120, 40, 21, 8, 0.9, 0.5, 0.80}};
    for (const Leaf& lf : leaves) draw_leaf(s, lf);
    const std::vector<double> lum = shade(s);
    std::vector<uint8_t> pixels(W * H);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = index_for(std::pow(lum[i], 0.85));
    return pixels;
}
