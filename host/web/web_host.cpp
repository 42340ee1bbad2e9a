#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/timing.h"

// The page's side (web/library_web.js).
extern "C" {
// Returns to the browser for about `ms` (Asyncify unwinds and rewinds here).
void web_wait(double ms);
// 1 when the page has an AudioWorklet taking the sound.
int web_audio_open();
// Stereo frames heard so far from all that was pushed (what the listener hears now).
double web_audio_heard();
// Frames to keep queued ahead of what is heard.
int web_audio_cushion();
void web_audio_push(const int16_t* stereo, int frames);
// The next key event as a raw set-1 code, -1 when none is waiting.
int web_next_key();
// Retrace `count` happened, due at `due_ms` of the page's clock; `rgba` is
// the new picture, or null when unchanged.
void web_retrace(double count, double due_ms, const uint32_t* rgba);
}

namespace {

bool same(MusicPosition a, MusicPosition b) { return a.order == b.order && a.row == b.row; }

constexpr double RETRACE_MS = 1000.0 * RETRACE_SECONDS;

}  // namespace

WebHost::WebHost(const HostOptions& options) : Host(options) {
    audio_ = web_audio_open() != 0;
    start_ms_ = emscripten_get_now();
}

WebHost::~WebHost() = default;

std::string WebHost::detect_sound() {
    if (!audio_) return "Sound: the page has no sound output, the music will play silently.";
    return "Sound: the page's AudioWorklet, " + std::to_string(MusicPlayer::RATE) + " Hz stereo.";
}

// --- the retrace clock ---

uint64_t WebHost::retraces_in(double elapsed_ms) const {
    return elapsed_ms > 0 ? static_cast<uint64_t>(elapsed_ms / RETRACE_MS) : 0;
}

double WebHost::retrace_time(uint64_t k) const { return static_cast<double>(k) * RETRACE_MS; }

void WebHost::count_retraces() {
    const uint64_t now = retraces_in(emscripten_get_now() - start_ms_);
    while (retraces_ < now) {
        ++retraces_;
        on_retrace();
    }
}

void WebHost::next_retrace() {
    // A pass that overran (or a tab the browser held back) counts every
    // retrace it missed; the effects that catch up step that many.
    const uint64_t target = std::max(retraces_in(emscripten_get_now() - start_ms_), retraces_) + 1;
    for (;;) {
        const double left = start_ms_ + retrace_time(target) - emscripten_get_now();
        if (left <= 0) break;
        web_wait(left);
    }
    count_retraces();
    take_keys();
    top_up_audio();
    render_silently();
    show();
}

void WebHost::idle_step() {
    web_wait(1.0);
    const uint64_t before = retraces_;
    count_retraces();
    take_keys();
    top_up_audio();
    render_silently();
    if (retraces_ != before) show();
}

void WebHost::take_keys() {
    for (int code; (code = web_next_key()) >= 0;) key_event(static_cast<uint8_t>(code));
}

void WebHost::show() {
    const bool changed = !shown_once_ || std::memcmp(shown_screen_, screen(), SCREEN_BYTES) != 0 ||
                         std::memcmp(shown_dac_, dac(), sizeof shown_dac_) != 0;
    if (changed) {
        std::memcpy(shown_screen_, screen(), SCREEN_BYTES);
        std::memcpy(shown_dac_, dac(), sizeof shown_dac_);
        shown_once_ = true;
        uint32_t colour[256];
        for (int i = 0; i < 256; ++i) {
            // RGBA bytes in memory order, opaque.
            colour[i] = uint32_t{dac_to_8bit(shown_dac_[3 * i])} | uint32_t{dac_to_8bit(shown_dac_[3 * i + 1])} << 8 |
                        uint32_t{dac_to_8bit(shown_dac_[3 * i + 2])} << 16 | 0xFF000000u;
        }
        for (int i = 0; i < SCREEN_BYTES; ++i) rgba_[i] = colour[shown_screen_[i]];
    }
    web_retrace(static_cast<double>(retrace_count()), start_ms_ + retrace_time(retraces_), changed ? rgba_ : nullptr);
}

// --- sound ---

uint64_t WebHost::heard_sample() const {
    const double heard = web_audio_heard() - static_cast<double>(heard_base_);
    return heard > 0 ? std::min(static_cast<uint64_t>(heard), queued_) : 0;
}

void WebHost::top_up_audio() {
    if (!audio_ || !music_started_) return;
    // The mixer runs a cushion ahead of the listener, one tick at a time,
    // each tick's first sample marked with the position it plays.
    const uint64_t wanted = heard_sample() + static_cast<uint64_t>(web_audio_cushion());
    while (queued_ < wanted) {
        const int frames = music_.render_tick(tick_);
        if (frames <= 0) break;
        const TickMarker m{queued_, music_.position()};
        markers_[marker_count_ % MARKERS] = m;
        ++marker_count_;
        if (seek_pending_ && !seek_applied_ && !same(m.position, seek_position_)) {
            seek_applied_ = true;
            seek_sample_ = m.sample;
        }
        web_audio_push(tick_, frames);
        queued_ += static_cast<uint64_t>(frames);
    }
}

void WebHost::render_silently() {
    if (audio_ || !music_started_) return;
    // No sound output: the music is rendered into nothing at real-time pace,
    // the tick holding the current sample included, so every cue still comes.
    const double ms = emscripten_get_now() - music_start_ms_;
    const uint64_t now = ms > 0 ? static_cast<uint64_t>(ms * MusicPlayer::RATE / 1000.0) : 0;
    while (queued_ <= now) {
        const int frames = music_.render_tick(tick_);
        if (frames <= 0) break;
        queued_ += static_cast<uint64_t>(frames);
    }
}

MusicPosition WebHost::heard_position() {
    if (!audio_ || !music_started_) return music_.position();
    top_up_audio();
    const uint64_t heard = heard_sample();
    if (seek_pending_) {
        if (!seek_applied_ || heard < seek_sample_) return seek_position_;
        seek_pending_ = false;
    }
    // The newest tick that had begun at the heard sample.
    const uint64_t oldest = marker_count_ > MARKERS ? marker_count_ - MARKERS : 0;
    for (uint64_t i = marker_count_; i > oldest; --i) {
        const TickMarker& m = markers_[(i - 1) % MARKERS];
        if (m.sample <= heard) return m.position;
    }
    return marker_count_ > oldest && oldest > 0 ? markers_[oldest % MARKERS].position : MusicPosition{0, 0};
}

void WebHost::on_seek_music() {
    seek_pending_ = true;
    seek_applied_ = false;
    seek_position_ = music_.position();
}

void WebHost::on_start_music() {
    marker_count_ = 0;
    queued_ = 0;
    seek_pending_ = false;
    heard_base_ = audio_ ? static_cast<uint64_t>(std::max(web_audio_heard(), 0.0)) : 0;
    music_start_ms_ = emscripten_get_now();
    top_up_audio();
}

void WebHost::end_music() {
    // The stop ramp goes out after what is queued; the page lets it play out.
    if (music_started_) {
        music_.stop();
        for (int n; (n = music_.render_tick(tick_)) > 0;)
            if (audio_) web_audio_push(tick_, n);
    }
    music_started_ = false;
}
