/*
 * Runs the program in real time on SDL. next_retrace() and idle_step() drive the main thread: they
 * count retraces from a steady clock, show the picture if it changed and handle events. SDL's
 * audio thread meanwhile pulls music through fill_audio(), which marks the sample where each tick
 * starts, so that heard_position() can tell which tick is being heard. The two threads share the
 * music state under music_mutex_. If there is no audio device, or it goes away, render_silently()
 * moves the music on from the main thread instead.
 */
#include "host/sdl/sdl_host.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <thread>

#include <SDL_opengl.h>

#include "core/timing.h"
#include "host/png.h"
#include "host/sanitizer.h"
#include "host/sdl/keymap.h"
#include "host/scaled_screen.h"

#if DEMO_ASAN
// The graphics stack unloads its drivers (the software GL's among them) when
// the window closes; LeakSanitizer then sees what they still held at exit as
// leaks in unnamed modules, which no suppression can match. Sanitizer builds
// keep every library loaded until exit, so their leaks carry their names
// (tests/lsan.supp) and leaks of our own code are still reported.
extern "C" int dlclose(void*) { return 0; }
#endif

namespace {

// The retrace period in nanoseconds as a reduced fraction (14,368,000,000 / 1,007).
constexpr uint64_t PERIOD_NS_GCD = std::gcd(RETRACE_RATE_DENOMINATOR * 1000000000ull, RETRACE_RATE_NUMERATOR);
// The common factor is taken out to keep the 64-bit products small: nanoseconds × 1,007 overflow
// only after some 212 days.
constexpr uint64_t PERIOD_NS_NUMERATOR = RETRACE_RATE_DENOMINATOR * 1000000000ull / PERIOD_NS_GCD;
constexpr uint64_t PERIOD_NS_DENOMINATOR = RETRACE_RATE_NUMERATOR / PERIOD_NS_GCD;

// Screenshots have this size whatever the window's: 4 times 320 across and 4.8 times 200 down,
// which gives the 4:3 shape.
constexpr int SCREENSHOT_WIDTH = 1280;
constexpr int SCREENSHOT_HEIGHT = 960;
constexpr size_t PACING_ENTRIES = size_t{1} << 20;  // four hours of retraces

// The 4:3 picture inside a window of w × h, centred (letterboxed).
SDL_Rect fit_4_3(int w, int h) {
    SDL_Rect r{0, 0, w, h};
    // Comparing by cross-multiplication avoids fractions. A 1920 × 1080 window is too wide (5760 >
    // 4320), so the view is 1440 wide at x 240; a 1280 × 1024 one is too tall, so the view is 960
    // high at y 32.
    if (w * 3 > h * 4) r.w = h * 4 / 3;
    else r.h = w * 3 / 4;
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

bool same(MusicPosition a, MusicPosition b) { return a.order == b.order && a.row == b.row; }

}  // namespace

uint64_t SdlHost::retraces_in(Clock::duration elapsed) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    // A time before the start counts as no retraces; cast to unsigned, it would become a huge
    // number.
    if (ns <= 0) return 0;
    return static_cast<uint64_t>(ns) * PERIOD_NS_DENOMINATOR / PERIOD_NS_NUMERATOR;
}

// Retrace 1 falls at about 14,268,123.1 ns; it is given as 14,268,124, the first whole nanosecond
// at which retraces_in() returns 1. A thread that sleeps until then finds its retrace already
// countable.
SdlHost::Clock::duration SdlHost::retrace_time(uint64_t k) {
    // Rounded up, so that retraces_in(retrace_time(k)) == k.
    const uint64_t ns = (k * PERIOD_NS_NUMERATOR + PERIOD_NS_DENOMINATOR - 1) / PERIOD_NS_DENOMINATOR;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
}

SdlHost::SdlHost(const HostOptions& options) : Host(options) {
    // Presenting must not wait for the monitor, since the retrace clock alone sets the pace.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // A full-screen window stays up when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw SdlUnavailable(SDL_GetError());
    // Without a display SDL falls back to drawing into nothing; that counts
    // as no display unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // With SDL_VIDEODRIVER unset, a "dummy" driver is refused; with it set to "dummy", the same
    // driver is accepted.
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && std::strcmp(asked, driver) == 0)) {
        // The destructor does not run when the constructor throws, so the subsystem has to be
        // released here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw SdlUnavailable(std::string("only SDL's ") + driver + " video driver");
    }
    SDL_StopTextInput();

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        SDL_AudioSpec have{};
        want.freq = MusicPlayer::RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = AUDIO_BUFFER_FRAMES;
        want.callback = &SdlHost::audio_callback;
        want.userdata = this;
        // No changes allowed: SDL converts to whatever the device takes.
        audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        // SDL opens a device paused: the callback does not run before on_start_music() unpauses
        // it, so the fields set below need no lock.
        if (audio_device_ != 0) {
            device_buffer_ = have.samples ? have.samples : AUDIO_BUFFER_FRAMES;
            const char* audio = SDL_GetCurrentAudioDriver();
            audio_driver_ = audio ? audio : "unknown";
        } else {
            // The subsystem is held only while a device is open, so audio_device_ != 0 also tells
            // the destructor whether there is audio to shut down.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    // Without a device the music renders into nothing: only its position counts.
    music_.set_audible(audio_device_ != 0);
    // An empty value counts as unset, and pacing_file_ left empty is what turns the log off
    // everywhere else.
    if (const char* log = SDL_getenv("DEMO_PACING_LOG"); log && *log) {
        pacing_file_ = log;
        pacing_.reserve(PACING_ENTRIES);  // the entries are never reallocated while the show runs
    }
    // Taken after the slow work of opening devices, so that this time does not show up as a burst
    // of retraces at the first count.
    start_ = Clock::now();
    callback_time_ = start_;
}

// The audio goes first, because its callback uses this object's members from another thread. The
// window goes before the video subsystem it belongs to. The log can come last, as close_screen()
// leaves presenter_ alone.
SdlHost::~SdlHost() {
    if (audio_device_ != 0) {
        SDL_CloseAudioDevice(audio_device_);  // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    close_screen();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    write_pacing_log();
}

void SdlHost::write_pacing_log() {
    if (pacing_file_.empty()) return;
    std::FILE* f = std::fopen(pacing_file_.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "# presenter %s\n# retrace due_ns seen_ns\n", presenter_.c_str());
    // Entries are stored from retrace 1 on without gaps, so the index plus one is the retrace's
    // number.
    for (size_t k = 0; k < pacing_.size(); ++k)
        std::fprintf(f, "%zu %lld %lld\n", k + 1, static_cast<long long>(pacing_[k].due_ns),
                     static_cast<long long>(pacing_[k].seen_ns));
    std::fclose(f);
}

std::string SdlHost::detect_sound() {
    if (audio_device_ == 0)
        return "Sound: no sound device found, the music will play silently.";
    return "Sound: SDL audio driver " + audio_driver_ + ", " + std::to_string(device_rate_) + " Hz stereo.";
}

// --- the retrace clock ---

void SdlHost::count_retraces() {
    const Clock::duration elapsed = Clock::now() - start_;
    const uint64_t now = retraces_in(elapsed);
    while (retraces_ < now) {
        ++retraces_;
        // When the reserved entries are used up, logging stops and counting goes on.
        if (!pacing_file_.empty() && pacing_.size() < pacing_.capacity()) {
            const auto ns = [](Clock::duration d) {
                return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
            };
            pacing_.push_back({ns(retrace_time(retraces_)), ns(elapsed)});
        }
        on_retrace();
    }
}

void SdlHost::next_retrace() {
    // If the program is late, with 10 counted and 12 passed, the wait is for retrace 13, and
    // count_retraces() then reports 11, 12 and 13 together. It does not return at once to make up
    // lost time.
    const uint64_t passed = retraces_in(Clock::now() - start_);
    std::this_thread::sleep_until(start_ + retrace_time(std::max(passed, retraces_) + 1));
    count_retraces();
    render_silently();
    show();
    // Events come last because a close request ends the program from inside this call.
    pump_events();
}

// For waits not tied to a retrace: sleeps about a millisecond so as not to spin, and looks at the
// picture only if a retrace has passed meanwhile. Events are still handled at every step.
void SdlHost::idle_step() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const uint64_t before = retraces_;
    count_retraces();
    render_silently();
    if (retraces_ != before) show();
    pump_events();
}

// --- sound ---

void SdlHost::audio_callback(void* self, Uint8* stream, int len) {
    // A stereo frame is two 16-bit samples, 4 bytes: 4096 bytes are 1024 frames.
    static_cast<SdlHost*>(self)->fill_audio(reinterpret_cast<int16_t*>(stream), len / 4);
}

// Runs on SDL's audio thread. Ticks and device buffers differ in length, so a rendered tick stays
// in tick_ and is used up over as many calls as it takes, with tick_used_ marking how far. The
// whole buffer is always filled, with silence where there is no music, and delivered_ counts
// silent frames too, so it stays a steady measure of the device's time.
void SdlHost::fill_audio(int16_t* out, int frames) {
    std::lock_guard<std::mutex> lock(music_mutex_);
    // The first sample of this chunk and the moment it was asked for; heard_sample() estimates
    // from this pair.
    callback_start_ = delivered_;
    callback_time_ = Clock::now();
    int done = 0;
    while (done < frames) {
        // Once the tick in hand is used up, both counters go to zero before rendering, so that
        // with no music playing there is no old tick left to repeat.
        if (tick_used_ >= tick_frames_) {
            tick_used_ = tick_frames_ = 0;
            if (music_started_) tick_frames_ = music_.render_tick(tick_.data());
            if (tick_frames_ <= 0) {
                std::memset(out + 2 * done, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames - done));
                done = frames;
                tick_frames_ = 0;
                break;
            }
            // The tick's first sample in device time: with 2048 delivered and 300 frames already
            // filled in this call, it starts at 2348. The ring keeps the last MARKERS ticks, and
            // marker_count_ goes on growing beyond that.
            const TickMarker m{delivered_ + static_cast<uint64_t>(done), music_.position()};
            markers_[marker_count_ % MARKERS] = m;
            ++marker_count_;
            // The first tick whose position differs from the one noted at the seek is taken as the
            // jump's arrival, and its sample is when it can be heard.
            if (seek_pending_ && !seek_applied_ && !same(m.position, seek_position_)) {
                seek_applied_ = true;
                seek_sample_ = m.sample;
            }
        }
        // Copies up to whichever ends first, the device's buffer or the tick.
        const int n = std::min(frames - done, tick_frames_ - tick_used_);
        std::memcpy(out + 2 * done, tick_.data() + 2 * tick_used_, sizeof(int16_t) * 2 * static_cast<size_t>(n));
        done += n;
        tick_used_ += n;
    }
    delivered_ += static_cast<uint64_t>(frames);
}

// Call with music_mutex_ held, as the callback writes the values read here. With the last callback
// at sample 4096, a buffer of 1024 and 10 ms gone at 44,100 Hz, the playing chunk starts at 3072
// and the result is 3072 + 441 = 3513.
uint64_t SdlHost::heard_sample() const {
    // The chunk handed over before the last callback is the one playing now.
    const uint64_t buffer = static_cast<uint64_t>(device_buffer_);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - callback_time_).count();
    const uint64_t elapsed = ns > 0 ? static_cast<uint64_t>(ns) * static_cast<uint64_t>(device_rate_) / 1000000000ull : 0;
    // During the first buffer nothing earlier has been handed over; the check keeps the unsigned
    // subtraction from wrapping.
    const uint64_t start = callback_start_ > buffer ? callback_start_ - buffer : 0;
    // Capped at one buffer, so a late callback holds the position still instead of letting it run
    // past what was delivered.
    return start + std::min(elapsed, buffer);
}

MusicPosition SdlHost::heard_position() {
    std::lock_guard<std::mutex> lock(music_mutex_);
    // With no device buffer in between, the player's own position is the current one.
    if (audio_device_ == 0 || !music_started_) return music_.position();
    const uint64_t heard = heard_sample();
    // After a seek, the position noted then is reported until the first tick from beyond the jump
    // is heard. Only then do the markers count again.
    if (seek_pending_) {
        if (!seek_applied_ || heard < seek_sample_) return seek_position_;
        seek_pending_ = false;
    }
    // The newest tick that had begun at the heard sample.
    const uint64_t oldest = marker_count_ > MARKERS ? marker_count_ - MARKERS : 0;
    // The search runs from the newest marker back, as the heard tick is only a few buffers old. It
    // stops at the oldest one the ring still holds; anything before that has been overwritten.
    for (uint64_t i = marker_count_; i > oldest; --i) {
        const TickMarker& m = markers_[(i - 1) % MARKERS];
        if (m.sample <= heard) return m.position;
    }
    // No marker is old enough. If the ring has wrapped, its oldest entry is the nearest answer;
    // otherwise the first tick has not been heard yet and the start is reported.
    return marker_count_ > oldest && oldest > 0 ? markers_[oldest % MARKERS].position : MusicPosition{0, 0};
}

void SdlHost::on_seek_music() {
    // Called with music_mutex_ held.
    seek_pending_ = true;
    seek_applied_ = false;
    seek_position_ = music_.position();
}

void SdlHost::on_start_music() {
    if (audio_device_ != 0) {
        {
            std::lock_guard<std::mutex> lock(music_mutex_);
            // Markers and any half-used tick belong to the music before. delivered_ is not reset,
            // since the device may have been running on and new markers are counted in the same
            // samples.
            marker_count_ = 0;
            tick_frames_ = tick_used_ = 0;
            seek_pending_ = false;
        }
        // Unpaused after the lock is released, when the state the callback reads is ready.
        SDL_PauseAudioDevice(audio_device_, 0);
    } else {
        music_start_ = Clock::now();
        silent_rendered_ = 0;
    }
}

void SdlHost::lose_audio_device() {
    // The callback no longer runs: the music goes on from where the mixer
    // is, rendered into nothing at real-time pace, so the cues still come.
    SDL_CloseAudioDevice(audio_device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard<std::mutex> lock(music_mutex_);
    audio_device_ = 0;
    seek_pending_ = false;
    // The silent pace counts from this moment, not from the start of the music, so the part
    // already played is not rendered again.
    music_start_ = Clock::now();
    silent_rendered_ = 0;
    console() << "Sound: the sound device is gone, the music goes on silently.\n" << std::flush;
}

// Stops the music and, with a device, returns only when its fade should have been heard, or after
// a quarter of a second. The lock is dropped while waiting, because delivered_ moves on only when
// the callback can take it.
void SdlHost::end_music() {
    uint64_t silent_from = 0;
    {
        std::lock_guard<std::mutex> lock(music_mutex_);
        // Nothing is sounding, so there is no fade to wait for.
        if (audio_device_ == 0 || !music_started_) {
            music_.stop();
            music_started_ = false;
            return;
        }
        music_.stop();
        // The rest of the tick in hand, then the ramp, then the device's buffer.
        silent_from = delivered_ + static_cast<uint64_t>(tick_frames_ - tick_used_) +
                      static_cast<uint64_t>(MusicPlayer::STOP_RAMP_FRAMES + 2 * device_buffer_);
    }
    // Until the ramp has been heard; bounded, in case the device has stalled.
    const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(250);
    while (Clock::now() < give_up) {
        {
            std::lock_guard<std::mutex> lock(music_mutex_);
            if (delivered_ >= silent_from) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard<std::mutex> lock(music_mutex_);
    // Cleared only now: fill_audio() renders only while this is set, so clearing it before the
    // wait would cut the ramp off.
    music_started_ = false;
}

// Stands in for the audio callback on the main thread, rendering as many ticks as real time has
// reached since music_start_. After a delay it renders several at once.
void SdlHost::render_silently() {
    if (audio_device_ != 0) return;
    std::lock_guard<std::mutex> lock(music_mutex_);
    if (!music_started_) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - music_start_).count();
    const uint64_t now = ns > 0 ? static_cast<uint64_t>(ns) * MusicPlayer::RATE / 1000000000ull : 0;
    // The tick holding the current sample is rendered, as the virtual clock does.
    while (silent_rendered_ <= now) {
        const int frames = music_.render_tick(tick_.data());
        // A player with nothing more to give would otherwise keep this loop running forever.
        if (frames <= 0) break;
        silent_rendered_ += static_cast<uint64_t>(frames);
    }
}

// --- the window ---

void SdlHost::open_screen() {
    // Opening twice keeps the window there is.
    if (window_) return;
    // These values stand if SDL cannot tell the display's bounds.
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    // Leave room for the window's frame.
    const int largest = std::max(1, std::min(usable.w / 320, (usable.h - 64) / 240));
    // Zero or less asks for the largest scale that fits.
    int scale = options_.scale <= 0 ? largest : options_.scale;
    if (scale > largest) {
        console() << "Window: scale " << scale << " does not fit the display, using " << largest << ".\n"
                  << std::flush;
        scale = largest;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("demo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale, flags);
    if (!window_) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, 320, 240);
    choose_presentation();
    // Drawing on the CPU goes straight to the window's surface and has no renderer to make a
    // texture with.
    if (!cpu_present_) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH,
                                     SCREEN_HEIGHT);
        if (!texture_) throw std::runtime_error(std::string("cannot make a texture: ") + SDL_GetError());
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    }
    SDL_ShowCursor(options_.fullscreen ? SDL_DISABLE : SDL_ENABLE);
    // Forces the first show() to draw, even if the screen equals what an earlier window showed
    // last.
    stale_ = true;
    show();
}

// A GL that is itself software (Mesa's llvmpipe, say) costs cores to scale
// the picture; then it is drawn on the CPU straight into the window's
// surface instead, through SDL's plain framebuffer (not GL behind it).
void SdlHost::choose_presentation() {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    std::string found = "no accelerated renderer";
    bool software = true;
    if (renderer_) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        found = std::string("renderer ") + (info.name ? info.name : "?");
        // A renderer counts as software by its flag, by its name or, for OpenGL, by the driver
        // name looked up below, as a software GL still calls itself accelerated.
        software = (info.flags & SDL_RENDERER_SOFTWARE) != 0 ||
                   std::strcmp(info.name ? info.name : "", "software") == 0;
        if (std::strncmp(found.c_str(), "renderer opengl", 15) == 0) {
            // The renderer's context is current on this thread.
            using GetString = const GLubyte*(APIENTRY*)(GLenum);
            const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            const GLubyte* gl = get_string ? get_string(GL_RENDERER) : nullptr;
            if (gl) {
                std::string name = reinterpret_cast<const char*>(gl);
                found += ", GL " + name;
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                for (const char* soft : {"llvmpipe", "softpipe", "software", "swrast", "swr"})
                    if (name.find(soft) != std::string::npos) software = true;
            }
        }
    }
    // "cpu" overrides the detection. "gpu" does so only if a renderer was made; any other value
    // leaves the detected choice.
    const char* forced = SDL_getenv("DEMO_PRESENT");
    bool cpu = software;
    if (forced && std::strcmp(forced, "cpu") == 0) cpu = true;
    if (forced && std::strcmp(forced, "gpu") == 0 && renderer_) cpu = false;
    if (cpu) {
        // SDL does not allow a renderer and a window surface on the same window, so the renderer
        // has to go before the surface is asked for.
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        cpu_present_ = SDL_GetWindowSurface(window_) != nullptr;
        // The accelerated renderer destroyed above is made again here, and only if that fails is
        // SDL's software renderer tried below.
        if (!cpu_present_) {
            found += ", no window surface";
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        }
    }
    if (!cpu_present_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!cpu_present_ && !renderer_)
        throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
    presenter_ = std::string(cpu_present_ ? "cpu" : "gpu") + " (" + found + ")";
}

// Can be called with nothing open, or twice, since every pointer is checked and then cleared.
// Textures go before the renderer that owns them, and the renderer before its window.
void SdlHost::close_screen() {
    if (upscaled_) SDL_DestroyTexture(upscaled_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    upscaled_ = texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    surface_ = nullptr;
    // Cleared along with upscale_, so that a window opened later chooses its presentation afresh
    // and makes a new upscaled texture.
    cpu_present_ = false;
    upscale_ = 0;
}

void SdlHost::update_colours(const SDL_PixelFormat* format) {
    const uint8_t* d = dac();
    for (int i = 0; i < 256; ++i) {
        const uint8_t r = dac_to_8bit(d[3 * i]), g = dac_to_8bit(d[3 * i + 1]), b = dac_to_8bit(d[3 * i + 2]);
        // A surface brings its own pixel format; the texture is ARGB8888 and is packed by hand.
        // Full red becomes 0xFFFF0000.
        colours_[i] = format ? SDL_MapRGB(format, r, g, b) : 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
    }
}

// The size in real pixels, which on a high-density display is larger than the window's size in
// SDL's units.
bool SdlHost::output_size(int& width, int& height) {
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

bool SdlHost::draw_on_cpu() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // The scaler writes 32-bit pixels, so other surface formats are turned down.
    if (!surface || surface->format->BytesPerPixel != 4) return false;
    // SDL replaces the surface when the window is resized. The size is compared as well as the
    // pointer, because a new surface may get the old one's address.
    if (surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_) {
        // A new surface: black around the view, and all of it shown next.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        surface_ = surface;
        surface_width_ = surface->w;
        surface_height_ = surface->h;
        whole_surface_ = true;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    update_colours(surface->format);
    view_ = fit_4_3(surface->w, surface->h);
    scaler_.resize(view_.w, view_.h);
    // Rows are stepped by the pitch, which may be more than width × 4 bytes.
    uint8_t* view = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(view_.y) * surface->pitch;
    scaler_.draw(screen(), colours_.data(), view + view_.x * 4, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

// Draws the current screen but does not present it, which lets show() and read_window() share it.
// On the GPU path the pixels go from texture_ through the enlarged upscaled_ to the 4:3 view.
bool SdlHost::draw() {
    if (!window_) return false;
    if (cpu_present_) return draw_on_cpu();
    if (!renderer_) return false;
    update_colours(nullptr);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return false;
    const uint8_t* src = screen();
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        // The pitch is in bytes, so the row is found before the cast to 32-bit pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < SCREEN_WIDTH; ++x) row[x] = colours_[src[y * SCREEN_WIDTH + x]];
    }
    SDL_UnlockTexture(texture_);

    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const SDL_Rect view = fit_4_3(w, h);
    // Pixels are first made square blocks of an integer multiple (sharp),
    // then smoothed to the 4:3 view, so the 200 rows stay even.
    const int want = ViewScaler::upscale_for(view.h);
    // The enlarged texture is made again only when the factor changes. The factor is noted even if
    // creation fails, so a failure is not retried at every draw.
    if (want != upscale_) {
        if (upscaled_) SDL_DestroyTexture(upscaled_);
        upscaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      SCREEN_WIDTH * want, SCREEN_HEIGHT * want);
        if (upscaled_) SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
        upscale_ = want;
    }
    // If the enlarged texture is missing or cannot be a target, the plain one is stretched to the
    // view instead.
    SDL_Texture* shown = texture_;
    if (upscaled_ && SDL_SetRenderTarget(renderer_, upscaled_) == 0) {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        // Back to the window; otherwise the clear and the final copy would land in the texture
        // itself.
        SDL_SetRenderTarget(renderer_, nullptr);
        shown = upscaled_;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // The back buffer's contents are not kept after presenting, so the black bars are drawn every
    // time.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, shown, nullptr, &view);
    return true;
}

void SdlHost::show() {
    if (!window_) return;
    // Nothing is noted as shown while the window is hidden, so a change made meanwhile is still
    // found once it is back.
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
    // Presented only when the picture changed: the still title costs nothing.
    int w = 0, h = 0;
    if (!output_size(w, h)) return;
    // Size, pixels and colour table must all match for a skip. The colour table matters by itself,
    // as a palette fade changes the picture without touching a pixel.
    if (!stale_ && w == shown_width_ && h == shown_height_ &&
        std::memcmp(screen(), shown_screen_.data(), SCREEN_BYTES) == 0 &&
        std::memcmp(dac(), shown_dac_.data(), shown_dac_.size()) == 0)
        return;
    // After a failed draw the records below stay as they were, so the next call tries again.
    if (!draw()) return;
    if (cpu_present_) {
        // The bars change only with a new surface or after an expose; otherwise sending the view
        // alone is enough.
        if (whole_surface_) SDL_UpdateWindowSurface(window_);
        else SDL_UpdateWindowSurfaceRects(window_, &view_, 1);
        whole_surface_ = false;
    } else {
        SDL_RenderPresent(renderer_);
    }
    std::memcpy(shown_screen_.data(), screen(), SCREEN_BYTES);
    std::memcpy(shown_dac_.data(), dac(), shown_dac_.size());
    shown_width_ = w;
    shown_height_ = h;
    stale_ = false;
    ++presents_;
}

// Reads back what the window would show, as RGB rows. It draws first, because a renderer's pixels
// can be read reliably only between drawing and presenting.
bool SdlHost::read_window(std::vector<uint8_t>& rgb, int& width, int& height) {
    if (!draw()) return false;
    if (!output_size(width, height)) return false;
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    if (cpu_present_) {
        const SDL_Surface* surface = SDL_GetWindowSurface(window_);
        return SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                                 SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) == 0;
    }
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) == 0;
}

// Scales the program's own screen, not the window, so it needs no open window. Returns the path
// written, or an empty string on failure.
std::string SdlHost::write_screenshot(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<uint8_t> rgb(static_cast<size_t>(SCREENSHOT_WIDTH) * SCREENSHOT_HEIGHT * 3);
    scale_screen_rgb(screen(), dac(), SCREENSHOT_WIDTH, SCREENSHOT_HEIGHT, rgb.data());
    // Room for the longest name: 11 characters, 20 digits, a dash, 10 digits, ".png" and the final
    // zero make 47.
    char name[48];
    std::snprintf(name, sizeof name, "screenshot-%06llu.png", static_cast<unsigned long long>(retrace_count()));
    fs::path path = fs::path(dir) / name;
    std::error_code ec;
    // Two screenshots within one retrace would share a name, so the second gets -2, the next -3.
    // If the check itself fails, exists() returns false and the loop ends.
    for (int n = 2; fs::exists(path, ec); ++n) {
        std::snprintf(name, sizeof name, "screenshot-%06llu-%d.png", static_cast<unsigned long long>(retrace_count()), n);
        path = fs::path(dir) / name;
    }
    if (!write_rgb_png(path.string(), rgb.data(), SCREENSHOT_WIDTH, SCREENSHOT_HEIGHT)) return {};
    return path.string();
}

void SdlHost::toggle_fullscreen() {
    if (!window_) return;
    // The cursor is shown only in a window, as in open_screen().
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

void SdlHost::handle_key(const SDL_KeyboardEvent& e) {
    const SDL_Scancode key = e.keysym.scancode;
    if (key < 0 || key >= SDL_NUM_SCANCODES) return;
    if (e.type == SDL_KEYUP) {
        // Its press went to the host, so the program must not see a lone release. This holds even
        // if Alt was let go before Enter.
        if (swallowed_[key]) {
            swallowed_[key] = false;
            return;
        }
        // A release is the make code with the top bit set: Escape is 0x01 down and 0x81 up. Keys
        // with code 0 are not reported.
        if (const uint8_t code = set1_scan_code(key)) key_event(static_cast<uint8_t>(code | 0x80));
        return;
    }
    // Repeats are dropped before the host's own keys are checked, so holding F12 takes one
    // screenshot.
    if (e.repeat) return;
    const bool enter = key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
    if (enter && (e.keysym.mod & KMOD_ALT)) {
        swallowed_[key] = true;
        toggle_fullscreen();
        return;
    }
    if (key == SDL_SCANCODE_F12) {
        swallowed_[key] = true;
        const std::string path = write_screenshot(".");
        console() << (path.empty() ? std::string("Screenshot failed") : "Screenshot: " + path) << "\n" << std::flush;
        return;
    }
    if (const uint8_t code = set1_scan_code(key)) key_event(code);
}

void SdlHost::pump_events() {
    // The queue is drained before the program ends, so that no half-read
    // poll is left behind.
    bool close = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            close = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) close = true;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                // The window system lost what was shown.
                ++exposes_;
                stale_ = true;
                whole_surface_ = true;
                show();
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Keys queued behind a close request no longer reach the program.
            if (!close) handle_key(e.key);
            break;
        case SDL_AUDIODEVICEREMOVED:
            if (!e.adevice.iscapture && e.adevice.which == audio_device_) lose_audio_device();
            break;
        default:
            break;
        }
    }
    if (close) exit_program(0);
}
