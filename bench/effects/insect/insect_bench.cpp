// One insect frame (transform, sort, draw) against the retrace interval.
#include <benchmark/benchmark.h>

#include "bench/retrace_percent.h"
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

}  // namespace
