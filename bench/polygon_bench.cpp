// One insect frame (transform, sort, draw) as a percentage of the 14.27 ms retrace
// interval, and the triangle fill's pixel rate against memset of the same pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/retrace_percent.h"
#include "driver/startup.h"
#include "host/virtual/virtual_host.h"
#include "polygon/polygon.h"

namespace {

void BM_insect_frame(benchmark::State& state) {
    HostOptions o;
    o.fast = true;
    VirtualHost host(o);
    Demo demo(host);
    std::vector<uint8_t> render(SCREEN_BYTES), texture_block(131072);
    demo.render_buffer = render.data();
    demo.texture_buffer = align_texture_buffer(texture_block.data());
    allocate_mesh_buffers(demo);
    build_mesh(demo.polygon);
    build_light_map(demo.texture_buffer);
    // The insect `ticks` retraces into the effect.
    PolygonState& p = demo.polygon;
    p.view_offset = INSECT_START_OFFSET;
    for (int64_t t = 0; t < state.range(0); ++t) advance_insect_tick(p);
    uint64_t faces = 0;
    run_as_retrace_percent(state, [&] {
        draw_object_view(demo);
        faces += p.draw_list.count;
    });
    state.counters["faces_drawn"] = static_cast<double>(faces) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_insect_frame)->Arg(100)->Arg(1000)->Arg(2000);

// Large triangles (a 200 × 200 half square), textured; pixels per second.
void BM_fill_textured_triangle(benchmark::State& state) {
    std::vector<uint8_t> render(SCREEN_BYTES), texture(65536);
    for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint8_t>(i * 37 >> 3);
    const TriangleVertex t[3] = {{50, 0, 10, 20}, {249, 0, 230, 60}, {50, 199, 40, 250}};
    for (auto _ : state) {
        fill_textured_triangle(t, render.data(), texture.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (200 * 201 / 2));
}
BENCHMARK(BM_fill_textured_triangle);

// memset of the same spans, row by row.
void BM_memset_triangle_spans(benchmark::State& state) {
    std::vector<uint8_t> render(SCREEN_BYTES);
    uint8_t value = 0;
    for (auto _ : state) {
        for (int y = 0; y < 200; ++y) std::memset(render.data() + y * SCREEN_WIDTH + 50, value, static_cast<size_t>(200 - y));
        ++value;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (200 * 201 / 2));
}
BENCHMARK(BM_memset_triangle_spans);

}  // namespace
