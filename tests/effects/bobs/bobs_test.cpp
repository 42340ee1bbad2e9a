/*
 * Checks the bob effect from the bottom up: rotation and transform, projection, adding shapes into
 * a byte buffer, one scene step, and the angle and palette tables. Points take the same path
 * throughout: prepare_bob_products fills one product per point, transform_bob_points combines
 * these with a rotation from build_bob_rotation, project_bob_points turns the result into a screen
 * list, and draw_bobs adds a shape at listed points whose centre is in range. The products must be
 * ready before a transform or a scene step. Except in the comparison with floating-point turns,
 * expected values are exact, because rounding direction and wrapping are part of the result.
 */
#include "effects/bobs/bobs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <vector>

#include "effects/bobs/bob_tables.h"

namespace {

// Bytes per buffer row, so a centre offset is row * W + column.
constexpr int W = 320;

// --- rotation and transform ---------------------------------------------------

struct TransformCase {
    // Angles count 512 units to the full turn, so 128 is a quarter turn.
    int a1, a2, a3;
    int32_t tz;
    ObjectPoint point;
    ObjectPoint expected;
};

class BobTransform : public ::testing::TestWithParam<TransformCase> {};

TEST_P(BobTransform, KeepsTheExactRounding) {
    const TransformCase& c = GetParam();
    const ObjectPoint points[] = {c.point};
    int32_t product = 0;
    // The product depends on the point alone and not on the angles, so it is computed ahead and
    // must be passed on in the same order as the points.
    prepare_bob_products(points, 1, &product);
    ObjectPoint out{};
    transform_bob_points(build_bob_rotation(c.a1, c.a2, c.a3, 0, 0, c.tz), points, &product, 1, &out);
    EXPECT_EQ(out.x, c.expected.x);
    EXPECT_EQ(out.y, c.expected.y);
    EXPECT_EQ(out.z, c.expected.z);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BobTransform,
    ::testing::Values(
        // Zero angles: X = x, Y = y, Z = z + tz exactly, whatever the signs.
        TransformCase{0, 0, 0, 2200, {899, -2334, 763}, {899, -2334, 2963}},
        TransformCase{0, 0, 0, 2200, {-917, 1448, -1496}, {-917, 1448, 704}},
        TransformCase{0, 0, 0, -120, {-1, -1, -1}, {-1, -1, -121}},
        // A quarter turn of a3: X = y, Y = -x, exactly.
        TransformCase{0, 0, 128, 0, {-917, 1448, 7}, {1448, 917, 7}},
        // Angles 10, 20, 30: the rounding of the six-product form.
        TransformCase{10, 20, 30, 5000, {899, -2334, 763}, {-218, -2302, 6236}},
        TransformCase{10, 20, 30, 5000, {-917, 1448, -1496}, {-7, 1351, 3163}},
        TransformCase{10, 20, 30, 5000, {300, -7, 55}, {259, -101, 5127}}));

TEST(BobRotation, ZeroAnglesGive512TimesTheIdentity) {
    const BobRotation m = build_bob_rotation(0, 0, 0, 0, 0, 2200);
    EXPECT_EQ((std::array{m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz}),
              (std::array<int32_t, 9>{512, 0, 0, 0, 512, 0, 0, 0, 512}));
    // The transform subtracts these terms. At zero angles kx and ky vanish and kz is just -tz, so
    // z = 763 with tz = 2200 gives 763 + 2200 = 2963.
    EXPECT_EQ((std::array{m.kx, m.ky, m.kz}), (std::array<int32_t, 3>{0, 0, -2200}));
}

TEST(BobRotation, NegatesBeforeTheProduct) {
    // (-C2·S3) >> 9 and (-S1·C2) >> 9 round down: -179 and -62, not -178, -61.
    const BobRotation m = build_bob_rotation(10, 20, 30, 0, 0, 5000);
    EXPECT_EQ((std::array{m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz}),
              (std::array<int32_t, 9>{463, 196, -92, -179, 469, 101, 124, -62, 493}));
    // Each term is the product of the first two entries of its row, shifted down by 9 with floor
    // rounding: 463·196 = 90748 gives 177, -179·469 = -83951 gives -164, and 124·-62 = -7688 gives
    // -16. kz then also takes off tz: -16 - 5000 = -5016.
    EXPECT_EQ((std::array{m.kx, m.ky, m.kz}), (std::array<int32_t, 3>{177, -164, -5016}));
}

TEST(BobRotation, TurnsByMinusA1ThenMinusA2ThenMinusA3) {
    // M = Rz(-a3)·Ry(-a2)·Rx(-a1), within the rounding of 9-bit products.
    const auto rx = [](double a, double v[3]) {
        // Both new coordinates are computed before either is stored, because each needs both old
        // values. The two lambdas below keep the same order.
        const double y = v[1] * std::cos(a) - v[2] * std::sin(a), z = v[1] * std::sin(a) + v[2] * std::cos(a);
        v[1] = y, v[2] = z;
    };
    const auto ry = [](double a, double v[3]) {
        const double x = v[0] * std::cos(a) + v[2] * std::sin(a), z = -v[0] * std::sin(a) + v[2] * std::cos(a);
        v[0] = x, v[2] = z;
    };
    const auto rz = [](double a, double v[3]) {
        const double x = v[0] * std::cos(a) - v[1] * std::sin(a), y = v[0] * std::sin(a) + v[1] * std::cos(a);
        v[0] = x, v[1] = y;
    };
    // The three axis points each test one column of the matrix alone; the last point mixes all
    // columns and has a negative coordinate.
    const ObjectPoint points[] = {{1000, 0, 0}, {0, 1000, 0}, {0, 0, 1000}, {-700, 450, 900}};
    // Turning one angle at a time pins down its axis and direction. The triples with several
    // angles set then fix the order of the turns, which single turns cannot show.
    for (const auto [a1, a2, a3] : {std::array{37, 0, 0}, std::array{0, 37, 0}, std::array{0, 0, 37},
                                    std::array{300, 77, 450}, std::array{511, 256, 129}}) {
        int32_t products[4];
        prepare_bob_products(points, 4, products);
        ObjectPoint out[4];
        transform_bob_points(build_bob_rotation(a1, a2, a3, 0, 0, 0), points, products, 4, out);
        for (int i = 0; i < 4; ++i) {
            double v[3] = {static_cast<double>(points[i].x), static_cast<double>(points[i].y),
                           static_cast<double>(points[i].z)};
            const double turn = 2 * std::numbers::pi / 512;
            rx(-a1 * turn, v);
            ry(-a2 * turn, v);
            rz(-a3 * turn, v);
            // An error of one unit in a matrix entry, 1/512, moves a coordinate of 1000 by about
            // 2, so 12 leaves room for several such roundings but not for a wrong sign or order.
            EXPECT_NEAR(out[i].x, v[0], 12) << a1 << " " << a2 << " " << a3 << " point " << i;
            EXPECT_NEAR(out[i].y, v[1], 12) << a1 << " " << a2 << " " << a3 << " point " << i;
            EXPECT_NEAR(out[i].z, v[2], 12) << a1 << " " << a2 << " " << a3 << " point " << i;
        }
    }
}

// --- projection ---------------------------------------------------------------

TEST(BobProjection, ScalesAroundTheCentreDropsWZeroAndMirrorsBehindTheEye) {
    // With w = z + 1024 and s = 2^20 / w, a point lands at ((x·s) >> 10) + 160 and ((y·s) >> 10) +
    // 100. For z = 1024, w is 2048 and s is 512, so (100, -50) becomes (50 + 160, -25 + 100) =
    // (210, 75).
    const ObjectPoint transformed[] = {
        {100, -50, 0},      // scale 1
        {100, -50, 1024},   // scale 1/2
        {7, 7, -1024},      // w = 0: no screen point
        {100, -50, -2048},  // w = -1024: mirrored through (160, 100)
        {3000, 0, -1023},   // w = 1: the product keeps its low 32 bits
        {-3, 3, 1},         // s = 1023: (-3·1023) >> 10 rounds down
    };
    std::vector<ScreenPoint> store(8, ScreenPoint{-1, -1});
    // The stale count of 99 must be replaced by the projection, not added to.
    ScreenPointList list{store.data(), 99};
    project_bob_points(transformed, 6, list);
    // Six points go in and five come out: the point with w = 0 leaves no gap, so later points move
    // up one place in the list.
    ASSERT_EQ(list.count, 5);
    // Unsigned arithmetic keeps the low 32 bits without signed overflow. 3000·1048576 = 3145728000
    // reads as -1149239296 when signed, and the shift makes that -1122304.
    const int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(3000u * 1048576u)) >> 10;
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {260, 50}, {210, 75}, {60, 150}, {wrapped + 160, 100}, {157, 102}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(store[static_cast<size_t>(i)].sx, expected[static_cast<size_t>(i)].first) << i;
        EXPECT_EQ(store[static_cast<size_t>(i)].sy, expected[static_cast<size_t>(i)].second) << i;
    }
    EXPECT_EQ(store[5].sx, -1);  // nothing written past the stored count
}

// --- drawing ------------------------------------------------------------------

struct Buffer {
    // Must stay declared before bytes, which binds to the pixels of this object when the members
    // are initialised in order. The tests count on the pixels starting at zero.
    std::unique_ptr<BobBuffer> bob = std::make_unique<BobBuffer>();
    std::array<uint8_t, BOB_BUFFER_BYTES>& bytes = bob->pixels;
    // Adds up in int, so it does not wrap as the bytes do: one bob gives 76, and two on the same
    // spot give 152.
    int sum() const { return std::accumulate(bytes.begin(), bytes.end(), 0); }
    uint8_t at(int offset) const { return bytes[static_cast<size_t>(offset)]; }
    // Takes the points by value, because the list handed to draw_bobs is a plain pointer and count
    // into this vector.
    void draw(std::vector<ScreenPoint> points) {
        draw_bobs({points.data(), static_cast<int>(points.size())}, *bob);
    }
};

TEST(BobShape, Has76PixelsInNineRowsWithinItsReach) {
    EXPECT_EQ(BOB_SHAPE.size(), 76u);
    int per_row[9] = {};
    // Rows run from dy = -4 to 4, so adding 4 gives an index from 0 to 8.
    for (const BobPixel& p : BOB_SHAPE) ++per_row[p.dy + 4];
    EXPECT_EQ((std::vector<int>(per_row, per_row + 9)), (std::vector<int>{6, 8, 9, 10, 10, 10, 9, 8, 6}));
    // The extremes are the ends of the outer rows: -4·320 - 3 = -1283 and 4·320 + 2 = 1282.
    EXPECT_EQ(*std::min_element(BOB_SHAPE_OFFSETS.begin(), BOB_SHAPE_OFFSETS.end()), -1283);
    EXPECT_EQ(*std::max_element(BOB_SHAPE_OFFSETS.begin(), BOB_SHAPE_OFFSETS.end()), 1282);
}

// The centre offset is 320·sy + sx, and that sum alone decides whether a point draws. For accepted
// centres the shape touches bytes 1921 - 1283 = 638 up to 62079 + 1282 = 63361. In the wrapping
// case 320·13421773 is 2^32 + 64, which leaves 64 + 1921 = 1985.
struct RangeCase {
    ScreenPoint point;
    int drawn_at;  // centre offset, or -1 for nothing drawn
};

class BobRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(BobRange, OnlyCentresStrictlyBetween1920And62080Draw) {
    Buffer b;
    b.draw({GetParam().point});
    const int centre = GetParam().drawn_at;
    if (centre < 0) {
        EXPECT_EQ(b.sum(), 0);
        return;
    }
    // The sum shows that nothing was written besides the 76 shape pixels checked one by one below.
    EXPECT_EQ(b.sum(), 76);
    for (int32_t d : BOB_SHAPE_OFFSETS) EXPECT_EQ(b.at(centre + d), 1) << d;
}

INSTANTIATE_TEST_SUITE_P(Cases, BobRange,
                         ::testing::Values(RangeCase{{0, 6}, -1}, RangeCase{{1, 6}, 1921},
                                           RangeCase{{319, 193}, 62079}, RangeCase{{0, 194}, -1},
                                           // No test of sx: far off to the left, drawn at the wrapped place.
                                           RangeCase{{-300, 50}, 15700}, RangeCase{{1000000, -3200}, -1},
                                           // 320·sy wraps in 32 bits.
                                           RangeCase{{1921, 13421773}, 1985}));

TEST(AddBob, NearTheLeftEdgeGoesOnInTheRowAbove) {
    Buffer b;
    const int centre = 100 * W + 2;
    add_bob(*b.bob, centre);
    // dx -5..-3 of the centre row land at the end of row 99.
    for (int x = 317; x <= 319; ++x) EXPECT_EQ(b.at(99 * W + x), 1) << x;
    // The centre row starts at dx = -5, which is column 317 here, so column 316 must stay
    // untouched.
    EXPECT_EQ(b.at(99 * W + 316), 0);
    EXPECT_EQ(b.at(100 * W + 0), 1);
    EXPECT_EQ(b.sum(), 76);
}

TEST(AddBob, CountsPerPixelAndWrapsWithoutCarryingIntoNeighbours) {
    Buffer b;
    const int centre = 100 * W + 160;
    add_bob(*b.bob, centre);
    add_bob(*b.bob, centre);
    for (int32_t d : BOB_SHAPE_OFFSETS) EXPECT_EQ(b.at(centre + d), 2);
    EXPECT_EQ(b.sum(), 152);
    // Two bobs are already there; 254 more make 256, which brings each byte back to 0.
    for (int i = 2; i < 256; ++i) add_bob(*b.bob, centre);
    EXPECT_EQ(b.sum(), 0);
    // 255 then one more: every pixel back to 0, nothing spilt next door.
    for (int i = 0; i < 255; ++i) add_bob(*b.bob, centre);
    for (int32_t d : BOB_SHAPE_OFFSETS) ASSERT_EQ(b.at(centre + d), 255);
    // The shape shifted by one overlaps the first in all but the edge pixels of each row, so
    // overlapped bytes go from 255 to 0. A carry between bytes would show up as a wrong value in a
    // neighbour.
    add_bob(*b.bob, centre + 1);
    EXPECT_EQ(b.at(centre + 5), 1);   // only the shifted bob's right edge
    EXPECT_EQ(b.at(centre - 5), 255); // only the first bob's left edge
    EXPECT_EQ(b.at(centre), 0);
}

TEST(PresentBobBuffer, CopiesToTheScreenAndClearsInOnePass) {
    Buffer b;
    // The i / 320 term tells rows apart: without it, rows four apart would be equal, since 4·320·7
    // = 8960 is a multiple of 256.
    for (int i = 0; i < SCREEN_BYTES; ++i) b.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + i / 320);
    const std::vector<uint8_t> before(b.bytes.begin(), b.bytes.end());
    std::vector<uint8_t> screen(SCREEN_BYTES, 0xEE);
    present_bob_buffer(screen.data(), *b.bob);
    // Comparing vectors also compares their sizes, so this needs BOB_BUFFER_BYTES to equal
    // SCREEN_BYTES.
    EXPECT_EQ(screen, before);
    EXPECT_EQ(b.sum(), 0);
}

// --- one pass -----------------------------------------------------------------

struct StepCase {
    int a1, a2, a3;
    int32_t tz;
    int shown;
    uint32_t ticks;
    bool building_up;
    int expected_a1, expected_a2, expected_a3;
    int32_t expected_tz;
    int expected_shown;
};

class BobStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(BobStep, TicksMoveAnglesAndDepthThePassMovesTheBuildUp) {
    const StepCase& c = GetParam();
    static const ObjectPoint OBJECT[] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {5, 5, 5}};
    BobScene scene;
    std::vector<ScreenPoint> a(BOB_MAX_POINTS), b(BOB_MAX_POINTS);
    // The lists point into a and b, which must outlive the step. Both counts start at 0, so a
    // count left at 0 shows which list the step did not fill.
    scene.lists = {ScreenPointList{a.data(), 0}, ScreenPointList{b.data(), 0}};
    scene.object = OBJECT;
    scene.a1 = c.a1, scene.a2 = c.a2, scene.a3 = c.a3, scene.tz = c.tz, scene.shown_points = c.shown;
    prepare_bob_products(scene.object, 5, scene.products.data());
    // The second to fourth values are the steps of a1, a2 and a3 per tick, and the last is the
    // step of tz. Three ticks from zero give angles 9, 6 and 3 and add 330 to tz. Angles wrap at
    // 512: 510 + 3 becomes 1. The shown count grows by one per pass, whatever the ticks, and stops
    // at the object's five points.
    const BobStage stage{18, 3, 2, 1, 110};
    step_bob_scene(scene, stage, c.ticks, c.building_up);
    EXPECT_EQ(scene.a1, c.expected_a1);
    EXPECT_EQ(scene.a2, c.expected_a2);
    EXPECT_EQ(scene.a3, c.expected_a3);
    EXPECT_EQ(scene.tz, c.expected_tz);
    EXPECT_EQ(scene.shown_points, c.expected_shown);
    // The lists changed roles; the new one holds the points shown before the build-up grew.
    EXPECT_EQ(scene.current, 1);
    // The count equals the points shown because none is dropped here: tz ends at 60 or more, which
    // keeps w well above zero for this small object.
    EXPECT_EQ(scene.lists[1].count, c.shown);
    EXPECT_EQ(scene.lists[0].count, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BobStep,
                         ::testing::Values(StepCase{0, 0, 0, 2200, 3, 3, true, 9, 6, 3, 2530, 4},
                                           StepCase{0, 0, 0, 2200, 3, 1, false, 3, 2, 1, 2310, 3},
                                           StepCase{510, 511, 0, -50, 5, 1, true, 1, 1, 1, 60, 5},
                                           StepCase{100, 0, 0, 0, 4, 2, true, 106, 4, 2, 220, 5}));

// --- tables -------------------------------------------------------------------

TEST(BobAngleTables, HoldRounded512CosAndSin) {
    // Index 512 is included: the tables hold one entry past the full turn, equal to entry 0.
    for (int k = 0; k <= 512; ++k) {
        const double a = 2 * std::numbers::pi * k / 512;
        EXPECT_EQ(BOB_COS_TABLE[static_cast<size_t>(k)], std::lround(512 * std::cos(a))) << k;
        EXPECT_EQ(BOB_SIN_TABLE[static_cast<size_t>(k)], std::lround(512 * std::sin(a))) << k;
    }
    EXPECT_EQ(BOB_COS_TABLE[512], BOB_COS_TABLE[0]);
}

TEST(Bobs2Palette, RampsFromVioletThroughGoldToBlueOnMagenta) {
    struct Entry {
        int n, r, g, b;
    };
    // Samples sit mainly at the ends of the ramps, where an off-by-one shows first. Neighbouring
    // ramps can share an end colour, as entries 31 and 32 do.
    for (const Entry e : {Entry{0, 63, 0, 63}, Entry{1, 48, 0, 48}, Entry{2, 49, 2, 47}, Entry{16, 56, 26, 31},
                          Entry{31, 63, 52, 14}, Entry{32, 63, 52, 14}, Entry{64, 31, 42, 39}, Entry{95, 0, 32, 63},
                          Entry{96, 0, 32, 63}, Entry{111, 0, 17, 63}, Entry{112, 0, 15, 63}, Entry{127, 0, 0, 63},
                          Entry{128, 0, 63, 0}, Entry{129, 0, 56, 0}, Entry{130, 0, 52, 0}, Entry{143, 0, 0, 0},
                          Entry{144, 63, 63, 0}, Entry{160, 63, 0, 63}, Entry{191, 0, 0, 0}, Entry{192, 32, 32, 0},
                          Entry{207, 63, 63, 63}, Entry{208, 32, 0, 32}, Entry{223, 63, 0, 0}, Entry{224, 63, 52, 14},
                          Entry{225, 63, 4, 4}, Entry{239, 63, 63, 63}, Entry{240, 0, 63, 0}, Entry{254, 56, 63, 56},
                          Entry{255, 61, 34, 57}}) {
        // Each colour takes three bytes in the order red, green, blue, so entry 255 fills bytes
        // 765 to 767.
        EXPECT_EQ(BOBS2_PALETTE[static_cast<size_t>(3 * e.n)], e.r) << e.n;
        EXPECT_EQ(BOBS2_PALETTE[static_cast<size_t>(3 * e.n + 1)], e.g) << e.n;
        EXPECT_EQ(BOBS2_PALETTE[static_cast<size_t>(3 * e.n + 2)], e.b) << e.n;
    }
    for (uint8_t c : BOBS2_PALETTE) EXPECT_LE(c, 63);
}

}  // namespace
