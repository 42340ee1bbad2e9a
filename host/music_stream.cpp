/*
 * Sits between the code that moves the music and the code that takes its samples, with one mutex
 * around both. Samples leave through pull(), in blocks of any length, or render_tick(), a tick at
 * a time; both advance the running count pulled_ and get new ticks from next_tick(), which notes
 * the sample and position at which each begins. heard_at() searches those notes to turn a sample
 * back into a position, and a pending seek overrides them until its first tick is heard. The mutex
 * is not recursive, so code holding it must not call another method that locks.
 */
#include "host/music_stream.h"

#include <algorithm>
#include <cstring>

#include "core/timing.h"

namespace {

bool same(MusicPosition a, MusicPosition b) { return a.order == b.order && a.row == b.row; }

}  // namespace

bool MusicStream::load(const uint8_t* data, size_t size, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool ok = player_.load(data, size);
    error = player_.load_error();
    return ok;
}

std::string MusicStream::require_cues(int last_order, MusicPosition row_cue) {
    std::lock_guard<std::mutex> lock(mutex_);
    return player_.require_cues(last_order, row_cue);
}

void MusicStream::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    player_.start();
    started_ = true;
    // Old markers go, but pulled_ runs on, so the new ones are placed on the same continuous
    // sample count.
    marker_count_ = 0;
    tick_frames_ = tick_used_ = 0;
    seek_pending_ = false;
}

void MusicStream::seek(int order) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        player_.seek(order);
        seek_pending_ = true;
        seek_applied_ = false;
        // Read after player_.seek(), so a started player gives the (order - 1, 64) it reports
        // while the seek waits; next_tick() looks for the first tick that differs.
        seek_position_ = player_.position();
    }
    // Called with the lock released, or a listener asking this object for its position would
    // deadlock.
    if (seek_listener_) seek_listener_();
}

uint64_t MusicStream::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    player_.stop();
    // The rest of the tick in hand, then the ramp.
    return pulled_ + static_cast<uint64_t>(tick_frames_ - tick_used_) + static_cast<uint64_t>(MusicPlayer::STOP_RAMP_FRAMES);
}

int64_t MusicStream::replay(std::span<const MusicStep> steps) {
    // Bounded: an order the song never reaches would wait for ever.
    constexpr uint64_t MAX_RETRACES = 3600 * RETRACE_RATE_NUMERATOR / RETRACE_RATE_DENOMINATOR;
    constexpr uint64_t SAMPLES_PER_POLL = MusicPlayer::RATE / 1000;
    std::vector<int16_t> unheard(2 * MusicPlayer::MAX_TICK_FRAMES);
    std::lock_guard<std::mutex> lock(mutex_);
    // The show's clock as the virtual back end keeps it: every tick that
    // has begun by the sample is rendered.
    uint64_t now = 0, next_tick = 0, retraces = 0;
    // A tick beginning exactly at `sample` counts as begun: with 880-frame ticks from 0, advancing
    // to 1000 renders those at 0 and 880 and leaves next_tick at 1760. The ticks come straight
    // from the player, so markers and pulled_ stay untouched.
    auto advance_to = [&](uint64_t sample) {
        while (next_tick <= sample) {
            const int frames = player_.render_tick(unheard.data());
            if (frames <= 0) {
                next_tick = sample + 1;
                break;
            }
            next_tick += static_cast<uint64_t>(frames);
        }
        now = sample;
    };
    auto next_retrace = [&] { advance_to(retrace_sample(++retraces)); };
    player_.start();
    advance_to(0);
    for (const MusicStep& step : steps) {
        const uint64_t limit = retraces + MAX_RETRACES;
        switch (step.kind) {
            case MusicStep::Wait:
                for (int i = 0; i < step.value; ++i) next_retrace();
                break;
            case MusicStep::PlayTo:
                // At least one retrace passes even if the order is already playing, whereas PollTo
                // may pass none.
                do next_retrace();
                while (player_.position().order != step.value && retraces < limit);
                break;
            case MusicStep::PollTo:
                while (player_.position().order < step.value && retraces < limit) {
                    // Polling moves the clock between retraces, so the count must catch up:
                    // otherwise the limit would not be reached, and the next retrace would set the
                    // clock back.
                    advance_to(now + SAMPLES_PER_POLL);
                    while (retrace_sample(retraces + 1) <= now) ++retraces;
                }
                break;
            case MusicStep::Seek:
                player_.seek(step.value);
                break;
        }
    }
    // Negative when that tick is due before the retrace.
    return static_cast<int64_t>(next_tick) - static_cast<int64_t>(retrace_sample(retraces + 1));
}

int MusicStream::next_tick(int16_t* out, uint64_t at) {
    const int frames = player_.render_tick(out);
    if (frames <= 0) return frames;
    const TickMarker m{at, player_.position()};
    markers_[marker_count_ % MARKERS] = m;
    ++marker_count_;
    // Only the first tick past the held position fixes the sample at which the seek is heard.
    if (seek_pending_ && !seek_applied_ && !same(m.position, seek_position_)) {
        seek_applied_ = true;
        seek_sample_ = m.sample;
    }
    return frames;
}

void MusicStream::hand_back(uint64_t from, const int16_t* stereo, int frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the block handed out last can return: with pulled_ at 5000, 880 frames must start at
    // 4120, where pulled_ then goes back to.
    if (frames <= 0 || from + static_cast<uint64_t>(frames) != pulled_) return;
    if (tick_.size() < 2 * static_cast<size_t>(frames)) tick_.resize(2 * static_cast<size_t>(frames));
    std::memcpy(tick_.data(), stereo, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
    tick_frames_ = frames;
    tick_used_ = 0;
    pulled_ = from;
}

void MusicStream::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = false;
    pulled_ = 0;
    marker_count_ = 0;
    tick_frames_ = tick_used_ = 0;
    seek_pending_ = seek_applied_ = false;
}

int MusicStream::render_tick(int16_t* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) return 0;
    if (tick_used_ < tick_frames_) {
        // Samples handed back come first, as they were rendered.
        const int n = std::min(tick_frames_ - tick_used_, MusicPlayer::MAX_TICK_FRAMES);
        std::memcpy(out, tick_.data() + 2 * tick_used_, sizeof(int16_t) * 2 * static_cast<size_t>(n));
        tick_used_ += n;
        pulled_ += static_cast<uint64_t>(n);
        return n;
    }
    const int frames = next_tick(out, pulled_);
    if (frames > 0) pulled_ += static_cast<uint64_t>(frames);
    return frames;
}

uint64_t MusicStream::pull(int16_t* out, int frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t first = pulled_;
    int done = 0;
    while (done < frames) {
        if (tick_used_ >= tick_frames_) {
            tick_used_ = tick_frames_ = 0;
            // pulled_ is not advanced until the end, so `done` is added to get the tick's true
            // first sample.
            if (started_) tick_frames_ = next_tick(tick_.data(), pulled_ + static_cast<uint64_t>(done));
            if (tick_frames_ <= 0) {
                std::memset(out + 2 * done, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames - done));
                tick_frames_ = 0;
                break;
            }
        }
        const int n = std::min(frames - done, tick_frames_ - tick_used_);
        std::memcpy(out + 2 * done, tick_.data() + 2 * tick_used_, sizeof(int16_t) * 2 * static_cast<size_t>(n));
        done += n;
        tick_used_ += n;
    }
    // Silence counts too, so the sample count keeps pace with what the caller plays.
    pulled_ += static_cast<uint64_t>(frames);
    return first;
}

MusicPosition MusicStream::heard_at(uint64_t sample) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) return player_.position();
    if (seek_pending_) {
        if (!seek_applied_ || sample < seek_sample_) return seek_position_;
        seek_pending_ = false;
    }
    // The newest tick that had begun at the heard sample.
    const uint64_t oldest = marker_count_ > MARKERS ? marker_count_ - MARKERS : 0;
    for (uint64_t i = marker_count_; i > oldest; --i) {
        const TickMarker& m = markers_[(i - 1) % MARKERS];
        if (m.sample <= sample) return m.position;
    }
    // Once the ring has wrapped, a sample older than every marker gets the oldest kept: after 600
    // ticks that is number 88. Before that, nothing had begun yet.
    return marker_count_ > oldest && oldest > 0 ? markers_[oldest % MARKERS].position : MusicPosition{0, 0};
}
