// The real-time back end: a window, the audio device and the 70.086 Hz
// retrace clock from a steady clock (never the monitor's refresh).
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <mutex>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/sdl/view_scaler.h"

// SDL's video could not be initialised (no display).
struct SdlUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SdlBackend : public Backend {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int AUDIO_BUFFER_FRAMES = 1024;

    explicit SdlBackend(const HostOptions& options);
    ~SdlBackend() override;

    // The retraces that have happened `elapsed` after the clock started, and
    // the time of retrace k: 25.175 MHz / 359,200 per second.
    static uint64_t retraces_in(Clock::duration elapsed);
    static Clock::duration retrace_time(uint64_t k);

    // Draws the screen into the window without presenting it and reads the
    // window back as rows of (r, g, b); false without a window.
    bool read_window(std::vector<uint8_t>& rgb, int& width, int& height);
    // Writes the 4:3 screenshot F12 makes into `dir`; returns its path.
    std::string write_screenshot(const std::string& dir);
    SDL_Window* window() const { return window_; }
    bool sound_device() const { return audio_device_ != 0; }
    // True when the picture is drawn on the CPU into the window's surface
    // (the renderer found is software, or DEMO_PRESENT=cpu asked for it).
    bool cpu_presentation() const { return cpu_present_; }
    // Which presentation, and the renderer it was chosen from.
    const std::string& presenter() const { return presenter_; }
    // The pictures handed to the window so far, and the window system's
    // exposes among their causes.
    uint64_t presents() const { return presents_; }
    uint64_t exposes() const { return exposes_; }

    void start(BackendHost& host) override { host_ = &host; }
    void open_screen() override;
    void close_screen() override;
    void present(const uint8_t* screen, const uint8_t* dac) override;
    void wait_retrace() override;
    void idle() override;
    // Handles the pending window and key events (close ends the program).
    void poll_events() override;
    bool music_heard() const override { return audio_device_ != 0; }
    std::string sound_description() override;
    void music_started() override;
    MusicPosition heard_position() override;
    void finish_music(uint64_t ramp_end) override;

private:
    static void audio_callback(void* self, Uint8* stream, int len);
    void fill_audio(int16_t* out, int frames);
    uint64_t heard_sample();
    void count_retraces();
    void render_silently();
    void lose_audio_device();
    void show();
    const uint8_t* screen() const { return host_->screen(); }
    const uint8_t* dac() const { return host_->dac(); }
    bool draw();
    bool draw_on_cpu();
    void choose_presentation();
    void update_colours(const SDL_PixelFormat* format);
    bool output_size(int& width, int& height);
    void toggle_fullscreen();
    void handle_key(const SDL_KeyboardEvent& e);

    BackendHost* host_ = nullptr;
    int scale_ = 0;
    bool fullscreen_ = false;
    Clock::time_point start_;
    uint64_t retraces_ = 0;  // retraces counted so far

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;   // the screen, 320 × 200
    SDL_Texture* upscaled_ = nullptr;  // integer multiple, then smoothed to the window
    int upscale_ = 0;
    std::array<uint32_t, 256> colours_{};
    // Presentation on the CPU: the window's own surface, no renderer.
    bool cpu_present_ = false;
    std::string presenter_;
    ViewScaler scaler_;
    SDL_Surface* surface_ = nullptr;  // the surface last drawn into, black around the view
    int surface_width_ = 0;
    int surface_height_ = 0;
    SDL_Rect view_{};
    bool whole_surface_ = true;  // the next update shows the borders too
    // What the window shows, so that an unchanged screen is not presented again.
    std::vector<uint8_t> shown_screen_ = std::vector<uint8_t>(SCREEN_BYTES);
    std::array<uint8_t, 768> shown_dac_{};
    int shown_width_ = 0;
    int shown_height_ = 0;
    bool stale_ = true;  // the window needs drawing whatever it shows
    uint64_t presents_ = 0;
    uint64_t exposes_ = 0;
    std::array<bool, SDL_NUM_SCANCODES> swallowed_{};  // host keys whose release is ours too

    // Audio: the callback's time, written by it under callback_mutex_.
    SDL_AudioDeviceID audio_device_ = 0;
    int device_rate_ = MUSIC_SAMPLE_RATE;
    int device_buffer_ = AUDIO_BUFFER_FRAMES;
    std::string audio_driver_;
    std::mutex callback_mutex_;
    uint64_t callback_start_ = 0;   // the first sample the last callback took
    Clock::time_point callback_time_;

    // Without a device the music still renders at real-time pace.
    Clock::time_point music_start_;
    uint64_t silent_rendered_ = 0;

    std::vector<int16_t> tick_ = std::vector<int16_t>(2 * MUSIC_MAX_TICK_FRAMES);

    // With DEMO_PACING_LOG=FILE: when each retrace was due and when the show
    // saw it, written to FILE at the end (for scripts/measure-realtime).
    struct PacingEntry {
        int64_t due_ns, seen_ns;
    };
    std::string pacing_file_;
    std::vector<PacingEntry> pacing_;
    void write_pacing_log();
};

// Host on the real-time back end.
class SdlHost : public Host {
public:
    explicit SdlHost(const HostOptions& options) : Host(options, std::make_unique<SdlBackend>(options)) {}
    SdlBackend& sdl() { return static_cast<SdlBackend&>(backend()); }
};
