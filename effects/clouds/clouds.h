// The cloud flight: the layer scaler that stretches one slice of the cloud
// field over a band of the LayerCanvas, and the effect that flies a camera
// and a sprite through the field along their recorded paths.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "driver/cues.h"
#include "driver/state.h"

constexpr int LAYER_CANVAS_WIDTH = 160;
constexpr int LAYER_CANVAS_HEIGHT = 100;  // only the visible rows; anything drawn outside is dropped
constexpr int SPRITE_IMAGE_TABLE_SIZE = 18;

// The 160 × 100 frame the layers are summed into; shown doubled.
struct LayerCanvas {
    std::array<uint8_t, LAYER_CANVAS_WIDTH * LAYER_CANVAS_HEIGHT> pixels{};
};

// The sprite image for each sprite layer, the layer limited to 17: each
// entry spans the image's room in the resource image.
struct SpriteImageTable {
    std::array<std::span<const uint8_t>, SPRITE_IMAGE_TABLE_SIZE> images{};
};

struct CloudState {
    int32_t k = 0;                     // step counter
    uint32_t camera_path_position = 0;  // byte positions in the two paths
    uint32_t sprite_path_position = 0;
    int32_t camera_x = 0;  // 16.16 cells, 0 centres the view on column 35
    int32_t camera_y = 0;
    int32_t sprite_x = 0;
    int32_t sprite_y = 0;
    int32_t sprite_layer = -1;
    SpriteImageTable sprite_images;
    LayerCanvas canvas;
};

constexpr int LAYER_COUNT = 32;
constexpr int LAYER_SOURCE_ROWS = 16;
constexpr int LAYER_PATH_A_MIN_SCALE = 25;  // scales above 24 scale each row once and replicate it
constexpr int32_t SCALE_NUMERATOR = 869;    // a layer's scale is 869 / (12 + L)
constexpr int32_t LAYER_DEPTH_OFFSET = 12;
constexpr int32_t NEAREST_VIEW_WIDTH = 873813;  // 40/3 cells in 16.16
constexpr int32_t VIEW_WIDTH_PER_LAYER = 84563;
constexpr int32_t FIELD_CENTRE = 2293760;  // column 35 in 16.16
constexpr uint32_t CAMERA_RECORD_BYTES = 8;
constexpr uint32_t SPRITE_RECORD_BYTES = 12;
constexpr uint32_t CAMERA_PATH_END = 4000;  // byte position of record 500
constexpr int8_t CLOUD_FLIGHT_END_ORDER = end_order(ShowEffect::Clouds);

enum class ScalerMode : uint8_t { Store, Add };

// One load of a source cell and the puts of its run of equal indices.
struct ScalerLoad {
    int32_t index;  // cell relative to the source row; may lie outside 0..69
    uint8_t first;  // first output pixel of the run
    uint8_t count;  // pixels in the run
};

constexpr int SCALER_BLOCK = 16;
constexpr int SCALER_BLOCKS = LAYER_CANVAS_WIDTH / SCALER_BLOCK;

struct ScalerProgram {
    ScalerMode mode = ScalerMode::Store;
    int load_count = 0;
    int32_t min_index = 0;
    int32_t max_index = 0;
    std::array<ScalerLoad, LAYER_CANVAS_WIDTH> loads;  // the first load_count are the program
    // The same mapping by blocks of 16 pixels: the cell of each block's first
    // pixel, and every pixel's cell as an offset from it; when all offsets
    // are below 16 (blocks_fit), a block is one 16-byte load and a shuffle.
    bool blocks_fit = false;
    std::array<int32_t, SCALER_BLOCKS> block_first;
    std::array<std::array<uint8_t, SCALER_BLOCK>, SCALER_BLOCKS> block_offsets;
};

// Adds the ScaledRow into `rows` consecutive canvas rows.
struct RowReplicator {
    int32_t rows = 0;
};

enum class LayerPath {
    ScaleAndReplicate,  // path A: each source row scaled once, then added into its rows
    AddDirect,          // path B: the program adds each source row straight into the canvas
};

// What the camera makes of layer L.
struct LayerView {
    int32_t scale;
    int32_t y0;
    int32_t w;
    int32_t x0;
};

// The horizontal mapping: pixel i samples cell floor((x0 + i * (w / 160)) / 65536).
ScalerProgram build_scaler_program(int32_t w, int32_t x0, ScalerMode mode);
// Runs the program on the source row starting at byte `row` of `strip` into
// the 160 bytes at `out`. A cell outside the strip reads 0.
void run_scaler_program(const ScalerProgram& program, std::span<const uint8_t> strip, int64_t row, uint8_t* out);
RowReplicator build_row_replicator(int32_t rows);
// Adds `scaled_row` into canvas rows row .. row + rows - 1 (picture rows);
// rows outside the canvas are dropped.
void run_row_replicator(const RowReplicator& replicator, const uint8_t* scaled_row, LayerCanvas& canvas, int64_t row);
// Canvas rows given to each of the 16 source rows; they add up to scale.
std::array<int32_t, LAYER_SOURCE_ROWS> layer_row_heights(int32_t scale);

// Draws one layer: 16 source rows from byte `source` of `strip`, stretched
// over the band of rows y0 .. y0 + scale - 1, added per pixel modulo 256.
void draw_layer(LayerCanvas& canvas, std::span<const uint8_t> strip, int64_t source, int32_t w, int32_t x0,
                int32_t scale, int32_t y0);
// The same with the drawing path forced (both give the same picture).
void draw_layer(LayerCanvas& canvas, std::span<const uint8_t> strip, int64_t source, int32_t w, int32_t x0,
                int32_t scale, int32_t y0, LayerPath path);

// Draws a SpriteImage with its top-left pixel at column 80 + x, row 50 + y;
// pixel 0 is transparent, pixels outside the canvas are dropped.
// `image` is the image's room: an image whose size does not fit it is not drawn.
void draw_sprite(LayerCanvas& canvas, std::span<const uint8_t> image, int32_t x, int32_t y);

SpriteImageTable make_sprite_image_table(const uint8_t* resource_image);
// The image drawn after layer `layer`, or nullptr outside 0..31.
std::span<const uint8_t> sprite_image_for_layer(const SpriteImageTable& table, int32_t layer);

LayerView layer_view(int32_t layer, int32_t camera_x, int32_t camera_y);
// Draws the frame for step k from the current camera and sprite values.
void draw_cloud_frame(const Demo& demo, CloudState& state, int32_t k);
// Reads the current sprite and camera path records into the flight's state.
void read_flight_records(const Demo& demo, CloudState& state);
void run_cloud_flight(Demo& demo);
// The flight on the given state (fresh at the show's flight), left as it ends.
void run_cloud_flight(Demo& demo, CloudState& state);
