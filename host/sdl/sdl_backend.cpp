#include "host/sdl/sdl_backend.h"

#include <chrono>
#include <optional>

#include "core/timing.h"
#include "host/player_keys.h"
#include "host/sanitizer.h"
#include "host/sdl/keymap.h"

#if SELVA_LUMEN_ASAN
// The graphics stack unloads its drivers (the software GL's among them) when
// the window closes; LeakSanitizer then sees what they still held at exit as
// leaks in unnamed modules, which no suppression can match. Sanitizer builds
// keep every library loaded until exit, so their leaks carry their names
// (tests/lsan.supp) and leaks of our own code are still reported.
extern "C" int dlclose(void*) { return 0; }
#endif

SdlBackend::SdlBackend(const HostOptions& options) : video_(options.scale, options.fullscreen) {}

SdlBackend::~SdlBackend() { clock_.write_pacing_log(video_.presenter()); }

void SdlBackend::start(BackendHost& host) {
    host_ = &host;
    video_.attach(host);
    audio_.attach(host);
    input_.attach(host);
    input_.set_player([this](SDL_Scancode key) { return player_key(key); });
}

void SdlBackend::present() {
    video_.show();
    update_title();
}

void SdlBackend::resume(const Landing& landing) {
    clock_.restart_at(landing.retrace);
    audio_.resume_at(landing.music, host_->music_playing());
}

bool SdlBackend::player_key(SDL_Scancode key) {
    const PlayerKey* k = ::player_key(dom_key_code(key));
    if (!k) return false;
    host_->request(k->request);
    return true;
}

void SdlBackend::pause(bool paused) {
    if (paused) {
        clock_.hold();
        audio_.hold();
    } else {
        clock_.release();
        audio_.release();
    }
    update_title();
}

void SdlBackend::update_title() {
    const ShowMoment m = host_->moment();
    const uint64_t seconds = m.retrace * RETRACE_RATE_DENOMINATOR / RETRACE_RATE_NUMERATOR;
    const uint64_t part = m.part ? static_cast<uint64_t>(m.part - host_->timeline().parts.data()) + 1 : 0;
    const bool paused = host_->paused();
    // Formatted only when what it says changes, once a second at most.
    const uint64_t key = (seconds << 16) | (part << 1) | (paused ? 1 : 0);
    if (key == title_key_) return;
    title_key_ = key;
    std::string title = "Selva Lumen";
    if (m.part) title += " - " + m.part->name + " " + clock_text(seconds);
    if (paused) title += " - paused";
    video_.set_title(title);
}

void SdlBackend::wait_retrace() {
    audio_.take_music();
    clock_.sleep_to_next();
    clock_.count(*host_);
    audio_.render_silently();
}

// A waiting loop polls the music's position: without a sound device that
// moves only as a tick is rendered, at a time known in advance, so the loop
// sleeps until then or the next retrace and sees every position when it
// comes. With a device the sample heard moves on all the time: about 1 ms.
void SdlBackend::idle() {
    audio_.take_music();
    const Clock::time_point now = Clock::now();
    Clock::time_point wake = now + std::chrono::milliseconds(1);
    if (const std::optional<Clock::time_point> change = audio_.next_position_change(); change && *change > now)
        wake = *change;
    clock_.sleep_to_next(wake);
    clock_.count(*host_);
    audio_.render_silently();
}
