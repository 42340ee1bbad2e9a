// One frame of the cloud flight (32 layers and the doubled present) in the
// thin and the dense parts of the field, against the retrace interval.
#include <benchmark/benchmark.h>

#include "bench/retrace_percent.h"
#include "driver/screen.h"
#include "effects/clouds/cloud_field.h"
#include "effects/clouds/clouds.h"
#include "tests/demo_setup.h"

namespace {

void BM_cloud_flight_frame(benchmark::State& state) {
    TestDemo t;
    t.take_work_arena();
    generate_cloud_field(t.demo);
    CloudState s;
    s.camera_x = 3 << 16;
    s.camera_y = -2;
    s.sprite_layer = -1;
    const int32_t k = static_cast<int32_t>(state.range(0));
    const RetracePercent percent;
    for (auto _ : state) {
        draw_cloud_frame(t.demo, s, k);
        present_doubled(t.demo, s.canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    percent.report(state);
}
BENCHMARK(BM_cloud_flight_frame)->Arg(40)->Arg(300);

}  // namespace
