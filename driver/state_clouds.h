// Persistent state of the cloud flight (part of Demo).
#pragma once

#include <array>
#include <cstdint>
#include <span>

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
