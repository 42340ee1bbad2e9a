#include "effects/bobs/bob_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace {

struct Bounds {
    int32_t x0, x1, y0, y1, z0, z1;
};

void expect_within(DotObject object, const Bounds& b) {
    for (size_t i = 0; i < object.size(); ++i) {
        const ObjectPoint& p = object[i];
        EXPECT_TRUE(p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1 && p.z >= b.z0 && p.z <= b.z1)
            << "point " << i << ": " << p.x << ", " << p.y << ", " << p.z;
    }
}

TEST(BobFigure, Has303PointsWithinItsBounds) {
    EXPECT_EQ(BOB_FIGURE.size(), 303u);
    expect_within(BOB_FIGURE, {-917, 899, -2334, 1448, -1496, 763});
}

TEST(BobFigure, ItsFirstPointsAreOnScreenCloseUp) {
    // The build-up starts at depth 2200, unturned: its first 24 dots, the
    // eyes', must all be drawn.
    constexpr int N = 24;
    int32_t products[N];
    ObjectPoint transformed[N];
    std::vector<ScreenPoint> store(N);
    ScreenPointList list{store.data(), 0};
    const DotObject first = DotObject(BOB_FIGURE).first(N);
    prepare_bob_products(first, N, products);
    transform_bob_points(build_bob_rotation(0, 0, 0, 0, 0, BOB_START_DEPTH), first, products, N, transformed);
    project_bob_points(transformed, N, list);
    ASSERT_EQ(list.count, N);
    for (const ScreenPoint& p : store) {
        EXPECT_GE(p.sx, 5);
        EXPECT_LE(p.sx, 314);
        EXPECT_GT(p.sy, 5);
        EXPECT_LT(p.sy, 194);
    }
}

TEST(BobFigure, MuchOfItStaysOnScreenWhileItTurnsCloseUp) {
    // The build-up turns the whole figure about its origin at depth 2200,
    // where the screen holds only about a thousand units across: the part
    // round the origin has to carry the picture. Over one whole period of
    // the three angles (a1 += 3, a2 += 2, a3 += 1 per tick), count the dots
    // that land on the screen.
    const int n = static_cast<int>(BOB_FIGURE.size());
    std::vector<int32_t> products(BOB_FIGURE.size());
    std::vector<ObjectPoint> transformed(BOB_FIGURE.size());
    std::vector<ScreenPoint> store(BOB_FIGURE.size());
    prepare_bob_products(BOB_FIGURE, n, products.data());
    int fewest = n;
    long total = 0;
    for (int tick = 0; tick < 512; ++tick) {
        const BobRotation m = build_bob_rotation((3 * tick) % 512, (2 * tick) % 512, tick, 0, 0, BOB_START_DEPTH);
        transform_bob_points(m, BOB_FIGURE, products.data(), n, transformed.data());
        ScreenPointList list{store.data(), 0};
        project_bob_points(transformed.data(), n, list);
        int on_screen = 0;
        for (const ScreenPoint& p : std::span(store).first(static_cast<size_t>(list.count)))
            on_screen += p.sx >= 0 && p.sx < 320 && p.sy >= 0 && p.sy < 200;
        fewest = std::min(fewest, on_screen);
        total += on_screen;
    }
    // On average more than half of it, and never less than a third: a cloud
    // of stray dots from the outer parts alone would read as nothing.
    EXPECT_GT(2 * total, 512L * n);
    EXPECT_GT(3 * fewest, n);
}

TEST(BobFigure, NoTwoDotsCoincide) {
    // A doubled dot would glow as a spot that is not in the drawing.
    for (size_t i = 0; i < BOB_FIGURE.size(); ++i)
        for (size_t j = i + 1; j < BOB_FIGURE.size(); ++j) {
            const ObjectPoint a = BOB_FIGURE[i], b = BOB_FIGURE[j];
            EXPECT_GT(std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z), 20) << i << " " << j;
        }
}

TEST(BobOutline, TwoLayersOfTheSame506PointsAtYMinus20AndPlus20) {
    EXPECT_EQ(BOB_OUTLINE.size(), 1012u);
    expect_within(BOB_OUTLINE, {-1058, 1058, -20, 20, -326, 326});
    for (size_t i = 0; i < 506; ++i) {
        const ObjectPoint a = BOB_OUTLINE[i], b = BOB_OUTLINE[i + 506];
        EXPECT_EQ(a.y, -20);
        EXPECT_EQ(b.y, 20);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.z, b.z);
    }
}

TEST(BobOutline, IsOneLineOfEvenStepsFromStalkToTip) {
    EXPECT_EQ(BOB_OUTLINE[0].x, -1058);
    EXPECT_EQ(BOB_OUTLINE[505].x, 1058);
    std::vector<double> steps;
    for (size_t i = 0; i + 1 < 506; ++i) {
        const ObjectPoint a = BOB_OUTLINE[i], b = BOB_OUTLINE[i + 1];
        steps.push_back(std::hypot(b.x - a.x, b.z - a.z));
    }
    double mean = 0;
    for (double s : steps) mean += s / static_cast<double>(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        // Chords round the leaflets' sharp points are shorter than the step along.
        EXPECT_GT(steps[i], 0.2 * mean) << i;
        EXPECT_LT(steps[i], 1.2 * mean) << i;
    }
}

TEST(BobOutline, ItsLeafletsPairAcrossTheRib) {
    // Every point has a twin mirrored across the rib (z to -z), within a step.
    for (size_t i = 0; i < 506; ++i) {
        const ObjectPoint p = BOB_OUTLINE[i];
        double nearest = 1e9;
        for (size_t j = 0; j < 506; ++j)
            nearest = std::min(nearest, std::hypot(BOB_OUTLINE[j].x - p.x, BOB_OUTLINE[j].z + p.z));
        EXPECT_LT(nearest, 15) << i;
    }
}

}  // namespace
