// The window's picture drawn on the CPU, for machines whose GL is itself
// software: the 320 × 200 screen through the colour table, scaled to a view
// of any size as the GPU path draws it (each pixel first an integer block,
// sharp, then linearly filtered to the view), with the two taps of every
// column and row worked out once per view size. Any part of the view can be
// drawn alone, exactly as drawing the whole view draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/sdl/screen_changes.h"

class ViewScaler {
public:
    // The integer upscale before the smoothing, as the GPU path picks it:
    // the least multiple whose height covers the view, at most 8.
    static int upscale_for(int view_height);

    // Sets the view's size (at least 1 × 1); nothing happens for the same size.
    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // Draws `screen` (320 × 200 colour indexes) through `colours` (256
    // packed 32-bit pixels of four 8-bit channels, in the target's own
    // layout) into the view, `pitch` bytes from one row of `pixels` to the
    // next; `part` of the view alone (clipped to it), or all of it.
    void draw(const uint8_t* screen, const uint32_t* colours, uint8_t* pixels, int pitch, PixelRect part);
    void draw(const uint8_t* screen, const uint32_t* colours, uint8_t* pixels, int pitch) {
        draw(screen, colours, pixels, pitch, {0, 0, width_, height_});
    }

    // The part of the view whose pixels read any pixel of `screen_part`.
    PixelRect view_of(PixelRect screen_part) const;

private:
    // Output = first × (256 − weight) + (first + 1) × weight, over 256.
    struct Tap {
        uint16_t first;
        uint16_t weight;  // 0 = the first source pixel alone
    };
    static std::vector<Tap> taps(int source, int target, int upscale);
    // The view pixels that read each source pixel: [begin, end).
    struct Reach {
        int begin, end;
    };
    static std::vector<Reach> reaches(const std::vector<Tap>& taps, int source);

    // A view column that mixes two screen pixels.
    struct Blend {
        uint16_t column;
        Tap tap;
    };

    // Screen row `row` scaled into `line`, columns [begin, end).
    void build_line(const uint8_t* row, const uint32_t* colours, uint32_t* line, int begin, int end) const;

    int width_ = 0;
    int height_ = 0;
    std::vector<uint16_t> column_pixel_;  // the first tap of every column
    std::vector<int> run_start_;          // the first column whose first tap is each screen pixel, then the width
    std::vector<Blend> blends_;           // the columns whose second tap counts, left to right
    std::vector<Tap> rows_;
    std::vector<Reach> column_reach_;
    std::vector<Reach> row_reach_;
    std::vector<uint32_t> lines_;  // two screen rows scaled to the view's width, each with a pad
};
