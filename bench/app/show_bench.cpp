// The whole show on the virtual clock, as fast as the machine allows: its
// time against the length of the show it plays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>

#include "app/sequence.h"
#include "tests/demo_setup.h"

namespace {

void BM_whole_show(benchmark::State& state) {
    double show_seconds = 0;
    std::chrono::duration<double> run{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::ostringstream console;
        HostOptions o = test_options();
        o.console = &console;
        VirtualHost host(o);
        if (run_demo(host, show_sequence()) != 0) state.SkipWithError("the show did not end with 0");
        show_seconds = static_cast<double>(host.now()) / MUSIC_SAMPLE_RATE;
        run += std::chrono::steady_clock::now() - start;
    }
    state.counters["show_seconds"] = show_seconds;
    // Seconds of show played per second of run time: a plain multiple (a
    // rate counter would print it as "/s").
    state.counters["times_real_time"] = show_seconds * static_cast<double>(state.iterations()) / run.count();
}
BENCHMARK(BM_whole_show)->Unit(benchmark::kMillisecond);

}  // namespace
