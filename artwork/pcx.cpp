/*
 * Packs a full screen of palette indices into PCX bytes in memory: a zeroed header patched at
 * fixed offsets, run-length rows, then the palette. encode_pcx and pcx_body_size share
 * encode_rows, so a measured size matches the body written.
 */
#include "artwork/pcx.h"

#include "host/host.h"

namespace {

void put16(std::vector<uint8_t>& out, size_t at, int v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void encode_rows(const std::vector<uint8_t>& pixels, std::vector<uint8_t>& out) {
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const uint8_t* row = pixels.data() + y * SCREEN_WIDTH;
        // Runs start afresh on each row and do not cross its end.
        int x = 0;
        while (x < SCREEN_WIDTH) {
            const uint8_t v = row[x];
            int n = 1;
            while (x + n < SCREEN_WIDTH && n < 63 && row[x + n] == v) ++n;
            // A byte with both top bits set reads as a count, so a lone 0xC5 is written as 0xC1
            // 0xC5 while a lone 0x20 stands bare. Counts stop at 63, the most the other six bits
            // hold.
            if (n > 1 || v >= 0xC0) {
                out.push_back(static_cast<uint8_t>(0xC0 + n));
            }
            out.push_back(v);
            x += n;
        }
    }
}

}  // namespace

std::vector<uint8_t> encode_pcx(const std::vector<uint8_t>& pixels, const uint8_t* palette) {
    std::vector<uint8_t> out(128, 0);
    out[0] = 0x0A;  // manufacturer
    out[1] = 5;     // version 3.0 with a 256-colour palette
    out[2] = 1;     // run-length encoding
    out[3] = 8;     // bits per pixel
    put16(out, 8, SCREEN_WIDTH - 1);
    put16(out, 10, SCREEN_HEIGHT - 1);
    put16(out, 12, 72);
    put16(out, 14, 72);
    out[65] = 1;  // planes
    put16(out, 66, SCREEN_WIDTH);
    put16(out, 68, 1);  // colour palette
    encode_rows(pixels, out);
    out.push_back(0x0C);
    for (int i = 0; i < 768; ++i) out.push_back(Host::dac_to_8bit(palette[i] & 0x3F));
    return out;
}

size_t pcx_body_size(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    encode_rows(pixels, out);
    return out.size();
}
