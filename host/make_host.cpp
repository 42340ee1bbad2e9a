#include <cstdlib>
#include <iostream>

#include "host/host.h"
#include "host/sdl/sdl_backend.h"
#include "tools/recorder.h"
#include "host/virtual/virtual_host.h"

namespace {

std::ostream& console_of(const HostOptions& options) { return options.console ? *options.console : std::cout; }

std::unique_ptr<Host> make_recording_host(const HostOptions& options) {
    auto recorder = std::make_unique<Recorder>(options.record_file, recorder_settings(options));
    console_of(options) << "Recording the show to " << recorder->description() << "\n" << std::flush;
    return std::make_unique<VirtualHost>(options, std::move(recorder));
}

// The one answer to "no display": the show is recorded to the default file
// (show.wav and frames without ffmpeg) instead of played.
std::unique_ptr<Host> record_for_want_of_display(const HostOptions& options, const std::string& reason) {
    HostOptions recording = options;
    recording.record_file = default_recording_file(options.exe_dir);
    console_of(options) << "No display (" << reason << "): recording the show instead.\n";
    return make_recording_host(recording);
}

bool display_named() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

std::unique_ptr<Host> make_host(const HostOptions& options) {
    // --record wins over --fast: both run on the virtual clock.
    if (!options.record_file.empty()) return make_recording_host(options);
    if (options.fast) return std::make_unique<VirtualHost>(options);
    // Without a display named SDL is not even asked: it would only fall back
    // to drawing into nothing.
    if (!display_named()) return record_for_want_of_display(options, "neither DISPLAY nor WAYLAND_DISPLAY is set");
    try {
        return std::make_unique<SdlHost>(options);
    } catch (const SdlUnavailable& e) {
        return record_for_want_of_display(options, e.what());
    }
}
