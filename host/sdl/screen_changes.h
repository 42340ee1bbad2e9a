// What changed on the screen between two presents, so that only that part of
// the window is scaled, converted and sent again: bands of rows, each
// narrowed to the columns whose pixel or colour changed.
#pragma once

#include <cstdint>

#include "host/backend.h"

// A rectangle of pixels, of the screen or of the view.
struct PixelRect {
    int x, y, w, h;
};

// Fewer, wider parts cost the window system less per part; eight rows keep
// the parts close to what changed (the show's changes come in bands).
constexpr int CHANGE_BAND_ROWS = 8;
constexpr int MAX_SCREEN_CHANGES = SCREEN_HEIGHT / CHANGE_BAND_ROWS;

// The parts of the screen whose picture differs between `before` shown
// through `colours_before` and `after` through `colours_after` (256 packed
// pixels each): every pixel whose index or whose colour changed lies in one.
// Writes at most MAX_SCREEN_CHANGES parts, top to bottom, and returns their count.
int find_screen_changes(const uint8_t* before, const uint8_t* after, const uint32_t* colours_before,
                        const uint32_t* colours_after, PixelRect* parts);
