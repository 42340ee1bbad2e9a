#include "effects/clouds/cloud_field.h"

#include <array>
#include <cstring>

#include "core/fixed_point.h"
#include "core/out_of_line.h"

namespace {

constexpr std::array<uint8_t, 256> make_bit_reversed() {
    std::array<uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned v = 0;
        for (int b = 0; b < 8; ++b) v |= ((i >> b) & 1u) << (7 - b);
        t[i] = static_cast<uint8_t>(v);
    }
    return t;
}
constexpr std::array<uint8_t, 256> BIT_REVERSED = make_bit_reversed();

constexpr std::array<uint8_t, 256> make_cell_classes() {
    std::array<uint8_t, 256> t{};
    for (unsigned h = 0; h < 256; ++h) t[h] = h < CLOUD_CLASS_1_HEAT ? 0 : h < CLOUD_CLASS_2_HEAT ? 1 : 2;
    return t;
}
constexpr std::array<uint8_t, 256> CELL_CLASS = make_cell_classes();

}  // namespace

OUT_OF_LINE void smooth_heat_grid(const HeatGrid& from, HeatGrid& to) {
    const uint8_t* c = from.cells.data();
    uint8_t* out = to.cells.data();
    constexpr int LAST_ROW = HEAT_GRID_CELLS - CLOUD_COLUMNS;
    // The first and last rows meet the zero border.
    auto border_cell = [&](int i) {
        unsigned sum = 0;
        if (i >= CLOUD_COLUMNS) sum += c[i - CLOUD_COLUMNS];
        if (i >= 1) sum += c[i - 1];
        if (i + 1 < HEAT_GRID_CELLS) sum += c[i + 1];
        if (i < LAST_ROW) sum += c[i + CLOUD_COLUMNS];
        out[i] = static_cast<uint8_t>(sum >> 2);
    };
    for (int i = 0; i < CLOUD_COLUMNS; ++i) border_cell(i);
    for (int i = CLOUD_COLUMNS; i < LAST_ROW; ++i)
        out[i] = static_cast<uint8_t>((c[i - CLOUD_COLUMNS] + c[i - 1] + c[i + 1] + c[i + CLOUD_COLUMNS]) >> 2);
    for (int i = LAST_ROW; i < HEAT_GRID_CELLS; ++i) border_cell(i);
}

uint8_t cloud_random_byte(CloudFieldState& state) {
    // Eight bit steps at once: each new bit k is bit k + 10 XOR bit k + 15,
    // all still among the register's own bits, and the bits leave from bit 0
    // up while the byte fills from its top, hence the reversal.
    const uint32_t r = state.random;
    state.random = (r >> 8) | ((((r >> 10) ^ (r >> 15)) & 0xFFu) << 24);
    return BIT_REVERSED[r & 0xFFu];
}

OUT_OF_LINE void generate_cloud_frame(CloudFieldState& s, uint8_t* slice) {
    s.density = static_cast<uint16_t>(s.density + s.step);
    const uint8_t threshold = static_cast<uint8_t>(s.density >> DENSITY_FRACTION_BITS);  // the integer part
    if (threshold >= CLOUD_TURN_DENSITY) s.step = CLOUD_FALLING_STEP;

    for (int i = 0; i < HEAT_GRID_CELLS; ++i) slice[i] = CELL_CLASS[s.heat.cells[static_cast<size_t>(i)]];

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
