#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "tests/polygon/polygon_support.h"

namespace {

// Recomputes each entry in long double and truncates it towards zero, then overrides the five that
// break this rule. At 916 the sine gives about -629.997, which truncates to -629, while the table
// holds -630.
TEST(AngleTables, TruncatedSinesWithTheirFiveOwnEntries) {
    const std::pair<int, int> cos_own[] = {{512, -1023}};
    const std::pair<int, int> sin_own[] = {{256, 1023}, {768, -1023}, {916, -630}, {920, -610}};
    for (int i = 0; i < ANGLE_UNITS; ++i) {
        const long double a = 2.0L * 3.141592653589793238462643383279502884L * i / 1024.0L;
        int c = static_cast<int>(std::trunc(1024.0L * std::cos(a)));
        int s = static_cast<int>(std::trunc(1024.0L * std::sin(a)));
        if (i == 256 || i == 768) c = 0;
        if (i == 0 || i == 512) s = 0;
        for (const auto& [k, value] : cos_own)
            if (i == k) c = value;
        for (const auto& [k, value] : sin_own)
            if (i == k) s = value;
        ASSERT_EQ(COS_TABLE[static_cast<size_t>(i)], c) << i;
        ASSERT_EQ(SIN_TABLE[static_cast<size_t>(i)], s) << i;
        if (i != 0) {
            ASSERT_LT(std::abs(COS_TABLE[static_cast<size_t>(i)]), 1024) << i;
        }
    }
    EXPECT_EQ(COS_TABLE[0], 1024);
}

TEST(RotationMatrix, ZeroAndFullTurnsGiveTheIdentity) {
    // 1024 units make a full turn, so -1024, 1024 and 2048 must give the same matrix as 0.
    const std::array<int16_t, 3> angles[] = {{0, 0, 0}, {1024, 0, 0}, {0, 1024, -1024}, {2048, 1024, 0}};
    for (const auto& a : angles) {
        const RotationMatrix m = build_rotation_matrix(a[0], a[1], a[2]);
        for (size_t r = 0; r < 3; ++r) {
            const MatrixRow& row = m.rows[r];
            EXPECT_EQ(row.m0, r == 0 ? 1024 : 0);
            EXPECT_EQ(row.m1, r == 1 ? 1024 : 0);
            EXPECT_EQ(row.m2, r == 2 ? 1024 : 0);
            EXPECT_EQ(row.p, row.m0 * row.m1);
        }
    }
}

TEST(RotationMatrix, RowProductEqualsTheThreeTermProduct) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> angle(-2048, 2047), coordinate(-3100, 3100);
    for (int k = 0; k < 200; ++k) {
        const RotationMatrix m = build_rotation_matrix(static_cast<int16_t>(angle(random)),
                                                       static_cast<int16_t>(angle(random)),
                                                       static_cast<int16_t>(angle(random)));
        const int32_t x = coordinate(random), y = coordinate(random), z = coordinate(random);
        // The fourth field is x*y, as each row carries p = m0*m1. Since (m0 + y)*(m1 + x) = m0*x +
        // m1*y + m0*m1 + x*y, the two stored products allow a row to be applied with two
        // multiplications instead of three. Both must stay in step with their factors.
        const MeshVertex v{x, y, z, x * y};
        for (const MatrixRow& r : m.rows) ASSERT_EQ(row_product(r, v), r.m0 * x + r.m1 * y + r.m2 * z);
    }
    // A quarter turn about z: x goes to y.
    const RotationMatrix q = build_rotation_matrix(0, 0, 256);
    // 1023 and not 1024, because the sine table holds 1023 at 256: a quarter turn shortens a
    // vector slightly.
    EXPECT_EQ(q.rows[0].m1, -1023);
    EXPECT_EQ(q.rows[1].m0, 1023);
}

// The triangle (0,0,0), (0,100,0), (100,0,0): faces the viewer at the origin.
DescriptionData facing_triangle() { return {{{0, 0, 0}, {0, 100, 0}, {100, 0, 0}}, {{0, 1, 2}}}; }

// At depth 1024 an offset counts one to one in pixels. The centre is at 160 + 100 = 260, and each
// vertex adds its position with the offset in it again: 260 + 100 + 0 = 360 for the first, 260 +
// 100 + 100 = 460 for the third.
TEST(Transform, TheCentreEntersTheScreenPositionTwice) {
    MeshDemo t;
    t.build(facing_triangle());
    PolygonState& p = t.polygon();
    p.view_offset = {100, 0, 1024};
    t.transform();
    // Centre (260, 100); the origin vertex at 360, (100, 0, 0) at 460.
    EXPECT_EQ(p.work.projected[0].x, 360);
    EXPECT_EQ(p.work.projected[0].y, 100);
    EXPECT_EQ(p.work.projected[0].z, 1024);
    EXPECT_EQ(p.work.projected[2].x, 460);
    EXPECT_EQ(p.work.projected[1].y, 200);
    ASSERT_EQ(p.draw_list.count, 1u);
    // The key is the negated sum of the three corner depths, held as unsigned. A farther face has
    // a smaller key, so an ascending sort puts it first.
    EXPECT_EQ(p.draw_list.entries[0].key, static_cast<uint32_t>(-3 * 1024));
    const TriangleVertex* tri = p.draw_list.triangles;
    EXPECT_EQ(tri[0].x, 360);
    EXPECT_EQ(tri[2].x, 460);
    // A normal straight at the viewer maps to the middle of the light map.
    EXPECT_EQ(p.work.texels[0].u, 128);
    EXPECT_EQ(p.work.texels[0].v, 128);
}

TEST(Transform, NearLimitOfTheWholeObject) {
    // Radius 100: a centre depth of -1101 gives -1001 and adds nothing
    // without touching a vertex; -1100 goes on to the screen test.
    const std::pair<int32_t, bool> cases[] = {{-1101, false}, {-1100, true}};
    for (const auto& [depth, transformed] : cases) {
        MeshDemo t;
        t.build(facing_triangle());
        PolygonState& p = t.polygon();
        ASSERT_EQ(p.mesh.radius, 100);
        p.view_offset = {0, 0, depth};
        // A marker that shows whether the vertices were written: the transform would give this one
        // the depth -1100.
        p.work.projected[0] = {-7, -7, -7};
        t.transform();
        EXPECT_EQ(p.work.projected[0].z != -7, transformed) << depth;
        EXPECT_EQ(p.draw_list.count, 0u);  // every corner is behind the near limit
    }
}

TEST(Transform, OffScreenObjectsAreRejectedByTheirSphere) {
    // Depth 1024: the centre lands at (160 + x, 100 + y), the radius is 100.
    const std::pair<std::array<int32_t, 3>, bool> cases[] = {
        {{-260, 0, 1024}, true}, {{-261, 0, 1024}, false}, {{0, 199, 1024}, true}, {{0, 200, 1024}, false}};
    // The sphere may just touch the screen. With x = -260 the centre is at -100 and the right edge
    // at 0, the first column; -261 ends at -1. With y = 199 the centre is at 299 and the top edge
    // at 199, the last row; 200 starts below it.
    for (const auto& [offset, appended] : cases) {
        MeshDemo t;
        t.build(facing_triangle());
        t.polygon().view_offset = offset;
        t.transform();
        EXPECT_EQ(t.polygon().draw_list.count, appended ? 1u : 0u) << offset[0] << "," << offset[1];
    }
}

TEST(Transform, BackFacesGoEdgeOnFacesPassNearCornersDropTheirFace) {
    MeshDemo t;
    t.build({{{0, 0, 0}, {0, 100, 0}, {100, 0, 0}, {0, 0, -1020}, {0, 0, 100}},
             {
                 {0, 2, 1},  // faces away
                 {3, 1, 2},  // faces the viewer, one corner at depth 4
                 {0, 1, 4},  // edge-on: its plane holds the viewer's axis
                 {0, 1, 2},  // faces the viewer
             }});
    PolygonState& p = t.polygon();
    p.view_offset = {0, 0, 1024};
    t.transform();
    ASSERT_EQ(p.work.projected[3].z, 4);
    ASSERT_EQ(p.draw_list.count, 2u);
    // The dropped face's records were overwritten by the next face's.
    EXPECT_EQ(p.draw_list.entries[0].triangle, 0u);
    // The triangle number counts the faces kept, not those in the description: the fourth face
    // becomes triangle 1 and owns records 3 to 5.
    EXPECT_EQ(p.draw_list.entries[1].triangle, 1u);
    EXPECT_EQ(p.draw_list.entries[0].key, static_cast<uint32_t>(-(1024 + 1024 + 1124)));
    EXPECT_EQ(p.draw_list.triangles[3].x, p.work.projected[0].x);
    EXPECT_EQ(p.draw_list.triangles[5].x, p.work.projected[2].x);
}

TEST(Transform, ProjectionIsTheIntegerDivisionForEveryDepth) {
    // Vertices spread from the near limit to far away, turned at random;
    // each projects to the centre plus x / d and y / d truncated, d = max(z, 5).
    std::mt19937 random(11);
    std::uniform_int_distribution<int> angle(-2048, 2047), coordinate(-9000, 9000);
    DescriptionData d;
    for (int i = 0; i < 500; ++i)
        d.vertices.push_back({static_cast<int16_t>(coordinate(random)), static_cast<int16_t>(coordinate(random)),
                              static_cast<int16_t>(coordinate(random) / (1 + i % 40))});
    d.faces.push_back({0, 1, 2});
    for (int view = 0; view < 20; ++view) {
        MeshDemo t;
        t.build(d);
        PolygonState& p = t.polygon();
        // The view straight ahead (the object turned instead), so that the
        // object stays in front at every distance.
        p.object_angles = {static_cast<int16_t>(angle(random)), static_cast<int16_t>(angle(random)),
                           static_cast<int16_t>(angle(random))};
        p.view_offset = {0, 0, 1000 * view};
        t.transform();
        const RotationMatrix& o = p.object_matrix;
        const RotationMatrix& v = p.view_matrix;
        const std::array<int32_t, 3> at = p.view_offset;
        const auto centre = [&](const MatrixRow& r) { return r.m0 * at[0] + r.m1 * at[1] + r.m2 * at[2]; };
        const int32_t cx = centre(v.rows[0]), cy = centre(v.rows[1]), cz = centre(v.rows[2]) >> 10;
        const int32_t scx = cx / std::max(cz, 16) + 160, scy = cy / std::max(cz, 16) + 100;
        for (uint32_t i = 0; i < *p.mesh.vertices.count; ++i) {
            const MeshVertex& m = p.mesh.vertices.entries[i];
            const int32_t x = row_product(o.rows[0], m) + cx, y = row_product(o.rows[1], m) + cy;
            const int32_t z = (row_product(o.rows[2], m) >> 10) + cz;
            const int32_t depth = std::max(z, NEAREST_DEPTH);
            ASSERT_EQ(p.work.projected[i].z, z) << i << " at view " << view;
            ASSERT_EQ(p.work.projected[i].x, static_cast<int16_t>(x / depth + scx)) << i << " at view " << view;
            ASSERT_EQ(p.work.projected[i].y, static_cast<int16_t>(y / depth + scy)) << i << " at view " << view;
        }
    }
}

TEST(LightMap, TexelsOfTheLitSphere) {
    // The fill value marks texels the builder leaves alone. At 90 it is below the 116 of the
    // centre, so it cannot win the search for the brightest texel.
    std::vector<uint8_t> texture(65536, 0x5A);
    build_light_map(texture.data());
    const auto texel = [&](int u, int v) { return texture[static_cast<size_t>(v * 256 + u)]; };
    EXPECT_EQ(texel(128, 128), 116);
    EXPECT_EQ(texel(0, 128), 23);
    EXPECT_EQ(texel(255, 128), 247);  // facing away from the light: wrapped
    EXPECT_EQ(texel(0, 0), 0x5A);     // outside the disc
    EXPECT_EQ(texel(255, 255), 0x5A);
    // The highlight is up and to the left.
    const auto brightest = std::max_element(texture.begin(), texture.end(),
                                            [](uint8_t a, uint8_t b) { return (a < 128 ? a : 0) < (b < 128 ? b : 0); });
    // The search counts bytes from 128 up as 0, since wrapped values such as 247 would otherwise
    // win. The remainder by 256 is the column, the quotient the row.
    const auto at = brightest - texture.begin();
    EXPECT_LT(at % 256, 128);
    EXPECT_LT(at / 256, 128);
}

TEST(DrawList, SortIsStableAndUnsignedFarFirst) {
    MeshDemo t;
    DrawList& list = t.polygon().draw_list;
    // Depth sums 15, 16, 16, 3000, 70000, 16 (keys are their negations).
    const int32_t sums[] = {15, 16, 16, 3000, 70000, 16, 255, 256, 65536};
    // Each entry carries its starting position, so the result shows the order of equal keys: the
    // sums of 16 at 1, 2 and 5 must stay in that order. As unsigned, -70000 is the smallest key,
    // so entry 4 comes first.
    for (uint32_t i = 0; i < std::size(sums); ++i) list.entries[i] = {static_cast<uint32_t>(-sums[i]), i};
    list.count = static_cast<uint32_t>(std::size(sums));
    sort_draw_list(list);
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < list.count; ++i) order.push_back(list.entries[i].triangle);
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 8, 3, 7, 6, 1, 2, 5, 0}));
}

// Keys whose bytes vary only in some positions (so some passes have one
// bucket) must come out as a stable sort of the whole key would leave them.
TEST(DrawList, SortMatchesAStableSortWhateverBytesTheKeysShare) {
    struct Case {
        uint32_t varying_bytes;  // mask of the key bits that differ
        uint32_t fixed;
        uint32_t every;  // one key in this many varies, the rest equal `fixed`
    };
    const Case cases[] = {{0x00000000, 0xFFFFFF00, 1}, {0x000000FF, 0xFFFFFF00, 1}, {0x0000FF0F, 0xFFFF0000, 1},
                          {0x00FF0000, 0xFF000012, 1}, {0xFF0000FF, 0x00123400, 1}, {0xFFFFFFFF, 0, 1},
                          {0xFF00FF00, 0x00120034, 7}, {0x00FFFF00, 0xFF000000, 30}};
    for (const Case& c : cases) {
        MeshDemo t;
        DrawList& list = t.polygon().draw_list;
        std::vector<DrawListEntry> expected;
        uint32_t seed = 12345;
        for (uint32_t i = 0; i < 300; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Few distinct values, so equal keys test the stability.
            const uint32_t varying = ((seed >> 16) | (seed << 16)) & c.varying_bytes & 0xF3F3F3F3u;
            // The fixed bits lie outside the mask, so the OR cannot mix the two. With 0x000000FF
            // the extra mask leaves six free bits, at most 64 keys for 300 entries; with `every`
            // at 30, only 10 entries can differ from `fixed`.
            const uint32_t key = c.fixed | (i % c.every == 0 ? varying : 0);
            list.entries[i] = {key, i};
            expected.push_back({key, i});
        }
        list.count = 300;
        sort_draw_list(list);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const DrawListEntry& a, const DrawListEntry& b) { return a.key < b.key; });
        for (uint32_t i = 0; i < 300; ++i) {
            SCOPED_TRACE(::testing::Message() << "case " << &c - cases << ", entry " << i);
            ASSERT_EQ(list.entries[i].key, expected[i].key);
            ASSERT_EQ(list.entries[i].triangle, expected[i].triangle);
        }
    }
}

TEST(DrawList, AnEmptyListIsLeftAlone) {
    MeshDemo t;
    DrawList& list = t.polygon().draw_list;
    // With a count of 0 both arrays hold only leftovers, which the sort may neither move nor
    // overwrite.
    list.entries[0] = {5, 9};
    list.scratch[0] = {6, 8};
    list.count = 0;
    sort_draw_list(list);
    std::vector<uint8_t> before(t.demo.render_buffer, t.demo.render_buffer + SCREEN_BYTES);
    draw_sorted_triangles(list, t.demo.render_buffer, t.demo.texture_buffer);
    EXPECT_EQ(list.entries[0].key, 5u);
    EXPECT_EQ(list.scratch[0].key, 6u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), t.demo.render_buffer));
}

TEST(DrawList, EqualDepthsDrawInFaceOrderSoTheLaterWins) {
    MeshDemo t;
    PolygonState& p = t.polygon();
    std::fill(t.demo.texture_buffer, t.demo.texture_buffer + 65536, uint8_t{1});
    t.demo.texture_buffer[0] = 2;
    TriangleVertex* tri = p.draw_list.triangles;
    // Two identical triangles, the second reading texel (0, 0).
    tri[0] = {10, 10, 5, 5}, tri[1] = {40, 10, 5, 5}, tri[2] = {10, 40, 5, 5};
    tri[3] = {10, 10, 0, 0}, tri[4] = {40, 10, 0, 0}, tri[5] = {10, 40, 0, 0};
    p.draw_list.entries[0] = {static_cast<uint32_t>(-30), 0};
    p.draw_list.entries[1] = {static_cast<uint32_t>(-30), 1};
    p.draw_list.count = 2;
    sort_draw_list(p.draw_list);
    draw_sorted_triangles(p.draw_list, t.demo.render_buffer, t.demo.texture_buffer);
    // Pixel (20, 20) is inside both triangles, since 20 + 20 is less than the 50 of their slanted
    // edge. A 1 here would mean the first triangle was drawn last.
    EXPECT_EQ(t.demo.render_buffer[20 * SCREEN_WIDTH + 20], 2);
}

}  // namespace
