// The insect: 24 closed pieces built at compile time with integer arithmetic
// and packed into an object description. x runs from tail to head, y
// downward, z across; the legs hang down and out, the wings rise up and back.
#include <array>
#include <cstdint>

#include "effects/insect/insect.h"
#include "polygon/polygon.h"

namespace {

struct Vec {
    int64_t x, y, z;
};

constexpr Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
constexpr int64_t dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec mirror_z(Vec a) { return {a.x, a.y, -a.z}; }

constexpr int64_t isqrt(int64_t n) {
    int64_t low = 0, high = 3037000499;  // floor(sqrt(2^63 - 1))
    while (low < high) {
        const int64_t mid = low + (high - low + 1) / 2;
        if (mid * mid <= n)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}
// Rounded division (for the positions; the denominator is positive).
constexpr int64_t divide(int64_t n, int64_t d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }
// `a` scaled to length `length`.
constexpr Vec with_length(Vec a, int64_t length) {
    const int64_t l = isqrt(dot(a, a));
    return {divide(a.x * length, l), divide(a.y * length, l), divide(a.z * length, l)};
}

constexpr size_t INSECT_VERTICES = 472;
constexpr size_t INSECT_FACES = 848;

struct Builder {
    std::array<Vec, INSECT_VERTICES> vertices{};
    std::array<std::array<int, 3>, INSECT_FACES> faces{};
    int vertex_count = 0;
    int face_count = 0;
    int piece_first_vertex = 0;
    int piece_first_face = 0;

    constexpr int add_vertex(Vec v) {
        vertices[static_cast<size_t>(vertex_count)] = v;
        return vertex_count++;
    }
    // Vertex indices within the current piece.
    constexpr void add_face(int a, int b, int c) {
        const int base = piece_first_vertex;
        faces[static_cast<size_t>(face_count++)] = {base + a, base + b, base + c};
    }
    constexpr void begin_piece() {
        piece_first_vertex = vertex_count;
        piece_first_face = face_count;
    }
    // Winds every face of the piece so that its normal points out of it, or
    // into it: the pieces are convex, so the centre decides.
    constexpr void end_piece(bool inward) {
        Vec sum{0, 0, 0};
        const int n = vertex_count - piece_first_vertex;
        for (int i = piece_first_vertex; i < vertex_count; ++i) sum = sum + vertices[static_cast<size_t>(i)];
        for (int f = piece_first_face; f < face_count; ++f) {
            std::array<int, 3>& face = faces[static_cast<size_t>(f)];
            const Vec a = vertices[static_cast<size_t>(face[0])], b = vertices[static_cast<size_t>(face[1])],
                      c = vertices[static_cast<size_t>(face[2])];
            const Vec normal = cross(b - a, c - a);
            const Vec corners = a + b + c;
            const Vec out = {corners.x * n - 3 * sum.x, corners.y * n - 3 * sum.y, corners.z * n - 3 * sum.z};
            if ((dot(normal, out) < 0) != inward) {
                const int t = face[1];
                face[1] = face[2];
                face[2] = t;
            }
        }
    }
};

// A leg or antenna segment: a long thin tetrahedron from `inner` to `outer`,
// its short edges across each other; the vertex and face order of the leg
// segment that opens the description.
constexpr void add_stick(Builder& b, Vec inner, Vec outer, int64_t inner_width, int64_t outer_width, bool inward) {
    const Vec axis = outer - inner;
    const Vec reference = (axis.y * axis.y > axis.x * axis.x) ? Vec{1000, 0, 0} : Vec{0, 1000, 0};
    const Vec across = with_length(cross(axis, reference), inner_width / 2);
    const Vec other = with_length(cross(axis, across), outer_width / 2);
    b.begin_piece();
    b.add_vertex(outer + other);
    b.add_vertex(inner + across);
    b.add_vertex(inner - across);
    b.add_vertex(outer - other);
    b.add_face(3, 0, 1);
    b.add_face(2, 3, 1);
    b.add_face(2, 1, 0);
    b.add_face(3, 2, 0);
    b.end_piece(inward);
}

// An ellipsoid around `centre` with pole axis `a` and equator axes `p`, `q`:
// two poles and `rings` rings of `segments` vertices, all faces triangles.
constexpr void add_ellipsoid(Builder& b, Vec centre, Vec a, Vec p, Vec q, int rings, int segments, bool inward) {
    b.begin_piece();
    b.add_vertex(centre + a);
    for (int r = 1; r <= rings; ++r) {
        const int theta = (r * 512 + (rings + 1) / 2) / (rings + 1);
        const int64_t ct = COS_TABLE[static_cast<size_t>(theta)], st = SIN_TABLE[static_cast<size_t>(theta)];
        for (int s = 0; s < segments; ++s) {
            const int phi = (s * 1024 + segments / 2) / segments;
            const int64_t cp = COS_TABLE[static_cast<size_t>(phi)], sp = SIN_TABLE[static_cast<size_t>(phi)];
            const int64_t k = 1 << 20;
            b.add_vertex(centre + Vec{divide(a.x * ct * 1024 + p.x * st * cp + q.x * st * sp, k),
                                      divide(a.y * ct * 1024 + p.y * st * cp + q.y * st * sp, k),
                                      divide(a.z * ct * 1024 + p.z * st * cp + q.z * st * sp, k)});
        }
    }
    b.add_vertex(centre - a);
    const auto ring = [segments](int r, int s) { return 1 + (r - 1) * segments + s % segments; };
    const int last = 1 + rings * segments;
    for (int s = 0; s < segments; ++s) b.add_face(0, ring(1, s), ring(1, s + 1));
    for (int r = 1; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            b.add_face(ring(r, s), ring(r + 1, s), ring(r + 1, s + 1));
            b.add_face(ring(r, s), ring(r + 1, s + 1), ring(r, s + 1));
        }
    }
    for (int s = 0; s < segments; ++s) b.add_face(last, ring(rings, s + 1), ring(rings, s));
    b.end_piece(inward);
}

// A wing: a flat ellipsoid whose poles lie on its thin axis, so that its
// outline is a smooth 19-sided ellipse; `length` is the half-span vector,
// the chord runs along the body.
constexpr void add_wing(Builder& b, Vec centre, Vec length, int64_t chord, int64_t thickness) {
    const Vec body{1000, 0, 0};
    const Vec normal = with_length(cross(length, body), thickness);
    const Vec width = with_length(cross(normal, length), chord);
    add_ellipsoid(b, centre, normal, length, width, 2, 19, true);
}

struct Leg {
    Vec hip, knee, foot;
};

constexpr ObjectDescription<INSECT_VERTICES, INSECT_FACES> make_insect_description() {
    Builder b;
    // The leg segment that opens the description, as given.
    b.begin_piece();
    b.add_vertex({1059, 157, -1126});
    b.add_vertex({1161, -139, -386});
    b.add_vertex({1092, -131, -360});
    b.add_vertex({991, 164, -1100});
    b.add_face(3, 0, 1);
    b.add_face(2, 3, 1);
    b.add_face(2, 1, 0);
    b.add_face(3, 2, 0);
    b.end_piece(false);
    // Its mirror image on the other side.
    b.begin_piece();
    for (int i = 0; i < 4; ++i) b.add_vertex(mirror_z(b.vertices[static_cast<size_t>(i)]));
    b.add_face(3, 0, 1);
    b.add_face(2, 3, 1);
    b.add_face(2, 1, 0);
    b.add_face(3, 2, 0);
    b.end_piece(false);

    // Front legs' lower segments, then the middle and hind legs (hip, knee,
    // foot on the −z side; the +z side mirrors them).
    const Vec front_knee{1025, 160, -1113}, front_foot{1480, 1380, -1240};
    add_stick(b, front_knee, front_foot, 80, 36, false);
    add_stick(b, mirror_z(front_knee), mirror_z(front_foot), 80, 36, false);
    constexpr Leg LEGS[2] = {{{650, 150, -400}, {520, 230, -1160}, {380, 1520, -1280}},
                             {{220, 180, -360}, {-330, 190, -1120}, {-940, 1620, -1250}}};
    for (const Leg& leg : LEGS) {
        for (int side = 0; side < 2; ++side) {
            const Vec hip = side ? mirror_z(leg.hip) : leg.hip;
            const Vec knee = side ? mirror_z(leg.knee) : leg.knee;
            const Vec foot = side ? mirror_z(leg.foot) : leg.foot;
            add_stick(b, hip, knee, 90, 70, false);
            add_stick(b, knee, foot, 80, 36, false);
        }
    }
    // Antennae, two segments each, wound inward.
    for (int side = 0; side < 2; ++side) {
        const int64_t z = side ? 1 : -1;
        add_stick(b, {1980, -430, 170 * z}, {2520, -1010, 460 * z}, 60, 40, true);
        add_stick(b, {2520, -1010, 460 * z}, {3040, -1420, 840 * z}, 40, 20, true);
    }

    // Thorax, abdomen, the two eyes: ellipsoids along the body, wound inward.
    add_ellipsoid(b, {700, 0, 0}, {760, 0, 0}, {0, 490, 0}, {0, 0, 470}, 6, 10, true);
    add_ellipsoid(b, {-1480, 60, 0}, {1560, 110, 0}, {-40, 430, 0}, {0, 0, 410}, 6, 10, true);
    for (int side = 0; side < 2; ++side) {
        const int64_t z = side ? 1 : -1;
        add_ellipsoid(b, {1730, -140, 330 * z}, {390, 0, 0}, {0, 410, 0}, {0, 0, 330}, 6, 10, true);
    }
    // Wings: two pairs raised up, out and back.
    for (int side = 0; side < 2; ++side) {
        const int64_t z = side ? 1 : -1;
        add_wing(b, {350, -1000, 560 * z}, {-560, -500, 560 * z}, 400, 40);
        add_wing(b, {-300, -900, 620 * z}, {-700, -400, 560 * z}, 340, 40);
    }

    // Every vertex and face slot filled, or the constant evaluation fails.
    if (b.vertex_count != static_cast<int>(INSECT_VERTICES) || b.face_count != static_cast<int>(INSECT_FACES))
        throw "insect counts";
    std::array<std::array<int16_t, 3>, INSECT_VERTICES> vertices{};
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vec v = b.vertices[i];
        vertices[i] = {static_cast<int16_t>(v.x), static_cast<int16_t>(v.y), static_cast<int16_t>(v.z)};
    }
    std::array<std::array<uint16_t, 3>, INSECT_FACES> faces{};
    for (size_t f = 0; f < faces.size(); ++f)
        for (size_t k = 0; k < 3; ++k) faces[f][k] = static_cast<uint16_t>(b.faces[f][k]);
    return pack_description(vertices, faces);
}

constexpr auto INSECT_DESCRIPTION_BYTES = make_insect_description();

}  // namespace

const uint8_t* const INSECT_DESCRIPTION = INSECT_DESCRIPTION_BYTES.data();
