// The deterministic back end: the lockstep clock (host/lockstep_clock.h), no
// window, no audio device; what it shows and plays goes to a sink when one
// records it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/backend.h"
#include "host/host.h"
#include "host/lockstep_clock.h"

class VirtualBackend : public Backend {
public:
    static constexpr uint64_t SAMPLES_PER_IDLE = LockstepClock::SAMPLES_PER_IDLE;

    explicit VirtualBackend(std::unique_ptr<ShowSink> sink = nullptr);
    ~VirtualBackend() override;

    // The sample the clock stands at.
    uint64_t now() const { return clock_.now(); }

    void start(BackendHost& host) override {
        host_ = &host;
        clock_.attach(host, sink_.get());
    }
    void stop() override;
    void present() override {}
    void wait_retrace() override { clock_.wait_retrace(); }
    void idle() override { clock_.idle(); }
    bool music_heard() const override { return sink_ != nullptr; }
    std::string sound_description() override;
    void music_started() override { clock_.music_started(); }
    MusicPosition heard_position() override { return clock_.heard_position(); }
    void finish_music(uint64_t) override { clock_.finish_music(); }
    void music_replayed(int64_t samples) override { clock_.music_replayed(samples); }
    // The seek's clock hands the show on: a recording begins with this retrace.
    void resume(const Landing& landing) override;

private:
    BackendHost* host_ = nullptr;
    std::unique_ptr<ShowSink> sink_;
    LockstepClock clock_;
};

// Host on the virtual clock.
class VirtualHost : public Host {
public:
    static constexpr uint64_t SAMPLES_PER_IDLE = VirtualBackend::SAMPLES_PER_IDLE;

    explicit VirtualHost(const HostOptions& options, std::unique_ptr<ShowSink> sink = nullptr)
        : VirtualHost(options, std::make_unique<VirtualBackend>(std::move(sink))) {}
    // On a back end derived from the virtual one (tests that watch it).
    VirtualHost(const HostOptions& options, std::unique_ptr<VirtualBackend> backend)
        : Host(options, std::move(backend)) {}

    uint64_t now() { return static_cast<VirtualBackend&>(backend()).now(); }
};
