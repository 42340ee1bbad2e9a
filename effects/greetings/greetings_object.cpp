// The pebble: a flattened ellipsoid with its poles on the thin z axis, 16
// rings of 32 vertices between them, its radius rippled by a few low
// harmonics so that it turns like a stone and not like a lens. Built at
// compile time and packed into an object description.
#include <array>
#include <cstdint>

#include "core/compile_time_math.h"
#include "effects/greetings/greetings.h"

namespace {

constexpr int RINGS = 16;
constexpr int SEGMENTS = 32;
static_assert(2 + RINGS * SEGMENTS == GREETINGS_VERTICES);
static_assert(2 * SEGMENTS * RINGS == GREETINGS_FACES);

using ct::cosine;
using ct::PI;
using ct::round_to_int;
using ct::sine;

constexpr double HALF_X = 181, HALF_Y = 184, HALF_Z = 102, REACH = 186.2;

struct Point {
    double x, y, z;
};

// The unit ellipsoid's point at polar angle t, azimuth f, its radius rippled.
constexpr Point surface_point(double t, double f) {
    const double st = sine(t), ct = cosine(t);
    // Mostly about the rim: the flat faces stay smooth, so that the text
    // looked up through their normals does not swirl.
    const double ripple = 1 + st * st * st * (0.04 * sine(2 * f + 0.7) + 0.03 * cosine(3 * f - 0.4)) +
                          0.02 * st * st * ct * sine(f + 1.1);
    return {ripple * st * cosine(f), ripple * st * sine(f), ripple * ct};
}

constexpr ObjectDescription<GREETINGS_VERTICES, GREETINGS_FACES> make_greetings_object() {
    std::array<Point, GREETINGS_VERTICES> points{};
    size_t n = 0;
    points[n++] = surface_point(0, 0);
    for (int r = 1; r <= RINGS; ++r)
        for (int s = 0; s < SEGMENTS; ++s) points[n++] = surface_point(PI * r / (RINGS + 1), 2 * PI * s / SEGMENTS);
    points[n++] = surface_point(PI, 0);

    // Scaled per axis to reach the half extents exactly, and the ripples'
    // crests between the axes pulled in to the radius; a few rounds settle both.
    const auto root = [](double v) {
        double d = v > 1 ? v : 1;  // Newton's square root, from above
        for (int k = 0; k < 40; ++k) d = (d + v / d) / 2;
        return d;
    };
    for (int round = 0; round < 12; ++round) {
        double mx = 0, my = 0, mz = 0;
        for (const Point& q : points) {
            mx = q.x > mx ? q.x : -q.x > mx ? -q.x : mx;
            my = q.y > my ? q.y : -q.y > my ? -q.y : my;
            mz = q.z > mz ? q.z : -q.z > mz ? -q.z : mz;
        }
        for (Point& q : points) {
            q = {q.x * HALF_X / mx, q.y * HALF_Y / my, q.z * HALF_Z / mz};
            if (round == 11) continue;
            const double d = root(q.x * q.x + q.y * q.y + q.z * q.z);
            if (d > REACH) q = {q.x * REACH / d, q.y * REACH / d, q.z * REACH / d};
        }
    }
    std::array<std::array<int16_t, 3>, GREETINGS_VERTICES> vertices{};
    for (size_t i = 0; i < points.size(); ++i)
        vertices[i] = {static_cast<int16_t>(round_to_int(points[i].x)), static_cast<int16_t>(round_to_int(points[i].y)),
                       static_cast<int16_t>(round_to_int(points[i].z))};

    const auto ring = [](int r, int s) { return static_cast<uint16_t>(1 + (r - 1) * SEGMENTS + s % SEGMENTS); };
    constexpr uint16_t NORTH = 0, SOUTH = GREETINGS_VERTICES - 1;
    std::array<std::array<uint16_t, 3>, GREETINGS_FACES> faces{};
    size_t f = 0;
    for (int s = 0; s < SEGMENTS; ++s) faces[f++] = {NORTH, ring(1, s), ring(1, s + 1)};
    for (int r = 1; r < RINGS; ++r)
        for (int s = 0; s < SEGMENTS; ++s) {
            faces[f++] = {ring(r, s), ring(r + 1, s), ring(r + 1, s + 1)};
            faces[f++] = {ring(r, s), ring(r + 1, s + 1), ring(r, s + 1)};
        }
    for (int s = 0; s < SEGMENTS; ++s) faces[f++] = {SOUTH, ring(RINGS, s + 1), ring(RINGS, s)};

    // Wound outward: the body is star-shaped about its centre, so a face's
    // normal must point the way its corners lie from the centre.
    for (auto& face : faces) {
        const auto& a = vertices[face[0]];
        const auto& b = vertices[face[1]];
        const auto& c = vertices[face[2]];
        const long long e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const long long e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const long long normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                     e1[0] * e2[1] - e1[1] * e2[0]};
        long long outward = 0;
        for (size_t k = 0; k < 3; ++k) outward += normal[k] * (a[k] + b[k] + c[k]);
        if (outward < 0) {
            const uint16_t t = face[1];
            face[1] = face[2];
            face[2] = t;
        }
    }
    return pack_description(vertices, faces);
}

}  // namespace

constinit const ObjectDescription<GREETINGS_VERTICES, GREETINGS_FACES> GREETINGS_OBJECT = make_greetings_object();
