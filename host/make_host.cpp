#include "host/host.h"
#include "host/platform.h"
#include "host/sdl/sdl_backend.h"
#include "host/virtual/virtual_host.h"

std::unique_ptr<Host> make_host(const HostOptions& options) {
    if (options.fast) return std::make_unique<VirtualHost>(options);
    // Without a display named SDL is not even asked: it would only fall back
    // to drawing into nothing.
    const std::string display = display_named();
    if (display.empty()) throw NoDisplay("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    try {
        return std::make_unique<SdlHost>(options);
    } catch (const SdlUnavailable& e) {
        throw NoDisplay("cannot open the display (" + display + "): " + e.what());
    }
}
