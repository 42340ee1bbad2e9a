// The real-time picture: a window showing 320 × 200 at 4:3, integer-scaled by
// default and resizable; through a streaming texture on a GPU, or drawn on
// the CPU straight into the window's surface where the GL is itself software.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/sdl/view_scaler.h"

// SDL's video could not be initialised (no display).
struct SdlUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SdlVideo {
public:
    // Starts SDL's video; throws SdlUnavailable without a display.
    SdlVideo(int scale, bool fullscreen);
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    void attach(BackendHost& host) { host_ = &host; }
    // The window opens as mode 13h is set, and closes with the text mode.
    void open();
    void close();
    // Shows the screen through the colour table when either changed.
    void show();
    // The window system lost what was shown: all of it is drawn again.
    void exposed();
    void toggle_fullscreen();
    // The window's title (set again only when it changes).
    void set_title(const std::string& title);

    // Brings the window up to date as show() does and reads its picture
    // back as rows of (r, g, b); false without a window.
    bool read_window(std::vector<uint8_t>& rgb, int& width, int& height);
    // Writes the 4:3 screenshot F12 makes into `dir`; returns its path.
    std::string write_screenshot(const std::string& dir);

    SDL_Window* window() const { return window_; }
    // True when the picture is drawn on the CPU into the window's surface
    // (the renderer found is software, or SELVA_LUMEN_PRESENT=cpu asked for it).
    bool cpu_presentation() const { return cpu_present_; }
    // Which presentation, and the renderer it was chosen from.
    const std::string& presenter() const { return presenter_; }
    // The pictures handed to the window so far, and the window system's
    // exposes among their causes.
    uint64_t presents() const { return presents_; }
    uint64_t exposes() const { return exposes_; }

private:
    void choose_presentation();
    // Sees every window event as SDL queues it: a new size means a new
    // window surface, whose pixels are not the old one's even at the same address.
    static int watch_window(void* self, SDL_Event* event);
    // Draws what changed since the last present (all of it when stale) and
    // says whether there is anything to hand to the window.
    bool draw();
    bool draw_on_gpu();
    bool draw_on_cpu();
    void render_on_gpu();
    void add_rect(SDL_Rect r, int surface_width);
    void update_colours(const SDL_PixelFormat* format);
    // The parts of the screen changed since the last present; -1 for all of it.
    int changed_parts();
    bool output_size(int& width, int& height);

    BackendHost* host_ = nullptr;
    int scale_ = 0;
    bool fullscreen_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;   // the screen, 320 × 200
    SDL_Texture* upscaled_ = nullptr;  // integer multiple, then smoothed to the window
    int upscale_ = 0;
    std::array<uint32_t, 256> colours_{};
    // Presentation on the CPU: the window's own surface, no renderer.
    bool cpu_present_ = false;
    std::string presenter_;
    std::string title_ = "Selva Lumen";
    ViewScaler scaler_;
    SDL_Surface* surface_ = nullptr;  // the surface last drawn into, black around the view
    int surface_width_ = 0;
    int surface_height_ = 0;
    SDL_Rect view_{};
    bool whole_surface_ = true;  // the next update shows the borders too
    // What the window shows, so that only what changed is drawn and sent again.
    std::vector<uint8_t> shown_screen_ = std::vector<uint8_t>(SCREEN_BYTES);
    std::array<uint8_t, DAC_BYTES> shown_dac_{};
    std::array<uint32_t, 256> shown_colours_{};
    int shown_width_ = 0;
    int shown_height_ = 0;
    bool stale_ = true;   // the window needs drawing whatever it shows
    bool hidden_ = false;  // minimised or hidden when last asked to show
    std::array<PixelRect, MAX_SCREEN_CHANGES> parts_{};
    std::array<SDL_Rect, MAX_SCREEN_CHANGES> rects_{};
    int rect_count_ = 0;  // the rectangles of the window drawn, -1 for the whole view
    uint64_t presents_ = 0;
    uint64_t exposes_ = 0;
};
