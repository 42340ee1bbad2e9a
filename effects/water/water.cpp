#include "effects/water/water.h"

#include <new>

#include "driver/pass.h"
#include "driver/resource.h"
#include "driver/screen.h"
#include "core/wrap.h"

namespace {

constexpr int DAMPING_SHIFT = 9;       // each half-step loses about 1/512 of the height
constexpr int DISPLACEMENT_SHIFT = 7;  // a height of 128 moves the sample by one pixel

}  // namespace

void add_drop(WaterDropState& drop, HeightField& field) {
    const WaterDropCell& cell = WATER_DROP_CELLS[static_cast<size_t>(drop.cell)];
    int16_t& h = field.at(cell.row, cell.column);
    h = wrap::add16(h, WATER_DROP_RAMP[static_cast<size_t>(drop.k)]);
    if (++drop.k == WATER_DROP_STEPS) {
        drop.k = 0;
        if (++drop.cell == WATER_DROP_COUNT) drop.cell = 0;
    }
}

// Each row goes in three loops: the new heights, with where each next cell
// samples the picture (vectorised); the picture bytes gathered one by one;
// the brightness shift added to the whole row (vectorised). The result is
// that of the cell-by-cell pass. An AVX2 copy is picked at load time where
// the processor has it.
#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void ripple_half_step(const HeightField& source, HeightField& target, const uint8_t* picture, uint8_t* screen) {
    constexpr int W = FIELD_WIDTH;
    constexpr int LAST_COLUMN = FIELD_WIDTH - 2;
    const int16_t* s = source.cells.data();
    int16_t* t = target.cells.data();
    // at[c] = c + d(c), the sample position of cell c from the row base; d(c)
    // is the new height of the cell before it shifted right by 7.
    int16_t at[W];
    uint8_t sample[W];
    for (int r = 1; r <= FIELD_HEIGHT - 2; ++r) {
        const int16_t* up = s + (r - 1) * W;
        const int16_t* mid = s + r * W;
        const int16_t* down = s + (r + 1) * W;
        int16_t* row = t + r * W;
        for (int c = 1; c <= LAST_COLUMN; ++c) {
            const int16_t sum = wrap::add16(wrap::add16(up[c], mid[c - 1]), wrap::add16(mid[c + 1], down[c]));
            const int16_t v = wrap::sub16(sum >> 1, row[c]);
            const int16_t n = wrap::sub16(v, v >> DAMPING_SHIFT);
            row[c] = n;
            at[c + 1] = static_cast<int16_t>(c + 1 + (n >> DISPLACEMENT_SHIFT));
        }
        if (r < 2) continue;  // cell row 1 would go above the screen
        // The first cell takes the last new height of the row above, and its
        // whole displacement as shade (as if d(0) were 0).
        at[0] = 0;
        at[1] = static_cast<int16_t>(1 + (row[LAST_COLUMN - W] >> DISPLACEMENT_SHIFT));
        // Sampled one row below and one column right of the written pixel.
        const uint8_t* row_base = picture + (r - 1) * W + 2;
#pragma GCC unroll 4
        for (int c = 1; c <= LAST_COLUMN; ++c) sample[c] = row_base[at[c]];
        uint8_t* out = screen + (r - 2) * W + 1;
        for (int c = 1; c <= LAST_COLUMN; ++c)
            out[c] = static_cast<uint8_t>(sample[c] + at[c] - at[c - 1] - 1);  // + d(c) - d(c - 1)
    }
}

void run_water_effect(Demo& demo) {
    Host& host = demo.host;
    const AllocResult a_block = host.allocate_block(HEIGHT_FIELD_BYTES);
    const AllocResult b_block = a_block.ok ? host.allocate_block(HEIGHT_FIELD_BYTES) : AllocResult{false, nullptr};
    if (!b_block.ok) {
        // No room for the fields: skip the effect, keeping the show in step.
        if (a_block.ok) host.free_last_block();
        hand_on_to(demo, WATER_END_ORDER);
        return;
    }
    HeightField& a = *new (a_block.address) HeightField{};
    HeightField& b = *new (b_block.address) HeightField{};

    decode_picture(demo, WATER_PICTURE);
    show_picture(demo);
    // The effect's copy of the ramp: its fade-out lowers it in place.
    Palette palette = WATER_PALETTE;
    fade_in(demo, palette);
    set_palette(demo, 0, 256, palette.data());
    WaterDropState drop;

    // No present: the half-steps write the screen themselves.
    run_step_passes(
        demo, Steps::One,
        [&] {
            add_drop(drop, a);
            ripple_half_step(a, b, demo.picture_buffer, host.screen());
            add_drop(drop, b);
            ripple_half_step(b, a, demo.picture_buffer, host.screen());
        },
        [&] { return music_order(demo) >= WATER_END_ORDER || escape_pressed(demo); });

    fade_out(demo, palette);
    hand_on_to(demo, WATER_END_ORDER);
    host.free_last_block();  // B
    host.free_last_block();  // A
}
