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
#include <vector>

#include "app/entry.h"
#include "app/help.h"
#include "app/play.h"
#include "app/segment.h"
#include "host/host.h"
#include "host/virtual/virtual_host.h"
#include "tools/sound_file.h"

#ifdef __EMSCRIPTEN__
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

int main(int argc, char** argv) {
    const int code = run(argc, argv);
    std::cout << std::flush;
    web_show_end(code);
    return code;
}
