// Helpers shared by the tests: a virtual host on the built data, and a whole
// show run in-process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tests/demo_setup.h"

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

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh temporary directory for one test.
std::string temp_dir(const std::string& name);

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
