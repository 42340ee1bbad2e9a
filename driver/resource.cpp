#include "driver/resource.h"

#include <cstring>

void decode_picture(const uint8_t* source, const uint8_t* end, uint8_t* out) {
    const uint8_t* p = source + PCX_HEADER_BYTES;
    uint32_t count = 0;
    while (count < SCREEN_BYTES && p < end) {
        const uint8_t b = *p++;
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

void decode_picture(Demo& demo, const ResourceEntry& entry) {
    decode_picture(demo.resource_image + entry.offset, demo.resource_image + demo.resource_size,
                   demo.picture_buffer);
}

const uint8_t* texture_palette(const Demo& demo, const ResourceEntry& entry) {
    return demo.resource_image + entry.offset + TEXTURE_PALETTE_OFFSET;
}

const uint8_t* texture_texels(const Demo& demo, const ResourceEntry& entry) {
    return demo.resource_image + entry.offset + TEXTURE_TEXELS_OFFSET;
}

void load_texture(Demo& demo, const ResourceEntry& entry) {
    std::memcpy(demo.texture_buffer, texture_texels(demo, entry), TEXTURE_TEXELS);
}
