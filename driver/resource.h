// The resource image (tout.bin): fixed offsets, the run-length picture
// format and texture records.
#pragma once

#include <cstdint>

#include "driver/state.h"

struct ResourceEntry {
    uint32_t offset;
    uint32_t room;  // bytes up to the next entry
};

constexpr ResourceEntry TITLE_PICTURE_1{0x0, 58109};
constexpr ResourceEntry TITLE_PICTURE_2{0xE2FD, 6516};
constexpr ResourceEntry TITLE_PICTURE_3{0xFC71, 6012};
constexpr ResourceEntry INSECT_BACKGROUND{0x113ED, 54629};
constexpr ResourceEntry DISSOLVE_TEXTURE_1{0x1E952, 66314};
constexpr ResourceEntry DISSOLVE_TEXTURE_2{0x2EC5C, 66314};
constexpr ResourceEntry DISSOLVE_TEXTURE_3{0x3EF66, 66314};
constexpr ResourceEntry WATER_PICTURE{0x4F270, 49157};
constexpr ResourceEntry CLOUD_PALETTE{0x5B275, 768};
constexpr ResourceEntry SPRITE_IMAGES{0x5B575, 21691};
constexpr ResourceEntry CAMERA_PATH{0x60A30, 4816};
constexpr ResourceEntry SPRITE_PATH{0x61D00, 6840};
constexpr ResourceEntry GREETINGS_BACKGROUND{0x637B8, 19368};
constexpr ResourceEntry GREETINGS_FONT{0x68360, 30722};
constexpr ResourceEntry GREETINGS_TEXTURE{0x6FB62, 66314};

constexpr int SPRITE_IMAGE_COUNT = 9;
constexpr uint32_t SPRITE_IMAGE_OFFSETS[SPRITE_IMAGE_COUNT] = {0x5B575, 0x5C81E, 0x5D785, 0x5E49D, 0x5EFD8,
                                                               0x5F85B, 0x5FED1, 0x603BB, 0x60762};
constexpr uint32_t SPRITE_IMAGE_HEADER_BYTES = 4;  // width, height: unsigned 16-bit each

// The picture entries of the layout.
constexpr ResourceEntry PICTURE_ENTRIES[] = {TITLE_PICTURE_1, TITLE_PICTURE_2, TITLE_PICTURE_3, INSECT_BACKGROUND,
                                             WATER_PICTURE, GREETINGS_BACKGROUND};

// A sprite image's room: up to the next image, the last up to the camera path.
constexpr ResourceEntry sprite_image_entry(int index) {
    const uint32_t next = index + 1 < SPRITE_IMAGE_COUNT ? SPRITE_IMAGE_OFFSETS[index + 1] : CAMERA_PATH.offset;
    return {SPRITE_IMAGE_OFFSETS[index], next - SPRITE_IMAGE_OFFSETS[index]};
}

constexpr uint32_t RESOURCE_IMAGE_MIN_SIZE = 0x7FE6C;  // 523,884: the end of the last entry

constexpr uint32_t PCX_HEADER_BYTES = 128;
constexpr uint32_t TEXTURE_RECORD_BYTES = 66314;
constexpr uint32_t TEXTURE_PALETTE_OFFSET = 10;
constexpr uint32_t TEXTURE_TEXELS_OFFSET = 778;
constexpr uint32_t TEXTURE_TEXELS = 65536;

// The cheap load-time checks of a resource image: at least the layout's
// size; every picture entry a 320 × 200, 8-bit, one-plane run-length PCX whose
// body gives 64,000 pixels inside its room; every sprite image at least 1 × 1
// and inside its room. False when the image is short or damaged.
bool resource_image_is_intact(const uint8_t* image, uint32_t size);

// Decodes the run-length body after the 128-byte header into `out` (64,000
// pixels). Never reads past `end` and never writes past pixel 64,000: a run
// that would carry past it stops there, a body cut short leaves the rest 0.
void decode_picture(const uint8_t* source, const uint8_t* end, uint8_t* out);
// The picture at `entry` of the resource image into the PictureBuffer; the
// decoder reads nothing outside the entry's room.
void decode_picture(Demo& demo, const ResourceEntry& entry);

// A texture record's palette and texels, read in place.
const uint8_t* texture_palette(const Demo& demo, const ResourceEntry& entry);
const uint8_t* texture_texels(const Demo& demo, const ResourceEntry& entry);
// Copies a texture record's texels into the TextureBuffer.
void load_texture(Demo& demo, const ResourceEntry& entry);
