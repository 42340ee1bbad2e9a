// The real-time back end: a window, the audio device and the 70.086 Hz
// retrace clock from a steady clock (never the monitor's refresh).
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.h"

// SDL's video could not be initialised (no display).
struct SdlUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SdlHost : public Host {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int AUDIO_BUFFER_FRAMES = 1024;

    explicit SdlHost(const HostOptions& options);
    ~SdlHost() override;

    // The retraces that have happened `elapsed` after the clock started, and
    // the time of retrace k: 25.175 MHz / 359,200 per second.
    static uint64_t retraces_in(Clock::duration elapsed);
    static Clock::duration retrace_time(uint64_t k);

    // Handles the pending window and key events (close ends the program).
    void pump_events();
    // Draws the screen into the window without presenting it and reads the
    // window back as rows of (r, g, b); false without a window.
    bool read_window(std::vector<uint8_t>& rgb, int& width, int& height);
    // Writes the 4:3 screenshot F12 makes into `dir`; returns its path.
    std::string write_screenshot(const std::string& dir);
    SDL_Window* window() const { return window_; }
    bool sound_device() const { return audio_device_ != 0; }

protected:
    void next_retrace() override;
    void idle_step() override;
    MusicPosition heard_position() override;
    std::string detect_sound() override;
    void on_start_music() override;
    void on_seek_music() override;
    void end_music() override;
    void open_screen() override;
    void close_screen() override;

private:
    struct TickMarker {
        uint64_t sample;  // first sample of the tick
        MusicPosition position;
    };
    static constexpr size_t MARKERS = 512;

    static void audio_callback(void* self, Uint8* stream, int len);
    void fill_audio(int16_t* out, int frames);
    uint64_t heard_sample() const;
    void count_retraces();
    void render_silently();
    void lose_audio_device();
    void show();
    bool draw();
    void toggle_fullscreen();
    void handle_key(const SDL_KeyboardEvent& e);

    Clock::time_point start_;
    uint64_t retraces_ = 0;  // retraces counted so far

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;   // the screen, 320 × 200
    SDL_Texture* upscaled_ = nullptr;  // integer multiple, then smoothed to the window
    int upscale_ = 0;
    std::array<uint32_t, 256> colours_{};
    std::array<bool, SDL_NUM_SCANCODES> swallowed_{};  // host keys whose release is ours too

    // Audio: written by the callback under music_mutex_.
    SDL_AudioDeviceID audio_device_ = 0;
    int device_rate_ = MusicPlayer::RATE;
    int device_buffer_ = AUDIO_BUFFER_FRAMES;
    std::string audio_driver_;
    uint64_t delivered_ = 0;        // frames handed to the device
    uint64_t callback_start_ = 0;   // delivered_ when the last callback began
    Clock::time_point callback_time_;
    std::array<TickMarker, MARKERS> markers_{};
    uint64_t marker_count_ = 0;
    int tick_frames_ = 0;
    int tick_used_ = 0;
    bool seek_pending_ = false;
    bool seek_applied_ = false;
    uint64_t seek_sample_ = 0;
    MusicPosition seek_position_{0, 0};

    // Without a device the music still renders at real-time pace.
    Clock::time_point music_start_;
    uint64_t silent_rendered_ = 0;

    std::vector<int16_t> tick_ = std::vector<int16_t>(2 * MusicPlayer::MAX_TICK_FRAMES);
};
