#include "effects/water/water.h"

#include <cstring>
#include <new>

#include "core/out_of_line.h"
#include "core/processor.h"

#ifdef SELVA_LUMEN_AVX2_BUILDS
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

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

namespace {

constexpr int W = FIELD_WIDTH;
constexpr int LAST_COLUMN = FIELD_WIDTH - 2;

// The new heights of row r's inner cells, with where each next cell samples
// the picture: at[c] = c + d(c) from the row base, d(c) being the new height
// of the cell before shifted right by DISPLACEMENT_SHIFT (vectorised).
// Cells from `first` on (the ones before done already).
inline void step_row(const int16_t* s, int16_t* t, int r, int16_t* at, int first = 1) {
    const int16_t* up = s + (r - 1) * W;
    const int16_t* mid = s + r * W;
    const int16_t* down = s + (r + 1) * W;
    int16_t* row = t + r * W;
    for (int c = first; c <= LAST_COLUMN; ++c) {
        const int16_t sum = wrap::add16(wrap::add16(up[c], mid[c - 1]), wrap::add16(mid[c + 1], down[c]));
        const int16_t v = wrap::sub16(sum >> 1, row[c]);
        const int16_t n = wrap::sub16(v, v >> DAMPING_SHIFT);
        row[c] = n;
        at[c + 1] = static_cast<int16_t>(c + 1 + (n >> DISPLACEMENT_SHIFT));
    }
    // The first cell takes the last new height of the row above, and its
    // whole displacement as shade (as if d(0) were 0).
    at[0] = 0;
    at[1] = static_cast<int16_t>(1 + (row[LAST_COLUMN - W] >> DISPLACEMENT_SHIFT));
}

// Cells from..to of one row: the picture byte each samples, shaded by
// d(c) − d(c − 1).
inline void shade_cells(const uint8_t* row_base, const int16_t* at, uint8_t* out, int from, int to) {
    for (int c = from; c <= to; ++c)
        out[c] = static_cast<uint8_t>(row_base[at[c]] + at[c] - at[c - 1] - 1);  // + d(c) - d(c - 1)
}

// Rows r_first..198; row_base + at[c] always lies 67..63,616 bytes into the
// picture, so the four bytes a gather lane reads stay inside it.
void ripple_rows(const int16_t* s, int16_t* t, const uint8_t* picture, uint8_t* screen) {
    int16_t at[W + 8];
    for (int r = 1; r <= FIELD_HEIGHT - 2; ++r) {
        step_row(s, t, r, at);
        if (r < 2) continue;  // cell row 1 would go above the screen
        // Sampled one row below and one column right of the written pixel.
        shade_cells(picture + (r - 1) * W + 2, at, screen + (r - 2) * W + 1, 1, LAST_COLUMN);
    }
}

// The rows with a vector build's row step and gather. Row r's positions are
// worked out before row r - 1 is gathered, so that their stores have landed
// by the time they are read back.
using StepRow = void (*)(const int16_t* s, int16_t* t, int r, int16_t* at);
using ShadeRow = void (*)(const uint8_t* picture, int r, const int16_t* at, uint8_t* screen);
template <StepRow step_row_in_vectors, ShadeRow shade_row_in_vectors>
void ripple_rows_in_vectors(const int16_t* s, int16_t* t, const uint8_t* picture, uint8_t* screen) {
    int16_t positions[2][W + 8];
    step_row_in_vectors(s, t, 1, positions[1]);  // cell row 1 would go above the screen
    step_row_in_vectors(s, t, 2, positions[0]);
    for (int r = 3; r <= FIELD_HEIGHT - 2; ++r) {
        step_row_in_vectors(s, t, r, positions[r & 1]);
        shade_row_in_vectors(picture, r - 1, positions[(r - 1) & 1], screen);
    }
    shade_row_in_vectors(picture, FIELD_HEIGHT - 2, positions[(FIELD_HEIGHT - 2) & 1], screen);
}

#ifdef SELVA_LUMEN_AVX2_BUILDS
// One row's cells sixteen at a time: their samples nearly always lie within
// 32 bytes of the picture row (the surface is seldom steep), so two loads and
// two byte shuffles fetch all sixteen; a steeper group goes cell by cell.
// Every 32-byte window read lies inside the picture as well.
__attribute__((target("avx2"))) void shade_row_avx2(const uint8_t* picture, int r, const int16_t* at,
                                                    uint8_t* screen) {
    const __m256i window_end = _mm256_set1_epi16(31);
    const __m128i low_half = _mm_set1_epi8(0x70);
    const __m128i sixteen = _mm_set1_epi8(16);
    const __m256i ones = _mm256_set1_epi16(1);
    const uint8_t* row_base = picture + (r - 1) * W + 2;
    uint8_t* out = screen + (r - 2) * W + 1;
    // Groups at 1, 17, ..., 289 and a last one at 303 overlapping the one
    // before (its cells come out the same).
    for (int c = 1;; c += 16) {
        if (c > LAST_COLUMN - 15) c = LAST_COLUMN - 15;
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + c));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + c - 1));
        // The window is centred on the group's first and last positions; a
        // position outside it (below 0 or above 31 from its start) sends the
        // group cell by cell.
        const int lowest = ((at[c] + at[c + 15]) >> 1) - 16;
        const __m256i index = _mm256_sub_epi16(here, _mm256_set1_epi16(static_cast<int16_t>(lowest)));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_max_epu16(index, window_end), window_end)) != -1) {
            shade_cells(row_base, at, out, c, c + 15);
        } else {
            const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(index), _mm256_extracti128_si256(index, 1));
            const uint8_t* window = row_base + lowest;
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16));
            // Indexes 0..15 pick from the first half, 16..31 from the second;
            // a set top bit gives 0 in the other.
            const __m128i sample = _mm_or_si128(_mm_shuffle_epi8(first, _mm_adds_epu8(bytes, low_half)),
                                                _mm_shuffle_epi8(second, _mm_sub_epi8(bytes, sixteen)));
            // + d(c) − d(c − 1), to bytes (the low byte is what counts).
            const __m256i shade = _mm256_and_si256(_mm256_sub_epi16(_mm256_sub_epi16(here, before), ones),
                                                   _mm256_set1_epi16(0xFF));
            const __m128i shade_bytes =
                _mm_packus_epi16(_mm256_castsi256_si128(shade), _mm256_extracti128_si256(shade, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), _mm_add_epi8(sample, shade_bytes));
        }
        if (c == LAST_COLUMN - 15) break;
    }
}

__attribute__((target("avx2"))) inline __m256i load(const int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The new heights of sixteen cells from c on, all in 16-bit lanes (the
// compiler's own vectorisation widens the positions to 32 bits).
__attribute__((target("avx2"))) inline __m256i new_heights(const int16_t* up, const int16_t* mid,
                                                           const int16_t* down, const int16_t* row, int c) {
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(load(up + c), load(mid + c - 1)),
                                         _mm256_add_epi16(load(mid + c + 1), load(down + c)));
    const __m256i v = _mm256_sub_epi16(_mm256_srai_epi16(sum, 1), load(row + c));
    return _mm256_sub_epi16(v, _mm256_srai_epi16(v, DAMPING_SHIFT));
}

__attribute__((target("avx2"))) inline void store_heights(int16_t* row, int16_t* at, int c, __m256i n) {
    const __m256i column = _mm256_add_epi16(_mm256_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16),
                                            _mm256_set1_epi16(static_cast<int16_t>(c)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + c), n);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + c + 1),
                        _mm256_add_epi16(column, _mm256_srai_epi16(n, DISPLACEMENT_SHIFT)));
}

// step_row sixteen cells at a time. The row is updated in place, so the
// last group, which overlaps the one before it, is worked out first from
// the old heights and stored last (the shared cells come out the same).
__attribute__((target("avx2"))) void step_row_avx2(const int16_t* s, int16_t* t, int r, int16_t* at) {
    constexpr int LAST_GROUP = LAST_COLUMN - 15;
    const int16_t* up = s + (r - 1) * W;
    const int16_t* mid = s + r * W;
    const int16_t* down = s + (r + 1) * W;
    int16_t* row = t + r * W;
    const __m256i last = new_heights(up, mid, down, row, LAST_GROUP);
    for (int c = 1; c < LAST_GROUP; c += 16) store_heights(row, at, c, new_heights(up, mid, down, row, c));
    store_heights(row, at, LAST_GROUP, last);
    step_row(s, t, r, at, LAST_COLUMN + 1);  // no cells left: the row's first positions
}
#elif defined(__wasm_simd128__)
// The AVX2 passes above in wasm's 128-bit lanes: eight heights a vector,
// sixteen cells a gather group in two.
v128_t load(const int16_t* p) { return wasm_v128_load(p); }

void shade_row_simd128(const uint8_t* picture, int r, const int16_t* at, uint8_t* screen) {
    const v128_t window_end = wasm_i16x8_splat(31);
    const v128_t sixteen = wasm_i8x16_splat(16);
    const v128_t ones = wasm_i16x8_splat(1);
    const uint8_t* row_base = picture + (r - 1) * W + 2;
    uint8_t* out = screen + (r - 2) * W + 1;
    for (int c = 1;; c += 16) {
        if (c > LAST_COLUMN - 15) c = LAST_COLUMN - 15;
        const v128_t here_low = load(at + c), here_high = load(at + c + 8);
        const int lowest = ((at[c] + at[c + 15]) >> 1) - 16;
        const v128_t base = wasm_i16x8_splat(static_cast<int16_t>(lowest));
        const v128_t index_low = wasm_i16x8_sub(here_low, base), index_high = wasm_i16x8_sub(here_high, base);
        if (!wasm_i16x8_all_true(wasm_i16x8_eq(wasm_u16x8_max(wasm_u16x8_max(index_low, index_high), window_end),
                                               window_end))) {
            shade_cells(row_base, at, out, c, c + 15);
        } else {
            // Byte lanes 0..15 of an index: all below 32, so narrowing keeps
            // them as they are (one instruction; a shuffle loads its mask).
            const v128_t bytes = wasm_u8x16_narrow_i16x8(index_low, index_high);
            const uint8_t* window = row_base + lowest;
            // A swizzle index of 16 or more gives 0: each half fills the
            // lanes the other leaves empty.
            const v128_t sample = wasm_v128_or(wasm_i8x16_swizzle(wasm_v128_load(window), bytes),
                                               wasm_i8x16_swizzle(wasm_v128_load(window + 16),
                                                                  wasm_i8x16_sub(bytes, sixteen)));
            const v128_t shade_low = wasm_i16x8_sub(wasm_i16x8_sub(here_low, load(at + c - 1)), ones);
            const v128_t shade_high = wasm_i16x8_sub(wasm_i16x8_sub(here_high, load(at + c + 7)), ones);
            // The low bytes, as the AVX2 path packs them (a shuffle of two
            // vectors would have V8 build its mask on every group).
            const v128_t low_byte = wasm_i16x8_splat(0xFF);
            const v128_t shade = wasm_u8x16_narrow_i16x8(wasm_v128_and(shade_low, low_byte),
                                                         wasm_v128_and(shade_high, low_byte));
            wasm_v128_store(out + c, wasm_i8x16_add(sample, shade));
        }
        if (c == LAST_COLUMN - 15) break;
    }
}

v128_t new_heights(const int16_t* up, const int16_t* mid, const int16_t* down, const int16_t* row, int c) {
    const v128_t sum = wasm_i16x8_add(wasm_i16x8_add(load(up + c), load(mid + c - 1)),
                                      wasm_i16x8_add(load(mid + c + 1), load(down + c)));
    const v128_t v = wasm_i16x8_sub(wasm_i16x8_shr(sum, 1), load(row + c));
    return wasm_i16x8_sub(v, wasm_i16x8_shr(v, DAMPING_SHIFT));
}

void store_heights(int16_t* row, int16_t* at, int c, v128_t n) {
    const v128_t column =
        wasm_i16x8_add(wasm_i16x8_make(1, 2, 3, 4, 5, 6, 7, 8), wasm_i16x8_splat(static_cast<int16_t>(c)));
    wasm_v128_store(row + c, n);
    wasm_v128_store(at + c + 1, wasm_i16x8_add(column, wasm_i16x8_shr(n, DISPLACEMENT_SHIFT)));
}

void step_row_simd128(const int16_t* s, int16_t* t, int r, int16_t* at) {
    constexpr int LAST_GROUP = LAST_COLUMN - 7;
    const int16_t* up = s + (r - 1) * W;
    const int16_t* mid = s + r * W;
    const int16_t* down = s + (r + 1) * W;
    int16_t* row = t + r * W;
    const v128_t last = new_heights(up, mid, down, row, LAST_GROUP);
    for (int c = 1; c < LAST_GROUP; c += 8) store_heights(row, at, c, new_heights(up, mid, down, row, c));
    store_heights(row, at, LAST_GROUP, last);
    step_row(s, t, r, at, LAST_COLUMN + 1);
}
#endif

}  // namespace

// Each row goes in two loops: the new heights with the sample positions
// (vectorised), then the picture bytes gathered and shaded (sixteen at a time
// with AVX2 or wasm SIMD). The result is that of the cell-by-cell pass.
void ripple_half_step(const HeightField& source, HeightField& target, const uint8_t* picture, uint8_t* screen) {
#ifdef SELVA_LUMEN_AVX2_BUILDS
    if (processor_has_avx2()) {
        ripple_rows_in_vectors<step_row_avx2, shade_row_avx2>(source.cells.data(), target.cells.data(), picture,
                                                              screen);
        return;
    }
#elif defined(__wasm_simd128__)
    ripple_rows_in_vectors<step_row_simd128, shade_row_simd128>(source.cells.data(), target.cells.data(), picture,
                                                                screen);
    return;
#endif
    ripple_rows(source.cells.data(), target.cells.data(), picture, screen);
}

OUT_OF_LINE void ripple_heights(const HeightField& source, HeightField& target) {
    // The positions each row step also works out go nowhere.
    int16_t positions[W + 8];
    const int16_t* s = source.cells.data();
    int16_t* t = target.cells.data();
#ifdef SELVA_LUMEN_AVX2_BUILDS
    if (processor_has_avx2()) {
        for (int r = 1; r <= FIELD_HEIGHT - 2; ++r) step_row_avx2(s, t, r, positions);
        return;
    }
#elif defined(__wasm_simd128__)
    for (int r = 1; r <= FIELD_HEIGHT - 2; ++r) step_row_simd128(s, t, r, positions);
    return;
#endif
    for (int r = 1; r <= FIELD_HEIGHT - 2; ++r) step_row(s, t, r, positions);
}

void run_water_effect(Demo& demo) {
    Host& host = demo.host;
    const AllocResult a_block = host.allocate_block(HEIGHT_FIELD_BYTES);
    const AllocResult b_block = a_block.ok ? host.allocate_block(HEIGHT_FIELD_BYTES) : AllocResult{false, nullptr};
    if (!b_block.ok) {
        // No room for the fields: skip the effect, keeping the show in step.
        if (a_block.ok) host.free_last_block();
        hand_on_to(demo, seek_order(ShowEffect::Water));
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
            // The second half-step writes the whole screen over the first's
            // before the retrace shows it: the first needs its heights alone.
            add_drop(drop, a);
            ripple_heights(a, b);
            add_drop(drop, b);
            if (host.frame_unseen()) ripple_heights(b, a);
            else ripple_half_step(b, a, demo.picture_buffer, host.screen());
        },
        [&] { return music_order(demo) >= WATER_END_ORDER || escape_pressed(demo); });

    fade_out(demo, palette);
    hand_on_to(demo, seek_order(ShowEffect::Water));
    host.free_last_block();  // B
    host.free_last_block();  // A
}
