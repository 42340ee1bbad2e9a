// The two dot objects, generated at compile time: the dancer from rings
// around the axes of her body parts, the frond from one line resampled
// at equal steps along it.
#include "effects/bobs/bob_objects.h"

#include <array>
#include <cstddef>

namespace {

// --- compile-time geometry ---------------------------------------------------

constexpr double PI = 3.14159265358979323846;

constexpr double square_root(double v) {
    if (v <= 0) return 0;
    double r = v > 1 ? v : 1;
    for (int i = 0; i < 60; ++i) r = 0.5 * (r + v / r);
    return r;
}

// sin and cos by Taylor series after reducing the angle to [-π, π].
constexpr double sine(double x) {
    while (x > PI) x -= 2 * PI;
    while (x < -PI) x += 2 * PI;
    double term = x, sum = x;
    for (int n = 1; n < 20; ++n) {
        term = -term * x * x / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}
constexpr double cosine(double x) { return sine(x + PI / 2); }

constexpr int32_t round_to_int(double v) { return v >= 0 ? static_cast<int32_t>(v + 0.5) : -static_cast<int32_t>(-v + 0.5); }

struct V3 {
    double x, y, z;
};
constexpr V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr V3 operator*(double k, V3 a) { return {k * a.x, k * a.y, k * a.z}; }
constexpr V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
constexpr double length(V3 a) { return square_root(a.x * a.x + a.y * a.y + a.z * a.z); }
constexpr V3 unit(V3 a) { return (1.0 / length(a)) * a; }

// --- the dancer --------------------------------------------------------------

struct FigureBuilder {
    std::array<ObjectPoint, BOB_FIGURE_POINTS> points{};
    size_t count = 0;

    constexpr void add(V3 p) {
        if (count == points.size()) throw "too many figure points";
        points[count++] = {round_to_int(p.x), round_to_int(p.y), round_to_int(p.z)};
    }
    // `n` points on the ellipse around `centre` with half-axes `u`, `v`,
    // starting `turn` of a step along.
    constexpr void ring(V3 centre, V3 u, V3 v, int n, double turn) {
        for (int j = 0; j < n; ++j) {
            const double a = 2 * PI * (j + turn) / n;
            add(centre + (cosine(a) * u + sine(a) * v));
        }
    }
};

// A horizontal slice of the torso or head: an ellipse of half-widths rx
// (across) and rz (front to back).
struct Slice {
    double y, rx, rz, z;
    int n;
};

// A limb along the joints a, b, c: `rings` rings of `per_ring` points at
// equal steps along it, their radius tapering from r0 to r1; the rings
// alternate by half a step so that a limb reads as a round tube.
constexpr void add_limb(FigureBuilder& f, V3 a, V3 b, V3 c, int rings, int per_ring, double r0, double r1) {
    const double l1 = length(b - a), l2 = length(c - b);
    for (int i = 0; i < rings; ++i) {
        const double s = (l1 + l2) * (i + 0.5) / rings;
        const bool first = s < l1;
        const V3 from = first ? a : b, to = first ? b : c;
        const double k = first ? s / l1 : (s - l1) / l2;
        const V3 axis = unit(to - from);
        const V3 side = unit(cross(axis, V3{0, 0, 1}));
        const V3 other = unit(cross(axis, side));
        const double r = r0 + (r1 - r0) * (i + 0.5) / rings;
        f.ring(from + k * (to - from), r * side, r * other, per_ring, (i % 2) * 0.5);
    }
}

constexpr std::array<ObjectPoint, BOB_FIGURE_POINTS> make_figure() {
    FigureBuilder f;
    // The torso first, from the hips up: the figure turns about her waist,
    // so this is what the close first frames show.
    constexpr Slice TORSO[] = {
        {240, 330, 200, 20, 8},  {90, 300, 185, 10, 8},  {-60, 255, 165, 0, 8},  {-210, 270, 170, 0, 8},
        {-360, 310, 190, -10, 8}, {-510, 345, 205, -20, 8}, {-660, 360, 195, -10, 8}, {-800, 395, 165, 0, 8},
    };
    for (int i = 0; i < 8; ++i) {
        const Slice& s = TORSO[i];
        f.ring({0, s.y, s.z}, {s.rx, 0, 0}, {0, 0, s.rz}, s.n, (i % 2) * 0.5);
    }
    // Neck and head, slices downward from the crown, a little forward.
    f.ring({0, -925, -10}, {95, 0, 0}, {0, 0, 95}, 5, 0);
    f.add({0, -1500, -40});
    constexpr Slice HEAD[] = {
        {-1450, 125, 135, -40, 7}, {-1350, 215, 225, -40, 10}, {-1235, 240, 250, -40, 11},
        {-1120, 215, 225, -50, 10}, {-1030, 125, 140, -60, 7},
    };
    for (int i = 0; i < 5; ++i) {
        const Slice& s = HEAD[i];
        f.ring({0, s.y, s.z}, {s.rx, 0, 0}, {0, 0, s.rz}, s.n, (i % 2) * 0.5);
    }
    // A ponytail flying back.
    for (int i = 1; i <= 4; ++i) f.add({0, -1380.0 + 70 * i, 230.0 + 110 * i});
    // The arms raised in a V, from the shoulders up, each ending in a hand.
    for (int side = -1; side <= 1; side += 2) {
        const double x = side;
        add_limb(f, {x * 410, -790, 0}, {x * 600, -1500, 60}, {x * 790, -2170, 120}, 10, 4, 105, 60);
        f.add({x * 810, -2250, 130});
        f.add({x * 850, -2310, 140});
        f.add({x * 770, -2300, 120});
    }
    // The legs in a leap: the left one stretched forward, towards the
    // viewer, the right one back and down; each ends in a pointed foot.
    add_limb(f, {-190, 330, -60}, {-360, 640, -720}, {-500, 900, -1340}, 9, 5, 155, 70);
    f.add({-510, 930, -1410});
    f.add({-520, 950, -1475});
    f.add({-470, 900, -1420});
    f.add({-560, 900, -1420});
    add_limb(f, {190, 330, 60}, {390, 850, 290}, {540, 1320, 640}, 9, 5, 155, 70);
    f.add({550, 1375, 690});
    f.add({560, 1420, 740});
    f.add({505, 1370, 700});
    f.add({595, 1370, 700});
    if (f.count != BOB_FIGURE_POINTS) throw "the figure has 303 points";
    return f.points;
}

// --- the frond ----------------------------------------------------------------

struct P2 {
    double u, v;  // u = x from the stalk (-) to the tip (+), v = z across
};

constexpr int FROND_LEAFLET_PAIRS = 7;
constexpr int RIB_STEPS = 40;      // samples of each stretch of the rib
constexpr int LEAFLET_STEPS = 60;  // samples of each edge of a leaflet
constexpr int FROND_SAMPLES = (FROND_LEAFLET_PAIRS + 1) * RIB_STEPS + FROND_LEAFLET_PAIRS * 4 * (LEAFLET_STEPS + 1) + 1;

// The drawing as one fine polyline: along the rib from the stalk's end, and
// at each pair out round one leaflet and back, then round its twin.
constexpr std::array<P2, FROND_SAMPLES> frond_line() {
    std::array<P2, FROND_SAMPLES> line{};
    size_t n = 0;
    const auto rib = [&](double from, double to) {
        for (int i = 0; i < RIB_STEPS; ++i) line[n++] = {from + (to - from) * i / RIB_STEPS, 0};
    };
    constexpr double STALK_END = -1058, FIRST = -640, LAST = 1000, TIP = 1058;
    double at = STALK_END;
    for (int k = 0; k < FROND_LEAFLET_PAIRS; ++k) {
        const double t = (k + 0.5) / FROND_LEAFLET_PAIRS;
        const double base = FIRST + (LAST - FIRST) * t * 0.92;
        rib(at, base);
        at = base;
        // Longest mid-way, shorter to the tip; swept towards the tip, a
        // pointed lens shape, fuller on its leading edge.
        const double reach = 326 * square_root(sine(PI * (0.12 + 0.88 * t)));
        const double sweep = 260 * (0.6 + 0.4 * t), width = 50;
        for (int side = -1; side <= 1; side += 2) {
            for (int i = 0; i <= LEAFLET_STEPS; ++i) {
                const double tau = static_cast<double>(i) / LEAFLET_STEPS;
                line[n++] = {base + sweep * tau - width * sine(PI * tau), side * reach * tau};
            }
            for (int i = LEAFLET_STEPS; i >= 0; --i) {
                const double tau = static_cast<double>(i) / LEAFLET_STEPS;
                line[n++] = {base + sweep * tau + 0.6 * width * sine(PI * tau), side * reach * tau};
            }
        }
    }
    rib(at, TIP);
    line[n++] = {TIP, 0};
    return n == FROND_SAMPLES ? line : throw "the frond's samples";
}

constexpr double distance(P2 a, P2 b) { return square_root((b.u - a.u) * (b.u - a.u) + (b.v - a.v) * (b.v - a.v)); }

constexpr std::array<ObjectPoint, BOB_OUTLINE_POINTS> make_outline() {
    constexpr std::array<P2, FROND_SAMPLES> line = frond_line();
    double total = 0;
    for (size_t i = 1; i < line.size(); ++i) total += distance(line[i - 1], line[i]);
    // Points at equal steps along the line, its two ends included.
    std::array<ObjectPoint, BOB_OUTLINE_POINTS> points{};
    size_t k = 0;
    double walked = 0;
    for (int j = 0; j < BOB_OUTLINE_LAYER_POINTS; ++j) {
        const double want = total * j / (BOB_OUTLINE_LAYER_POINTS - 1);
        while (k + 2 < line.size() && walked + distance(line[k], line[k + 1]) < want) walked += distance(line[k], line[k + 1]), ++k;
        const double step = distance(line[k], line[k + 1]);
        double t = step > 0 ? (want - walked) / step : 0;
        t = t > 1 ? 1 : t;
        const int32_t x = round_to_int(line[k].u + t * (line[k + 1].u - line[k].u));
        const int32_t z = round_to_int(line[k].v + t * (line[k + 1].v - line[k].v));
        points[static_cast<size_t>(j)] = {x, -BOB_OUTLINE_LAYER_Y, z};
        points[static_cast<size_t>(j + BOB_OUTLINE_LAYER_POINTS)] = {x, BOB_OUTLINE_LAYER_Y, z};
    }
    return points;
}

}  // namespace

constexpr std::array<ObjectPoint, BOB_FIGURE_POINTS> BOB_FIGURE = make_figure();
constexpr std::array<ObjectPoint, BOB_OUTLINE_POINTS> BOB_OUTLINE = make_outline();
