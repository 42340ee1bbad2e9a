// The texture dissolve: a sheet of 24 × 15 textured cells rippling in two
// diagonal waves while its texture dissolves, texel by texel in a scattered
// order, into the next of three pictures.
#pragma once

#include <array>
#include <cstdint>

#include "core/compile_time_math.h"
#include "driver/resource.h"
#include "driver/state.h"
#include "polygon/polygon.h"

constexpr int WAVE_UNITS = 1024;  // table entries per period
constexpr int16_t WAVE_HEIGHT = 17;

namespace dissolve_detail {

// min(17, floor(9 + 9 sin)): the sine exact enough that every floor comes out right.
constexpr std::array<int16_t, WAVE_UNITS> make_wave_table() {
    std::array<int16_t, WAVE_UNITS> t{};
    for (int i = 0; i < WAVE_UNITS; ++i) {
        const long double s = 9.0L + 9.0L * ct::scaled_sin(i) / 1024.0L;
        const long long f = static_cast<long long>(s);  // s >= 0: truncation is the floor
        t[static_cast<size_t>(i)] = static_cast<int16_t>(f < WAVE_HEIGHT ? f : WAVE_HEIGHT);
    }
    return t;
}

}  // namespace dissolve_detail

// One period of the wave, values 0 to 17: entry 0 is 9, 256 is 17, 768 is 0.
inline constexpr std::array<int16_t, WAVE_UNITS> WAVE_TABLE = dissolve_detail::make_wave_table();

// Positions and steps in table entries.
struct WaveState {
    uint16_t base_x = 0;
    uint16_t base_y = 128;
    int16_t step_x = 48;   // horizontal wave's advance per grid step
    int16_t step_y = 96;   // vertical wave's advance per grid step
};

constexpr int WAVE_BASE_X_SPEED = 32;
constexpr int WAVE_BASE_Y_SPEED = 23;

constexpr int SHEET_COLUMNS = 24;  // cells
constexpr int SHEET_ROWS = 15;
constexpr int MESH_COLUMNS = SHEET_COLUMNS + 1;  // points
constexpr int MESH_ROWS = SHEET_ROWS + 1;
constexpr int SHEET_TRIANGLES = 2 * SHEET_COLUMNS * SHEET_ROWS;
constexpr int SHEET_LEFT = 5, SHEET_TOP = 10;
constexpr int CELL_WIDTH = 12, CELL_HEIGHT = 10;  // pixels, before the waves
constexpr int CELL_TEXELS_U = 10, CELL_TEXELS_V = 16;

struct MeshPoint {
    int16_t x, y;
};

// Point (r, c) at index r × 25 + c.
struct WaveMesh {
    std::array<MeshPoint, MESH_ROWS * MESH_COLUMNS> points;

    MeshPoint& at(int r, int c) { return points[static_cast<size_t>(r * MESH_COLUMNS + c)]; }
    const MeshPoint& at(int r, int c) const { return points[static_cast<size_t>(r * MESH_COLUMNS + c)]; }
};

// Texels copied per frame, and the stride between two copies (odd, so a phase
// visits every texel once in its first 65,536 copies).
constexpr int DISSOLVE_TEXELS_PER_FRAME = 602;
constexpr uint16_t DISSOLVE_STRIDE = 101;

// One of the three phases: the texture it dissolves into, its length, and
// where the wave steps move one entry a frame. The first phase has no texture:
// it neither dissolves nor changes the waves.
struct DissolvePhase {
    const ResourceEntry* texture;
    int frames;
    int16_t target_step_x, target_step_y;
};

constexpr std::array<DissolvePhase, 3> DISSOLVE_PHASES{{
    {nullptr, 100, 0, 0},
    {&DISSOLVE_TEXTURE_2, 200, 135, 42},
    {&DISSOLVE_TEXTURE_3, 200, 80, 120},
}};

// Everything the effect keeps from frame to frame.
struct DissolveState {
    WaveState wave;
    WaveMesh mesh{};
    uint16_t position = 0;  // next texel of the dissolve, kept across a phase's frames
};

// Copies 602 texels of `source` (65,536 texels) into `texture`, from
// `position` on in steps of 101 modulo 65,536; `position` moves on.
void dissolve_texels(uint8_t* texture, const uint8_t* source, uint16_t& position);

// One entry toward the target; a value at its target stays.
int16_t step_toward(int16_t value, int16_t target);

// Advances the base positions and computes every point of `mesh`.
void build_wave_mesh(WaveState& wave, WaveMesh& mesh);

// The 720 triangles of the sheet, cell by cell from the top left, T1 (lower
// left) before T2 (upper right), 10 texels across and 16 down per cell.
void draw_wave_mesh(const WaveMesh& mesh, uint8_t* render_buffer, const uint8_t* texture);

// A phase's own steps, made before each of its frames waits for the retrace:
// the texel copies from `source` and the wave steps (none in the first phase).
void step_dissolve_phase(DissolveState& state, const DissolvePhase& phase, uint8_t* texture, const uint8_t* source);

void run_texture_dissolve(Demo& demo);
