#include "artwork/greetings/greetings_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "artwork/pcx.h"
#include "driver/resource.h"
#include "effects/greetings/greetings.h"

namespace {

using namespace greetings_art;

// A glyph as the text shows it: every second texel of every second row.
std::array<uint8_t, 256> sampled(const std::vector<uint8_t>& font, int letter) {
    std::array<uint8_t, 256> cell{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            cell[static_cast<size_t>(16 * y + x)] = font[static_cast<size_t>(letter * GLYPH_BYTES + 64 * y + 2 * x)];
    return cell;
}

bool gold(uint8_t t) { return t >= FONT_FIRST_ENTRY && t <= FONT_GOLD_LAST; }

TEST(GreetingsFont, BoldGoldLettersOutlinedInVioletAtTheSizeTheyAreShown) {
    const std::vector<uint8_t> font = draw_font();
    ASSERT_EQ(font.size(), FONT_BYTES);
    EXPECT_TRUE(std::all_of(font.begin(), font.end(), [](uint8_t t) { return t <= FONT_LAST_ENTRY; }));
    std::set<std::array<bool, 256>> shapes;
    for (int letter = 0; letter < GLYPH_COUNT; ++letter) {
        const std::array<uint8_t, 256> cell = sampled(font, letter);
        std::array<bool, 256> ink{};
        int golds = 0, outline = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t t = cell[static_cast<size_t>(16 * y + x)];
                ink[static_cast<size_t>(16 * y + x)] = gold(t);
                golds += gold(t);
                outline += t > FONT_GOLD_LAST;
                // Every gold texel is walled off from the pebble by the outline,
                // so the letters read over any part of the texture.
                if (!gold(t)) continue;
                const int around[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
                for (const auto& d : around) {
                    const int yy = y + d[0], xx = x + d[1];
                    ASSERT_TRUE(yy >= 0 && yy < 16 && xx >= 0 && xx < 16) << char('a' + letter);
                    EXPECT_NE(cell[static_cast<size_t>(16 * yy + xx)], 0) << char('a' + letter) << " " << x << "," << y;
                }
            }
        EXPECT_GE(golds, 24) << char('a' + letter);
        EXPECT_GE(outline, 20) << char('a' + letter);
        shapes.insert(ink);
    }
    EXPECT_EQ(shapes.size(), 26u);  // no two letters look alike
}

uint8_t luminance(const Palette& p, uint8_t entry) {
    return static_cast<uint8_t>((30 * p[3u * entry] + 59 * p[3u * entry + 1] + 11 * p[3u * entry + 2]) / 100);
}

TEST(GreetingsTexture, APearlLitFromTheUpperLeftInItsOwnRamp) {
    const Palette p = full_palette();
    for (size_t i = 0; i < 3u * 15; ++i) EXPECT_EQ(p[i], GREETINGS_PALETTE[i]) << i;
    for (size_t i = 3u * 255; i < 768; ++i) EXPECT_EQ(p[i], GREETINGS_PALETTE[i]) << i;
    EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](uint8_t c) { return c <= 63; }));
    const std::vector<uint8_t> t = draw_pearl_texture();
    ASSERT_EQ(t.size(), TEXTURE_TEXELS);
    // Never the text's entries nor 0: merged text always stands out.
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](uint8_t e) { return e >= PEARL_FIRST && e < PEARL_FIRST + PEARL_COUNT; }));
    const auto at = [&](int u, int v) { return luminance(p, t[static_cast<size_t>(v * 256 + u)]); };
    // Facing the upper left (toward the light), facing the viewer, facing away.
    EXPECT_GT(at(90, 80), at(128, 128));
    EXPECT_GT(at(128, 128), at(175, 180));
    EXPECT_GT(at(128, 128), 25);  // mid-tone where the text passes
}

TEST(GreetingsBackground, FitsItsRoomInTheGreetingsPalette) {
    const std::vector<uint8_t> pixels = draw_background();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(SCREEN_BYTES));
    std::set<uint8_t> used(pixels.begin(), pixels.end());
    for (uint8_t e : used) EXPECT_TRUE(e <= FONT_LAST_ENTRY || (e >= LEAF_FIRST && e < SKY_FIRST + SKY_COUNT)) << int(e);
    EXPECT_GT(used.size(), 40u);  // not a flat placeholder
    const Palette p = full_palette();
    const std::vector<uint8_t> file = encode_pcx(pixels, p.data());
    EXPECT_LE(file.size(), GREETINGS_BACKGROUND.room);
}

}  // namespace
