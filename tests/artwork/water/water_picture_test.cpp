/*
 * Draws the water picture once and checks its size, its pixel range and its encoded size against
 * the room reserved for it in the resource image.
 */
#include "artwork/water/water_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "artwork/pcx.h"
#include "driver/resource.h"
#include "effects/water/water.h"

namespace {

TEST(WaterPicture, StaysInsideTheRampWithMarginsAndFitsItsRoom) {
    const std::vector<uint8_t> pixels = draw_water_picture();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(SCREEN_BYTES));
    const auto [lo, hi] = std::minmax_element(pixels.begin(), pixels.end());
    EXPECT_GE(*lo, WATER_PICTURE_LOWEST);
    EXPECT_LE(*hi, WATER_PICTURE_HIGHEST);
    // Ten palette entries stay free at each end of the ramp, below and above the picture's own
    // range.
    EXPECT_GE(WATER_PICTURE_LOWEST, WATER_RAMP_FIRST + 10);
    EXPECT_LE(WATER_PICTURE_HIGHEST, WATER_RAMP_LAST - 10);
    // Not a flat placeholder: it spans most of the ramp.
    EXPECT_GT(*hi - *lo, 50);
    EXPECT_LE(encode_pcx(pixels, WATER_PALETTE.data()).size(), WATER_PICTURE.room);
}

}  // namespace
