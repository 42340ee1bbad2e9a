/*
 * Draws the insect scene's background and checks its palette entries, the size of its PCX encoding
 * against the room reserved for it, and that decoding the bytes stored in the built tout.bin gives
 * the drawn pixels back.
 */
#include <gtest/gtest.h>

#include <set>

#include "artwork/insect/jungle_background.h"
#include "artwork/pcx.h"
#include "driver/resource.h"
#include "effects/insect/insect_palette.h"
#include "tests/support.h"

namespace {

TEST(InsectArt, BackgroundFitsItsRoomInTheUpperHalfOfThePalette) {
    const std::vector<uint8_t> pixels = draw_jungle_background();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(SCREEN_BYTES));
    const std::set<uint8_t> used(pixels.begin(), pixels.end());
    // The set is sorted, so its first element is the lowest entry used.
    EXPECT_GE(*used.begin(), INSECT_SHADING_ENTRIES);
    EXPECT_GE(used.size(), 80u);  // drawn in all four ramps, not flat
    EXPECT_LE(encode_pcx(pixels, INSECT_PALETTE.data()).size(), INSECT_BACKGROUND.room);

    // The built resource image holds it at its offset.
    const std::vector<uint8_t> image = read_bytes(std::string(SELVA_LUMEN_BUILD_DIR) + "/tout.bin");
    ASSERT_GE(image.size(), RESOURCE_IMAGE_MIN_SIZE);
    std::vector<uint8_t> decoded(SCREEN_BYTES);
    decode_picture(image.data() + INSECT_BACKGROUND.offset,
                   image.data() + INSECT_BACKGROUND.offset + INSECT_BACKGROUND.room, decoded.data());
    EXPECT_EQ(decoded, pixels);
}

}  // namespace
