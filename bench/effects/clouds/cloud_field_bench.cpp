// The cloud field generation, as a ratio to one retrace interval (14.27 ms).
#include <benchmark/benchmark.h>

#include "driver/state.h"
#include "effects/clouds/cloud_field.h"
#include "host/virtual/virtual_host.h"

namespace {

constexpr double RETRACES_PER_SECOND = 25175000.0 / (800.0 * 449.0);

void BM_generate_cloud_field(benchmark::State& state) {
    HostOptions options;
    options.fast = true;
    VirtualHost host(options);
    Demo demo(host);
    demo.work_arena = host.allocate_block(716800).address;
    for (auto _ : state) {
        generate_cloud_field(demo);
        benchmark::ClobberMemory();
    }
    // Seconds per generation times retraces per second.
    state.counters["retraces"] = benchmark::Counter(static_cast<double>(state.iterations()) / RETRACES_PER_SECOND,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_generate_cloud_field)->Unit(benchmark::kMillisecond);

}  // namespace
