// One insect frame (transform, sort, draw) against the retrace interval.
#include <benchmark/benchmark.h>

#include <vector>

#include "driver/startup.h"
#include "host/virtual/virtual_host.h"
#include "effects/insect/insect.h"
#include "polygon/polygon.h"

namespace {

constexpr double RETRACE_SECONDS = 800.0 * 449.0 / 25175000.0;

void BM_insect_frame(benchmark::State& state) {
    HostOptions o;
    o.fast = true;
    VirtualHost host(o);
    Demo demo(host);
    std::vector<uint8_t> render(SCREEN_BYTES), texture_block(131072);
    demo.render_buffer = render.data();
    demo.texture_buffer = align_texture_buffer(texture_block.data());
    allocate_mesh_buffers(demo);
    demo.polygon.current_description = INSECT_DESCRIPTION;
    build_mesh(demo.polygon);
    build_light_map(demo.texture_buffer);
    // The insect `ticks` retraces into the effect.
    PolygonState& p = demo.polygon;
    p.view_offset = INSECT_START_OFFSET;
    for (int64_t t = 0; t < state.range(0); ++t) advance_insect_tick(p);
    uint64_t faces = 0;
    for (auto _ : state) {
        draw_object_view(demo);
        faces += p.draw_list.count;
        benchmark::ClobberMemory();
    }
    state.counters["faces_drawn"] = static_cast<double>(faces) / static_cast<double>(state.iterations());
    // Time per frame over the retrace interval (printed with an SI prefix: 5.3m is 0.53 %).
    state.counters["retrace_ratio"] = benchmark::Counter(RETRACE_SECONDS * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_insect_frame)->Arg(100)->Arg(1000)->Arg(2000);

}  // namespace
