// The module player (libxmp): renders the music one tick at a time and keeps
// the position the system reads. Without a module it runs as a silent clock at
// the module defaults (speed 6, 125 BPM, 64 rows an order), so cues still come.
// Not thread-safe: the host locks around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/audio.h"

class MusicPlayer {
public:
    static constexpr int RATE = MUSIC_SAMPLE_RATE;
    static constexpr int MAX_TICK_FRAMES = MUSIC_MAX_TICK_FRAMES;
    // Playback that stops ramps to silence over 5 ms instead of ending on a
    // full-level sample (a click).
    static constexpr int STOP_RAMP_FRAMES = RATE * 5 / 1000;

    MusicPlayer();
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Loads a module from memory; false when it cannot be played (the
    // silent clock then keeps time).
    bool load(const uint8_t* data, size_t size);
    bool loaded() const { return loaded_; }
    // Orders in the loaded song, 0 without one.
    int song_length() const;
    // Why the last load failed, "" after a successful one.
    const std::string& load_error() const { return load_error_; }

    // Checks that play goes through orders 0..last_order one after another
    // from the start: the song is long enough, and no row played before
    // order `last_order` jumps back, skips ahead or stops the song (speed 0);
    // and that a row whose counter reaches `row_cue.row` (row row_cue.row - 1)
    // plays at an order from `row_cue.order` on. On failure
    // returns why and keeps time on the silent clock instead. On success it
    // guards the run: should play still leave that sequence (an effect the
    // check does not know), the silent clock takes over at the next order.
    std::string require_cues(int last_order, MusicPosition row_cue);

    // Plays from order 0, row 0.
    void start();
    bool started() const { return started_; }

    // Renders the next tick as interleaved stereo 16-bit samples into `out`
    // (room for MAX_TICK_FRAMES frames) and returns its exact frame count;
    // silence for the silent clock. Returns 0 before start().
    int render_tick(int16_t* out);

    // The position after the last rendered tick.
    MusicPosition position() const;
    // The last rendered tick's place in its row: 0 when it began a row.
    int tick_in_row() const;
    // Held until the next row step (the end of the row playing, its pattern
    // delay included), then play goes on at row 0 of `order` (order 0 for an
    // order past the song's end); meanwhile the position reads (order - 1, 64).
    void seek(int order);
    // Ends playback: the next rendered frames ramp from the current level to
    // silence over STOP_RAMP_FRAMES (render_tick returns at most that many),
    // then render_tick returns 0 as before start(). Nothing before start().
    void stop();
    bool stopping() const { return stopping_; }
    // Master volume 0..64, applied to the rendered samples as v/64.
    void set_volume(int volume);
    int volume() const { return volume_; }

    // When nothing records or plays the sound, the ticks need not be mixed:
    // render_tick then gives silence of the same length, and the position
    // and tick sequence stay exactly those of the mixed music. A player
    // started unheard keeps giving silence until the next start().
    void set_audible(bool audible);
    bool audible() const { return audible_; }
    // Stereo width 0..100 (0 mono, 100 hard left and right), from the next tick rendered.
    void set_stereo(int percent);

private:
    struct Impl;
    Impl* impl_ = nullptr;
    bool loaded_ = false;
    bool started_ = false;
    std::string load_error_;
    int volume_ = 64;
    bool audible_ = true;
    int stereo_ = DEFAULT_STEREO_PERCENT;
    bool stopping_ = false;
    int ramp_done_ = 0;  // frames of the stop ramp already rendered
};
