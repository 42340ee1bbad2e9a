// The triangle fill's pixel rate against memset of the same pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "polygon/polygon.h"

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

}  // namespace
