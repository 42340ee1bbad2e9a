/*
 * Checks the built insect mesh as plain geometry, without drawing it. Each test builds its own
 * copy through the fixture. The checks go from totals and value ranges to the topology, where
 * edges prove the surface closed, joined vertices give the pieces and signed volumes give their
 * winding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>

#include "effects/insect/insect.h"
#include "tests/polygon/polygon_support.h"

namespace {

// The insect, built as the effect builds it.
struct Insect : MeshDemo {
    Insect() {
        demo.polygon.current_description = INSECT_DESCRIPTION;
        build_mesh(demo.polygon);
    }
    const MeshObject& mesh() { return demo.polygon.mesh; }
};

TEST(InsectMesh, CountsRadiusAndUnitNormals) {
    Insect t;
    EXPECT_EQ(*t.mesh().vertices.count, 472u);
    EXPECT_EQ(*t.mesh().faces.count, 848u);
    EXPECT_EQ(*t.mesh().face_normals.count, 629u);
    EXPECT_EQ(t.mesh().radius, 3459);
    for (uint32_t i = 0; i < *t.mesh().face_normals.count; ++i) {
        const MeshVertex& n = t.mesh().face_normals.entries[i];
        const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
        // A unit normal is scaled to about 1024, and the band leaves room for the rounding of its
        // integer components.
        ASSERT_TRUE(length >= 1022 && length <= 1028) << i << ": " << length;
        ASSERT_EQ(n.xy, n.x * n.y);
    }
}

TEST(InsectMesh, OpensWithTheGivenLegSegmentAndStaysInItsBox) {
    Insect t;
    const MeshVertex* v = t.mesh().vertices.entries;
    const std::array<int32_t, 3> first[] = {{1059, 157, -1126}, {1161, -139, -386}, {1092, -131, -360}, {991, 164, -1100}};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ((std::array<int32_t, 3>{v[i].x, v[i].y, v[i].z}), first[i]);
    // Four faces over vertices 0 to 3 make a tetrahedron. Face {3, 0, 1} runs from 1 to 3 and face
    // {2, 3, 1} from 3 to 1, the pairing that the closedness test below looks for.
    const std::array<int32_t, 3> faces[] = {{3, 0, 1}, {2, 3, 1}, {2, 1, 0}, {3, 2, 0}};
    for (size_t i = 0; i < 4; ++i) {
        const MeshFace& f = t.mesh().faces.entries[i];
        EXPECT_EQ((std::array<int32_t, 3>{f.i0, f.i1, f.i2}), faces[i]);
    }
    for (uint32_t i = 0; i < *t.mesh().vertices.count; ++i) {
        ASSERT_LE(std::abs(v[i].x), 3069) << i;
        ASSERT_LE(std::abs(v[i].y), 1687) << i;
        ASSERT_LE(std::abs(v[i].z), 1295) << i;
    }
}

TEST(InsectMesh, TwentyFourClosedPiecesHalfOfThemWoundInward) {
    Insect t;
    const uint32_t face_count = *t.mesh().faces.count;
    const MeshFace* faces = t.mesh().faces.entries;
    const MeshVertex* v = t.mesh().vertices.entries;
    // Closed and consistently wound: every edge is met once each way.
    std::map<std::pair<int, int>, int> edges;
    for (uint32_t f = 0; f < face_count; ++f) {
        const int c[3] = {faces[f].i0, faces[f].i1, faces[f].i2};
        for (int k = 0; k < 3; ++k) ++edges[{c[k], c[(k + 1) % 3]}];
    }
    for (const auto& [edge, n] : edges) {
        ASSERT_EQ(n, 1);
        ASSERT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }
    // Pieces: the vertices joined by faces; each piece's signed volume tells
    // its winding.
    std::vector<int> piece(*t.mesh().vertices.count);
    std::iota(piece.begin(), piece.end(), 0);
    // Follows the links up to the vertex that is its own parent, which stands for the whole piece.
    const auto root = [&](int a) {
        while (piece[static_cast<size_t>(a)] != a) a = piece[static_cast<size_t>(a)];
        return a;
    };
    for (uint32_t f = 0; f < face_count; ++f) {
        // Links root to root, so that whole groups merge. If both corners already share a root, it
        // is linked to itself and nothing changes.
        piece[static_cast<size_t>(root(faces[f].i1))] = root(faces[f].i0);
        piece[static_cast<size_t>(root(faces[f].i2))] = root(faces[f].i0);
    }
    std::map<int, double> volume;
    std::map<int, int> sizes;
    for (size_t i = 0; i < piece.size(); ++i) ++sizes[root(static_cast<int>(i))];
    for (uint32_t f = 0; f < face_count; ++f) {
        const MeshVertex &a = v[faces[f].i0], &b = v[faces[f].i1], &c = v[faces[f].i2];
        // Adds the signed volume of the tetrahedron between the face and the origin; over a closed
        // piece the parts outside it cancel. Doubles are needed, as 3069 · 1687 · 1295 is about
        // 6.7 billion, beyond 32 bits.
        volume[root(faces[f].i0)] += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                                      double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                                      double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) / 6;
    }
    ASSERT_EQ(volume.size(), 24u);
    std::multiset<std::pair<int, bool>> kinds;  // (vertices, wound inward)
    for (const auto& [p, vol] : volume) kinds.insert({sizes[p], vol < 0});
    // These four kinds cover the mesh: 4 + 4 + 12 + 4 = 24 pieces with 248 + 160 + 48 + 16 = 472
    // vertices.
    EXPECT_EQ(kinds.count({62, true}), 4u);   // body segments and eyes
    EXPECT_EQ(kinds.count({40, true}), 4u);   // wings
    EXPECT_EQ(kinds.count({4, false}), 12u);  // legs
    EXPECT_EQ(kinds.count({4, true}), 4u);    // antennae
    EXPECT_GT(volume[root(0)], 0);            // the opening leg segment points outward
}

}  // namespace
