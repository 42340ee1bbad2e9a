/*
 * Checks the mesh side of the polygon code with exact integer results: face normals kept once
 * each, the rounding of normal components, integer square roots, and the allocation of the mesh
 * buffers. The first test works on a MeshDemo, whose constructor has already taken those buffers.
 * The last starts from a plain TestDemo and takes them itself, so that a chosen request can fail.
 * The arithmetic tests need no demo at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "tests/polygon/polygon_support.h"

namespace {

TEST(Mesh, EqualNormalsShareAnEntryAndNeighboursStayApart) {
    MeshDemo t;
    CountedList<MeshVertex>& normals = t.polygon().mesh.face_normals;
    std::vector<uint32_t> table(FACE_NORMAL_SLOTS);
    // The index gets a raw pointer to the slots, so the vector must outlive it; the vector also
    // starts them at zero.
    FaceNormalIndex index(normals, table.data());
    // Each normal is paired with the entry number it must get: a new one takes the next number, a
    // repeat its first one, even after others were added.
    const std::pair<std::array<int32_t, 3>, uint32_t> cases[] = {
        {{0, 0, 1024}, 0}, {{0, 0, 1024}, 0}, {{0, 0, 1023}, 1}, {{1, 0, 1024}, 2},
        {{-3, 700, 12}, 3}, {{0, 0, 1023}, 1}, {{-3, 700, 12}, 3},
    };
    for (const auto& [n, at] : cases) EXPECT_EQ(index.find_or_add(n[0], n[1], n[2]), at);
    EXPECT_EQ(*normals.count, 4u);
    // Entry 3 is (-3, 700, 12), and xy holds the product of its first two components.
    EXPECT_EQ(normals.entries[3].xy, -2100);

    // Two coplanar triangles of one square share their normal.
    t.build({{{0, 0, 0}, {0, 100, 0}, {100, 0, 0}, {100, 100, 0}}, {{0, 1, 2}, {2, 1, 3}, {0, 2, 1}}});
    // The count falls from 4 to 2, so a build starts the list of normals afresh.
    EXPECT_EQ(*t.polygon().mesh.face_normals.count, 2u);
    EXPECT_EQ(t.polygon().mesh.faces.entries[1].normal, 0);
    // The third face is the first with its winding reversed, so its normal points the other way
    // and needs its own entry.
    EXPECT_EQ(t.polygon().mesh.faces.entries[2].normal, 1);
}

TEST(Mesh, VertexNormalShrinkAndCoarseSums) {
    // The amount taken off is c / 32 rounded down, hence the asymmetry: 1000 loses 31, while -1000
    // loses -32 and gives -968.
    const std::pair<int32_t, int32_t> shrinks[] = {{-1000, -968}, {1000, 969}, {1024, 992}, {-1024, -992}, {0, 0}, {-1, 0}};
    for (const auto& [c, shrunk] : shrinks) EXPECT_EQ(shrink_normal_component(c), shrunk) << c;
    // The sum (4, 1, 2) has integer length 4.
    EXPECT_EQ(normalise(4, 1, 2), (std::array<int32_t, 3>{1024, 256, 512}));
    // A zero sum has length 0 and must come back as zeros.
    EXPECT_EQ(normalise(0, 0, 0), (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(shrink_normal_component(1024), 992);
    EXPECT_EQ(shrink_normal_component(256), 248);
    EXPECT_EQ(shrink_normal_component(512), 496);
}

TEST(Mesh, IntegerSquareRoots) {
    const std::pair<uint32_t, uint32_t> roots32[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {1048575, 1023},
                                                     {1048576, 1024}, {4294967295u, 65535}, {4294836225u, 65535}};
    for (const auto& [n, r] : roots32) EXPECT_EQ(integer_sqrt32(n), r) << n;
    const std::pair<uint64_t, uint64_t> roots64[] = {
        {0, 0}, {(1ull << 58) - 1, (1ull << 29) - 1}, {1ull << 58, 1ull << 29}, {~0ull, 4294967295ull}};
    for (const auto& [n, r] : roots64) EXPECT_EQ(integer_sqrt64(n), r) << n;
    std::mt19937_64 random(3);
    for (int k = 0; k < 2000; ++k) {
        const uint64_t n = random() >> (random() % 40);
        const uint64_t r = integer_sqrt64(n);
        ASSERT_TRUE(r * r <= n && (r + 1) * (r + 1) > n) << n;
        const uint32_t n32 = static_cast<uint32_t>(n);
        // Held in 64 bits so that (r32 + 1)² cannot wrap when the root is 65535.
        const uint64_t r32 = integer_sqrt32(n32);
        ASSERT_TRUE(r32 * r32 <= n32 && (r32 + 1) * (r32 + 1) > n32) << n32;
    }
}

// The root is monotonic in its input, so the roots at the two ends of every
// run [k², (k + 1)² − 1] being k proves it for every 32-bit input.
TEST(Mesh, IntegerSquareRootsAtEveryRunsEnds) {
    for (uint64_t k = 0; k <= 65535; ++k) {
        ASSERT_EQ(integer_sqrt32(static_cast<uint32_t>(k * k)), k);
        ASSERT_EQ(integer_sqrt32(static_cast<uint32_t>((k + 1) * (k + 1) - 1)), k);
    }
    // Past 2^52 the input no longer fits a double: roots next to squares there.
    for (uint64_t k : {67108864ull, 67108865ull, 123456789ull, 3037000499ull, 4294967295ull}) {
        const uint64_t square = k * k;
        EXPECT_EQ(integer_sqrt64(square), k) << k;
        EXPECT_EQ(integer_sqrt64(square - 1), k - 1) << k;
        if (k < 4294967295ull) {
            EXPECT_EQ(integer_sqrt64(square + 2 * k), k) << k;  // (k + 1)² − 1
        }
    }
}

TEST(Mesh, BuffersComeInOrderAndAShortageEndsWithTheMessage) {
    const uint32_t total = std::accumulate(MESH_BUFFER_BYTES.begin(), MESH_BUFFER_BYTES.end(), 0u);
    EXPECT_EQ(total, 1120012u);
    // Fails the first, sixth and eleventh buffer in turn.
    for (int failing = 1; failing <= 11; failing += 5) {
        std::ostringstream console;
        HostOptions o = test_options();
        o.console = &console;
        o.fail_alloc = 3 + static_cast<uint64_t>(failing);  // after the three blocks of TestDemo
        // A MeshDemo would allocate in its constructor, outside the try below.
        TestDemo t(o);
        int code = -1;
        try {
            allocate_mesh_buffers(t.demo.host, t.demo.polygon);
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 1);
        // The console shows CR LF as a line end; the host's Cause: line follows.
        EXPECT_EQ(console.str(), "D\u00e9sol\u00e9, il manque de la m\u00e9moire (?!?)\nCause: --fail-alloc " +
                                     std::to_string(o.fail_alloc) + " made that block request (" +
                                     std::to_string(MESH_BUFFER_BYTES[static_cast<size_t>(failing - 1)]) +
                                     " bytes) fail, as asked\n");
        // The failed request is counted and none follows it.
        EXPECT_EQ(t.host.allocation_stack().requests(), 3u + static_cast<uint64_t>(failing));
    }
}

}  // namespace
