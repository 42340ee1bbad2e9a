// What the window shows, read back (tests) or saved as F12's screenshot.
#include <filesystem>
#include <string>
#include <vector>

#include "host/png.h"
#include "host/scaled_screen.h"
#include "host/sdl/video.h"

namespace {

// Both methods yield packed RGB rows. One reads back the window at its current output size; the
// other scales the host's screen itself to a fixed 4:3 picture (320 × 4 across, 200 × 4.8 down),
// so it needs an attached host but no window.
constexpr int SCREENSHOT_WIDTH = 1280;
constexpr int SCREENSHOT_HEIGHT = 960;

}  // namespace

bool SdlVideo::read_window(std::vector<uint8_t>& rgb, int& width, int& height) {
    if (!window_) return false;
    // Draws only if something changed; a minimised or hidden window keeps its earlier picture, and
    // that is what gets read.
    show();
    if (!output_size(width, height)) return false;
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    if (cpu_present_) {
        const SDL_Surface* surface = SDL_GetWindowSurface(window_);
        // The surface's rows may be padded, hence its own pitch; the output's are exactly width *
        // 3 bytes.
        return surface && SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                                            SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) == 0;
    }
    // What was presented is gone from the back buffer: drawn again from the
    // texture as it stands.
    if (!renderer_) return false;
    render_on_gpu();
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) == 0;
}

std::string SdlVideo::write_screenshot(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<uint8_t> rgb(static_cast<size_t>(SCREENSHOT_WIDTH) * SCREENSHOT_HEIGHT * 3);
    scale_screen_rgb(host_->screen(), host_->dac(), SCREENSHOT_WIDTH, SCREENSHOT_HEIGHT, rgb.data());
    char name[48];
    std::snprintf(name, sizeof name, "screenshot-%06llu.png", static_cast<unsigned long long>(host_->retrace_count()));
    fs::path path = fs::path(dir) / name;
    std::error_code ec;
    // A name already taken gets a suffix: screenshot-001234.png, then screenshot-001234-2.png.
    // With `ec`, a failed lookup counts as absent and ends the loop instead of throwing.
    for (int n = 2; fs::exists(path, ec); ++n) {
        std::snprintf(name, sizeof name, "screenshot-%06llu-%d.png", static_cast<unsigned long long>(host_->retrace_count()), n);
        path = fs::path(dir) / name;
    }
    // An empty path tells the caller that nothing was saved.
    if (!write_rgb_png(path.string(), rgb.data(), SCREENSHOT_WIDTH, SCREENSHOT_HEIGHT)) return {};
    return path.string();
}
