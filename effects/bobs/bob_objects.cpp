// The two dot objects, generated at compile time: the dancer from rings
// around the axes of her body parts, the bat from curves resampled
// at equal steps along the outline.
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
        {-1450, 125, 135, -40, 5}, {-1350, 215, 225, -40, 8}, {-1235, 240, 250, -40, 9},
        {-1120, 215, 225, -50, 8}, {-1030, 125, 140, -60, 5},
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
    add_limb(f, {-170, 260, -40}, {-360, 640, -720}, {-500, 900, -1340}, 10, 5, 160, 70);
    f.add({-510, 930, -1410});
    f.add({-520, 950, -1475});
    f.add({-470, 900, -1420});
    f.add({-560, 900, -1420});
    add_limb(f, {170, 260, 40}, {390, 850, 290}, {540, 1320, 640}, 10, 5, 160, 70);
    f.add({550, 1375, 690});
    f.add({560, 1420, 740});
    f.add({505, 1370, 700});
    f.add({595, 1370, 700});
    if (f.count != BOB_FIGURE_POINTS) throw "the figure has 303 points";
    return f.points;
}

// --- the bat ----------------------------------------------------------

struct P2 {
    double u, v;  // u = x across the wings, v = z from the head (-) to the tail (+)
};

// One quadratic curve of the right half, or a straight line when the
// control point is the midpoint.
struct Curve {
    P2 from, control, to;
};

constexpr P2 line_control(P2 a, P2 b) { return {(a.u + b.u) / 2, (a.v + b.v) / 2}; }

// The right half from the crown to the tail's tip; the left half mirrors it.
constexpr std::array<Curve, 16> RIGHT_HALF = [] {
    const P2 crown{0, -150}, ear_base{45, -165}, ear_tip{100, -326}, ear_back{150, -135};
    const P2 shoulder{235, -125}, wrist{610, -300}, thumb{640, -326}, thumb_back{670, -290};
    const P2 tip{1058, -50}, finger_2{865, 245}, finger_3{605, 326}, finger_4{365, 262};
    const P2 side{175, 150}, foot{150, 230}, hip{110, 180}, tail{0, 300};
    return std::array<Curve, 16>{{
        {crown, line_control(crown, ear_base), ear_base},
        {ear_base, {70, -250}, ear_tip},
        {ear_tip, {130, -230}, ear_back},
        {ear_back, {185, -110}, shoulder},
        {shoulder, {420, -215}, wrist},
        {wrist, line_control(wrist, thumb), thumb},
        {thumb, line_control(thumb, thumb_back), thumb_back},
        {thumb_back, {890, -255}, tip},
        // The trailing edge: the membrane sags deep between the fingers.
        {tip, {780, -110}, finger_2},
        {finger_2, {700, 80}, finger_3},
        {finger_3, {480, 110}, finger_4},
        {finger_4, {270, 90}, side},
        {side, line_control(side, foot), foot},
        {foot, line_control(foot, hip), hip},
        {hip, {80, 250}, {40, 270}},
        {{40, 270}, line_control({40, 270}, tail), tail},
    }};
}();

constexpr P2 at(const Curve& c, double t) {
    const double a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, d = t * t;
    return {a * c.from.u + b * c.control.u + d * c.to.u, a * c.from.v + b * c.control.v + d * c.to.v};
}

constexpr int STEPS_PER_CURVE = 48;
constexpr int HALF_SAMPLES = 16 * STEPS_PER_CURVE + 1;  // and the tail's tip
constexpr int OUTLINE_SAMPLES = 2 * HALF_SAMPLES - 1;   // round the whole outline, closed

constexpr std::array<ObjectPoint, BOB_OUTLINE_POINTS> make_outline() {
    // A fine polyline round the outline: the right half down, the left half up.
    std::array<P2, OUTLINE_SAMPLES> line{};
    int n = 0;
    for (int c = 0; c < 16; ++c)
        for (int s = 0; s < STEPS_PER_CURVE; ++s) line[static_cast<size_t>(n++)] = at(RIGHT_HALF[static_cast<size_t>(c)], static_cast<double>(s) / STEPS_PER_CURVE);
    line[static_cast<size_t>(n++)] = RIGHT_HALF[15].to;
    for (int i = HALF_SAMPLES - 2; i >= 0; --i) {
        const P2 p = line[static_cast<size_t>(i)];
        line[static_cast<size_t>(n++)] = {-p.u, p.v};
    }
    // Its points at equal steps of length; the 253rd falls on the tail's
    // tip, so the drawing stays symmetric.
    double total = 0;
    for (int i = 1; i < OUTLINE_SAMPLES; ++i) {
        const P2 a = line[static_cast<size_t>(i - 1)], b = line[static_cast<size_t>(i)];
        total += square_root((b.u - a.u) * (b.u - a.u) + (b.v - a.v) * (b.v - a.v));
    }
    std::array<ObjectPoint, BOB_OUTLINE_POINTS> points{};
    int k = 0;
    double walked = 0;
    for (int j = 0; j < BOB_OUTLINE_LAYER_POINTS; ++j) {
        const double want = total * j / BOB_OUTLINE_LAYER_POINTS;
        for (;;) {
            const P2 a = line[static_cast<size_t>(k)], b = line[static_cast<size_t>(k + 1)];
            const double step = square_root((b.u - a.u) * (b.u - a.u) + (b.v - a.v) * (b.v - a.v));
            if (walked + step >= want || k + 2 == OUTLINE_SAMPLES) {
                const double t = step > 0 ? (want - walked) / step : 0;
                const double u = a.u + t * (b.u - a.u), v = a.v + t * (b.v - a.v);
                points[static_cast<size_t>(j)] = {round_to_int(u), -BOB_OUTLINE_LAYER_Y, round_to_int(v)};
                points[static_cast<size_t>(j + BOB_OUTLINE_LAYER_POINTS)] = {round_to_int(u), BOB_OUTLINE_LAYER_Y,
                                                                           round_to_int(v)};
                break;
            }
            walked += step;
            ++k;
        }
    }
    return points;
}

}  // namespace

constexpr std::array<ObjectPoint, BOB_FIGURE_POINTS> BOB_FIGURE = make_figure();
constexpr std::array<ObjectPoint, BOB_OUTLINE_POINTS> BOB_OUTLINE = make_outline();
