// The libretro core as a front end drives it: loading a state (the player's
// seek from the start) up to its first frame, to the last second of the show.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libretro-common/libretro.h>

#include <cstring>
#include <vector>

#include "app/show_length.h"

namespace {

bool environment(unsigned cmd, void* data) {
    if (cmd == RETRO_ENVIRONMENT_SET_PIXEL_FORMAT) return *static_cast<retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
    return cmd == RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME || cmd == RETRO_ENVIRONMENT_SHUTDOWN;
}
void video(const void*, unsigned, unsigned, size_t) {}
size_t batch(const int16_t*, size_t frames) { return frames; }
void poll() {}
int16_t input(unsigned, unsigned, unsigned, unsigned) { return 0; }

template <typename F>
F get(void* core, const char* name) {
    return reinterpret_cast<F>(dlsym(core, name));
}

void BM_LibretroLoadStateAtTheLastSecond(benchmark::State& state) {
    void* core = dlopen(SELVA_LUMEN_LIBRETRO_CORE, RTLD_NOW | RTLD_LOCAL);
    if (!core) {
        state.SkipWithError(dlerror());
        return;
    }
    get<void (*)(retro_environment_t)>(core, "retro_set_environment")(environment);
    get<void (*)(retro_video_refresh_t)>(core, "retro_set_video_refresh")(video);
    get<void (*)(retro_audio_sample_batch_t)>(core, "retro_set_audio_sample_batch")(batch);
    get<void (*)(retro_input_poll_t)>(core, "retro_set_input_poll")(poll);
    get<void (*)(retro_input_state_t)>(core, "retro_set_input_state")(input);
    get<void (*)()>(core, "retro_init")();
    get<bool (*)(const retro_game_info*)>(core, "retro_load_game")(nullptr);
    const auto run = get<void (*)()>(core, "retro_run");
    const auto unserialize = get<bool (*)(const void*, size_t)>(core, "retro_unserialize");
    // The state of the last second: a tag, a version, the retrace.
    uint8_t saved[16] = {'S', 'L', 'M', 'N', 1};
    const uint64_t retrace = show_retraces("") - 70;
    for (int i = 0; i < 8; ++i) saved[8 + i] = static_cast<uint8_t>(retrace >> (8 * i));
    for (int i = 0; i < 100; ++i) run();
    for (auto _ : state) {
        unserialize(saved, sizeof saved);
        run();
    }
    get<void (*)()>(core, "retro_unload_game")();
    get<void (*)()>(core, "retro_deinit")();
    dlclose(core);
}
BENCHMARK(BM_LibretroLoadStateAtTheLastSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
