// One pass of the water effect (two half-steps with their drops) against the
// retrace interval; goal: at most 1 %.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/retrace_percent.h"
#include "effects/water/water.h"

namespace {

void BM_water_pass(benchmark::State& state) {
    auto a = std::make_unique<HeightField>();
    auto b = std::make_unique<HeightField>();
    *a = {};
    *b = {};
    std::vector<uint8_t> picture(SCREEN_BYTES), screen(SCREEN_BYTES);
    for (int i = 0; i < SCREEN_BYTES; ++i) picture[static_cast<size_t>(i)] = static_cast<uint8_t>(90 + (i * 7 + i / 320) % 70);
    WaterDropState drop;
    // As the effect does it: the first half-step's picture is never shown.
    const auto pass = [&] {
        add_drop(drop, *a);
        ripple_heights(*a, *b);
        add_drop(drop, *b);
        ripple_half_step(*b, *a, picture.data(), screen.data());
    };
    for (int i = 0; i < 300; ++i) pass();  // rings spread over the surface first
    const RetracePercent percent;
    for (auto _ : state) {
        pass();
        benchmark::ClobberMemory();
    }
    percent.report(state);
}
BENCHMARK(BM_water_pass);

}  // namespace
