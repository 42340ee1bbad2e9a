// One greetings frame (the text merged into the texture, the pebble drawn,
// the frame presented over the background) as a percent of the retrace
// interval; goal: at most 1 %.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "core/timing.h"
#include "driver/resource.h"
#include "driver/screen.h"
#include "driver/startup.h"
#include "effects/greetings/greetings.h"
#include "host/virtual/virtual_host.h"

namespace {

// Times one greetings frame with the view held at a chosen point of the scroll, then the text
// merge by itself. Buffers, resources, scene and text surface are set up once, outside the timed
// loop, and the benchmark's argument places the angles and the scroll row. The loop merges the
// text into the texture before the object is drawn with it, then presents the result.
void BM_greetings_frame(benchmark::State& state) {
    HostOptions o;
    o.fast = true;
    o.data_dir = SELVA_LUMEN_BUILD_DIR;
    VirtualHost host(o);
    Demo demo(host);
    std::vector<uint8_t> picture(SCREEN_BYTES), render(SCREEN_BYTES), screen(SCREEN_BYTES), texture_block(131072);
    demo.picture_buffer = picture.data();
    demo.render_buffer = render.data();
    demo.texture_buffer = align_texture_buffer(texture_block.data());
    demo.resource_image = host.load_file("tout.bin", &demo.resource_size);
    const GreetingsScene scene = prepare_greetings(demo);
    render_greetings_text(GREETINGS_TEXT, demo.resource_image + GREETINGS_FONT.offset, scene.surface);
    GreetingsScroll scroll = start_greetings_view(demo);
    // The view `ticks` retraces into the scroll.
    PolygonState& p = demo.polygon;
    const auto ticks = static_cast<int16_t>(state.range(0));
    // The largest argument, 2400, gives 7200 here, well within int16_t.
    p.view_angles[2] = static_cast<int16_t>(3 * ticks);
    p.spin_angles[0] = ticks;
    p.object_angles = p.spin_angles;
    scroll.scroll_row = ticks / GREETINGS_TICKS_PER_ROW;
    // Points into the surface without copying, so moving by a row only shifts the start by one
    // surface width.
    const uint8_t* window = scene.surface + scroll.scroll_row * TEXT_SURFACE_WIDTH;
    uint64_t faces = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        merge_text_into_texture(window, scene.background, demo.texture_buffer);
        draw_object_view(demo.polygon, demo.render_buffer, demo.texture_buffer);
        copy_and_refill(screen.data(), demo.render_buffer, demo.picture_buffer);
        faces += p.draw_list.count;
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["faces_drawn"] = static_cast<double>(faces) / static_cast<double>(state.iterations());
    // With a retrace of 14.27 ms, a mean frame of 0.1427 ms reads as 1.
    state.counters["retrace_percent"] =
        100.0 * elapsed.count() / static_cast<double>(state.iterations()) / RETRACE_SECONDS;
}
BENCHMARK(BM_greetings_frame)->Arg(0)->Arg(700)->Arg(1500)->Arg(2400);

}  // namespace

namespace {

// The merge alone, against a copy of the same texels.
void BM_merge_text_into_texture(benchmark::State& state) {
    std::vector<uint8_t> window(TEXTURE_TEXELS), background(TEXTURE_TEXELS, 40), texture(TEXTURE_TEXELS);
    // Each 16 × 16 cell holds 0 in its first 10 rows and 12 columns (120 of 256 texels) and 3
    // elsewhere. Texel 2570 is row 10, column 10, so it gets 3.
    for (size_t i = 0; i < window.size(); ++i) window[i] = (i / 256) % 16 < 10 && i % 16 < 12 ? 0 : 3;
    for (auto _ : state) {
        merge_text_into_texture(window.data(), background.data(), texture.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(TEXTURE_TEXELS));
}
BENCHMARK(BM_merge_text_into_texture);

}  // namespace
