#include "effects/clouds/cloud_field.h"

#include <cstring>

namespace {

uint8_t cell_class(uint8_t heat) {
    if (heat < CLOUD_CLASS_1_HEAT) return 0;
    return heat < CLOUD_CLASS_2_HEAT ? 1 : 2;
}

}  // namespace

void smooth_heat_grid(const HeatGrid& from, HeatGrid& to) {
    const uint8_t* c = from.cells.data();
    for (int i = 0; i < HEAT_GRID_CELLS; ++i) {
        unsigned sum = 0;
        if (i >= CLOUD_COLUMNS) sum += c[i - CLOUD_COLUMNS];
        if (i >= 1) sum += c[i - 1];
        if (i + 1 < HEAT_GRID_CELLS) sum += c[i + 1];
        if (i + CLOUD_COLUMNS < HEAT_GRID_CELLS) sum += c[i + CLOUD_COLUMNS];
        to.cells[static_cast<size_t>(i)] = static_cast<uint8_t>(sum >> 2);
    }
}

uint8_t cloud_random_byte(CloudFieldState& state) {
    uint32_t r = state.random;
    unsigned byte = 0;
    for (int bit = 0; bit < 8; ++bit) {
        byte = (byte << 1) | (r & 1u);
        const uint32_t feedback = ((r >> 10) ^ (r >> 15)) & 1u;
        r = (r >> 1) | (feedback << 31);
    }
    state.random = r;
    return static_cast<uint8_t>(byte);
}

void generate_cloud_frame(CloudFieldState& s, uint8_t* slice) {
    s.density = static_cast<uint16_t>(s.density + s.step);
    const uint8_t threshold = static_cast<uint8_t>(s.density >> 8);
    if (threshold >= CLOUD_TURN_DENSITY) s.step = CLOUD_FALLING_STEP;

    for (int i = 0; i < HEAT_GRID_CELLS; ++i) slice[i] = cell_class(s.heat.cells[static_cast<size_t>(i)]);

    // Downwards from the last cell: the order fixes which random bytes go where.
    for (int i = HEAT_GRID_CELLS - 1; i >= 0; --i) {
        uint8_t& cell = s.heat.cells[static_cast<size_t>(i)];
        uint8_t h = static_cast<uint8_t>(cell - (cell >> 3));
        if (cloud_random_byte(s) < threshold) h = static_cast<uint8_t>(h + cloud_random_byte(s));
        cell = h;
    }

    smooth_heat_grid(s.heat, s.smoothed);
    smooth_heat_grid(s.smoothed, s.heat);
}

void generate_cloud_field(Demo& demo) {
    CloudFieldState& s = demo.cloud_field;
    uint8_t* field = demo.work_arena;
    constexpr size_t EMPTY_BYTES = size_t{CLOUD_EMPTY_SLICES} * CLOUD_SLICE_BYTES;
    constexpr size_t TAIL_START = size_t{CLOUD_EMPTY_SLICES + CLOUD_GENERATED_SLICES} * CLOUD_SLICE_BYTES;
    std::memset(field, 0, EMPTY_BYTES);
    std::memset(field + TAIL_START, 0, EMPTY_BYTES);

    s.density = CLOUD_START_DENSITY;
    s.step = CLOUD_RISING_STEP;
    uint8_t* out = field + EMPTY_BYTES;
    for (int k = 0; k < CLOUD_GENERATED_SLICES; ++k) {
        generate_cloud_frame(s, out);
        out += CLOUD_SLICE_BYTES;
    }
}
