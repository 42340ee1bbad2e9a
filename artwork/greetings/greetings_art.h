// The greetings' art: the palette the texture record carries, the texture,
// the font and the background picture, all in GREETINGS_PALETTE.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/state.h"

namespace greetings_art {

// Entries 15..254 of the texture record's palette: a pearl ramp for the
// pebble's lit map, then the background picture's dusk greens and violets.
constexpr int PEARL_FIRST = 15, PEARL_COUNT = 128;
constexpr int LEAF_FIRST = 143, LEAF_COUNT = 56;
constexpr int SKY_FIRST = 199, SKY_COUNT = 56;
static_assert(SKY_FIRST + SKY_COUNT == 255);

// GREETINGS_PALETTE with entries 15..254 as the texture record sets them.
Palette full_palette();

// 256 × 256 texels of the lit pearl map.
std::vector<uint8_t> draw_pearl_texture();
// 26 glyphs of 32 × 32, 'a' to 'z'.
std::vector<uint8_t> draw_font();
// 320 × 200 indices of the background picture.
std::vector<uint8_t> draw_background();

}  // namespace greetings_art
