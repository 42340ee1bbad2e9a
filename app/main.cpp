// The demo: parses the host options, picks the back end, runs the show (or
// one segment of it).
#include <iostream>

#include "app/help.h"
#include "app/segment.h"
#include "app/sequence.h"
#include "host/host.h"

int main(int argc, char** argv) {
    HostOptions options;
    std::string error;
    bool help = false;
    bool version = false;
    if (!parse_host_options(argc, argv, options, error, help, version)) {
        std::cerr << "demo: " << error << "\n" << program_help();
        return 2;
    }
    if (help) {
        std::cout << program_help();
        return 0;
    }
    if (version) {
        std::cout << program_version();
        return 0;
    }
    if (!check_host_outputs(options, error)) {
        std::cerr << "demo: " << error << "\n";
        return 2;
    }
    const Segment* segment = nullptr;
    if (!options.segment.empty()) {
        segment = find_segment(options.segment);
        if (!segment) {
            std::cerr << "demo: no segment " << options.segment << "; the segments are " << segment_names() << "\n";
            return 2;
        }
    }
    options.exe_dir = executable_dir(argv[0]);
    try {
        auto host = make_host(options);
        return segment ? run_segment(*host, *segment, options) : run_demo(*host, show_sequence());
    } catch (const std::exception& e) {
        std::cerr << "demo: " << e.what() << "\n";
        return 1;
    }
}
