// One insect frame (transform, sort, draw) against the retrace interval.
#include <benchmark/benchmark.h>

#include "bench/retrace_percent.h"
#include "driver/resource.h"
#include "effects/insect/insect.h"
#include "polygon/polygon.h"
#include "tests/demo_setup.h"

namespace {

void BM_insect_frame(benchmark::State& state) {
    TestDemo t;
    Demo& demo = t.demo;
    allocate_mesh_buffers(demo.host, demo.polygon);
    demo.polygon.current_description = INSECT_DESCRIPTION;
    build_mesh(demo.polygon);
    build_light_map(demo.texture_buffer);
    // The insect `ticks` retraces into the effect.
    PolygonState& p = demo.polygon;
    p.view_offset = INSECT_START_OFFSET;
    for (int64_t tick = 0; tick < state.range(0); ++tick) advance_insect_tick(p);
    uint64_t faces = 0;
    const RetracePercent percent;
    for (auto _ : state) {
        draw_object_view(demo.polygon, demo.render_buffer, demo.texture_buffer);
        faces += p.draw_list.count;
        benchmark::ClobberMemory();
    }
    state.counters["faces_drawn"] = static_cast<double>(faces) / static_cast<double>(state.iterations());
    percent.report(state);
}
BENCHMARK(BM_insect_frame)->Arg(100)->Arg(1000)->Arg(2000);

// The insect's set-up, between the title's last cue and the insect's first
// retrace wait: mesh buffers, the mesh, the light map and the background
// picture (its sum against the retrace interval), and each part alone.
enum class SetUpPart { Whole, Mesh, LightMap, Background };

void BM_insect_set_up(benchmark::State& state) {
    const auto part = static_cast<SetUpPart>(state.range(0));
    TestDemo t;
    Demo& demo = t.demo;
    demo.resource_image = demo.host.load_file("tout.bin", &demo.resource_size);
    const RetracePercent percent;
    for (auto _ : state) {
        if (part == SetUpPart::Whole || part == SetUpPart::Mesh) {
            allocate_mesh_buffers(demo.host, demo.polygon);
            demo.polygon.current_description = INSECT_DESCRIPTION;
            build_mesh(demo.polygon);
            for (size_t i = 0; i < MESH_BUFFER_BYTES.size(); ++i) demo.host.free_last_block();
        }
        if (part == SetUpPart::Whole || part == SetUpPart::LightMap) build_light_map(demo.texture_buffer);
        if (part == SetUpPart::Whole || part == SetUpPart::Background) decode_picture(demo, INSECT_BACKGROUND);
        benchmark::ClobberMemory();
    }
    percent.report(state);
}
BENCHMARK(BM_insect_set_up)
    ->ArgName("part")
    ->Arg(static_cast<int>(SetUpPart::Whole))
    ->Arg(static_cast<int>(SetUpPart::Mesh))
    ->Arg(static_cast<int>(SetUpPart::LightMap))
    ->Arg(static_cast<int>(SetUpPart::Background))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
