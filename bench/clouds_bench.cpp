// One frame of the cloud flight (32 layers and the doubled present) in the
// dense middle of the field, as a percentage of the 14.27 ms retrace interval.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/retrace_percent.h"
#include "driver/screen.h"
#include "effects/clouds/cloud_field.h"
#include "effects/clouds/clouds.h"
#include "host/virtual/virtual_host.h"

namespace {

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
    CloudState& s = demo.clouds;
    s.camera_x = 3 << 16;
    s.camera_y = -2;
    s.sprite_layer = -1;
    const int32_t k = static_cast<int32_t>(state.range(0));
    run_as_retrace_percent(state, [&] {
        draw_cloud_frame(demo, k);
        present_doubled(demo, s.canvas.pixels.data());
    });
}
BENCHMARK(BM_cloud_flight_frame)->Arg(40)->Arg(300);

}  // namespace
