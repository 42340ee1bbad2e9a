// The window's picture scaled on the CPU, as a percentage of the retrace
// interval, for the default window under a 1280 × 1024 display (1280 × 960)
// and for a full-HD full screen's 4:3 view (1440 × 1080).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/retrace_percent.h"
#include "host/host.h"
#include "host/sdl/view_scaler.h"

namespace {

void BM_view_scaler(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<uint8_t> screen(SCREEN_BYTES);
    std::vector<uint32_t> colours(256), view(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int i = 0; i < SCREEN_BYTES; ++i) screen[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + i / 320);
    for (uint32_t i = 0; i < 256; ++i) colours[i] = i * 0x010203u;
    ViewScaler scaler;
    scaler.resize(width, height);
    const RetracePercent percent;
    for (auto _ : state) {
        scaler.draw(screen.data(), colours.data(), reinterpret_cast<uint8_t*>(view.data()), width * 4);
        benchmark::ClobberMemory();
    }
    percent.report(state);
}
BENCHMARK(BM_view_scaler)->Args({1280, 960})->Args({1440, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
