// One pass of the water effect (two half-steps with their drops) as a share
// of the 14.27 ms retrace interval; goal: at most 1 %.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "effects/water/water.h"

namespace {

constexpr double RETRACE_SECONDS = 14.27e-3;

void BM_water_pass(benchmark::State& state) {
    auto a = std::make_unique<HeightField>();
    auto b = std::make_unique<HeightField>();
    *a = {};
    *b = {};
    std::vector<uint8_t> picture(SCREEN_BYTES), screen(SCREEN_BYTES);
    for (int i = 0; i < SCREEN_BYTES; ++i) picture[static_cast<size_t>(i)] = static_cast<uint8_t>(90 + (i * 7 + i / 320) % 70);
    WaterDropState drop;
    const auto pass = [&] {
        add_drop(drop, *a);
        ripple_half_step(*a, *b, picture.data(), screen.data());
        add_drop(drop, *b);
        ripple_half_step(*b, *a, picture.data(), screen.data());
    };
    for (int i = 0; i < 300; ++i) pass();  // rings spread over the surface first
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pass();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["percent_of_retrace"] =
        100.0 * elapsed.count() / static_cast<double>(state.iterations()) / RETRACE_SECONDS;
}
BENCHMARK(BM_water_pass);

}  // namespace
