// The presents against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "driver/screen.h"

namespace {

// Gives each benchmark its own three screen-sized buffers. They are built ahead of the timing
// loop, so allocating and filling them stays out of the measured time, and the non-zero fills mean
// every page has been written before the first pass.
struct Frames {
    std::vector<uint8_t> screen = std::vector<uint8_t>(SCREEN_BYTES, 1);
    std::vector<uint8_t> render = std::vector<uint8_t>(SCREEN_BYTES, 2);
    std::vector<uint8_t> picture = std::vector<uint8_t>(SCREEN_BYTES, 3);
};

void BM_memcpy_frame(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        std::memcpy(f.screen.data(), f.render.data(), SCREEN_BYTES);
        // Makes the compiler treat the copied bytes as read, so it can't drop the copy as a dead
        // store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SCREEN_BYTES);
}
BENCHMARK(BM_memcpy_frame);

// The same bytes as a present moves: read one frame and write two.
void BM_memcpy_two_frames(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        std::memcpy(f.screen.data(), f.render.data(), SCREEN_BYTES);
        // Must follow the copy to screen, which needs the old render: the first pass leaves 2s in
        // screen and 3s in render, later passes 3s in both.
        std::memcpy(f.render.data(), f.picture.data(), SCREEN_BYTES);
        benchmark::ClobberMemory();
    }
    // Counts one frame though two are written, so the rate reads as frames presented and compares
    // directly with the presents below.
    state.SetBytesProcessed(state.iterations() * SCREEN_BYTES);
}
BENCHMARK(BM_memcpy_two_frames);

void BM_present_with_background(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        copy_and_refill(f.screen.data(), f.render.data(), f.picture.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SCREEN_BYTES);
}
BENCHMARK(BM_present_with_background);

void BM_present_and_clear(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        copy_and_clear(f.screen.data(), f.render.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SCREEN_BYTES);
}
BENCHMARK(BM_present_and_clear);

void BM_present_doubled(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        double_and_clear(f.screen.data(), f.render.data());
        benchmark::ClobberMemory();
    }
    // Counted as one full screen, like the others, however much of render the doubling reads.
    state.SetBytesProcessed(state.iterations() * SCREEN_BYTES);
}
BENCHMARK(BM_present_doubled);

}  // namespace
