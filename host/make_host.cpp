#include <iostream>

#include "host/host.h"
#include "host/sdl/sdl_host.h"
#include "host/virtual/recorder.h"
#include "host/virtual/virtual_host.h"

namespace {

std::unique_ptr<Host> make_recording_host(const HostOptions& options) {
    auto recorder = std::make_unique<Recorder>(options.record_file);
    std::ostream& console = options.console ? *options.console : std::cout;
    console << "Recording the show to " << recorder->description() << "\n" << std::flush;
    return std::make_unique<VirtualHost>(options, std::move(recorder));
}

}  // namespace

std::unique_ptr<Host> make_host(const HostOptions& options) {
    // --record wins over --fast: both run on the virtual clock.
    if (!options.record_file.empty()) return make_recording_host(options);
    if (options.fast) return std::make_unique<VirtualHost>(options);
    try {
        return std::make_unique<SdlHost>(options);
    } catch (const SdlUnavailable& e) {
        HostOptions recording = options;
        recording.record_file = default_recording_file(options.exe_dir);
        std::ostream& console = options.console ? *options.console : std::cout;
        console << "No display (" << e.what() << "): recording the show instead.\n";
        return make_recording_host(recording);
    }
}
