#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "artwork/dissolve/dissolve_art.h"
#include "artwork/entries.h"
#include "driver/resource.h"

namespace {

using dissolve_art::DISSOLVE_PALETTE;
using dissolve_art::DISSOLVE_RAMPS;

int brightness(int entry) {
    const size_t e = static_cast<size_t>(3 * entry);
    return 3 * DISSOLVE_PALETTE[e] + 6 * DISSOLVE_PALETTE[e + 1] + DISSOLVE_PALETTE[e + 2];
}

TEST(DissolveArt, OnePaletteOfBrighteningRampsAfterBlack) {
    for (uint8_t c : DISSOLVE_PALETTE) ASSERT_LE(c, 63);
    EXPECT_EQ(brightness(0), 0);
    int next = 1;
    for (const auto& ramp : DISSOLVE_RAMPS) {
        EXPECT_EQ(ramp.first, next);  // the ramps tile entries 1..255
        next = ramp.first + ramp.count;
        for (int i = ramp.first + 1; i < ramp.first + ramp.count; ++i) EXPECT_GE(brightness(i), brightness(i - 1)) << i;
        EXPECT_GT(brightness(next - 1), brightness(ramp.first) + 100);
    }
    EXPECT_EQ(next, 256);
}

// The three records as the build writes them into tout.bin.
std::array<std::vector<uint8_t>, 3> built_records() {
    const std::vector<uint8_t> image = build_resource_image();
    std::array<std::vector<uint8_t>, 3> records;
    const ResourceEntry entries[] = {DISSOLVE_TEXTURE_1, DISSOLVE_TEXTURE_2, DISSOLVE_TEXTURE_3};
    for (size_t t = 0; t < 3; ++t)
        records[t].assign(image.begin() + entries[t].offset, image.begin() + entries[t].offset + entries[t].room);
    return records;
}

uint8_t texel(const std::vector<uint8_t>& record, int u, int v) {
    return record[TEXTURE_TEXELS_OFFSET + static_cast<size_t>(v * 256 + u)];
}

TEST(DissolveArt, ThreeFullRecordsCarryTheSharedPalette) {
    const auto records = built_records();
    for (size_t t = 0; t < 3; ++t) {
        const std::vector<uint8_t>& r = records[t];
        ASSERT_EQ(r.size(), TEXTURE_RECORD_BYTES);
        EXPECT_TRUE(std::equal(DISSOLVE_PALETTE.begin(), DISSOLVE_PALETTE.end(), r.begin() + TEXTURE_PALETTE_OFFSET)) << t;
        // A complete picture: many colours over the window the sheet shows,
        // no black hole in it.
        std::set<uint8_t> used;
        for (int v = 0; v <= 240; ++v)
            for (int u = 0; u <= 240; ++u) used.insert(texel(r, u, v));
        EXPECT_GE(used.size(), 60u) << t;
        EXPECT_FALSE(used.count(0)) << t;
    }
}

// Each picture keeps the emblem's layout: a bright, gold middle in a darker
// surround, with the frame's band darkest; and next to each other they differ
// texel by texel (the dissolve has something to show) but not in overall tone.
TEST(DissolveArt, NeighbouringPicturesShareTheLayoutAndTone) {
    const auto records = built_records();
    const auto& gold = DISSOLVE_RAMPS[dissolve_art::GOLD];
    const auto mean = [](const std::vector<uint8_t>& r, int u0, int u1, int v0, int v1) {
        double sum = 0;
        for (int v = v0; v <= v1; ++v)
            for (int u = u0; u <= u1; ++u) sum += brightness(texel(r, u, v));
        return sum / ((u1 - u0 + 1) * (v1 - v0 + 1));
    };
    std::array<double, 3> whole{};
    for (size_t t = 0; t < 3; ++t) {
        const uint8_t middle = texel(records[t], 120, 120);
        EXPECT_GE(middle, gold.first) << t;
        EXPECT_LT(middle, gold.first + gold.count) << t;
        const double centre = mean(records[t], 110, 130, 110, 130);
        const double edge = mean(records[t], 0, 240, 0, 8);
        whole[t] = mean(records[t], 0, 240, 0, 240);
        EXPECT_GT(centre, 2 * whole[t]) << t;
        EXPECT_LT(edge, whole[t]) << t;
    }
    for (size_t t = 0; t + 1 < 3; ++t) {
        int differ = 0;
        for (int v = 0; v <= 240; ++v)
            for (int u = 0; u <= 240; ++u) differ += texel(records[t], u, v) != texel(records[t + 1], u, v);
        EXPECT_GT(differ, 241 * 241 * 8 / 10) << t;
        EXPECT_LT(std::abs(whole[t] - whole[t + 1]), 0.35 * whole[t]) << t;
    }
}

}  // namespace
