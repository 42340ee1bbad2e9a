// The triangle fill's pixel rate against memset of the same pixels, and the
// fill, transform and sort of the insect's frames on their own.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/retrace_percent.h"
#include "effects/insect/insect.h"
#include "polygon/polygon.h"
#include "tests/demo_setup.h"

namespace {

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

// The insect `ticks` retraces into its fly-by, transformed and sorted once:
// the small triangles (a few pixels a row) the objects are made of.
struct InsectFrame {
    TestDemo t;
    explicit InsectFrame(int64_t ticks) {
        allocate_mesh_buffers(t.demo.host, t.demo.polygon);
        PolygonState& p = t.demo.polygon;
        p.current_description = INSECT_DESCRIPTION;
        build_mesh(p);
        build_light_map(t.demo.texture_buffer);
        p.view_offset = INSECT_START_OFFSET;
        for (int64_t tick = 0; tick < ticks; ++tick) advance_insect_tick(p);
        p.view_matrix = build_rotation_matrix(p.view_angles[0], p.view_angles[1], p.view_angles[2]);
        clear_draw_list(p.draw_list);
        transform_object(p, p.mesh);
        sort_draw_list(p.draw_list);
    }
};

// Drawing one frame's sorted triangles; items are triangles.
void BM_fill_insect_triangles(benchmark::State& state) {
    InsectFrame f(state.range(0));
    const DrawList& list = f.t.demo.polygon.draw_list;
    const RetracePercent percent;
    for (auto _ : state) {
        draw_sorted_triangles(list, f.t.demo.render_buffer, f.t.demo.texture_buffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * list.count);
    percent.report(state);
}
BENCHMARK(BM_fill_insect_triangles)->Arg(100)->Arg(1000)->Arg(2000);

// The transform of one frame (the draw list emptied before each).
void BM_transform_insect(benchmark::State& state) {
    InsectFrame f(state.range(0));
    PolygonState& p = f.t.demo.polygon;
    const RetracePercent percent;
    for (auto _ : state) {
        clear_draw_list(p.draw_list);
        transform_object(p, p.mesh);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * *p.mesh.vertices.count);
    percent.report(state);
}
BENCHMARK(BM_transform_insect)->Arg(100)->Arg(1000)->Arg(2000);

// The depth sort of one frame's list, from the transform's order each time.
void BM_sort_insect_draw_list(benchmark::State& state) {
    InsectFrame f(state.range(0));
    DrawList& list = f.t.demo.polygon.draw_list;
    clear_draw_list(list);
    transform_object(f.t.demo.polygon, f.t.demo.polygon.mesh);
    const std::vector<DrawListEntry> unsorted(list.entries, list.entries + list.count);
    const RetracePercent percent;
    for (auto _ : state) {
        std::memcpy(list.entries, unsorted.data(), unsorted.size() * sizeof(DrawListEntry));
        sort_draw_list(list);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * list.count);
    percent.report(state);
}
BENCHMARK(BM_sort_insect_draw_list)->Arg(100)->Arg(1000)->Arg(2000);

}  // namespace
