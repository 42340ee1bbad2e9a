// The host and Demo set-up shared by the tests and the benchmarks: a virtual
// host on the built data, and a Demo holding the program-wide buffers.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "core/audio.h"
#include "core/memory_plan.h"
#include "core/timing.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "host/host.h"
#include "host/virtual/virtual_host.h"

// The virtual clock on the data files of the build.
inline HostOptions test_options() {
    HostOptions o;
    o.fast = true;
    o.data_dir = SELVA_LUMEN_BUILD_DIR;
    return o;
}

// The virtual back end, watched (or bent) by a test: every wait covers
// `retraces_per_wait` retraces and is followed by `after_wait`; `on_read`
// sees (and may change) every position the effects read.
class WatchedBackend : public VirtualBackend {
public:
    uint32_t retraces_per_wait = 1;
    std::function<void()> after_wait;
    std::function<void(MusicPosition&)> on_read;

    void wait_retrace() override {
        for (uint32_t i = 0; i < retraces_per_wait; ++i) VirtualBackend::wait_retrace();
        if (after_wait) after_wait();
    }
    MusicPosition heard_position() override {
        MusicPosition p = VirtualBackend::heard_position();
        if (on_read) on_read(p);
        return p;
    }
};

// A virtual host on a WatchedBackend.
class WatchedHost : public VirtualHost {
public:
    explicit WatchedHost(const HostOptions& options) : VirtualHost(options, std::make_unique<WatchedBackend>()) {}
    WatchedBackend& watch() { return static_cast<WatchedBackend&>(backend()); }
};

// A Demo on a virtual host (or one derived from it) with the program-wide
// buffers allocated (as start-up takes them), for running one operation or
// effect alone.
template <typename HostType>
struct TestDemoOn {
    explicit TestDemoOn(HostOptions options = test_options()) : host(options), demo(host) {
        demo.picture_buffer = host.allocate_block(PICTURE_BUFFER_BYTES).address;
        demo.texture_block = host.allocate_block(TEXTURE_BLOCK_BYTES).address;
        demo.texture_buffer = align_texture_buffer(demo.texture_block);
        demo.render_buffer = host.allocate_block(RENDER_BUFFER_BYTES).address;
        std::memset(demo.picture_buffer, 0, PICTURE_BUFFER_BYTES);
        std::memset(demo.render_buffer, 0, RENDER_BUFFER_BYTES);
    }
    // The WorkArena on top, as start-up takes it last; its bytes are left as found.
    uint8_t* take_work_arena() {
        demo.work_arena = host.allocate_block(WORK_ARENA_BYTES).address;
        return demo.work_arena;
    }
    HostType host;
    Demo demo;
};
using TestDemo = TestDemoOn<VirtualHost>;
