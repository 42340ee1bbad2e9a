/*
 * Unpacks pictures from the resource image into the picture buffer, and gives textures in place or
 * copies their texels. The validator walks each picture body by the decoder's run-length rules,
 * without writing. The texture accessors only add offsets and test nothing, so start_up runs
 * resource_image_is_intact before the show.
 */
#include "driver/resource.h"

#include <cstring>

void decode_picture(const uint8_t* source, const uint8_t* end, uint8_t* out) {
    const uint8_t* p = source + PCX_HEADER_BYTES;
    uint32_t count = 0;
    while (count < SCREEN_BYTES && p < end) {
        const uint8_t b = *p++;
        // A byte from 0xC0 up starts a run: its excess over 0xC0 is the length and the next byte
        // the pixel, so 0xC5 0x07 gives five 7s. A pixel of 0xC0 or more can therefore only be
        // stored as a run.
        if (b >= 0xC0) {
            if (p >= end) break;
            const uint8_t v = *p++;
            uint32_t n = b - 0xC0u;
            if (n > SCREEN_BYTES - count) n = SCREEN_BYTES - count;
            std::memset(out + count, v, n);
            count += n;
        } else {
            out[count++] = b;
        }
    }
    if (count < SCREEN_BYTES) std::memset(out + count, 0, SCREEN_BYTES - count);
}

namespace {

uint32_t read_le16(const uint8_t* p) { return p[0] | uint32_t{p[1]} << 8; }

// The body gives all 64,000 pixels before the end of the room.
bool picture_body_complete(const uint8_t* p, const uint8_t* end) {
    uint32_t count = 0;
    while (count < SCREEN_BYTES) {
        if (p >= end) return false;
        const uint8_t b = *p++;
        if (b >= 0xC0) {
            if (p >= end) return false;
            ++p;
            // The last run may carry the count past 64,000; that passes, because the decoder cuts
            // such a run short.
            count += b - 0xC0u;
        } else {
            ++count;
        }
    }
    return true;
}

bool picture_is_sound(const uint8_t* entry, uint32_t room) {
    constexpr uint8_t PCX_MANUFACTURER = 0x0A;
    constexpr uint8_t PCX_RUN_LENGTH = 1;
    if (room < PCX_HEADER_BYTES) return false;
    // The corners are inclusive, hence 319 and 199. At 320 bytes per line the rows have no
    // padding, so the decoder can treat the body as one stream.
    const bool header = entry[0] == PCX_MANUFACTURER && entry[2] == PCX_RUN_LENGTH && entry[3] == 8 &&
                        read_le16(entry + 4) == 0 && read_le16(entry + 6) == 0 &&
                        read_le16(entry + 8) == SCREEN_WIDTH - 1 && read_le16(entry + 10) == SCREEN_HEIGHT - 1 &&
                        entry[65] == 1 && read_le16(entry + 66) == SCREEN_WIDTH;
    return header && picture_body_complete(entry + PCX_HEADER_BYTES, entry + room);
}

bool sprite_image_is_sound(const uint8_t* entry, uint32_t room) {
    const uint64_t width = read_le16(entry), height = read_le16(entry + 2);
    return width >= 1 && height >= 1 && SPRITE_IMAGE_HEADER_BYTES + width * height <= room;
}

}  // namespace

bool resource_image_is_intact(const uint8_t* image, uint32_t size) {
    // This size covers every fixed entry, so the reads below stay inside the image.
    if (!image || size < RESOURCE_IMAGE_MIN_SIZE) return false;
    for (const ResourceEntry& e : PICTURE_ENTRIES)
        if (!picture_is_sound(image + e.offset, e.room)) return false;
    for (int i = 0; i < SPRITE_IMAGE_COUNT; ++i) {
        const ResourceEntry e = sprite_image_entry(i);
        if (!sprite_image_is_sound(image + e.offset, e.room)) return false;
    }
    return true;
}

void decode_picture(Demo& demo, const ResourceEntry& entry) {
    const uint8_t* source = demo.resource_image + entry.offset;
    decode_picture(source, source + entry.room, demo.picture_buffer);
}

const uint8_t* texture_palette(const Demo& demo, const ResourceEntry& entry) {
    return demo.resource_image + entry.offset + TEXTURE_PALETTE_OFFSET;
}

// The 768 palette bytes from 10 end at 778, and 778 + 65,536 fills the record's 66,314.
const uint8_t* texture_texels(const Demo& demo, const ResourceEntry& entry) {
    return demo.resource_image + entry.offset + TEXTURE_TEXELS_OFFSET;
}

void load_texture(Demo& demo, const ResourceEntry& entry) {
    std::memcpy(demo.texture_buffer, texture_texels(demo, entry), TEXTURE_TEXELS);
}
