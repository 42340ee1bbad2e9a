/*
 * Holds the generated cloud-flight art to the sizes, colours and ranges that the resource layout
 * and the effect's constants set. Each test calls the writer functions it needs and keeps their
 * bytes in local vectors, so no test depends on another or on built files. Sprite images are
 * checked as raw bytes, the palette by sums and distances of its components, and the two paths
 * record by record, with the camera position run through layer_view.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "artwork/clouds/cloud_art.h"
#include "driver/resource.h"
#include "effects/clouds/clouds.h"

namespace {

// Little-endian. The top byte is widened to unsigned before its shift, since a byte of 128 or more
// would not fit a signed int; FF FF FF FF thus reads as -1. The caller keeps at + 3 inside the
// vector.
int32_t read32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(CloudArt, SpriteImagesFitTheirRoomsLargestFirstWithTransparentZero) {
    const std::vector<uint8_t> palette = write_cloud_palette();
    // The largest value lets the first image pass the strictly-smaller check below.
    size_t previous = SIZE_MAX;
    for (int i = 0; i < 9; ++i) {
        const std::vector<uint8_t> image = write_sprite_image(i);
        // An image may grow only to where the next begins; the ninth is bounded by the camera
        // path.
        const uint32_t end = i < 8 ? SPRITE_IMAGE_OFFSETS[i + 1] : CAMERA_PATH.offset;
        EXPECT_LE(image.size(), end - SPRITE_IMAGE_OFFSETS[i]) << i;
        EXPECT_LT(image.size(), previous) << i;
        previous = image.size();
        // Four header bytes, width then height, low byte first: 64, 1 gives 64 + 256 = 320.
        const int w = image[0] | image[1] << 8, h = image[2] | image[3] << 8;
        ASSERT_GE(w, 1);
        ASSERT_GE(h, 1);
        ASSERT_EQ(image.size(), 4u + static_cast<size_t>(w * h));
        int opaque = 0;
        for (size_t p = 4; p < image.size(); ++p) {
            if (image[p] == 0) continue;
            ++opaque;
            // Only the first entry of a shade ramp: the clouds in front add the rest.
            EXPECT_EQ((image[p] - SPRITE_SHADE_BASE) % SPRITE_SHADE_RAMP, 0) << int(image[p]);
        }
        EXPECT_GT(opaque, w * h / 8) << i;
        // The corners are sky.
        EXPECT_EQ(image[4], 0);
        EXPECT_EQ(image[image.size() - 1], 0);
    }
}

TEST(CloudArt, PaletteRampsWarmIntoCloudAndTheSpriteFadesTowardIt) {
    const std::vector<uint8_t> p = write_cloud_palette();
    ASSERT_EQ(p.size(), 768u);
    for (uint8_t c : p) ASSERT_LE(c, 63);
    auto sum = [&](int i) { return p[3 * i] + p[3 * i + 1] + p[3 * i + 2]; };
    // Equal neighbours pass; only a step down in brightness fails.
    for (int j = 1; j < CLOUD_RAMP_ENTRIES; ++j) EXPECT_GE(sum(j), sum(j - 1)) << j;
    EXPECT_GT(p[2], p[0]);        // the sky is blue-violet
    EXPECT_GT(p[3 * 26], p[3 * 26 + 2]);  // the cloud warm
    auto distance = [&](int a, int b) {
        return std::abs(p[3 * a] - p[3 * b]) + std::abs(p[3 * a + 1] - p[3 * b + 1]) + std::abs(p[3 * a + 2] - p[3 * b + 2]);
    };
    for (int s = 0; s < SPRITE_SHADES; ++s) {
        const int base = SPRITE_SHADE_BASE + SPRITE_SHADE_RAMP * s;
        // Every shade ends near the cloud colour; the body and wings start far from it.
        EXPECT_LT(distance(base + SPRITE_SHADE_RAMP - 1, 26), 20) << s;
        if (s != GLINT) {
            EXPECT_GT(distance(base, 26), 40) << s;
        }
    }
}

TEST(CloudArt, PathsHold501RecordsWithinTheirRanges) {
    const std::vector<uint8_t> camera = write_camera_path();
    const std::vector<uint8_t> sprite = write_sprite_path();
    // A camera record is two 32-bit values, x and y; a sprite record is three, with the layer at
    // byte 8.
    ASSERT_EQ(camera.size(), 501u * 8);
    ASSERT_EQ(sprite.size(), 501u * 12);
    ASSERT_LE(camera.size(), CAMERA_PATH.room);
    ASSERT_LE(sprite.size(), SPRITE_PATH.room);
    int shown = 0;
    int previous_layer = 32;
    for (size_t j = 0; j < 501; ++j) {
        const int32_t x = read32(camera, 8 * j), y = read32(camera, 8 * j + 4);
        // The farthest layer's view stays within the field's 70 columns.
        const LayerView far = layer_view(31, x, y);
        EXPECT_GE(far.x0, 0) << j;
        // x0 and w carry 16 fractional bits, so 70 columns are 70 * 65536 = 4587520.
        EXPECT_LE(far.x0 + far.w, 70 << 16) << j;
        EXPECT_GE(y, -36) << j;
        EXPECT_LE(y, 35) << j;
        if (j > 0) {
            EXPECT_LE(std::abs(x - read32(camera, 8 * (j - 1))), 1 << 14) << j;  // smooth
        }
        const int32_t layer = read32(sprite, 12 * j + 8);
        // Records with -1 leave previous_layer alone, so the layer may not grow across a gap
        // either.
        if (layer == -1) continue;
        ASSERT_GE(layer, 0);
        ASSERT_LE(layer, SPRITE_DEEPEST_LAYER);
        EXPECT_LE(layer, previous_layer) << j;  // it comes out of the distance
        previous_layer = layer;
        ++shown;
    }
    EXPECT_GT(shown, 300);
    EXPECT_EQ(read32(sprite, 12 * 0 + 8), -1);
    EXPECT_EQ(read32(sprite, 12 * 499 + 8), -1);  // gone before the end
}

}  // namespace
