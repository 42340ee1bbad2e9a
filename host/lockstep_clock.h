// The show's clock in lockstep with its music: a 44,000 Hz sample count,
// retrace k on sample floor(k * 44000 * 359200 / 25175000), every tick of the
// music rendered as soon as it has begun. A pass takes no time, so every run
// is identical. The virtual back end is this clock and nothing else; Host
// runs the show unseen on one to reach a moment of it (a seek), and a back
// end under test runs on one too (tests/host/backend_conformance_test.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "core/audio.h"
#include "host/backend.h"

// Receives what a lockstep clock shows and plays: one frame per retrace
// and the rendered audio between them (recording).
class ShowSink {
public:
    virtual ~ShowSink() = default;
    virtual void frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) = 0;
    virtual void audio(const int16_t* stereo, int frames) = 0;
    virtual void finish() = 0;
};

class LockstepClock {
public:
    static constexpr uint64_t SAMPLES_PER_IDLE = MUSIC_SAMPLE_RATE / 1000;

    LockstepClock() = default;
    explicit LockstepClock(BackendHost& host, ShowSink* sink = nullptr) { attach(host, sink); }
    // Runs for `host`; the frames and the sound go to `sink` when there is one.
    void attach(BackendHost& host, ShowSink* sink) {
        host_ = &host;
        sink_ = sink;
    }
    // The sample the clock stands at, the retraces that have happened and
    // the first sample of the next tick to render.
    uint64_t now() const { return now_; }
    uint64_t retraces() const { return retraces_; }
    uint64_t rendered() const { return rendered_; }
    // Stands there instead (another clock hands the show on to this one).
    void set_state(uint64_t retraces, uint64_t now, uint64_t rendered) {
        retraces_ = retraces;
        now_ = now;
        rendered_ = rendered;
    }

    // From now on keeps the sound rendered from sample `from` on, as far as
    // the last tick (what a seek hands on to whoever plays the music next).
    void capture_from(uint64_t from);
    // The sound kept: interleaved stereo from sample `from`, up to rendered().
    const int16_t* captured() const { return capture_.data(); }
    int captured_frames() const { return captured_; }

    // The back end's operations of the same names (host/backend.h).
    void wait_retrace();
    void idle();
    void music_started();
    MusicPosition heard_position() { return host_->music_position(); }
    void finish_music();
    void music_replayed(int64_t samples);

private:
    void advance_to(uint64_t sample);
    void render_until(uint64_t sample);
    // The tick just rendered into tick_, `frames` long from rendered_, into the capture.
    void keep(uint64_t frames);

    BackendHost* host_ = nullptr;
    ShowSink* sink_ = nullptr;
    uint64_t now_ = 0;
    uint64_t rendered_ = 0;  // start of the next tick to render
    uint64_t retraces_ = 0;  // retraces that have happened
    int16_t tick_[2 * MUSIC_MAX_TICK_FRAMES] = {};
    bool capturing_ = false;
    uint64_t capture_from_ = 0;
    std::vector<int16_t> capture_;
    int captured_ = 0;
};
