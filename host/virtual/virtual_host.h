// The deterministic back end: a 44,000 Hz sample clock, no window, no audio
// device. Retrace k falls on sample floor(k * 44000 * 359200 / 25175000); the
// music is rendered in lockstep, a pass takes no time, every run is identical.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/backend.h"
#include "host/host.h"

// Receives what the virtual clock shows and plays: one frame per retrace
// and the rendered audio between them (recording).
class ShowSink {
public:
    virtual ~ShowSink() = default;
    virtual void frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) = 0;
    virtual void audio(const int16_t* stereo, int frames) = 0;
    virtual void finish() = 0;
};

class VirtualBackend : public Backend {
public:
    static constexpr uint64_t SAMPLES_PER_IDLE = MUSIC_SAMPLE_RATE / 1000;

    explicit VirtualBackend(std::unique_ptr<ShowSink> sink = nullptr);
    ~VirtualBackend() override;

    // The sample the clock stands at.
    uint64_t now() const { return now_; }

    void start(BackendHost& host) override { host_ = &host; }
    void stop() override;
    void present(const uint8_t*, const uint8_t*) override {}
    void wait_retrace() override;
    void idle() override;
    bool music_heard() const override { return sink_ != nullptr; }
    std::string sound_description() override;
    void music_started() override;
    MusicPosition heard_position() override { return host_->music_position(); }
    void finish_music(uint64_t ramp_end) override;
    void music_replayed(int64_t samples) override;

protected:
    BackendHost& host() { return *host_; }

private:
    void advance_to(uint64_t sample);
    void render_until(uint64_t sample);

    BackendHost* host_ = nullptr;
    std::unique_ptr<ShowSink> sink_;
    uint64_t now_ = 0;
    uint64_t rendered_ = 0;     // start of the next tick to render
    uint64_t retraces_ = 0;     // retraces that have happened
    int16_t tick_[2 * MUSIC_MAX_TICK_FRAMES] = {};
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
