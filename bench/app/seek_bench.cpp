// A seek to the show's last second: the show started at that moment
// (--start), which plays it unseen up to there. Unheard, as with --fast or a
// window without a sound device; heard, as with a sound device or a
// recording, whose music is mixed all the way. And a seek to each part's
// start, unheard; each run ends at its landing (the viewer closes the window).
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

// Closed by the viewer as the landing's picture is handed on.
class ClosedAtLanding final : public VirtualBackend {
public:
    void start(BackendHost& host) override {
        host_ = &host;
        VirtualBackend::start(host);
    }
    void resume(const Landing& landing) override {
        VirtualBackend::resume(landing);
        host_->close();
    }

private:
    BackendHost* host_ = nullptr;
};

void BM_seek_to_part_start(benchmark::State& state) {
    const ShowPart& part = show_timeline().parts[static_cast<size_t>(state.range(0))];
    for (auto _ : state) {
        std::ostringstream console;
        HostOptions o = test_options();
        o.console = &console;
        o.start_retrace = std::max<uint64_t>(part.start, 1);
        Host host(o, std::make_unique<ClosedAtLanding>());
        if (play_show(host, nullptr, o) != 0) state.SkipWithError("the show did not end with 0");
    }
    state.SetLabel(part.name);
}
BENCHMARK(BM_seek_to_part_start)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

}  // namespace
