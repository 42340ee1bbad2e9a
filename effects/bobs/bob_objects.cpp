// The two dot objects, generated at compile time: the gibbon from arcs on
// its head and strokes along its limbs, the frond from one line resampled
// at equal steps along it.
#include "effects/bobs/bob_objects.h"

#include <array>
#include <cstddef>

#include "core/compile_time_math.h"

namespace {

// --- compile-time geometry ---------------------------------------------------

using ct::cosine;
using ct::PI;
using ct::sine;
using ct::square_root;

constexpr int32_t round_to_int(double v) { return static_cast<int32_t>(ct::round_to_int(v)); }

struct V3 {
    double x, y, z;
};
constexpr V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr V3 operator*(double k, V3 a) { return {k * a.x, k * a.y, k * a.z}; }
constexpr V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
constexpr double length(V3 a) { return square_root(a.x * a.x + a.y * a.y + a.z * a.z); }
constexpr V3 unit(V3 a) { return (1.0 / length(a)) * a; }

// --- the gibbon ---------------------------------------------------------------

struct FigureBuilder {
    std::array<ObjectPoint, BOB_FIGURE_POINTS> points{};
    size_t count = 0;

    constexpr void add(V3 p) {
        if (count == points.size()) throw "too many figure points";
        points[count++] = {round_to_int(p.x), round_to_int(p.y), round_to_int(p.z)};
    }
    // `n` points on the ellipse around `centre` with half-axes `u`, `v`,
    // from angle `from` to `to` (in turns), both ends included unless the
    // arc closes.
    constexpr void arc(V3 centre, V3 u, V3 v, int n, double from, double to) {
        const bool closed = to - from > 0.999;
        for (int j = 0; j < n; ++j) {
            const double a = 2 * PI * (from + (to - from) * j / (closed ? n : n - 1));
            add(centre + (cosine(a) * u + sine(a) * v));
        }
    }
    // `n` points along the quadratic curve from a towards b to c, ends included.
    constexpr void curve(V3 a, V3 b, V3 c, int n) {
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / (n - 1);
            add(((1 - t) * (1 - t)) * a + (2 * t * (1 - t)) * b + (t * t) * c);
        }
    }
};

// A limb along the joints a, b, c as one line of `n` points at equal steps,
// stepping from side to side by `r` so that it reads as a stroke with
// width rather than a string of beads.
constexpr void add_limb(FigureBuilder& f, V3 a, V3 b, V3 c, int n, double r) {
    const double l1 = length(b - a), l2 = length(c - b);
    for (int i = 0; i < n; ++i) {
        const double s = (l1 + l2) * (i + 0.5) / n;
        const bool first = s < l1;
        const V3 from = first ? a : b, to = first ? b : c;
        const double k = first ? s / l1 : (s - l1) / l2;
        const V3 axis = unit(to - from);
        const V3 side = unit(cross(axis, V3{0, 0, 1}));
        f.add(from + k * (to - from) + ((i % 2 ? -r : r) * side));
    }
}

// The head is a ball of this radius round the origin's neighbourhood: at
// the build-up's depth the screen holds little more, so the face carries
// the close-up and is stored first.
constexpr V3 HEAD_CENTRE = {0, 0, 60};
constexpr double HEAD_RADIUS = 310;

// A point of the face at (x, y) on the head's front, `lift` units proud of it.
constexpr V3 on_face(double x, double y, double lift) {
    const double d = HEAD_RADIUS * HEAD_RADIUS - x * x - y * y;
    return {x, y, HEAD_CENTRE.z - square_root(d > 0 ? d : 0) - lift};
}

constexpr std::array<ObjectPoint, BOB_FIGURE_POINTS> make_figure() {
    FigureBuilder f;
    // The eyes: each a tight column of sixteen dots looking out, four slices
    // of four, which pile up into a glowing pupil when the face turns to
    // the viewer, inside the ring of its socket.
    for (int side = -1; side <= 1; side += 2) {
        const V3 eye = on_face(side * 100.0, -55, -30);
        for (int k = 0; k < 4; ++k) f.arc(eye + V3{0, 0, 22.0 * k}, {15, 0, 0}, {0, 15, 0}, 4, k % 2 / 8.0, 1 + k % 2 / 8.0);
        f.arc(eye + V3{0, 0, 10}, {62, 0, 0}, {0, 50, 0}, 14, 0, 1);
    }
    // The muzzle below them, nostrils and a wide mouth.
    f.add(on_face(-24, 80, 30));
    f.add(on_face(24, 80, 30));
    for (int i = 0; i < 22; ++i) {
        const double a = 2 * PI * i / 22;
        const double x = 128 * cosine(a), y = 118 + 78 * sine(a);
        f.add(on_face(x, y, 22));
    }
    for (int i = 0; i < 7; ++i) {
        const double x = -78 + 26.0 * i;
        f.add(on_face(x, 150 + 22 * (1 - (x / 78) * (x / 78)), 28));
    }
    // The rim of the face: two brows dipping between the eyes, cheeks, a
    // broad jaw, traced round from the top.
    for (int i = 0; i < 42; ++i) {
        const double t = 2 * PI * i / 42 - PI;
        const double top = t / 0.32;
        const double r = 252 + 22 * cosine(2 * t) - 58 / (1 + top * top);
        f.add(on_face(r * sine(t), 25 - r * cosine(t), -6));
    }
    // The ears, open to the front.
    for (int side = -1; side <= 1; side += 2)
        f.arc({side * 318.0, -10, 70}, {0, 78, 0}, {side * 20.0, 0, -55}, 9, 0.12, 0.88);
    // The skull, from the crown over the back down to the nape, and round
    // the back from ear to ear.
    f.arc(HEAD_CENTRE, {0, -HEAD_RADIUS, 0}, {0, 0, HEAD_RADIUS}, 6, 0.03, 0.37);
    f.arc(HEAD_CENTRE, {HEAD_RADIUS, 0, 0}, {0, 0, HEAD_RADIUS}, 6, 0.09, 0.41);

    // The free arm reaches out to the viewer, below the face, and opens its
    // hand: four fingers and a thumb.
    add_limb(f, {-240, 400, 40}, {-390, 520, -600}, {-190, 200, -1230}, 14, 30);
    f.arc({-175, 170, -1300}, {60, 0, 0}, {0, 45, 10}, 4, 0, 1);
    for (int k = 0; k < 4; ++k) {
        const V3 base = {-250.0 + 50 * k, 120.0 - 6 * (k % 3), -1345};
        const V3 tip = {-300.0 + 70 * k, -10.0 + 12 * (k == 0 || k == 3), -1496 + 25.0 * (k == 0 || k == 3)};
        f.curve(base, 0.5 * (base + tip) + V3{0, 0, -20}, tip, 3);
    }
    f.add({-280, 235, -1370});
    f.add({-350, 210, -1430});

    // The body hanging below the head, slice after slice from the shoulders.
    for (int i = 0; i < 4; ++i) {
        const double y = 380 + 190.0 * i;
        const double rx = 175 + 25 * sine(PI * i / 3), rz = 125 + 20 * sine(PI * i / 3);
        f.arc({0, y, 60}, {rx, 0, 0}, {0, 0, rz}, 6, (i % 2) / 12.0, 1 + (i % 2) / 12.0);
    }
    // The legs drawn up, knees forward, each with a foot.
    for (int side = -1; side <= 1; side += 2) {
        add_limb(f, {side * 120.0, 980, 60}, {side * 360.0, 1060, -360}, {side * 300.0, 1380, -280}, 10, 28);
        f.add({side * 330.0, 1420, -330});
        f.add({side * 290.0, 1448, -380});
    }
    // The long tail curls out behind.
    f.curve({60, 1000, 220}, {420, 1380, 760}, {899, 1120, 700}, 10);
    f.curve({860, 1040, 700}, {800, 820, 826}, {690, 880, 700}, 5);

    // The other arm, long as a gibbon's, up to the branch it hangs from,
    // its hand round the wood.
    add_limb(f, {240, 380, 40}, {560, -1000, 300}, {520, -2110, 360}, 20, 26);
    f.arc({520, -2215, 360}, {80, 0, 0}, {0, 70, 30}, 5, 0.3, 1.1);
    // The branch, end to end, with a leafy twig standing up.
    const int branch = BOB_FIGURE_POINTS - static_cast<int>(f.count) - 4;
    f.curve({-917, -2190, 430}, {0, -2300, 380}, {899, -2200, 300}, branch);
    f.curve({-380, -2245, 400}, {-420, -2300, 390}, {-470, -2334, 380}, 4);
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
