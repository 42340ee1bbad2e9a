#include "host/sdl/sdl_backend.h"

#include <chrono>
#include <optional>

#include "host/sanitizer.h"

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
}

void SdlBackend::wait_retrace() {
    clock_.sleep_to_next();
    clock_.count(*host_);
    audio_.render_silently();
}

// A waiting loop polls the music's position: without a sound device that
// moves only as a tick is rendered, at a time known in advance, so the loop
// sleeps until then or the next retrace and sees every position when it
// comes. With a device the sample heard moves on all the time: about 1 ms.
void SdlBackend::idle() {
    const Clock::time_point now = Clock::now();
    Clock::time_point wake = now + std::chrono::milliseconds(1);
    if (const std::optional<Clock::time_point> change = audio_.next_position_change(); change && *change > now)
        wake = *change;
    clock_.sleep_to_next(wake);
    clock_.count(*host_);
    audio_.render_silently();
}
