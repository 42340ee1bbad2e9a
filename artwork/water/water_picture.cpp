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
#include "core/compile_time_math.h"
#include "core/screen.h"
#include "effects/water/water.h"
#include "artwork/noise.h"

namespace {

using art::hash2;
using art::value_noise;

constexpr int W = SCREEN_WIDTH;
constexpr int H = SCREEN_HEIGHT;
using ct::PI;

// --- value noise ---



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

// A round carved stone from a fallen temple, sunk in the channel.
constexpr double SLAB_X = 196, SLAB_Y = 98, SLAB_R = 38;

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
            if (std::hypot(st.x - SLAB_X, st.y - SLAB_Y) < SLAB_R + r + 4) continue;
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
            const double warp = 18 * fbm(x / 80.0, y / 60.0, 3, 3);
            const double ripple = std::sin((y + warp + 0.12 * x) / 5.5 * 2 * PI / 2.2);
            const size_t i = static_cast<size_t>(y * W + x);
            s.height[i] = (0.15 + 0.45 * fbm(x / 45.0, y / 45.0, 9, 2)) * ripple + 2.0 * fbm(x / 90.0, y / 90.0, 5, 2);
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

double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A soft band of width w around x0 (1 at the centre).
double band(double x, double x0, double w) { return 1 - smoothstep(0, w, std::abs(x - x0)); }

void draw_slab(Scene& s) {
    for (int y = static_cast<int>(SLAB_Y - SLAB_R) - 2; y <= static_cast<int>(SLAB_Y + SLAB_R) + 2; ++y)
        for (int x = static_cast<int>(SLAB_X - SLAB_R) - 2; x <= static_cast<int>(SLAB_X + SLAB_R) + 2; ++x) {
            const double dx = x - SLAB_X, dy = (y - SLAB_Y) * 1.08;
            const double a = std::atan2(dy, dx);
            const double chipped = 1 - 0.06 * fbm(a * 3 + 10, 0.5, 41, 2);
            const double q = std::hypot(dx, dy) / (SLAB_R * chipped);
            if (q >= 1) continue;
            // A rayed rim, a groove inside it, a spiral carved towards a boss.
            const double rays = band(a / (2 * PI) * 18 - std::floor(a / (2 * PI) * 18), 0.5, 0.22);
            double relief = smoothstep(0.83, 0.87, q) * (0.9 - 0.8 * rays);
            relief -= 0.7 * band(q, 0.77, 0.04);
            relief += 1.1 * (1 - smoothstep(0.12, 0.17, q));
            const double turn = a / (2 * PI) + q * 3.0;
            if (q > 0.17 && q < 0.72) relief -= 0.75 * band(turn - std::floor(turn), 0.5, 0.16);
            const double bevel = smoothstep(1.0, 0.94, q);
            const size_t i = static_cast<size_t>(y * W + x);
            s.height[i] = std::max(s.height[i], (2.8 + relief + 0.4 * (1 - q * q)) * bevel);
            // Weathered: lighter stone, darker moss towards the edge.
            const double moss = std::clamp((q - 0.6) * 2.0, 0.0, 1.0) * fbm(x / 7.0, y / 7.0, 43, 2);
            s.albedo[i] = 0.86 - 0.35 * moss + 0.06 * fbm(x / 12.0, y / 12.0, 47, 2);
            s.grain[i] = 0.5;
        }
}

void draw_leaf(Scene& s, const Leaf& lf) {
    const double c = std::cos(lf.angle), sn = std::sin(lf.angle);
    // Leaves lie flat, bridging the grooves under them.
    const double base = s.height[static_cast<size_t>(static_cast<int>(lf.y) * W + static_cast<int>(lf.x))];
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
            if (std::abs(v) > half) continue;
            const size_t i = static_cast<size_t>(y * W + x);
            const double across = v / std::max(half, 0.01);
            double alb = lf.albedo * (0.9 + 0.1 * across);
            if (std::abs(v) < 0.8) alb *= 0.7;  // midrib
            // Side veins slanting from the midrib to the edge.
            const double vein = std::sin((std::abs(v) * 0.8 - u * lf.length * 0.5) * 0.9);
            if (vein > 0.92 && std::abs(across) < 0.85) alb *= 0.8;
            if (std::abs(across) > 0.88) alb *= 0.8;  // the curled rim
            s.albedo[i] = alb;
            s.height[i] = std::max(s.height[i] + 0.3, base + 0.6 + 0.8 * (1 - across * across));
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
            // The last light through the canopy falls from the upper left.
            const double glow = 0.88 + 0.22 * std::exp(-(std::pow(x - 60.0, 2) + std::pow(y + 10.0, 2)) / 24000.0);
            lum[i] = std::clamp(s.albedo[i] * (0.22 + 0.78 * diffuse * shadow) * occlusion * depth * glow + grain, 0.0, 1.0);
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
    draw_slab(s);
    const Leaf leaves[] = {{150, 102, 30, 11, 0.45, 0.4, 0.95}, {214, 84, 24, 9, -0.9, -0.5, 0.85},
                           {88, 116, 26, 10, 2.5, 0.3, 0.80},  {268, 128, 22, 8, 1.2, 0.6, 0.90},
                           {36, 92, 20, 8, -0.3, -0.4, 0.85},  {190, 160, 22, 8, 2.0, -0.3, 0.75},
                           {120, 40, 21, 8, 0.9, 0.5, 0.80}};
    for (const Leaf& lf : leaves) draw_leaf(s, lf);
    const std::vector<double> lum = shade(s);
    std::vector<uint8_t> pixels(W * H);
    // Stretched so that the deepest shadow and the brightest stone span the ramp.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = index_for(std::pow(std::clamp((lum[i] - 0.1) / 0.72, 0.0, 1.0), 0.9));
    return pixels;
}
