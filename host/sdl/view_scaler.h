// The window's picture drawn on the CPU, for machines whose GL is itself
// software: the 320 × 200 screen through the colour table, scaled to a view
// of any size as the GPU path draws it (each pixel first an integer block,
// sharp, then linearly filtered to the view), with the two taps of every
// column and row worked out once per view size.
#pragma once

#include <cstdint>
#include <vector>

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
    // layout) into the view, `pitch` bytes from one row of `pixels` to the next.
    void draw(const uint8_t* screen, const uint32_t* colours, uint8_t* pixels, int pitch);

private:
    // Output = first × (256 − weight) + (first + 1) × weight, over 256.
    struct Tap {
        uint16_t first;
        uint16_t weight;  // 0 = the first source pixel alone
    };
    static std::vector<Tap> taps(int source, int target, int upscale);

    // A view column that mixes two screen pixels.
    struct Blend {
        uint16_t column;
        Tap tap;
    };

    int width_ = 0;
    int height_ = 0;
    std::vector<uint16_t> column_pixel_;  // the first tap of every column
    std::vector<Blend> blends_;           // the columns whose second tap counts
    std::vector<Tap> rows_;
    std::vector<uint32_t> lines_;     // two screen rows scaled to the view's width
    std::vector<uint32_t> source_;    // one screen row through the colours, plus a pad
};
