// The cloud field generation against the retrace interval (it runs once,
// while the first title picture stands).
#include <benchmark/benchmark.h>

#include "bench/retrace_percent.h"
#include "effects/clouds/cloud_field.h"
#include "tests/demo_setup.h"

namespace {

void BM_generate_cloud_field(benchmark::State& state) {
    TestDemo t;
    t.take_work_arena();
    const RetracePercent percent;
    for (auto _ : state) {
        generate_cloud_field(t.demo);
        benchmark::ClobberMemory();
    }
    percent.report(state);
}
BENCHMARK(BM_generate_cloud_field)->Unit(benchmark::kMillisecond);

}  // namespace
