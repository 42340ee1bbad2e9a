// One recorded frame's picture: the screen through the colour table, scaled
// to the recording's size; as a percentage of the retrace interval, since the
// recorder does it at every retrace.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/retrace_percent.h"
#include "tools/recorder.h"

namespace {

void BM_scale_screen_rgb(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::vector<uint8_t> screen(SCREEN_BYTES), dac(768);
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i * 7 + i / 320);
    for (size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<uint8_t>(i % 64);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    const RetracePercent percent;
    for (auto _ : state) {
        scale_screen_rgb(screen.data(), dac.data(), width, height, rgb.data());
        benchmark::DoNotOptimize(rgb.data());
        benchmark::ClobberMemory();
    }
    percent.report(state);
}
BENCHMARK(BM_scale_screen_rgb)->Args({RECORD_WIDTH, RECORD_HEIGHT})->Args({320, 200})->Unit(benchmark::kMicrosecond);

}  // namespace
