#include "host/icon.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/compile_time_math.h"

// In coordinates 0..1 of the square (x right, y down). Every edge and line
// is drawn from its distance in pixels, so that it stays sharp and whole at
// every size: the outline and the midrib never thinner than a pixel.
namespace {

struct Vec {
    double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double length(Vec a) { return std::sqrt(dot(a, a)); }

struct Rgb {
    double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double smoothstep(double a, double b, double v) {
    const double t = clamp01((v - a) / (b - a));
    return t * t * (3 - 2 * t);
}

// The share of the segment a-b where p is nearest, and the distance.
double distance_to_segment(Vec p, Vec a, Vec b, double* share = nullptr) {
    const Vec d = b - a;
    const double t = std::clamp(dot(p - a, d) / dot(d, d), 0.0, 1.0);
    if (share) *share = t;
    return length(p - (a + d * t));
}

// The leaf's midrib runs from the stalk at the lower left to the drip tip at
// the upper right, bowed a little towards the light (the upper left).
constexpr Vec BASE{0.215, 0.785}, TIP{0.875, 0.125};
constexpr double BOW = 0.045, HALF_WIDTH = 0.205;
constexpr int STEPS = 120;

const Vec AXIS = (TIP - BASE) * (1 / length(TIP - BASE));
const Vec LIT_SIDE{AXIS.y, -AXIS.x};  // the upper left

Vec midrib(double u) { return BASE + (TIP - BASE) * u + LIT_SIDE * (BOW * std::sin(ct::PI * u)); }
// Rounded at the stalk, widest at a third, drawn out to a long point.
double half_width(double u) {
    constexpr double A = 0.62, B = 1.45, PEAK = A / (A + B);
    const double peak = std::pow(PEAK, A) * std::pow(1 - PEAK, B);
    return HALF_WIDTH * std::pow(u, A) * std::pow(1 - u, B) / peak;
}
Vec across(double u) {
    const Vec d = midrib(std::min(1.0, u + 1e-4)) - midrib(std::max(0.0, u - 1e-4));
    const Vec n{d.y, -d.x};
    return n * (1 / length(n));
}
// A point of the blade: t = 1 its lit edge, -1 the other.
Vec blade(double u, double t) { return midrib(u) + across(u) * (t * half_width(u)); }

struct Leaf {
    std::array<Vec, 2 * STEPS + 1> edge;     // the blade's outline, closed (the last point the first)
    std::array<Vec, STEPS + 1> rib;          // the midrib
    std::array<std::array<Vec, 13>, 8> veins;  // four pairs, from the midrib out
    Vec stalk_end;
};

Leaf make_leaf() {
    Leaf leaf;
    for (int i = 0; i <= STEPS; ++i) leaf.rib[i] = midrib(static_cast<double>(i) / STEPS);
    for (int i = 0; i < STEPS; ++i) {
        const double u = static_cast<double>(i) / STEPS;
        leaf.edge[i] = blade(u, 1);
        leaf.edge[STEPS + i] = blade(1 - u, -1);
    }
    leaf.edge[2 * STEPS] = leaf.edge[0];
    // Side veins curve forwards as they go out, as a leaf's do.
    constexpr std::array<double, 4> STARTS = {0.13, 0.29, 0.45, 0.61};
    for (size_t k = 0; k < STARTS.size(); ++k)
        for (int side = 0; side < 2; ++side)
            for (size_t j = 0; j < leaf.veins[0].size(); ++j) {
                const double s = static_cast<double>(j) / (leaf.veins[0].size() - 1);
                const double reach = 0.19 - 0.03 * static_cast<double>(k);
                leaf.veins[2 * k + side][j] = blade(STARTS[k] + reach * s * s, (side ? -0.84 : 0.84) * s);
            }
    leaf.stalk_end = BASE - AXIS * 0.115;
    return leaf;
}

template <size_t N>
bool inside_polygon(Vec p, const std::array<Vec, N>& closed) {
    bool inside = false;
    for (size_t i = 0; i + 1 < N; ++i) {
        const Vec a = closed[i], b = closed[i + 1];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

template <size_t N>
double distance_to_line(Vec p, const std::array<Vec, N>& line, double* along = nullptr) {
    double best = 1e9;
    for (size_t i = 0; i + 1 < N; ++i) {
        double share = 0;
        const double d = distance_to_segment(p, line[i], line[i + 1], &share);
        if (d < best) {
            best = d;
            if (along) *along = (static_cast<double>(i) + share) / (N - 1);
        }
    }
    return best;
}

const Rgb OUTLINE{6, 26, 24}, SHADE{16, 62, 74}, DUSK{72, 48, 128}, LIGHT{30, 118, 80}, SUNLIT{84, 170, 92};
const Rgb RIM{232, 188, 84}, VEIN{255, 230, 142}, GLOW{232, 170, 62}, STALK{210, 158, 62};

}  // namespace

std::vector<uint8_t> draw_icon(int size) {
    static const Leaf leaf = make_leaf();
    const double px = static_cast<double>(size);
    // Line widths in pixels, whole pixels at the small sizes.
    const double outline = std::max(1.0, px / 56);
    const double rib_width = std::max(1.0, px / 40);
    const bool side_veins = size >= 40;
    const double vein_width = std::max(0.9, px / 90);
    // The stalk: the midrib's gold in its outline; below 40 pixels a dark line.
    const double stalk_radius = side_veins ? rib_width * 0.85 + outline : 0.65;
    std::vector<uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Vec p{(x + 0.5) / px, (y + 0.5) / px};
            // Signed distances in pixels, negative inside.
            const double edge = distance_to_line(p, leaf.edge) * px;
            const double blade_d = inside_polygon(p, leaf.edge) ? -edge : edge;
            const double stalk_d = distance_to_segment(p, leaf.stalk_end, BASE) * px - stalk_radius;
            const double shape = std::min(blade_d, stalk_d);
            const double alpha = clamp01(0.5 - shape);
            uint8_t* o = &out[(static_cast<size_t>(y) * size + x) * 4];
            if (alpha <= 0) continue;

            // Where on the blade: along the midrib (u) and across it (t, the lit edge 1).
            double u = 0;
            const double rib_d = distance_to_line(p, leaf.rib, &u);
            const Vec from_rib = p - midrib(u);
            const double t = std::clamp(dot(from_rib, across(u)) / std::max(1e-6, half_width(u)), -1.0, 1.0);

            // Folded along the midrib: the lit half bright, rounding off to its
            // edge; the other half in shade, turning to dusk violet at its rim.
            Rgb c;
            const double fold = smoothstep(-0.08, 0.08, t);
            const Rgb lit = mix(LIGHT, SUNLIT, clamp01(0.25 + 0.75 * u) * (1 - std::abs(t)) * 0.8);
            const Rgb shaded = mix(SHADE, DUSK, smoothstep(0.3, 1.0, -t) * 0.75);
            c = mix(shaded, lit, fold);
            c = mix(c, RIM, smoothstep(0.74, 0.98, t) * 0.6);
            // A gloss along the lit half, as on a waxed jungle leaf.
            c = mix(c, SUNLIT, std::exp(-std::pow((t - 0.48) / 0.16, 2)) * smoothstep(0.05, 0.3, u) *
                                   (1 - smoothstep(0.55, 0.9, u)) * 0.45);
            if (stalk_d < blade_d) {
                // From the midrib's gold at the blade to a darker gold at its end.
                double end = 0;
                distance_to_segment(p, BASE, leaf.stalk_end, &end);
                c = mix(VEIN, STALK, end);
            }

            // The veins glow gold: the midrib from the stalk, tapering to the tip.
            const double rib_half = rib_width * (0.5 + 0.35 * (1 - u)) * (u < 0.93 ? 1 : 0);
            double light = clamp01(rib_half + 0.5 - rib_d * px);
            double glow = px >= 48 ? std::exp(-std::pow(rib_d * px / (3 * rib_width), 2)) * 0.45 : 0;
            if (side_veins)
                for (const auto& vein : leaf.veins) {
                    double s = 0;
                    const double d = distance_to_line(p, vein, &s) * px;
                    const double half = vein_width * (0.6 - 0.35 * s);
                    light = std::max(light, clamp01(half + 0.5 - d) * (1 - 0.5 * s));
                    glow = std::max(glow, std::exp(-std::pow(d / (3 * vein_width), 2)) * 0.35 * (1 - s));
                }
            c = mix(c, GLOW, glow);
            c = mix(c, VEIN, light);
            // The outline last, inside the shape's edge.
            c = mix(c, OUTLINE, clamp01(shape + outline + 0.5));

            o[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0, 255.0)));
            o[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0, 255.0)));
            o[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0, 255.0)));
            o[3] = static_cast<uint8_t>(std::lround(alpha * 255));
        }
    return out;
}
