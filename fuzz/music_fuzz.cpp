// Small fuzzed modules through the music layer: loading never fails silently,
// the cue check never crashes, every tick renders 1 to MAX_TICK_FRAMES
// frames in bounded time, and the position and seek semantics hold: a seek
// reads (order - 1, 64) until the next row step, then row 0 of the order
// (order 0 past the song's end) plays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/audio.h"
#include "driver/cues.h"
#include "host/music.h"

namespace {

constexpr size_t MAX_MODULE_BYTES = 64 * 1024;
constexpr int TICKS = 600;
constexpr int SEEK_EVERY = 150;

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MAX_MODULE_BYTES) return 0;
    MusicPlayer music;
    if (!music.load(data, size)) {
        check(!music.load_error().empty());
    } else {
        (void)music.require_cues(MUSIC_LAST_CUE_ORDER, MUSIC_ROW_CUE);
    }
    const int length = music.song_length();
    music.start();
    std::vector<int16_t> out(2 * MusicPlayer::MAX_TICK_FRAMES);
    const uint8_t plan = size ? data[size - 1] : 0;
    int pending = -1;  // the order a seek asked for, until it is heard
    for (int t = 0; t < TICKS; ++t) {
        if (t % SEEK_EVERY == SEEK_EVERY - 1) {
            pending = (plan + t) % 128;
            music.seek(pending);
            const MusicPosition held = music.position();
            check(held.order == static_cast<int8_t>(pending - 1) && held.row == 64);
        }
        const int frames = music.render_tick(out.data());
        check(frames >= 1 && frames <= MusicPlayer::MAX_TICK_FRAMES);
        const MusicPosition p = music.position();
        if (pending >= 0) {
            if (p.order == static_cast<int8_t>(pending - 1) && p.row == 64) continue;
            // The seek was heard: row 0 of its order (order 0 past the end),
            // unless the module itself has already moved on in that tick.
            const int expected = music.loaded() && pending >= length ? 0 : pending;
            check(p.row == 1 && p.order == static_cast<int8_t>(expected));
            pending = -1;
        }
        check(p.row >= 1 && p.row <= 256);
    }
    return 0;
}
