// Benchmark time per iteration as a percentage of the 14.27 ms retrace
// interval (the counter `retrace_percent`: 0.55 reads 0.55 %).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include "core/timing.h"

template <typename Body>
void run_as_retrace_percent(benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["retrace_percent"] =
        100.0 * elapsed.count() / static_cast<double>(state.iterations()) / RETRACE_SECONDS;
}
