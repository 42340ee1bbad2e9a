// One frame of the cloud flight (32 layers and the doubled present) in the
// dense middle of the field, as a ratio to the 14.27 ms retrace interval.
#include <benchmark/benchmark.h>

#include <vector>

#include "driver/screen.h"
#include "effects/clouds/cloud_field.h"
#include "effects/clouds/clouds.h"
#include "host/virtual/virtual_host.h"

namespace {

constexpr double RETRACE_SECONDS = 800.0 * 449.0 / 25175000.0;

void BM_cloud_flight_frame(benchmark::State& state) {
    HostOptions o;
    o.fast = true;
    VirtualHost host(o);
    Demo demo(host);
    std::vector<uint8_t> arena(716800);
    demo.work_arena = arena.data();
    generate_cloud_field(demo);
    std::vector<uint8_t> render(SCREEN_BYTES);
    demo.render_buffer = render.data();
    CloudState s;
    s.camera_x = 3 << 16;
    s.camera_y = -2;
    s.sprite_layer = -1;
    const int32_t k = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        draw_cloud_frame(demo, s, k);
        present_doubled(demo, s.canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    // Time per frame over the retrace interval (printed with an SI prefix: 5.3m is 0.53 %).
    state.counters["retrace_ratio"] =
        benchmark::Counter(RETRACE_SECONDS * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_cloud_flight_frame)->Arg(40)->Arg(300);

}  // namespace
