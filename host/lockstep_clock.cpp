#include "host/lockstep_clock.h"

#include <algorithm>
#include <cstring>

#include "core/timing.h"

void LockstepClock::render_until(uint64_t sample) {
    if (!host_->music_playing()) {
        // Before the music starts the recording still gets its silence.
        while (sink_ && rendered_ < sample) {
            const uint64_t n = std::min<uint64_t>(sample - rendered_, MUSIC_MAX_TICK_FRAMES);
            std::fill(tick_, tick_ + 2 * n, int16_t{0});
            sink_->audio(tick_, static_cast<int>(n));
            rendered_ += n;
        }
        rendered_ = sample;
        return;
    }
    while (rendered_ <= sample) {
        const int frames = host_->render_music_tick(tick_);
        if (frames <= 0) {
            rendered_ = sample + 1;
            break;
        }
        if (sink_) sink_->audio(tick_, frames);
        if (capturing_) keep(static_cast<uint64_t>(frames));
        rendered_ += static_cast<uint64_t>(frames);
    }
}

void LockstepClock::capture_from(uint64_t from) {
    // The last tick before `from` ends past it, and the idle after a retrace
    // renders another one at most: two ticks and a little.
    if (capture_.empty()) capture_.resize(2 * (2 * MUSIC_MAX_TICK_FRAMES + 1024));
    capturing_ = true;
    capture_from_ = from;
    captured_ = 0;
}

void LockstepClock::keep(uint64_t frames) {
    const uint64_t end = rendered_ + frames;
    if (end <= capture_from_) return;
    const uint64_t skip = capture_from_ > rendered_ ? capture_from_ - rendered_ : 0;
    const uint64_t room = capture_.size() / 2 - static_cast<uint64_t>(captured_);
    // Both below a tick's frames, so they fit any size_t.
    const auto n = static_cast<size_t>(std::min(frames - skip, room));
    const auto from = static_cast<size_t>(skip);
    std::memcpy(capture_.data() + 2 * static_cast<size_t>(captured_), tick_ + 2 * from, sizeof(int16_t) * 2 * n);
    captured_ += static_cast<int>(n);
}

void LockstepClock::advance_to(uint64_t sample) {
    while (retrace_sample(retraces_ + 1) <= sample) {
        ++retraces_;
        const uint64_t at = retrace_sample(retraces_);
        render_until(at);
        now_ = at;
        host_->retrace();
        if (sink_) sink_->frame(retraces_, host_->screen(), host_->dac());
    }
    render_until(sample);
    now_ = sample;
}

void LockstepClock::wait_retrace() { advance_to(retrace_sample(retraces_ + 1)); }

void LockstepClock::idle() { advance_to(now_ + SAMPLES_PER_IDLE); }

void LockstepClock::music_started() {
    rendered_ = now_;
    render_until(now_);
}

void LockstepClock::finish_music() {
    // The recording ends with the stop ramp, right after the last sample rendered.
    for (int n; (n = host_->render_music_tick(tick_)) > 0;)
        if (sink_) sink_->audio(tick_, n);
}

void LockstepClock::music_replayed(int64_t samples) {
    rendered_ = static_cast<uint64_t>(
        std::max<int64_t>(static_cast<int64_t>(retrace_sample(retraces_ + 1)) + samples, 0));
}
