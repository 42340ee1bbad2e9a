// The real-time back end: a window, the audio device and the 70.086 Hz
// retrace clock from a steady clock (never the monitor's refresh), each in
// a part of its own: video.h, audio.h, clock.h, input.h.
#pragma once

#include <memory>
#include <string>

#include "host/backend.h"
#include "host/host.h"
#include "host/sdl/audio.h"
#include "host/sdl/clock.h"
#include "host/sdl/input.h"
#include "host/sdl/video.h"

class SdlBackend : public Backend {
public:
    using Clock = SdlClock::Clock;
    static uint64_t retraces_in(Clock::duration elapsed) { return SdlClock::retraces_in(elapsed); }
    static Clock::duration retrace_time(uint64_t k) { return SdlClock::retrace_time(k); }

    // Throws SdlUnavailable without a display.
    explicit SdlBackend(const HostOptions& options);
    ~SdlBackend() override;

    void start(BackendHost& host) override;
    void open_screen() override { video_.open(); }
    void close_screen() override { video_.close(); }
    void present() override;
    void wait_retrace() override;
    void idle() override;
    void poll_events() override { input_.poll(); }
    // The window is redrawn, the player's keys work.
    void hold() override { input_.wait(250); }
    bool music_heard() const override { return audio_.device(); }
    std::string sound_description() override { return audio_.description(); }
    void music_started() override { audio_.music_started(); }
    MusicPosition heard_position() override { return audio_.heard_position(); }
    void finish_music(uint64_t ramp_end) override { audio_.finish_music(ramp_end); }
    void pause(bool paused) override;
    void suspend() override { audio_.suspend(); }
    void resume(const Landing& landing) override;

    SdlVideo& video() { return video_; }
    SdlAudio& audio() { return audio_; }

private:
    // The player's keys (Space, Left, Right, Page Up, Page Down, Home, '.', ','):
    // requests handed over.
    bool player_key(SDL_Scancode key);
    // The part, the time and the pause in the window's title.
    void update_title();

    BackendHost* host_ = nullptr;
    uint64_t title_key_ = UINT64_MAX;
    SdlVideo video_;  // first: SDL's video is the last part to go
    SdlAudio audio_;
    SdlClock clock_;
    SdlInput input_{video_, audio_};
};

// Host on the real-time back end.
class SdlHost : public Host {
public:
    explicit SdlHost(const HostOptions& options) : Host(options, std::make_unique<SdlBackend>(options)) {}
    SdlBackend& sdl() { return static_cast<SdlBackend&>(backend()); }
};
