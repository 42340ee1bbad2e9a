// One pass of the bobs with the 1,012-dot outline (rotation, transform,
// projection, drawing, present) as a percent of the retrace interval;
// goal: at most 1 %.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/retrace_percent.h"
#include "effects/bobs/bob_objects.h"
#include "effects/bobs/bobs.h"

namespace {

void BM_bobs_outline_pass(benchmark::State& state) {
    auto scene = std::make_unique<BobScene>();
    std::vector<ScreenPoint> a(BOB_MAX_POINTS), b(BOB_MAX_POINTS);
    auto buffer = std::make_unique<BobBuffer>();
    std::vector<uint8_t> screen(SCREEN_BYTES);
    scene->lists = {ScreenPointList{a.data(), 0}, ScreenPointList{b.data(), 0}};
    scene->object = BOB_OUTLINE;
    scene->shown_points = BOB_OUTLINE_POINTS;
    scene->a1 = BOB_OUTLINE_A1;
    scene->tz = 6000;  // mid-way through its drift: face-on it spans about half the screen
    prepare_bob_products(scene->object, scene->shown_points, scene->products.data());
    const BobStage& stage = BOB_STAGES[BOB_OUTLINE_STAGE];
    const RetracePercent percent;
    for (auto _ : state) {
        present_bob_buffer(screen.data(), *buffer);
        draw_bobs(scene->lists[static_cast<size_t>(scene->current)], *buffer);
        step_bob_scene(*scene, stage, 1, false);
        benchmark::ClobberMemory();
    }
    percent.report(state);
}
BENCHMARK(BM_bobs_outline_pass);

}  // namespace
