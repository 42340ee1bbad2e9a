// The effects' benchmarks report their time per iteration as a percentage of
// the retrace interval: 100 is a whole frame's budget.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include "core/timing.h"

// Started before the benchmark loop; `report` after it sets `retrace_percent`.
class RetracePercent {
public:
    void report(benchmark::State& state) const {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
        state.counters["retrace_percent"] =
            100.0 * elapsed.count() / static_cast<double>(state.iterations()) / RETRACE_SECONDS;
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
