// The strip of the whole show (--contact-sheet, the page's previews): one
// run on the virtual clock drawing only the passes that reach its moments,
// one a second, or every 10 s.
#include <benchmark/benchmark.h>

#include <sstream>

#include "app/play.h"
#include "app/show_parts.h"
#include "tests/demo_setup.h"
#include "tools/show_strip.h"

namespace {

void BM_show_strip(benchmark::State& state) {
    for (auto _ : state) {
        std::ostringstream console;
        HostOptions o = test_options();
        o.console = &console;
        StripHost host(o, show_timeline().length, static_cast<uint32_t>(state.range(0)));
        if (play_show(host, nullptr, o) != 0) state.SkipWithError("the show did not end with 0");
        benchmark::DoNotOptimize(host.strip().rgba.data());
    }
    state.SetLabel("every " + std::to_string(state.range(0)) + " s");
}
BENCHMARK(BM_show_strip)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
