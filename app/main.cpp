// The demo: parses the host options, picks the back end, runs the show.
#include <iostream>

#include "app/sequence.h"
#include "host/host.h"

int main(int argc, char** argv) {
    HostOptions options;
    std::string error;
    bool help = false;
    if (!parse_host_options(argc, argv, options, error, help)) {
        std::cerr << "demo: " << error << "\n" << host_options_help();
        return 2;
    }
    if (help) {
        std::cout << host_options_help();
        return 0;
    }
    if (!check_host_outputs(options, error)) {
        std::cerr << "demo: " << error << "\n";
        return 2;
    }
    options.exe_dir = executable_dir(argv[0]);
    try {
        auto host = make_host(options);
        return run_demo(*host, show_sequence());
    } catch (const std::exception& e) {
        std::cerr << "demo: " << e.what() << "\n";
        return 1;
    }
}
