#include "effects/water/water.h"

#include <algorithm>
#include <new>

#include "driver/pass.h"
#include "driver/resource.h"
#include "driver/screen.h"
#include "host/wrap.h"

void add_drop(WaterDropState& drop, HeightField& field) {
    const WaterDropCell& cell = WATER_DROP_CELLS[static_cast<size_t>(drop.cell)];
    int16_t& h = field.at(cell.row, cell.column);
    h = wrap::add16(h, WATER_DROP_RAMP[static_cast<size_t>(drop.k)]);
    if (++drop.k == WATER_DROP_STEPS) {
        drop.k = 0;
        if (++drop.cell == WATER_DROP_COUNT) drop.cell = 0;
    }
}

// Each row goes in two loops: first its new heights (independent of one
// another, so they vectorise), then its colours, each displaced by the new
// height of the cell before it. The result is that of the cell-by-cell pass.
void ripple_half_step(const HeightField& source, HeightField& target, const uint8_t* picture, uint8_t* screen) {
    constexpr int W = FIELD_WIDTH;
    constexpr int LAST_COLUMN = FIELD_WIDTH - 2;
    const int16_t* s = source.cells.data();
    int16_t prev_new_height = 0;  // before cell (1, 1); row 1 is not shown
    for (int r = 1; r <= FIELD_HEIGHT - 2; ++r) {
        const int16_t* up = s + (r - 1) * W;
        const int16_t* mid = s + r * W;
        const int16_t* down = s + (r + 1) * W;
        int16_t* old = target.cells.data() + r * W;
        int16_t fresh[W];
        for (int c = 1; c <= LAST_COLUMN; ++c) {
            const int16_t sum = static_cast<int16_t>(static_cast<uint16_t>(
                static_cast<uint16_t>(up[c]) + static_cast<uint16_t>(mid[c - 1]) + static_cast<uint16_t>(mid[c + 1]) +
                static_cast<uint16_t>(down[c])));
            const int16_t v = wrap::sub16(sum >> 1, old[c]);
            fresh[c] = wrap::sub16(v, v >> 9);  // damping: about 1/512
        }
        if (r >= 2) {
            // Sampled one row below and one column right of the written pixel.
            const uint8_t* row_base = picture + (r - 1) * W + 2;
            uint8_t* out = screen + (r - 2) * W + 1;
            int prev_displacement = 0;
            int d = prev_new_height >> 7;
            for (int c = 1; c <= LAST_COLUMN; ++c) {
                out[c] = static_cast<uint8_t>(row_base[c + d] + d - prev_displacement);
                prev_displacement = d;
                d = fresh[c] >> 7;
            }
        }
        std::copy(fresh + 1, fresh + LAST_COLUMN + 1, old + 1);
        prev_new_height = fresh[LAST_COLUMN];
    }
}

void run_water_effect(Demo& demo) {
    Host& host = demo.host;
    const AllocResult a_block = host.allocate_block(HEIGHT_FIELD_BYTES);
    const AllocResult b_block = a_block.ok ? host.allocate_block(HEIGHT_FIELD_BYTES) : AllocResult{false, nullptr};
    if (!b_block.ok) {
        // No room for the fields: skip the effect, keeping the show in step.
        if (a_block.ok) host.free_last_block();
        host.seek_music(WATER_END_ORDER, 0);
        host.last_key = 0;
        return;
    }
    HeightField& a = *new (a_block.address) HeightField{};
    HeightField& b = *new (b_block.address) HeightField{};

    decode_picture(demo, WATER_PICTURE);
    show_picture(demo);
    Palette& palette = demo.water.palette;
    palette = WATER_PALETTE;
    fade_in(demo, palette);
    set_palette(demo, 0, 256, palette.data());
    demo.water.drop = {};

    // No present: the half-steps write the screen themselves.
    run_passes(
        demo, Steps::One, [] {},
        [&] {
            add_drop(demo.water.drop, a);
            ripple_half_step(a, b, demo.picture_buffer, host.screen());
            add_drop(demo.water.drop, b);
            ripple_half_step(b, a, demo.picture_buffer, host.screen());
        },
        [] {}, [&] { return music_order(demo) >= WATER_END_ORDER || escape_pressed(demo); });

    fade_out(demo, palette);
    host.seek_music(WATER_END_ORDER, 0);
    host.last_key = 0;
    host.free_last_block();  // B
    host.free_last_block();  // A
}
