// A virtual host for rehearsing the show out of sight: it finds the data as
// the program's options say and says nothing.
#pragma once

#include <ostream>
#include <streambuf>

#include "host/virtual/virtual_host.h"

class RehearsalHost : public VirtualHost {
public:
    // `sink`, if any, sees its frames and sound.
    explicit RehearsalHost(const HostOptions& options, std::unique_ptr<ShowSink> sink = nullptr)
        : VirtualHost(quiet(options, console_), std::move(sink)) {}

private:
    class NullBuffer : public std::streambuf {
    protected:
        int overflow(int c) override { return c; }
    };
    static HostOptions quiet(const HostOptions& options, std::ostream& console) {
        HostOptions o;
        o.fast = true;
        o.data_dir = options.data_dir;
        o.exe_dir = options.exe_dir;
        o.console = &console;
        return o;
    }

    // Made before the host that writes to it (a base is built first, so it lives in a static).
    static inline NullBuffer nothing_;
    static inline std::ostream console_{&nothing_};
};
