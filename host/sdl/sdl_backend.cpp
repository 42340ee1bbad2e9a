#include "host/sdl/sdl_backend.h"

#include <chrono>
#include <thread>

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

void SdlBackend::idle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    clock_.count(*host_);
    audio_.render_silently();
}
