// The web build's entry. In the page: the show on the web back end, its
// trace lines sent to the page (which follows the show by them). Under node:
// the host options as the native program takes them, on the virtual clock
// (on the web back end when a test gives the page's side, Module.web),
// and --sound FILE for the sound as raw samples (recording needs processes,
// which wasm has not). Built natively too, for the exactness test's sound.
// Under Asyncify main's return value never reaches the caller, so the end is
// told to the page (Module.onShowEnd) before returning.
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/entry.h"
#include "app/help.h"
#include "app/play.h"
#include "app/segment.h"
#include "app/show_length.h"
#include "host/host.h"
#include "host/virtual/virtual_host.h"
#include "tools/show_strip.h"
#include "tools/sound_file.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include "host/web/web_host.h"

extern "C" {
// web/library_web.js: whether this runs in the page; the show's end, told to the page.
int web_is_page();
// Whether Module.web, the page's side of WebBackend, is given: in the page,
// or by a test under node that plays the page (tests/web/node_order_test.mjs).
int web_has_page_side();
void web_show_end(int code);
}
#else
namespace {
int web_is_page() { return 0; }
void web_show_end(int) {}
}  // namespace
#endif

namespace {

// The whole show's strip, made at once on the virtual clock; false if the
// show did not end as it should.
bool make_strip(HostOptions options, uint32_t every_seconds, ShowStrip& strip) {
    options.fast = true;
    options.trace_file.clear();
    options.frames_dir.clear();
    options.start_retrace = 0;
    std::ostringstream console;
    options.console = &console;
    StripHost host(options, show_retraces(""), every_seconds);
    if (play_show(host, nullptr, options) != 0) return false;
    strip = host.strip();
    return true;
}

int run(int argc, char** argv) {
    // --sound FILE is this entry's own; the rest are the host options.
    std::string sound_file;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--sound") == 0 && i + 1 < argc) sound_file = argv[++i];
        else args.push_back(argv[i]);
    }
    // The data is in the build's data folder, not beside the executable (node's).
    EntryInfo entry = program_entry();
    entry.locates_data = false;
    CommandLine line;
    if (const std::optional<int> code = begin_entry(static_cast<int>(args.size()), args.data(), entry, line))
        return *code;
    HostOptions& options = line.host;
    const bool page = web_is_page() != 0;
    if (!options.record_file.empty()) return refuse(entry, "--record is not available in the web build (use --sound FILE)");
    if (!options.contact_sheet_file.empty()) {
        ShowStrip strip;
        if (!make_strip(options, options.contact_sheet_every, strip)) return 1;
        if (write_contact_sheet(options.contact_sheet_file, strip)) return 0;
        std::cerr << program_name() << ": --contact-sheet " << options.contact_sheet_file << ": cannot write the file\n";
        return 1;
    }
    // The page reads the trace device line by line.
    if (page) options.trace_file = "/dev/web-trace";
    std::string error;
    if (!check_host_paths(options, error)) return refuse(entry, error);
    // The parser has checked the name.
    const Segment* segment = options.segment.empty() ? nullptr : find_segment(options.segment);
    try {
        std::unique_ptr<Host> host;
#ifdef __EMSCRIPTEN__
        if (web_has_page_side() && !options.fast && sound_file.empty()) host = std::make_unique<WebHost>(options);
#endif
        if (!host) {
            std::unique_ptr<ShowSink> sink;
            if (!sound_file.empty()) sink = std::make_unique<SoundFile>(sound_file, options.start_retrace);
            host = std::make_unique<VirtualHost>(options, std::move(sink));
        }
        return play_show(*host, segment, options);
    } catch (const std::exception& e) {
        std::cerr << program_name() << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

// For a worker of the page: the strip of the whole show, one picture every
// `every_seconds` (STRIP_PICTURE_WIDTH × STRIP_PICTURE_HEIGHT, RGBA, one after
// another), its count in `*count`. The pictures stay where they are until the
// next call; null (count 0) if the show could not be played.
extern "C"
#ifdef __EMSCRIPTEN__
    EMSCRIPTEN_KEEPALIVE
#endif
    const uint8_t* selva_lumen_strip(int every_seconds, int* count) {
    static ShowStrip strip;
    strip = ShowStrip{};
    const uint32_t every = every_seconds > 0 ? static_cast<uint32_t>(every_seconds) : 1;
    try {
        if (!make_strip(HostOptions{}, every, strip)) strip = ShowStrip{};
    } catch (const std::exception&) {
        strip = ShowStrip{};
    }
    if (count) *count = static_cast<int>(strip.retraces.size());
    return strip.retraces.empty() ? nullptr : strip.rgba.data();
}

int main(int argc, char** argv) {
    const int code = run(argc, argv);
    std::cout << std::flush;
    web_show_end(code);
    return code;
}
