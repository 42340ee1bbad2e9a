#include "host/sdl/video.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>

#include "host/icon.h"
#include "host/platform.h"

namespace {

// The 4:3 picture inside a window of w × h, centred (letterboxed).
SDL_Rect fit_4_3(int w, int h) {
    SDL_Rect r{0, 0, w, h};
    if (w * 3 > h * 4) r.w = h * 4 / 3;
    else r.h = w * 3 / 4;
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

bool has_video_driver(const char* name) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
        if (std::strcmp(SDL_GetVideoDriver(i), name) == 0) return true;
    return false;
}

// SDL tries each video driver in turn, and one for a display that is not
// there says so on the console (Wayland's "XDG_RUNTIME_DIR is invalid or not
// set") before the next is tried. Unless a driver is asked for by name, only
// those of the displays named are tried, in SDL's own order (an SDL without
// them, Windows', makes its own choice).
bool init_video() {
    if (SDL_getenv("SDL_VIDEODRIVER")) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    std::string error;
    for (const auto& [variable, driver] : {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
        const char* named = SDL_getenv(variable);
        if (!named || !*named || !has_video_driver(driver)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        error += (error.empty() ? "" : "; ") + std::string(SDL_GetError());
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    // Neither named (not a desktop of X11 or Wayland): SDL's own choice.
    if (error.empty()) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_SetError("%s", error.c_str());
    return false;
}

}  // namespace

SdlVideo::SdlVideo(int scale, bool fullscreen) : scale_(scale), fullscreen_(fullscreen) {
    // The window's class (X11) and application id (Wayland) are the desktop
    // entry's name, so that docks show the entry's name and icon for it.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", "selva-lumen", 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "selva-lumen", 0);
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!init_video()) throw SdlUnavailable(SDL_GetError());
    // Without a display SDL falls back to drawing into nothing; that counts
    // as no display unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && std::strcmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw SdlUnavailable(std::string("only SDL's ") + driver + " video driver");
    }
    SDL_StopTextInput();
}

SdlVideo::~SdlVideo() {
    // The window, renderer and textures have to go while SDL's video is still up.
    close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlVideo::open() {
    if (window_) return;
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    // Leave room for the window's frame.
    const int largest = std::max(1, std::min(usable.w / SCREEN_WIDTH, (usable.h - 64) / SCREEN_VIEW_HEIGHT));
    int scale = scale_ <= 0 ? largest : scale_;
    if (scale > largest) {
        host_->console() << "Window: scale " << scale << " does not fit the display, using " << largest << ".\n"
                  << std::flush;
        scale = largest;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH * scale, SCREEN_VIEW_HEIGHT * scale,
                               flags);
    if (!window_) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    std::vector<uint8_t> icon = draw_icon(48);
    SDL_Surface* s = window_icon_from_program_file()
                         ? nullptr
                         : SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), 48, 48, 32, 48 * 4, SDL_PIXELFORMAT_RGBA32);
    if (s) {
        SDL_SetWindowIcon(window_, s);
        SDL_FreeSurface(s);
    }
    SDL_SetWindowMinimumSize(window_, SCREEN_WIDTH, SCREEN_VIEW_HEIGHT);
    SDL_AddEventWatch(&SdlVideo::watch_window, this);
    choose_presentation();
    if (!cpu_present_) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH,
                                     SCREEN_HEIGHT);
        if (!texture_) throw std::runtime_error(std::string("cannot make a texture: ") + SDL_GetError());
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    }
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    stale_ = true;
    show();
}

void SdlVideo::close() {
    if (window_) SDL_DelEventWatch(&SdlVideo::watch_window, this);
    if (upscaled_) SDL_DestroyTexture(upscaled_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    upscaled_ = texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    surface_ = nullptr;
    cpu_present_ = false;
    upscale_ = 0;
}

int SdlVideo::watch_window(void* self, SDL_Event* event) {
    auto& video = *static_cast<SdlVideo*>(self);
    if (event->type == SDL_WINDOWEVENT && video.window_ && event->window.windowID == SDL_GetWindowID(video.window_)) {
        switch (event->window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            video.stale_ = true;
            video.whole_surface_ = true;
            break;
        default:
            break;
        }
    }
    return 1;
}

void SdlVideo::update_colours(const SDL_PixelFormat* format) {
    if (!format) {
        dac_pixels(host_->dac(), colours_.data(), 16, 8, 0, 0xFF000000u);
        return;
    }
    uint8_t rgb[DAC_BYTES];
    dac_rgb(host_->dac(), rgb);
    for (int i = 0; i < 256; ++i) colours_[i] = SDL_MapRGB(format, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

// Measures in pixels, not window units, since the two differ on a high-DPI display. Both sizes are
// 0 when there is no surface or renderer to ask.
bool SdlVideo::output_size(int& width, int& height) {
    width = height = 0;
    if (cpu_present_) {
        const SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return false;
        width = surface->w;
        height = surface->h;
        return true;
    }
    return renderer_ && SDL_GetRendererOutputSize(renderer_, &width, &height) == 0;
}

int SdlVideo::changed_parts() {
    if (stale_) return -1;
    return find_screen_changes(shown_screen_.data(), host_->screen(), shown_colours_.data(), colours_.data(),
                               parts_.data());
}

// An X server takes rows as wide as the window straight from the image, but
// narrower ones through a scratch pixmap, at up to twice the cost per byte
// (Xvfb, measured): a part at least half as wide as the window goes as whole
// rows, joined with the one before when they meet.
void SdlVideo::add_rect(SDL_Rect r, int surface_width) {
    if (r.w * 2 >= surface_width) {
        r.x = 0;
        r.w = surface_width;
    }
    if (rect_count_ > 0) {
        SDL_Rect& last = rects_[static_cast<size_t>(rect_count_ - 1)];
        if (r.x == 0 && r.w == surface_width && last.x == 0 && last.w == surface_width && last.y + last.h >= r.y) {
            last.h = std::max(last.h, r.y + r.h - last.y);
            return;
        }
    }
    rects_[static_cast<size_t>(rect_count_++)] = r;
}

bool SdlVideo::draw_on_cpu() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->format->BytesPerPixel != 4) return false;
    if (surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_) {
        // A new surface: black around the view, and all of it shown next.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        surface_ = surface;
        surface_width_ = surface->w;
        surface_height_ = surface->h;
        whole_surface_ = true;
        stale_ = true;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    update_colours(surface->format);
    view_ = fit_4_3(surface->w, surface->h);
    scaler_.resize(view_.w, view_.h);
    uint8_t* view = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(view_.y) * surface->pitch +
                    static_cast<ptrdiff_t>(view_.x) * 4;
    const int parts = changed_parts();
    if (parts < 0) {
        scaler_.draw(host_->screen(), colours_.data(), view, surface->pitch);
        rect_count_ = -1;
    } else {
        // Only the view's pixels that read a changed screen pixel: the rest
        // of the surface already holds what a whole redraw would put there.
        rect_count_ = 0;
        for (int i = 0; i < parts; ++i) {
            const PixelRect part = scaler_.view_of(parts_[static_cast<size_t>(i)]);
            if (part.w <= 0 || part.h <= 0) continue;
            scaler_.draw(host_->screen(), colours_.data(), view, surface->pitch, part);
            add_rect({part.x + view_.x, part.y + view_.y, part.w, part.h}, surface->w);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

bool SdlVideo::draw() {
    if (!window_) return false;
    return cpu_present_ ? draw_on_cpu() : draw_on_gpu();
}

bool SdlVideo::draw_on_gpu() {
    if (!renderer_) return false;
    update_colours(nullptr);
    const int parts = changed_parts();
    rect_count_ = parts;
    if (parts == 0) return true;
    // The rows from the first changed one to the last go up again; the
    // renderer scales the whole texture whatever changed.
    const int top = parts < 0 ? 0 : parts_[0].y;
    const int bottom = parts < 0 ? SCREEN_HEIGHT : parts_[static_cast<size_t>(parts - 1)].y + parts_[static_cast<size_t>(parts - 1)].h;
    const SDL_Rect rows{0, top, SCREEN_WIDTH, bottom - top};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &rows, &pixels, &pitch) != 0) return false;
    const uint8_t* src = host_->screen() + top * SCREEN_WIDTH;
    for (int y = 0; y < rows.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < SCREEN_WIDTH; ++x) row[x] = colours_[src[y * SCREEN_WIDTH + x]];
    }
    SDL_UnlockTexture(texture_);
    render_on_gpu();
    return true;
}

void SdlVideo::render_on_gpu() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const SDL_Rect view = fit_4_3(w, h);
    // Pixels are first made square blocks of an integer multiple (sharp),
    // then smoothed to the 4:3 view, so the 200 rows stay even.
    const int want = ViewScaler::upscale_for(view.h);
    if (want != upscale_) {
        if (upscaled_) SDL_DestroyTexture(upscaled_);
        upscaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      SCREEN_WIDTH * want, SCREEN_HEIGHT * want);
        if (upscaled_) SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
        upscale_ = want;
    }
    SDL_Texture* shown = texture_;
    if (upscaled_ && SDL_SetRenderTarget(renderer_, upscaled_) == 0) {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        shown = upscaled_;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, shown, nullptr, &view);
}

void SdlVideo::show() {
    if (!window_) return;
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
        hidden_ = true;
        return;
    }
    // Back from minimised or hidden: what the window system kept of the
    // window is not known, so all of it goes again.
    if (hidden_) {
        hidden_ = false;
        stale_ = true;
        whole_surface_ = true;
    }
    int w = 0, h = 0;
    if (!output_size(w, h)) return;
    if (w != shown_width_ || h != shown_height_) stale_ = true;
    // Presented only when the picture changed: the still title costs nothing.
    if (!stale_ && std::memcmp(host_->screen(), shown_screen_.data(), SCREEN_BYTES) == 0 &&
        std::memcmp(host_->dac(), shown_dac_.data(), shown_dac_.size()) == 0)
        return;
    if (!draw()) return;
    if (rect_count_ != 0) {
        if (!cpu_present_) SDL_RenderPresent(renderer_);
        else if (whole_surface_) SDL_UpdateWindowSurface(window_);
        else if (rect_count_ < 0) SDL_UpdateWindowSurfaceRects(window_, &view_, 1);
        else SDL_UpdateWindowSurfaceRects(window_, rects_.data(), rect_count_);
        whole_surface_ = false;
        ++presents_;
    }
    std::memcpy(shown_screen_.data(), host_->screen(), SCREEN_BYTES);
    std::memcpy(shown_dac_.data(), host_->dac(), shown_dac_.size());
    shown_colours_ = colours_;
    shown_width_ = w;
    shown_height_ = h;
    stale_ = false;
}

void SdlVideo::toggle_fullscreen() {
    if (!window_) return;
    // The state is read from the window itself; fullscreen_ keeps the starting choice, which
    // open() applies again.
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

void SdlVideo::exposed() {
    ++exposes_;
    stale_ = true;
    // The borders may have been lost with the rest, so the view's rectangle alone would not
    // restore the window.
    whole_surface_ = true;
    show();
}

void SdlVideo::set_title(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    if (window_) SDL_SetWindowTitle(window_, title_.c_str());
}
