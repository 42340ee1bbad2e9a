// Screen mode, shared frame buffers, palette uploads, presents and fades.
#pragma once

#include <cstdint>

#include "core/timing.h"
#include "driver/state.h"

// Sets mode 13h and allocates the RenderBuffer, cleared; a shortage ends the
// program with its message.
void init_screen(Demo& demo);
void set_palette(Demo& demo, uint8_t first, int count, const uint8_t* rgb);
void show_picture(Demo& demo);
void present_with_background(Demo& demo);
void present_and_clear(Demo& demo);
// `source` is a 160 × 100 frame; it is shown doubled and left all 0.
void present_doubled(Demo& demo, uint8_t* source);
void clear_screen_and_render_buffer(Demo& demo);
void fade_out(Demo& demo, Palette& palette);
void fade_out_with_music(Demo& demo, Palette& palette);
void fade_in(Demo& demo, const Palette& target);
// `fade_in` that also raises the music volume 0, 1, ..., 62 with the steps.
void fade_in_with_music(Demo& demo, const Palette& target);

// The inner copies on plain buffers (64,000 bytes each; doubled: 16,000 in).
void copy_and_refill(uint8_t* screen, uint8_t* render, const uint8_t* picture);
void copy_and_clear(uint8_t* screen, uint8_t* render);
void double_and_clear(uint8_t* screen, uint8_t* source);
