// One frame of the texture dissolve (copies, wave steps and mesh, the 720
// triangles, the present) as a share of the retrace interval; goal: at most 1 %.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/retrace_percent.h"
#include "driver/screen.h"
#include "effects/dissolve/dissolve.h"

namespace {

void BM_dissolve_frame(benchmark::State& state) {
    // Two textures of varied texels (the fill's speed does not depend on them).
    std::vector<uint8_t> texture(TEXTURE_TEXELS), source(TEXTURE_TEXELS);
    for (size_t i = 0; i < TEXTURE_TEXELS; ++i) {
        texture[i] = static_cast<uint8_t>(i * 7 + i / 256);
        source[i] = static_cast<uint8_t>(i * 13 + i / 512);
    }
    std::vector<uint8_t> render(SCREEN_BYTES, 0), screen(SCREEN_BYTES, 0);
    DissolveState dissolve;
    const DissolvePhase& phase = DISSOLVE_PHASES[1];  // copies and wave steps
    const RetracePercent timing;
    for (auto _ : state) {
        step_dissolve_phase(dissolve, phase, texture.data(), source.data());
        build_wave_mesh(dissolve.wave, dissolve.mesh);
        draw_wave_mesh(dissolve.mesh, render.data(), texture.data());
        copy_and_clear(screen.data(), render.data());
        benchmark::ClobberMemory();
    }
    timing.report(state);
}
BENCHMARK(BM_dissolve_frame);

}  // namespace
