/*
 * Flies a camera through the cloud field and draws it as a stack of scaled layers with a sprite
 * among them. For each pass run_cloud_flight reads one sprite and one camera record, moves one
 * slice deeper and has draw_cloud_frame draw the layers from far to near. layer_view turns depth
 * and camera into a size and a position, draw_layer stretches the rows of cells through a
 * ScalerProgram, and the results are added up in the canvas. The slices come from the WorkArena,
 * which must be filled before the flight and is freed at its end.
 */
#include "effects/clouds/clouds.h"

#include <algorithm>
#include <cstring>

#include "core/processor.h"

#ifdef SELVA_LUMEN_AVX2_BUILDS
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "driver/pass.h"
#include "driver/resource.h"
#include "driver/screen.h"
#include "effects/clouds/cloud_field.h"
#include "core/fixed_point.h"
#include "core/memory_plan.h"
#include "core/wrap.h"

namespace {

constexpr int32_t PICTURE_CENTRE_X = 80;
constexpr int32_t PICTURE_CENTRE_Y = 50;
constexpr int32_t CAMERA_LEVEL = 35;  // camera y at which every layer starts on row 50
constexpr int32_t LAST_SPRITE_IMAGE_INDEX = SPRITE_IMAGE_TABLE_SIZE - 1;
constexpr int SOURCE_ROW_BITS = 4;
static_assert(1 << SOURCE_ROW_BITS == LAYER_SOURCE_ROWS);

// Image index of each SpriteImageTable entry.
constexpr uint8_t SPRITE_TABLE_IMAGES[SPRITE_IMAGE_TABLE_SIZE] = {0, 1, 2, 3, 3, 4, 4, 5, 5,
                                                                  5, 6, 6, 6, 7, 7, 7, 7, 8};

// Puts the value together byte by byte, so the record needs no alignment and the host's byte order
// does not matter. The shifts are done unsigned, and a set top bit comes out as a negative number.
int32_t read_le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Checks nothing: callers clip the row to the canvas first.
uint8_t* canvas_row(LayerCanvas& canvas, int64_t row) {
    return canvas.pixels.data() + row * LAYER_CANVAS_WIDTH;
}

bool visible_row(int64_t row) { return row >= 0 && row < LAYER_CANVAS_HEIGHT; }

}  // namespace

// Works out once which source cell each canvas pixel shows, in two forms: runs of equal cells for
// fill_runs and 16-pixel blocks for shuffle_blocks. w and x0 are 16.16 cell positions. With x0 = 0
// and a step of 0x8000, half a cell, pixels 0 and 1 show cell 0 and pixels 2 and 3 cell 1, so the
// first two loads have a count of 2 each.
ScalerProgram build_scaler_program(int32_t w, int32_t x0, ScalerMode mode) {
    ScalerProgram program;
    program.mode = mode;
    const int32_t step = wrap::div32(w, LAYER_CANVAS_WIDTH);
    int32_t p = x0;
    for (int i = 0; i < LAYER_CANVAS_WIDTH; ++i) {
        // The shift floors, so a position just left of cell 0 gives cell -1 and not 0.
        const int32_t s = wrap::sar32(p, EDGE_FRACTION_BITS);
        // A new load starts where the cell changes; the test for pixel 0 comes first because there
        // is no load before it to compare with.
        if (i == 0 || s != program.loads[program.load_count - 1].index) {
            program.loads[program.load_count++] = {s, static_cast<uint8_t>(i), 0};
            program.min_index = i == 0 ? s : std::min(program.min_index, s);
            program.max_index = i == 0 ? s : std::max(program.max_index, s);
        }
        ++program.loads[program.load_count - 1].count;
        p = wrap::add32(p, step);
    }
    // The blocks: pixel i's cell is (x0 + i · step) >> 16 as above. An
    // offset of 16 or more (or a negative one) sets a bit above the low four.
    uint32_t offset_bits = 0;
    for (size_t b = 0; b < SCALER_BLOCKS; ++b) {
        const auto cell = [&](size_t i) {
            return wrap::sar32(wrap::add32(x0, wrap::mul32(static_cast<int32_t>(i), step)), EDGE_FRACTION_BITS);
        };
        const int32_t first = cell(SCALER_BLOCK * b);
        program.block_first[b] = first;
        for (size_t j = 0; j < SCALER_BLOCK; ++j) {
            const auto offset = static_cast<uint32_t>(wrap::sub32(cell(SCALER_BLOCK * b + j), first));
            // The bits are gathered before the offset is cut to a byte, as the cut would hide a
            // bad one: 256 would be stored as 0.
            offset_bits |= offset;
            program.block_offsets[b][j] = static_cast<uint8_t>(offset);
        }
    }
    // True when each offset lies in 0..15, the range one 16-byte load covers. Steps of up to one
    // cell fit; at 1.5 cells pixel 15 is already about 22 cells on, and the runs have to do the
    // work.
    program.blocks_fit = offset_bits < SCALER_BLOCK;
    return program;
}

namespace {

// The store steps: each load fills its run. Runs are written in order, so a
// run may write a broadcast word past its end that the next runs overwrite.
void fill_runs(const ScalerProgram& program, std::span<const uint8_t> strip, int64_t row, uint8_t* out) {
    const int64_t size = static_cast<int64_t>(strip.size());
    // Here row is a byte position in the strip, not a row number. One test of the lowest and
    // highest cell clears the whole row, so the loop need not test each load.
    const bool inside = row + program.min_index >= 0 && row + program.max_index < size;
    for (int l = 0; l < program.load_count; ++l) {
        const ScalerLoad& load = program.loads[l];
        const int64_t at = row + load.index;
        // Extreme positions may leave the strip: such a cell reads 0.
        const uint8_t v = inside || (at >= 0 && at < size) ? strip[static_cast<size_t>(at)] : uint8_t{0};
        // Two fixed 8-byte stores replace a memset of varying length. A run of 3 at pixel 32
        // writes pixels 32 to 47, and the next run, starting at 35, overwrites the surplus. Runs
        // over 16 pixels or too near the right end are filled to their exact length.
        if (load.count <= 16 && load.first + 16 <= LAYER_CANVAS_WIDTH) {
            // The product repeats v in all eight bytes: 2 becomes 0x0202020202020202.
            const uint64_t word = v * 0x0101010101010101u;
            std::memcpy(out + load.first, &word, 8);
            std::memcpy(out + load.first + 8, &word, 8);
        } else {
            std::memset(out + load.first, v, load.count);
        }
    }
}

// The mapping block by block: one 16-byte load of the strip a block, its
// bytes put in place by one shuffle. False (nothing done) where a block's
// load would leave the strip, or without the vector build.
#ifdef SELVA_LUMEN_AVX2_BUILDS
__attribute__((target("avx2"))) void shuffle_blocks_avx2(const ScalerProgram& program, const uint8_t* source,
                                                         uint8_t* out) {
    for (size_t b = 0; b < SCALER_BLOCKS; ++b) {
        const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + program.block_first[b]));
        const __m128i offsets = _mm_loadu_si128(reinterpret_cast<const __m128i*>(program.block_offsets[b].data()));
        // The shuffle takes byte offsets[j] of the loaded cells for pixel j. It looks at the low
        // four bits and the top bit alone, so it is right only when blocks_fit holds.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + SCALER_BLOCK * b), _mm_shuffle_epi8(cells, offsets));
    }
}
#endif

bool shuffle_blocks(const ScalerProgram& program, std::span<const uint8_t> strip, int64_t row, uint8_t* out) {
    const int64_t size = static_cast<int64_t>(strip.size());
    const int64_t first = row + program.block_first.front(), last = row + program.block_first.back();
    // Testing the first and last block covers those between them because the cells do not run
    // backwards; this relies on a w that is not negative.
    if (!program.blocks_fit || first < 0 || last + SCALER_BLOCK > size) return false;
#ifdef SELVA_LUMEN_AVX2_BUILDS
    // The function below is compiled for AVX2 whatever the rest is built for, so the processor is
    // asked before it is called.
    if (!processor_has_avx2()) return false;
    shuffle_blocks_avx2(program, strip.data() + row, out);
    return true;
#elif defined(__wasm_simd128__)
    for (size_t b = 0; b < SCALER_BLOCKS; ++b) {
        const v128_t cells = wasm_v128_load(strip.data() + row + program.block_first[b]);
        const v128_t offsets = wasm_v128_load(program.block_offsets[b].data());
        wasm_v128_store(out + SCALER_BLOCK * b, wasm_i8x16_swizzle(cells, offsets));
    }
    return true;
#else
    return false;
#endif
}

// The two rows must not overlap, as __restrict promises the compiler; callers pass a separate
// scratch row.
void add_row(uint8_t* __restrict out, const uint8_t* __restrict row) {
    // Byte-wise, so that no sum carries into its neighbour.
    for (int i = 0; i < LAYER_CANVAS_WIDTH; ++i) out[i] = static_cast<uint8_t>(out[i] + row[i]);
}

}  // namespace

// Store replaces the row at out and Add adds to it. Either way the shuffle is tried first, and
// since it writes nothing when it declines, the runs can start afresh.
void run_scaler_program(const ScalerProgram& program, std::span<const uint8_t> strip, int64_t row, uint8_t* out) {
    if (program.mode == ScalerMode::Store) {
        if (!shuffle_blocks(program, strip, row, out)) fill_runs(program, strip, row, out);
    } else {
        // The adds are realised as the stores into scratch and one row addition.
        std::array<uint8_t, LAYER_CANVAS_WIDTH> scaled;
        if (!shuffle_blocks(program, strip, row, scaled.data())) fill_runs(program, strip, row, scaled.data());
        add_row(out, scaled.data());
    }
}

RowReplicator build_row_replicator(int32_t rows) { return RowReplicator{rows}; }

// Adds one scaled row to a band of canvas rows, clipped at both ends: row = -2 with 5 rows touches
// canvas rows 0, 1 and 2. A band wholly outside, or with no rows, does nothing.
void run_row_replicator(const RowReplicator& replicator, const uint8_t* scaled_row, LayerCanvas& canvas, int64_t row) {
    const int64_t first = std::max<int64_t>(row, 0);
    const int64_t last = std::min<int64_t>(row + replicator.rows, LAYER_CANVAS_HEIGHT);
    for (int64_t y = first; y < last; ++y) add_row(canvas_row(canvas, y), scaled_row);
}

// Spreads the remainder of scale / 16 evenly, and the 16 heights add up to exactly scale. For
// scale 40, n is 2 and the fraction 0x8000, so the heights go 2, 3, 2, 3 and so on: eight of each,
// 40 in all.
std::array<int32_t, LAYER_SOURCE_ROWS> layer_row_heights(int32_t scale) {
    std::array<int32_t, LAYER_SOURCE_ROWS> heights{};
    // scale / 16 rows per source row: n whole rows and a 16.16 fraction.
    const int32_t n = wrap::sar32(scale, SOURCE_ROW_BITS);
    const uint32_t fraction = (static_cast<uint32_t>(scale) << (EDGE_FRACTION_BITS - SOURCE_ROW_BITS)) & 0xFFFFu;
    uint32_t accumulator = 0;
    for (int r = 0; r < LAYER_SOURCE_ROWS; ++r) {
        accumulator += fraction;
        heights[r] = accumulator >= 0x10000u ? n + 1 : n;
        accumulator &= 0xFFFFu;
    }
    return heights;
}

void draw_layer(LayerCanvas& canvas, std::span<const uint8_t> strip, int64_t source, int32_t w, int32_t x0,
                int32_t scale, int32_t y0) {
    draw_layer(canvas, strip, source, w, x0, scale, y0,
               scale >= LAYER_PATH_A_MIN_SCALE ? LayerPath::ScaleAndReplicate : LayerPath::AddDirect);
}

// Both paths add the same pixels. The first scales a source row once and repeats it, which pays
// when rows are tall; the second runs the scaler anew for each canvas row.
void draw_layer(LayerCanvas& canvas, std::span<const uint8_t> strip, int64_t source, int32_t w, int32_t x0,
                int32_t scale, int32_t y0, LayerPath path) {
    const std::array<int32_t, LAYER_SOURCE_ROWS> heights = layer_row_heights(scale);
    int64_t current = y0;
    if (path == LayerPath::ScaleAndReplicate) {
        const ScalerProgram program = build_scaler_program(w, x0, ScalerMode::Store);
        // layer_row_heights gives n or n + 1 and nothing else, so two replicators serve all 16
        // rows.
        const int32_t n = wrap::sar32(scale, SOURCE_ROW_BITS);
        const RowReplicator short_rows = build_row_replicator(n);
        const RowReplicator tall_rows = build_row_replicator(n + 1);
        std::array<uint8_t, LAYER_CANVAS_WIDTH> scaled_row;
        for (int r = 0; r < LAYER_SOURCE_ROWS; ++r) {
            const int32_t h = heights[r];
            // A row wholly outside the canvas would only be dropped.
            if (current + h > 0 && current < LAYER_CANVAS_HEIGHT) {
                // A layer takes 16 source rows but a slice has 10, so rows 10 to 15 come from the
                // start of the next slice in the strip.
                run_scaler_program(program, strip, source + int64_t{CLOUD_COLUMNS} * r, scaled_row.data());
                run_row_replicator(h == n ? short_rows : tall_rows, scaled_row.data(), canvas, current);
            }
            // Moves on for skipped rows too, otherwise the rows after them would slide up.
            current += h;
        }
    } else {
        const ScalerProgram program = build_scaler_program(w, x0, ScalerMode::Add);
        for (int r = 0; r < LAYER_SOURCE_ROWS; ++r) {
            for (int32_t t = 0; t < heights[r]; ++t)
                if (visible_row(current + t))
                    run_scaler_program(program, strip, source + int64_t{CLOUD_COLUMNS} * r, canvas_row(canvas, current + t));
            current += heights[r];
        }
    }
}

// The image starts with its width and height as 16-bit little-endian numbers, followed by one byte
// a pixel. Pixels of value 0 are left out and the others replace the canvas instead of adding to
// it. x and y place the upper left corner relative to the picture centre. An empty image, or one
// whose header asks for more bytes than it has, draws nothing.
void draw_sprite(LayerCanvas& canvas, std::span<const uint8_t> image, int32_t x, int32_t y) {
    if (image.size() < SPRITE_IMAGE_HEADER_BYTES) return;
    const int64_t width = image[0] | image[1] << 8;
    const int64_t height = image[2] | image[3] << 8;
    if (static_cast<uint64_t>(width * height) > image.size() - SPRITE_IMAGE_HEADER_BYTES) return;
    const uint8_t* pixels = image.data() + SPRITE_IMAGE_HEADER_BYTES;
    const int64_t left = int64_t{PICTURE_CENTRE_X} + x;
    const int64_t top = int64_t{PICTURE_CENTRE_Y} + y;
    // Clips in image columns: x = -90 gives left = -10, so drawing starts at image column 10,
    // which falls on canvas column 0.
    const int64_t c0 = std::max<int64_t>(0, -left), c1 = std::min<int64_t>(width, LAYER_CANVAS_WIDTH - left);
    const int64_t r0 = std::max<int64_t>(0, -top), r1 = std::min<int64_t>(height, LAYER_CANVAS_HEIGHT - top);
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* in = pixels + r * width;
        uint8_t* out = canvas_row(canvas, top + r) + left;
        for (int64_t c = c0; c < c1; ++c)
            if (in[c] != 0) out[c] = in[c];
    }
}

// Several entries share one image, and the spans point into the resource without copying, so it
// must outlive the table. A span covers the entry's whole room; draw_sprite takes the true size
// from the header.
SpriteImageTable make_sprite_image_table(const uint8_t* resource_image) {
    SpriteImageTable table;
    for (int i = 0; i < SPRITE_IMAGE_TABLE_SIZE; ++i) {
        const ResourceEntry e = sprite_image_entry(SPRITE_TABLE_IMAGES[i]);
        table.images[i] = {resource_image + e.offset, e.room};
    }
    return table;
}

// A layer outside the stack gives an empty span, which draw_sprite ignores; layers beyond the
// table share its last entry.
std::span<const uint8_t> sprite_image_for_layer(const SpriteImageTable& table, int32_t layer) {
    if (layer < 0 || layer >= LAYER_COUNT) return {};
    return table.images[std::min(layer, LAST_SPRITE_IMAGE_INDEX)];
}

// Size and vertical shift go with 1 / z, while the width of field in view grows evenly with the
// layer. With camera_y = 45 and z = 24, y0 is 50 + 10 · 12 / 24 = 55. x0 is the left edge, half of
// w to the left of the camera. z must not be 0.
LayerView layer_view(int32_t layer, int32_t camera_x, int32_t camera_y) {
    const int32_t z = LAYER_DEPTH_OFFSET + layer;
    LayerView v;
    v.scale = SCALE_NUMERATOR / z;
    v.y0 = wrap::add32(PICTURE_CENTRE_Y, wrap::div32(wrap::mul32(wrap::sub32(camera_y, CAMERA_LEVEL), 12), z));
    v.w = NEAREST_VIEW_WIDTH + layer * VIEW_WIDTH_PER_LAYER;
    v.x0 = wrap::sub32(wrap::add32(camera_x, FIELD_CENTRE), wrap::sar32(v.w, 1));
    return v;
}

void draw_cloud_frame(const Demo& demo, CloudState& s, int32_t k) {
    const std::span<const uint8_t> strip(demo.work_arena, size_t{WORK_ARENA_BYTES});
    // Far to near matters for the sprite: it covers the layers already drawn, and the nearer ones
    // are then added over it.
    for (int32_t layer = LAYER_COUNT - 1; layer >= 0; --layer) {
        const LayerView v = layer_view(layer, s.camera_x, s.camera_y);
        // Since k grows by one a pass, each slice comes one layer nearer: slice 100 is layer 10 at
        // k = 90 and layer 9 at k = 91.
        const int64_t source = (int64_t{k} + layer) * CLOUD_SLICE_BYTES;
        draw_layer(s.canvas, strip, source, v.w, v.x0, v.scale, v.y0);
        if (s.sprite_layer == layer)
            draw_sprite(s.canvas, sprite_image_for_layer(s.sprite_images, layer), s.sprite_x, s.sprite_y);
    }
}

void run_cloud_flight(Demo& demo) {
    CloudState state;
    run_cloud_flight(demo, state);
}

// Positions are byte offsets into the two paths. A sprite record gives x, y and layer, a camera
// record x and y, each as a 32-bit number.
void read_flight_records(const Demo& demo, CloudState& s) {
    // Both positions stop at record 500, which lies inside both rooms.
    static_assert(CAMERA_PATH_END + CAMERA_RECORD_BYTES <= CAMERA_PATH.room);
    static_assert(CAMERA_PATH_END / CAMERA_RECORD_BYTES * SPRITE_RECORD_BYTES + SPRITE_RECORD_BYTES <= SPRITE_PATH.room);
    const uint8_t* sprite = demo.resource_image + SPRITE_PATH.offset + s.sprite_path_position;
    const uint8_t* camera = demo.resource_image + CAMERA_PATH.offset + s.camera_path_position;
    s.sprite_x = read_le32(sprite);
    s.sprite_y = read_le32(sprite + 4);
    s.sprite_layer = read_le32(sprite + 8);
    s.camera_x = read_le32(camera);
    s.camera_y = read_le32(camera + 4);
}

void run_cloud_flight(Demo& demo, CloudState& s) {
    s.sprite_images = make_sprite_image_table(demo.resource_image);
    clear_screen_and_render_buffer(demo);
    set_palette(demo, 0, 256, demo.resource_image + CLOUD_PALETTE.offset);
    demo.host.wait_for_retrace();

    bool path_ended = false;
    run_passes(
        demo, Steps::One, [&] { present_doubled(demo, s.canvas.pixels.data()); },
        [&] {
            read_flight_records(demo, s);
            // Tested after the read, so the end record is still loaded, but nothing advances and
            // that pass draws no frame.
            if (s.camera_path_position >= CAMERA_PATH_END) {
                path_ended = true;
                return;
            }
            // The two positions and k must move together, or the sprite, the camera and the slices
            // would drift apart.
            s.camera_path_position += CAMERA_RECORD_BYTES;
            s.sprite_path_position += SPRITE_RECORD_BYTES;
            s.k = wrap::add32(s.k, 1);
        },
        [&] {
            // An unseen frame skips the drawing alone; the step before it has run, so the flight
            // keeps its pace.
            if (!path_ended && !demo.host.frame_unseen()) draw_cloud_frame(demo, s, s.k);
        },
        [&] { return path_ended || music_order(demo) == CLOUD_FLIGHT_END_ORDER || escape_pressed(demo); });

    // Frees the newest block, so whatever was allocated after the arena has to be gone by now. The
    // pointer is cleared because the field no longer exists.
    demo.host.free_last_block();  // the WorkArena
    demo.work_arena = nullptr;
    hand_on_to(demo, seek_order(ShowEffect::Clouds));
}
