#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "polygon/fill_steps.h"
#include "polygon/polygon.h"
#include "tests/polygon/fill_reference.h"

namespace {

constexpr int GUARD = 4096;
constexpr uint8_t UNTOUCHED = 0xEE;

// A frame with guard bytes on both sides, and a texture whose texels tell
// their coordinates apart.
struct FillBench {
    std::vector<uint8_t> memory = std::vector<uint8_t>(GUARD + SCREEN_BYTES + GUARD, UNTOUCHED);
    std::vector<uint8_t> texture = std::vector<uint8_t>(65536);
    FillBench() {
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u) texture[static_cast<size_t>(v * 256 + u)] = texel(u, v);
    }
    static uint8_t texel(int u, int v) { return static_cast<uint8_t>((u * 7 + v * 13 + (u >> 3)) & 0x7F); }
    uint8_t* frame() { return memory.data() + GUARD; }
    uint8_t at(int x, int y) { return frame()[y * SCREEN_WIDTH + x]; }
    void fill(std::array<TriangleVertex, 3> t) { fill_textured_triangle(t.data(), frame(), texture.data()); }
    bool guards_intact() const {
        return std::all_of(memory.begin(), memory.begin() + GUARD, [](uint8_t b) { return b == UNTOUCHED; }) &&
               std::all_of(memory.end() - GUARD, memory.end(), [](uint8_t b) { return b == UNTOUCHED; });
    }
    int drawn() {
        return static_cast<int>(std::count_if(frame(), frame() + SCREEN_BYTES, [](uint8_t b) { return b != UNTOUCHED; }));
    }
    // The columns drawn on row y as [first, last]; {-1, -1} when none.
    std::pair<int, int> span(int y) {
        int first = -1, last = -1;
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (at(x, y) != UNTOUCHED) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
};

TriangleVertex corner(int x, int y, int u = 0, int v = 0) {
    return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(u), static_cast<int16_t>(v)};
}

std::vector<std::array<TriangleVertex, 3>> orders(TriangleVertex a, TriangleVertex b, TriangleVertex c) {
    return {{a, b, c}, {a, c, b}, {b, a, c}, {b, c, a}, {c, a, b}, {c, b, a}};
}

TEST(Fill, SixtySixPixelTrianglesInEveryCornerOrder) {
    struct Case {
        std::array<TriangleVertex, 3> corners;
        std::array<std::pair<int, int>, 11> rows;
    };
    const Case cases[] = {
        // Flat top: row k covers 0..10 − k.
        {{corner(0, 0), corner(10, 0), corner(0, 10)},
         {{{0, 10}, {0, 9}, {0, 8}, {0, 7}, {0, 6}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}}},
        // Flat bottom: a single pixel at the apex, the whole base on row 10.
        {{corner(5, 0), corner(0, 10), corner(10, 10)},
         {{{5, 5}, {5, 6}, {4, 6}, {4, 7}, {3, 7}, {3, 8}, {2, 8}, {2, 9}, {1, 9}, {1, 10}, {0, 10}}}},
    };
    for (const Case& c : cases) {
        for (const auto& order : orders(c.corners[0], c.corners[1], c.corners[2])) {
            FillBench b;
            b.fill(order);
            EXPECT_EQ(b.drawn(), 66);
            for (int y = 0; y < 11; ++y) EXPECT_EQ(b.span(y), c.rows[static_cast<size_t>(y)]) << "row " << y;
            EXPECT_EQ(b.span(11), std::make_pair(-1, -1));
        }
    }
}

TEST(Fill, FlatCollinearAndOffScreenTrianglesDrawNothing) {
    const std::array<TriangleVertex, 3> cases[] = {
        {corner(0, 5), corner(10, 5), corner(20, 5)},              // one row
        {corner(0, 0), corner(5, 5), corner(10, 10)},              // collinear
        {corner(3, 3), corner(3, 3), corner(3, 3)},                // one point
        {corner(-30, 10), corner(-1, 50), corner(-20, 90)},        // left of column 0
        {corner(320, 10), corner(400, 50), corner(330, 90)},       // right of column 319
        {corner(10, -90), corner(100, -1), corner(50, -40)},       // above row 0
        {corner(10, 200), corner(100, 290), corner(50, 240)},      // below row 199
    };
    for (const auto& t : cases) {
        for (const auto& order : orders(t[0], t[1], t[2])) {
            FillBench b;
            b.fill(order);
            EXPECT_EQ(b.drawn(), 0) << t[0].x << "," << t[0].y;
            EXPECT_TRUE(b.guards_intact());
        }
    }
}

TEST(Fill, CornersOnTheLastColumnAndRowAreDrawn) {
    FillBench b;
    b.fill({corner(319, 180), corner(300, 199), corner(319, 199)});
    EXPECT_NE(b.at(319, 199), UNTOUCHED);
    EXPECT_NE(b.at(319, 180), UNTOUCHED);
    EXPECT_EQ(b.span(199), std::make_pair(300, 319));
    EXPECT_TRUE(b.guards_intact());
}

TEST(Fill, ClippedTrianglesDrawWhatTheUnclippedOneDrawsOnScreen) {
    // The same triangle moved on screen draws unclipped; the clipped one must
    // match it pixel for pixel where it is on screen, texels included.
    struct Case {
        std::array<TriangleVertex, 3> corners;
        int dx, dy;  // moves it wholly on screen
    };
    const Case cases[] = {
        {{corner(-50, -40, 10, 20), corner(100, 20, 90, 250), corner(30, 150, 300, -40)}, 60, 45},
        {{corner(250, 150, 0, 0), corner(360, 170, 255, 30), corner(290, 240, 40, 255)}, -60, -45},
        {{corner(-70, 60, 5, 5), corner(40, -30, 200, 60), corner(60, 120, 100, 200)}, 80, 35},
    };
    for (const Case& c : cases) {
        FillBench clipped, moved;
        clipped.fill(c.corners);
        auto shifted = c.corners;
        for (TriangleVertex& v : shifted) {
            v.x = static_cast<int16_t>(v.x + c.dx);
            v.y = static_cast<int16_t>(v.y + c.dy);
        }
        moved.fill(shifted);
        ASSERT_GT(clipped.drawn(), 100);
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                const int mx = x + c.dx, my = y + c.dy;
                const bool inside = mx >= 0 && mx < SCREEN_WIDTH && my >= 0 && my < SCREEN_HEIGHT;
                ASSERT_EQ(clipped.at(x, y), inside ? moved.at(mx, my) : UNTOUCHED) << x << "," << y;
            }
        }
        EXPECT_TRUE(clipped.guards_intact());
    }
}

TEST(Fill, ATriangleLargerThanTheScreenCoversItAndKeepsTheMapping) {
    // u follows x and v follows y one texel a pixel, so the texel at (x, y)
    // is (x mod 256, y mod 256), also at column 0 far right of the cut-off corner.
    FillBench b;
    b.fill({corner(-1000, -1000, -1000, -1000), corner(3000, -1000, 3000, -1000), corner(-1000, 3000, -1000, 3000)});
    EXPECT_EQ(b.drawn(), SCREEN_BYTES);
    EXPECT_TRUE(b.guards_intact());
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) ASSERT_EQ(b.at(x, y), FillBench::texel(x & 255, y & 255)) << x << "," << y;
}

TEST(Fill, SpansOfEveryLengthReadTheirTexelsAndLeaveTheirNeighbours) {
    // Row k of each triangle spans x0 .. x0 + size − k, one texel a pixel, so
    // the rows' lengths run through 1 .. size + 1 and, for the last, their
    // ends pass the last columns of the row.
    for (const int x0 : {0, 100, 285}) {
        const int size = std::min(SCREEN_WIDTH - 1 - x0, 40);
        FillBench b;
        b.fill({corner(x0, 0, x0, 0), corner(x0 + size, 0, x0 + size, 0), corner(x0, size, x0, size)});
        for (int y = 0; y <= size + 1; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                const bool inside = y <= size && x >= x0 && x <= x0 + size - y;
                ASSERT_EQ(b.at(x, y), inside ? FillBench::texel(x & 255, y) : UNTOUCHED) << x0 << ": " << x << "," << y;
            }
    }
}

TEST(Fill, TextureCoordinatesWrapAt256) {
    // u = 256 + x reads what u = x reads; u from 200 to 300 repeats the texture.
    FillBench low, high;
    low.fill({corner(0, 0, 0, 40), corner(100, 0, 100, 40), corner(0, 100, 0, 140)});
    high.fill({corner(0, 0, 256, 296), corner(100, 0, 356, 296), corner(0, 100, 256, 396)});
    EXPECT_EQ(low.memory, high.memory);

    FillBench wide;
    wide.fill({corner(0, 0, 200, 7), corner(100, 0, 300, 7), corner(0, 100, 200, 7)});
    for (int x = 0; x <= 100; ++x) EXPECT_EQ(wide.at(x, 0), FillBench::texel((200 + x) & 255, 7)) << x;
}

TEST(Fill, TexelZeroIsWrittenLikeAnyOther) {
    FillBench b;
    std::fill(b.texture.begin(), b.texture.end(), uint8_t{0});
    b.fill({corner(0, 0), corner(10, 0), corner(0, 10)});
    EXPECT_EQ(std::count(b.frame(), b.frame() + SCREEN_BYTES, uint8_t{0}), 66);
}

TEST(Fill, ExtremeCornersStayInsideTheFrame) {
    const std::array<TriangleVertex, 3> cases[] = {
        {corner(-32768, -32768), corner(32767, 100), corner(100, 32767)},
        {corner(-32768, 50), corner(32767, 51), corner(0, 52)},
        {corner(160, -32768), corner(161, 32767), corner(-32768, 0)},
    };
    for (const auto& t : cases) {
        FillBench b;
        b.fill(t);
        EXPECT_TRUE(b.guards_intact());
    }
}

TEST(Fill, EdgeStepsByReciprocalAreTheDivisionsForEveryDifferenceAndHeight) {
    for (int height = 0; height < EDGE_RECIPROCAL_HEIGHTS; ++height) {
        for (int delta = -32768; delta <= 32767; ++delta) {
            const auto h = static_cast<int16_t>(height), to = static_cast<int16_t>(delta);
            const int32_t expected = fill_reference::edge_step(0, to, h);
            if (edge_step(0, to, h) != expected) FAIL() << delta << " over " << height;
        }
    }
    // Taller (and wrapped) heights divide.
    for (const int16_t h : {int16_t{256}, int16_t{1000}, int16_t{32767}, int16_t{-1}, int16_t{-200}, int16_t{-32768}})
        for (const int16_t to : {int16_t{-32768}, int16_t{-1}, int16_t{1}, int16_t{319}, int16_t{32767}})
            EXPECT_EQ(edge_step(0, to, h), fill_reference::edge_step(0, to, h)) << to << " over " << h;
}

TEST(Fill, DrawsWhatThePlainFillDrawsForTrianglesOfEveryKind) {
    // Batches of random triangles, each kind on a frame of its own, against
    // the plain fill pixel for pixel with the guards around the frame.
    struct Kind {
        const char* name;
        int x_low, x_high, y_low, y_high, size, uv_low, uv_high;
    };
    const Kind kinds[] = {
        {"small, as the objects have them", 0, 319, 0, 199, 24, 0, 255},
        {"near the last columns", 280, 319, 0, 199, 30, 0, 255},
        {"medium, any texel position", 0, 319, 0, 199, 120, -32768, 32767},
        {"across the screen's edges", -300, 620, -250, 450, 400, 0, 511},
        {"anywhere", -32768, 32767, -32768, 32767, 65535, -32768, 32767},
        {"thin", 0, 319, 0, 199, 3, 0, 255},
    };
    std::mt19937 random(20270102);
    const auto in = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (const Kind& kind : kinds) {
        for (int batch = 0; batch < 40; ++batch) {
            FillBench fast, plain;
            for (int k = 0; k < 60; ++k) {
                std::array<TriangleVertex, 3> t{};
                const int x0 = in(kind.x_low, kind.x_high), y0 = in(kind.y_low, kind.y_high);
                for (TriangleVertex& c : t) {
                    const int x = std::clamp(x0 + in(-kind.size, kind.size), kind.x_low, kind.x_high);
                    const int y = std::clamp(y0 + in(-kind.size, kind.size), kind.y_low, kind.y_high);
                    c = corner(x, y, in(kind.uv_low, kind.uv_high), in(kind.uv_low, kind.uv_high));
                }
                if (k % 7 == 0) t[1].y = t[0].y;  // flat tops and bottoms
                fast.fill(t);
                fill_reference::fill(t.data(), plain.frame(), plain.texture.data());
            }
            ASSERT_EQ(fast.memory, plain.memory) << kind.name << ", batch " << batch;
        }
    }
}

}  // namespace
