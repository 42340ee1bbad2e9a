#include "host/virtual/virtual_host.h"

#include <algorithm>

VirtualHost::VirtualHost(const HostOptions& options, std::unique_ptr<ShowSink> sink)
    : Host(options), sink_(std::move(sink)) {}

VirtualHost::~VirtualHost() = default;

std::string VirtualHost::detect_sound() {
    return sink_ ? "Sound: virtual clock, " + std::to_string(MusicPlayer::RATE) + " Hz, rendered into the recording."
                 : "Sound: none (virtual clock), the music plays silently.";
}

void VirtualHost::render_until(uint64_t sample) {
    if (!music_started_) {
        // Before the music starts the recording still gets its silence.
        while (sink_ && rendered_ < sample) {
            const uint64_t n = std::min<uint64_t>(sample - rendered_, MusicPlayer::MAX_TICK_FRAMES);
            std::fill(tick_, tick_ + 2 * n, int16_t{0});
            sink_->audio(tick_, static_cast<int>(n));
            rendered_ += n;
        }
        rendered_ = sample;
        return;
    }
    while (rendered_ <= sample) {
        const int frames = music_.render_tick(tick_);
        if (frames <= 0) {
            rendered_ = sample + 1;
            break;
        }
        if (sink_) sink_->audio(tick_, frames);
        rendered_ += static_cast<uint64_t>(frames);
    }
}

void VirtualHost::advance_to(uint64_t sample) {
    while (retrace_sample(retraces_ + 1) <= sample) {
        ++retraces_;
        const uint64_t at = retrace_sample(retraces_);
        render_until(at);
        now_ = at;
        on_retrace();
        if (sink_) sink_->frame(retraces_, screen(), dac());
    }
    render_until(sample);
    now_ = sample;
}

void VirtualHost::next_retrace() { advance_to(retrace_sample(retraces_ + 1)); }

void VirtualHost::idle_step() { advance_to(now_ + SAMPLES_PER_IDLE); }

void VirtualHost::end_music() {
    // The recording ends with the stop ramp, right after the last sample rendered.
    if (music_started_) {
        music_.stop();
        for (int n; (n = music_.render_tick(tick_)) > 0;)
            if (sink_) sink_->audio(tick_, n);
    }
    music_started_ = false;
}

void VirtualHost::finish() {
    if (sink_) sink_->finish();
}
