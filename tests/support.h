// Helpers shared by the tests: a virtual host on the built data, and a whole
// show run in-process.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/virtual/virtual_host.h"

inline HostOptions test_options() {
    HostOptions o;
    o.fast = true;
    o.data_dir = DEMO_BUILD_DIR;
    return o;
}

inline std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A fresh temporary directory for one test.
std::string temp_dir(const std::string& name);

#include <cstring>

#include "driver/startup.h"
#include "driver/state.h"

// A Demo on a virtual host (or one derived from it) with the program-wide
// buffers allocated (as start-up takes them), for running one operation or
// effect alone.
template <typename HostType>
struct TestDemoOn {
    explicit TestDemoOn(HostOptions options = test_options()) : host(options), demo(host) {
        demo.picture_buffer = host.allocate_block(SCREEN_BYTES).address;
        demo.texture_block = host.allocate_block(131072).address;
        demo.texture_buffer = align_texture_buffer(demo.texture_block);
        demo.render_buffer = host.allocate_block(SCREEN_BYTES).address;
        std::memset(demo.picture_buffer, 0, SCREEN_BYTES);
        std::memset(demo.render_buffer, 0, SCREEN_BYTES);
    }
    HostType host;
    Demo demo;
};
using TestDemo = TestDemoOn<VirtualHost>;

#include <filesystem>
#include <functional>
#include <span>

#include "driver/startup.h"

struct TraceLine {
    uint64_t retrace;
    std::string event;  // the line without its retrace count
    bool operator==(const TraceLine&) const = default;
};

inline std::vector<TraceLine> read_trace(const std::string& path) {
    std::vector<TraceLine> trace;
    for (const std::string& line : read_lines(path)) {
        const size_t space = line.find(' ');
        trace.push_back({std::stoull(line.substr(0, space)), line.substr(space + 1)});
    }
    return trace;
}

struct TracedShow {
    int code = -1;
    std::string console;
    std::vector<TraceLine> trace;
    std::string dir;  // the run's own temporary folder
};

// Runs `sequence` as a whole program on a fresh host (a VirtualHost unless
// another is named), from a temporary folder of its own so that the current
// folder supplies no data files, with its trace and console kept.
// `inspect` sees the host after the run.
template <typename HostType = VirtualHost>
TracedShow run_traced_show(const std::string& name, std::span<const EffectEntry> sequence,
                           HostOptions options = test_options(),
                           const std::function<void(HostType&)>& inspect = nullptr) {
    TracedShow show;
    show.dir = temp_dir(name);
    std::ostringstream console;
    options.console = &console;
    options.trace_file = show.dir + "/trace.txt";
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(show.dir);
    {
        HostType host(options);
        show.code = run_demo(host, sequence);
        if (inspect) inspect(host);
    }
    std::filesystem::current_path(old);
    show.console = console.str();
    show.trace = read_trace(options.trace_file);
    return show;
}
