// make_icon TOUT_BIN OUTDIR NAME: the program's icon, OUTDIR/NAME-SIZE.png.
// 256 × 256: a square of the first title picture as the show displays it (a
// CRT's pixels, 6/5 as tall as wide), the palm and the temple against the
// dusk, averaged down. 48 × 48: the same scene drawn again for that size, as
// few bold shapes (a sun on the horizon, the temple before it, one palm) with
// strong contrast, since the averaged picture turns to mud there.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/resource.h"
#include "effects/title/title_palettes.h"
#include "host/host.h"
#include "host/png.h"

namespace {

// The square's screen columns and rows, below the lettering: 156 × 130 pixels
// shown 5:6 are square.
constexpr int LEFT = 0, TOP = 70, COLUMNS = 156, ROWS = 130;

// Area average of the square onto size × size (each output pixel the mean of
// the screen area it covers).
std::vector<uint8_t> downscale(const std::vector<double>& rgb, int size) {
    std::vector<uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size) * 3);
    for (int oy = 0; oy < size; ++oy) {
        const double y0 = static_cast<double>(oy) * ROWS / size, y1 = static_cast<double>(oy + 1) * ROWS / size;
        for (int ox = 0; ox < size; ++ox) {
            const double x0 = static_cast<double>(ox) * COLUMNS / size;
            const double x1 = static_cast<double>(ox + 1) * COLUMNS / size;
            double sum[3] = {}, weight = 0;
            for (int y = static_cast<int>(y0); y < ROWS && y < y1; ++y) {
                const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
                for (int x = static_cast<int>(x0); x < COLUMNS && x < x1; ++x) {
                    const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
                    for (int c = 0; c < 3; ++c) sum[c] += w * rgb[(static_cast<size_t>(y) * COLUMNS + x) * 3 + c];
                    weight += w;
                }
            }
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(oy) * size + ox) * 3 + c] = static_cast<uint8_t>(sum[c] / weight + 0.5);
        }
    }
    return out;
}

// The small icon, in coordinates 0..1 (x right, y down), 8 × 8 samples a pixel.
struct Rgb {
    double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

struct Point {
    double x, y;
};

double distance_to_segment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// A stroke along the quadratic curve a-c-b, its half width going from wa to wb.
bool in_stroke(Point p, Point a, Point c, Point b, double wa, double wb) {
    constexpr int STEPS = 16;
    Point previous = a;
    for (int i = 1; i <= STEPS; ++i) {
        const double t = static_cast<double>(i) / STEPS, u = 1 - t;
        const Point q{u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
        const double w = wa + (wb - wa) * (t - 0.5 / STEPS);
        if (distance_to_segment(p, previous, q) <= w) return true;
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
    if (std::hypot(p.x - 0.70, p.y - 0.48) < 0.22) c = SUN;
    if (p.y > HORIZON_Y) c = mix(MIST, JUNGLE, std::min(1.0, (p.y - HORIZON_Y) / (JUNGLE_Y - HORIZON_Y)));
    if (in_temple(p)) c = TEMPLE;
    // The canopy's edge, a few rounded crowns, and the undergrowth below.
    const double canopy = JUNGLE_Y - 0.035 * std::abs(std::sin(p.x * 14.0));
    if (p.y > canopy) c = mix(JUNGLE, SHADOW, std::min(1.0, (p.y - canopy) / 0.22));
    if (in_palm(p)) c = PALM;
    constexpr std::array<Point, 4> FIREFLIES = {{{0.48, 0.86}, {0.83, 0.82}, {0.64, 0.94}, {0.92, 0.93}}};
    for (const Point f : FIREFLIES)
        if (std::hypot(p.x - f.x, p.y - f.y) < 0.022) c = FIREFLY;
    return c;
}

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_icon TOUT_BIN OUTDIR NAME\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    if (image.size() < TITLE_PICTURE_1.offset + TITLE_PICTURE_1.room) {
        std::cerr << "make_icon: " << argv[1] << " is too short\n";
        return 1;
    }
    std::vector<uint8_t> screen(SCREEN_BYTES);
    const uint8_t* picture = image.data() + TITLE_PICTURE_1.offset;
    decode_picture(picture, picture + TITLE_PICTURE_1.room, screen.data());

    std::vector<double> square(static_cast<size_t>(COLUMNS) * ROWS * 3);
    for (int y = 0; y < ROWS; ++y)
        for (int x = 0; x < COLUMNS; ++x)
            for (int c = 0; c < 3; ++c)
                square[(static_cast<size_t>(y) * COLUMNS + x) * 3 + c] = Host::dac_to_8bit(
                    TITLE_PALETTE_1[screen[static_cast<size_t>(TOP + y) * SCREEN_WIDTH + LEFT + x] * 3u + c]);
    for (const int size : {256, 48}) {
        const std::string path = std::string(argv[2]) + "/" + argv[3] + "-" + std::to_string(size) + ".png";
        const std::vector<uint8_t> rgb = size >= 128 ? downscale(square, size) : draw_small_icon(size);
        if (!write_rgb_png(path, rgb.data(), size, size)) {
            std::cerr << "make_icon: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
