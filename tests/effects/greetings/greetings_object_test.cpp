/*
 * Checks the packed greetings object in two ways: as raw data and as the mesh built from it.
 * unpack decodes the bytes independently of build_mesh, and the first two tests use its result to
 * check size, extents, closedness and winding. The last test sends the same bytes through
 * allocate_mesh_buffers and build_mesh and looks at the counts, radius and vertex normals.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "effects/greetings/greetings.h"
#include "tests/support.h"

namespace {

struct Unpacked {
    std::vector<std::array<int64_t, 3>> vertices;
    std::vector<std::array<int, 3>> faces;
};

// The layout is a vertex count, three 16-bit coordinates per vertex, a face count, then three
// 16-bit vertex indices per face. The caller must pass complete data, since no length is checked.
Unpacked unpack(const uint8_t* d) {
    // Reads low byte first and unsigned. Coordinates are cast to int16_t afterwards, so 0xFF4B
    // becomes -181, while counts and indices stay unsigned.
    const auto read16 = [&d](size_t at) { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); };
    Unpacked u;
    const size_t v = read16(0);
    for (size_t i = 0; i < v; ++i)
        u.vertices.push_back({static_cast<int16_t>(read16(2 + 6 * i)), static_cast<int16_t>(read16(4 + 6 * i)),
                              static_cast<int16_t>(read16(6 + 6 * i))});
    // With 514 vertices the face count sits at byte 3086.
    const size_t base = 2 + 6 * v;
    const size_t f = read16(base);
    for (size_t i = 0; i < f; ++i)
        u.faces.push_back({read16(base + 2 + 6 * i), read16(base + 4 + 6 * i), read16(base + 6 + 6 * i)});
    return u;
}

TEST(GreetingsObject, Has514VerticesAnd1024FacesWithinItsExtents) {
    const Unpacked u = unpack(GREETINGS_OBJECT.data());
    ASSERT_EQ(u.vertices.size(), 514u);
    ASSERT_EQ(u.faces.size(), 1024u);
    // Two counts of 2 bytes plus 3084 and 6144 make 9232, so nothing may follow the last face.
    EXPECT_EQ(GREETINGS_OBJECT.size(), 4u + 6 * 514 + 6 * 1024);
    std::array<int64_t, 3> low{}, high{};
    for (const auto& v : u.vertices)
        for (size_t k = 0; k < 3; ++k) low[k] = std::min(low[k], v[k]), high[k] = std::max(high[k], v[k]);
    // Reaching its half extents on at least one side, never beyond them.
    const std::array<int64_t, 3> half{181, 184, 102};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_GE(low[k], -half[k]) << k;
        EXPECT_LE(high[k], half[k]) << k;
        EXPECT_EQ(std::max(-low[k], high[k]), half[k]) << k;
        // Integer division gives limits of 162, 165 and 91 for the shorter side.
        EXPECT_GT(std::min(-low[k], high[k]), half[k] * 9 / 10) << k;  // flattened, not lopsided
    }
}

TEST(GreetingsObject, IsClosedAndWoundOutward) {
    const Unpacked u = unpack(GREETINGS_OBJECT.data());
    // Every edge is shared by exactly two faces that run along it in opposite
    // directions: closed, and wound the same way throughout.
    std::map<std::pair<int, int>, int> directed;
    for (const auto& f : u.faces)
        for (int k = 0; k < 3; ++k) {
            // A repeated index would collapse the face to a line.
            ASSERT_NE(f[static_cast<size_t>(k)], f[static_cast<size_t>((k + 1) % 3)]);
            ++directed[{f[static_cast<size_t>(k)], f[static_cast<size_t>((k + 1) % 3)]}];
        }
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
        // count() looks the reverse edge up without inserting it; operator[] would change the map
        // during the loop.
        EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }
    // 3072 directed edges are 1536 shared ones, and 514 - 1536 + 1024 = 2, as for a sphere.
    EXPECT_EQ(directed.size(), 3u * 1024);
    // Every face's normal points away from the centre, and the enclosed volume is positive.
    int64_t volume6 = 0;
    for (const auto& f : u.faces) {
        const auto& a = u.vertices[static_cast<size_t>(f[0])];
        const auto& b = u.vertices[static_cast<size_t>(f[1])];
        const auto& c = u.vertices[static_cast<size_t>(f[2])];
        const int64_t e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const int64_t n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // The corner sum is three times the face's centre, which leaves the sign unchanged. A face
        // without area gives 0 and fails.
        EXPECT_GT(n[0] * (a[0] + b[0] + c[0]) + n[1] * (a[1] + b[1] + c[1]) + n[2] * (a[2] + b[2] + c[2]), 0);
        // Adds six times the signed volume of the tetrahedron between the origin and this face.
        volume6 += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    // Close to the ellipsoid's 4/3·π·181·184·102 (times 6 for the triple products).
    EXPECT_NEAR(static_cast<double>(volume6) / 6.0, 4.0 / 3.0 * 3.14159265 * 181 * 184 * 102, 0.08 * 14.2e6);
}

TEST(GreetingsObject, BuildsASmoothMeshOfRadius186) {
    TestDemo t;
    // The description is set first, then the buffers are allocated, and only then does build_mesh
    // fill them.
    t.demo.polygon.current_description = GREETINGS_OBJECT.data();
    allocate_mesh_buffers(t.demo.host, t.demo.polygon);
    build_mesh(t.demo.polygon);
    const MeshObject& m = t.demo.polygon.mesh;
    EXPECT_EQ(*m.vertices.count, 514u);
    EXPECT_EQ(*m.faces.count, 1024u);
    EXPECT_EQ(m.radius, 186);
    // Vertex normals point outward, the way the vertex lies from the centre.
    for (uint32_t i = 0; i < *m.vertices.count; ++i) {
        const MeshVertex& v = m.vertices.entries[i];
        const MeshVertex& n = m.vertex_normals[i];
        // Only the direction is tested, not the normal's length. Widening to int64_t comes before
        // the multiplication, so the products cannot overflow a narrower type.
        EXPECT_GT(int64_t{v.x} * n.x + int64_t{v.y} * n.y + int64_t{v.z} * n.z, 0) << i;
    }
}

}  // namespace
