// The deterministic back end: a 44,000 Hz sample clock, no window, no audio
// device. Retrace k falls on sample floor(k * 44000 * 359200 / 25175000); the
// music is rendered in lockstep, a pass takes no time, every run is identical.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/timing.h"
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

class VirtualHost : public Host {
public:
    static constexpr uint64_t SAMPLES_PER_IDLE = MusicPlayer::RATE / 1000;

    explicit VirtualHost(const HostOptions& options, std::unique_ptr<ShowSink> sink = nullptr);
    ~VirtualHost() override;

    uint64_t now() const { return now_; }

protected:
    void next_retrace() override;
    void idle_step() override;
    MusicPosition heard_position() override { return music_.position(); }
    std::string detect_sound() override;
    void on_start_music() override {
        rendered_ = now_;
        render_until(now_);
    }
    void end_music() override;
    void finish() override;
    void on_music_replayed(int64_t samples) override {
        rendered_ = static_cast<uint64_t>(std::max<int64_t>(static_cast<int64_t>(retrace_sample(retraces_ + 1)) + samples, 0));
    }

private:
    void advance_to(uint64_t sample);
    void render_until(uint64_t sample);

    std::unique_ptr<ShowSink> sink_;
    uint64_t now_ = 0;
    uint64_t rendered_ = 0;     // start of the next tick to render
    uint64_t retraces_ = 0;     // retraces that have happened
    int16_t tick_[2 * MusicPlayer::MAX_TICK_FRAMES] = {};
};
