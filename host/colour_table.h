// The VGA colour table as the screen shows it: 256 × (r, g, b) of 6 bits,
// widened to 8 as the DAC's converter does.
#pragma once

#include <cstdint>

constexpr int DAC_BYTES = 256 * 3;

// 6-bit DAC intensity (0..63; the bits above are not the DAC's) to 8 bits.
constexpr uint8_t dac_to_8bit(uint8_t c) {
    c &= 0x3F;
    return static_cast<uint8_t>((c << 2) | (c >> 4));
}

// The table's colours at 8 bits: `rgb` receives DAC_BYTES bytes.
void dac_rgb(const uint8_t* dac, uint8_t* rgb);

// The table's colours as 32-bit pixels, each component shifted into place,
// `alpha` or'ed in: 0xFF000000 with shifts 16, 8, 0 is XRGB8888; shifts
// 0, 8, 16 are the bytes R, G, B, A in memory on a little-endian machine.
void dac_pixels(const uint8_t* dac, uint32_t* pixels, int red_shift, int green_shift, int blue_shift, uint32_t alpha);
