// The browser back end (WebAssembly): the retrace clock from the page's clock,
// waits that return to the browser through Asyncify, frames through the
// colour table onto the page's canvas, the music rendered by libxmp a small
// cushion ahead of what the page's AudioWorklet has played. The page's side
// is web/library_web.js and web/show.js.
#pragma once

#include <cstdint>

#include "host/host.h"

class WebHost : public Host {
public:
    explicit WebHost(const HostOptions& options);
    ~WebHost() override;

protected:
    void next_retrace() override;
    void idle_step() override;
    MusicPosition heard_position() override;
    std::string detect_sound() override;
    void on_start_music() override;
    void on_seek_music() override;
    void end_music() override;

private:
    struct TickMarker {
        uint64_t sample;  // first sample of the tick, counted from the music's start
        MusicPosition position;
    };
    static constexpr uint64_t MARKERS = 1024;  // ticks: far more than any cushion holds

    uint64_t retraces_in(double elapsed_ms) const;
    double retrace_time(uint64_t k) const;  // ms after start_ms_
    void count_retraces();
    void take_keys();
    void top_up_audio();
    void render_silently();
    uint64_t heard_sample() const;
    void show();

    bool audio_ = false;         // the page's AudioWorklet takes the sound
    double start_ms_ = 0;
    uint64_t retraces_ = 0;
    // Sound: frames queued to the page since the music started, the ticks' markers.
    uint64_t queued_ = 0;
    uint64_t heard_base_ = 0;    // the page's played count when the music started
    double music_start_ms_ = 0;  // without sound: the silent clock's start
    TickMarker markers_[MARKERS] = {};
    uint64_t marker_count_ = 0;
    bool seek_pending_ = false;
    bool seek_applied_ = false;
    uint64_t seek_sample_ = 0;
    MusicPosition seek_position_{0, 0};
    int16_t tick_[2 * MusicPlayer::MAX_TICK_FRAMES] = {};
    // The picture as last shown, and the colour table it went through.
    uint8_t shown_screen_[SCREEN_BYTES] = {};
    uint8_t shown_dac_[768] = {};
    bool shown_once_ = false;
    uint32_t rgba_[SCREEN_BYTES] = {};
};
