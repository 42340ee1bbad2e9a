#include <algorithm>
#include <cmath>

#include "artwork/clouds/cloud_art.h"
#include "artwork/entries.h"
#include "effects/clouds/clouds.h"

namespace {

constexpr int RECORDS = 501;  // records 0..499 are flown, 500 is read at the end
constexpr double TAU = 6.283185307179586;

void put32(std::vector<uint8_t>& out, int32_t v) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
}

// The weave of the camera: two slow sines each way. x in cells from the
// centre (within ±7, so the farthest layer stays inside the field's 70
// columns), y around -2, which centres the block vertically.
double camera_x_cells(int j) {
    const double t = j / 500.0;
    return 4.6 * std::sin(TAU * 1.05 * t + 0.4) + 1.9 * std::sin(TAU * 2.4 * t + 1.9);
}
int32_t camera_y(int j) {
    const double t = j / 500.0;
    return static_cast<int32_t>(std::lround(-2 + 10 * std::sin(TAU * 0.8 * t + 2.2) + 3 * std::sin(TAU * 1.9 * t)));
}
int32_t camera_x(int j) { return static_cast<int32_t>(std::lround(camera_x_cells(j) * 65536)); }

// The dragonfly: its depth in layers in front of the camera, its place
// across the view as a fraction of the half-width of its layer's view (so
// it weaves across the picture whatever its depth) and its source row in
// the layer's band.
struct SpritePlace {
    bool shown;
    double layer, across, row;
};

constexpr int APPEARS = 24;   // record of its first appearance, far off
constexpr int CLOSEST = 420;  // record at which it reaches the nearest layer
constexpr int BANKS = 385;    // from here it turns away past the camera
constexpr int LEAVES = 462;   // gone

SpritePlace sprite_place(int j) {
    if (j < APPEARS || j >= LEAVES) return {false, 0, 0, 0};
    const double t = j / 500.0;
    const double s = std::min(1.0, static_cast<double>(j - APPEARS) / (CLOSEST - APPEARS));
    // Slow out of the distance, quicker as it nears.
    const double layer = SPRITE_DEEPEST_LAYER * (1 - std::pow(s, 1.2));
    double across = 0.5 * std::sin(TAU * 1.3 * t + 0.8) + 0.18 * std::sin(TAU * 3.1 * t);
    double row = 7 + 2.5 * std::sin(TAU * 1.7 * t + 2.6);
    if (j > BANKS) {
        // Up and out to the right, over the camera.
        const double e = static_cast<double>(j - BANKS) / (LEAVES - BANKS);
        across += 1.7 * e * e;
        row -= 10 * e * e;
    }
    return {true, layer, across, row};
}

}  // namespace

std::vector<uint8_t> write_camera_path() {
    std::vector<uint8_t> out;
    for (int j = 0; j < RECORDS; ++j) {
        put32(out, camera_x(j));
        put32(out, camera_y(j));
    }
    return out;
}

std::vector<uint8_t> write_sprite_path() {
    std::vector<uint8_t> out;
    for (int j = 0; j < RECORDS; ++j) {
        const SpritePlace p = sprite_place(j);
        int32_t x = 0, y = 0, layer = -1;
        if (p.shown) {
            // Placed by the same projection the flight draws the layer with,
            // so it moves with its layer's clouds.
            layer = static_cast<int32_t>(std::lround(p.layer));
            const LayerView v = layer_view(layer, camera_x(j), camera_y(j));
            const double column = 80 + 80 * p.across;
            const double row = v.y0 + p.row * v.scale / 16.0;
            const SpriteSize size = sprite_image_size(sprite_image_for(layer));
            x = static_cast<int32_t>(std::lround(column - 80 - size.width / 2.0));
            y = static_cast<int32_t>(std::lround(row - 50 - size.height / 2.0));
        }
        put32(out, x);
        put32(out, y);
        put32(out, layer);
    }
    return out;
}

namespace {

const bool camera_registered = register_artwork({"camera path", CAMERA_PATH, write_camera_path});
const bool sprite_registered = register_artwork({"sprite path", SPRITE_PATH, write_sprite_path});

}  // namespace
