#include "host/icon.h"

#include <algorithm>
#include <array>
#include <cmath>

// In coordinates 0..1 (x right, y down), 8 × 8 samples a pixel.
namespace {

struct Rgb {
    double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

struct Point {
    double x, y;
};

constexpr double squared(double v) { return v * v; }

double squared_distance_to_segment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double ex = p.x - a.x - t * dx, ey = p.y - a.y - t * dy;
    return ex * ex + ey * ey;
}

// A stroke along the quadratic curve a-c-b, its half width going from wa to wb.
bool in_stroke(Point p, Point a, Point c, Point b, double wa, double wb) {
    // The curve stays inside the triangle of its points.
    const double w = std::max(wa, wb);
    if (p.x < std::min({a.x, b.x, c.x}) - w || p.x > std::max({a.x, b.x, c.x}) + w ||
        p.y < std::min({a.y, b.y, c.y}) - w || p.y > std::max({a.y, b.y, c.y}) + w)
        return false;
    constexpr int STEPS = 16;
    Point previous = a;
    for (int i = 1; i <= STEPS; ++i) {
        const double t = static_cast<double>(i) / STEPS, u = 1 - t;
        const Point q{u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
        const double r = wa + (wb - wa) * (t - 0.5 / STEPS);
        if (squared_distance_to_segment(p, previous, q) <= r * r) return true;
        previous = q;
    }
    return false;
}

const Rgb SKY_TOP{62, 28, 104}, SKY_MIDDLE{196, 74, 122}, HORIZON{252, 186, 84}, SUN{255, 236, 170};
const Rgb TEMPLE{44, 30, 66}, MIST{92, 118, 128}, JUNGLE{14, 52, 40}, SHADOW{6, 24, 20}, PALM{8, 16, 18};
const Rgb FIREFLY{214, 255, 120};

constexpr double HORIZON_Y = 0.64, JUNGLE_Y = 0.74;

bool in_temple(Point p) {
    // A stepped pyramid with a shrine, its base on the mist.
    constexpr double CX = 34 / 48.0;
    constexpr std::array<std::array<double, 3>, 4> STEPS = {{
        // On whole pixels of the 48 × 48 icon, so that the steps stay sharp.
        {8 / 48.0, 28 / 48.0, JUNGLE_Y}, {6 / 48.0, 24 / 48.0, 28 / 48.0}, {4 / 48.0, 21 / 48.0, 24 / 48.0},
        {2 / 48.0, 17 / 48.0, 21 / 48.0}  // half width, top, bottom
    }};
    for (const auto& s : STEPS)
        if (std::abs(p.x - CX) <= s[0] && p.y >= s[1] && p.y <= s[2]) return true;
    return false;
}

bool in_palm(Point p) {
    const Point crown{0.34, 0.30};
    if (in_stroke(p, {0.16, 1.05}, {0.30, 0.70}, crown, 0.055, 0.032)) return true;
    // Fronds: thick, drooping, tapering to points.
    constexpr std::array<std::array<double, 4>, 6> FRONDS = {{
        {0.12, 0.20, 0.00, 0.40}, {0.20, 0.10, 0.02, 0.14}, {0.36, 0.08, 0.48, 0.10},
        {0.54, 0.14, 0.68, 0.30}, {0.52, 0.28, 0.58, 0.52}, {0.22, 0.32, 0.14, 0.56},
    }};  // control point, end point
    for (const auto& f : FRONDS)
        if (in_stroke(p, crown, {f[0], f[1]}, {f[2], f[3]}, 0.050, 0.008)) return true;
    return false;
}

Rgb small_icon_sample(Point p) {
    // The sky: violet at the top through rose to gold at the horizon.
    Rgb c = p.y < 0.36 ? mix(SKY_TOP, SKY_MIDDLE, p.y / 0.36) : mix(SKY_MIDDLE, HORIZON, std::min(1.0, (p.y - 0.36) / (HORIZON_Y - 0.36)));
    if (squared(p.x - 0.70) + squared(p.y - 0.48) < squared(0.22)) c = SUN;
    if (p.y > HORIZON_Y) c = mix(MIST, JUNGLE, std::min(1.0, (p.y - HORIZON_Y) / (JUNGLE_Y - HORIZON_Y)));
    if (in_temple(p)) c = TEMPLE;
    // The canopy's edge, a few rounded crowns, and the undergrowth below.
    const double canopy = JUNGLE_Y - 0.035 * std::abs(std::sin(p.x * 14.0));
    if (p.y > canopy) c = mix(JUNGLE, SHADOW, std::min(1.0, (p.y - canopy) / 0.22));
    if (in_palm(p)) c = PALM;
    constexpr std::array<Point, 4> FIREFLIES = {{{0.48, 0.86}, {0.83, 0.82}, {0.64, 0.94}, {0.92, 0.93}}};
    for (const Point f : FIREFLIES)
        if (squared(p.x - f.x) + squared(p.y - f.y) < squared(0.022)) c = FIREFLY;
    return c;
}

}  // namespace

std::vector<uint8_t> draw_small_icon(int size) {
    constexpr int SAMPLES = 8;
    std::vector<uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size) * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < SAMPLES; ++sy)
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    const Rgb c = small_icon_sample({(x + (sx + 0.5) / SAMPLES) / size, (y + (sy + 0.5) / SAMPLES) / size});
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            uint8_t* o = &out[(static_cast<size_t>(y) * size + x) * 3];
            constexpr double N = SAMPLES * SAMPLES;
            o[0] = static_cast<uint8_t>(sum.r / N + 0.5);
            o[1] = static_cast<uint8_t>(sum.g / N + 0.5);
            o[2] = static_cast<uint8_t>(sum.b / N + 0.5);
        }
    return out;
}

