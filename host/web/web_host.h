// The browser back end (WebAssembly): the retrace clock from the page's clock,
// waits that return to the browser through Asyncify, frames through the
// colour table onto the page's canvas, the music rendered by libxmp in step
// with the retraces a small cushion ahead of what the page's AudioWorklet has
// played, and the page's player controls (pause, seek, the player's moves).
// The page's side is web/library_web.js and web/run.js.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/audio.h"
#include "host/backend.h"
#include "host/host.h"

class WebBackend : public Backend {
public:
    WebBackend();

    void start(BackendHost& host) override { host_ = &host; }
    void open_screen() override;
    void present() override;
    void wait_retrace() override;
    void idle() override;
    void poll_events() override;
    void hold() override;
    bool music_heard() const override { return audio_; }
    std::string sound_description() override;
    void music_started() override;
    MusicPosition heard_position() override;
    void finish_music(uint64_t ramp_end) override;
    void pause(bool paused) override;
    void suspend() override;
    void resume(const Landing& landing) override;
    void stayed() override;

private:
    void count_retraces();
    // What became of the player's requests (PlayerEvent), at retrace `count`.
    void tell(int event, uint64_t count);
    // The part's place in the timeline, -1 before the first.
    int part_index(const ShowMoment& m) const;
    // The music: queued to the page a cushion ahead of the listener, or
    // without sound rendered into nothing at real-time pace.
    void render_music();
    uint64_t heard_sample() const;

    BackendHost* host_ = nullptr;
    bool audio_ = false;         // the page's AudioWorklet takes the sound
    double start_ms_ = 0;        // the page's clock at retrace 0: the screen's opening
    uint64_t retraces_ = 0;
    uint64_t queued_ = 0;        // samples rendered since the music started
    // The sample the page's queue began at: the music's start, or a seek's landing.
    uint64_t heard_base_ = 0;
    double music_start_ms_ = 0;
    // The music is taken on (rendered for the page) only from the first wait after a landing.
    bool taking_ = true;
    double held_since_ms_ = 0;   // the page's clock when the hold began (or last landed)
    int16_t tick_[2 * MUSIC_MAX_TICK_FRAMES] = {};
    // The picture as last shown, and the colour table it went through.
    uint8_t shown_screen_[SCREEN_BYTES] = {};
    uint8_t shown_dac_[DAC_BYTES] = {};
    bool shown_once_ = false;
    uint32_t rgba_[SCREEN_BYTES] = {};
};

// Host in the page.
class WebHost : public Host {
public:
    explicit WebHost(const HostOptions& options) : Host(options, std::make_unique<WebBackend>()) {}
};
