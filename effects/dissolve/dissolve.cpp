#include "effects/dissolve/dissolve.h"

#include "core/out_of_line.h"
#include "driver/pass.h"
#include "driver/screen.h"

void dissolve_texels(uint8_t* texture, const uint8_t* source, uint16_t& position) {
    uint16_t p = position;
    for (int i = 0; i < DISSOLVE_TEXELS_PER_FRAME; ++i) {
        texture[p] = source[p];
        p = static_cast<uint16_t>(p + DISSOLVE_STRIDE);
    }
    position = p;
}

int16_t step_toward(int16_t value, int16_t target) {
    if (value < target) return static_cast<int16_t>(value + 1);
    if (value > target) return static_cast<int16_t>(value - 1);
    return value;
}

OUT_OF_LINE void build_wave_mesh(WaveState& wave, WaveMesh& mesh) {
    constexpr unsigned MASK = WAVE_UNITS - 1;
    wave.base_x = static_cast<uint16_t>((wave.base_x + WAVE_BASE_X_SPEED) & MASK);
    wave.base_y = static_cast<uint16_t>((wave.base_y + WAVE_BASE_Y_SPEED) & MASK);
    // Both displacements depend on r + c only: one pair per diagonal.
    // Steps are small (the phases keep them within 0..1023), so the
    // products stay far from overflow; the mask takes them modulo 1024.
    std::array<MeshPoint, MESH_ROWS + MESH_COLUMNS - 1> shift;
    for (int d = 0; d < MESH_ROWS + MESH_COLUMNS - 1; ++d) {
        const unsigned ix = (wave.base_x + static_cast<unsigned>(d * wave.step_x)) & MASK;
        const unsigned iy = (wave.base_y + static_cast<unsigned>(d * wave.step_y)) & MASK;
        shift[static_cast<size_t>(d)] = {WAVE_TABLE[ix], WAVE_TABLE[iy]};
    }
    for (int r = 0; r < MESH_ROWS; ++r)
        for (int c = 0; c < MESH_COLUMNS; ++c) {
            const MeshPoint& s = shift[static_cast<size_t>(r + c)];
            mesh.at(r, c) = {static_cast<int16_t>(SHEET_LEFT + CELL_WIDTH * c + s.x),
                             static_cast<int16_t>(SHEET_TOP + CELL_HEIGHT * r + s.y)};
        }
}

OUT_OF_LINE void draw_wave_mesh(const WaveMesh& mesh, uint8_t* render_buffer, const uint8_t* texture) {
    for (int r = 0; r < SHEET_ROWS; ++r) {
        const int16_t v0 = static_cast<int16_t>(CELL_TEXELS_V * r);
        const int16_t v1 = static_cast<int16_t>(v0 + CELL_TEXELS_V);
        for (int c = 0; c < SHEET_COLUMNS; ++c) {
            const int16_t u0 = static_cast<int16_t>(CELL_TEXELS_U * c);
            const int16_t u1 = static_cast<int16_t>(u0 + CELL_TEXELS_U);
            const MeshPoint& a = mesh.at(r, c);
            const MeshPoint& b = mesh.at(r, c + 1);
            const MeshPoint& d = mesh.at(r + 1, c);
            const MeshPoint& e = mesh.at(r + 1, c + 1);
            const TriangleVertex t1[3] = {{a.x, a.y, u0, v0}, {d.x, d.y, u0, v1}, {e.x, e.y, u1, v1}};
            const TriangleVertex t2[3] = {{a.x, a.y, u0, v0}, {b.x, b.y, u1, v0}, {e.x, e.y, u1, v1}};
            fill_textured_triangle(t1, render_buffer, texture);
            fill_textured_triangle(t2, render_buffer, texture);
        }
    }
}

void step_dissolve_phase(DissolveState& state, const DissolvePhase& phase, uint8_t* texture, const uint8_t* source) {
    if (!phase.texture) return;
    dissolve_texels(texture, source, state.position);
    state.wave.step_x = step_toward(state.wave.step_x, phase.target_step_x);
    state.wave.step_y = step_toward(state.wave.step_y, phase.target_step_y);
}

// Read in place: the palette and the texels lie inside each record's room.
static_assert(TEXTURE_TEXELS_OFFSET + TEXTURE_TEXELS <= DISSOLVE_TEXTURE_1.room);
static_assert(DISSOLVE_TEXTURE_1.room == DISSOLVE_TEXTURE_2.room && DISSOLVE_TEXTURE_2.room == DISSOLVE_TEXTURE_3.room);
static_assert(TEXTURE_PALETTE_OFFSET + 768 <= TEXTURE_TEXELS_OFFSET);

void run_texture_dissolve(Demo& demo) {
    Host& host = demo.host;
    clear_screen_and_render_buffer(demo);
    // The first texture's palette serves all three.
    set_palette(demo, 0, 256, texture_palette(demo, DISSOLVE_TEXTURE_1));
    load_texture(demo, DISSOLVE_TEXTURE_1);

    DissolveState state;
    for (const DissolvePhase& phase : DISSOLVE_PHASES) {
        const uint8_t* source = phase.texture ? texture_texels(demo, *phase.texture) : nullptr;
        state.position = 0;
        // One step a frame whatever the retraces say: no catch-up. The
        // keyboard port is read after every frame but the phase's last, so a
        // held Escape ends each phase after its first frame.
        for (int frame = 1; frame <= phase.frames; ++frame) {
            step_dissolve_phase(state, phase, demo.texture_buffer, source);
            host.wait_for_retrace();
            present_and_clear(demo);
            build_wave_mesh(state.wave, state.mesh);
            if (!host.frame_unseen()) draw_wave_mesh(state.mesh, demo.render_buffer, demo.texture_buffer);
            if (frame < phase.frames && escape_on_port(demo)) break;
        }
    }
    // No seek, no release, no fade; last_key is left for the greetings.
}
