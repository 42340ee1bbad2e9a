// A seek to the show's last second: the show started at that moment
// (--start), which plays it unseen up to there. Unheard, as with --fast or a
// window without a sound device; heard, as with a sound device or a
// recording, whose music is mixed all the way.
#include <benchmark/benchmark.h>

#include <sstream>

#include "app/play.h"
#include "app/show_parts.h"
#include "tests/demo_setup.h"

namespace {

struct Dropped final : ShowSink {
    void frame(uint64_t, const uint8_t*, const uint8_t*) override {}
    void audio(const int16_t*, int) override {}
    void finish() override {}
};

void BM_seek_to_last_second(benchmark::State& state) {
    const bool heard = state.range(0) != 0;
    for (auto _ : state) {
        std::ostringstream console;
        HostOptions o = test_options();
        o.console = &console;
        o.start_retrace = show_timeline().length - 70;
        VirtualHost host(o, heard ? std::make_unique<Dropped>() : nullptr);
        if (play_show(host, nullptr, o) != 0) state.SkipWithError("the show did not end with 0");
    }
    state.SetLabel(heard ? "music heard" : "music unheard");
}
BENCHMARK(BM_seek_to_last_second)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
