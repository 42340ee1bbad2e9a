#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/timing.h"

// The page's side (web/library_web.js).
extern "C" {
// Returns to the browser for about `ms` (Asyncify unwinds and rewinds here).
void web_wait(double ms);
// 1 when the page has an AudioWorklet taking the sound.
int web_audio_open();
// Stereo frames heard so far of those pushed since the music started or the
// queue was last dropped (whole frames: an integer crosses from the page
// without an allocation).
int32_t web_audio_heard();
// Drops what is queued and not yet heard: a seek goes elsewhere.
void web_audio_drop();
// Frames to keep queued ahead of what is heard.
int web_audio_cushion();
// Queues a tick; the ticks of one top-up go to the worklet together at the flush.
void web_audio_push(const int16_t* stereo, int frames);
void web_audio_flush();
// The next key event as a raw set-1 code, -1 when none is waiting.
int web_next_key();
// The next command of the page's player (PageCommand), NO_COMMAND when none is waiting.
int web_next_command();
// What became of the player's commands (PlayerEvent), with the retrace
// count, the moment of the whole show and the part playing (-1 before the first).
void web_player(int event, double count, double moment, int part);
// Retrace `count` happened, due at `due_ms` of the page's clock, showing
// retrace `moment` of the whole show and part `part` (-1 before the first);
// `rgba` is the new picture (`bytes` long), or null when unchanged.
void web_retrace(double count, double moment, int part, double due_ms, const uint32_t* rgba, int bytes);
}

namespace {

constexpr double RETRACE_MS = 1000.0 * RETRACE_SECONDS;

// The page's player commands (web/library_web.js names them): a seek to
// retrace R of the whole show is R itself, the rest are below zero.
enum PageCommand : int {
    NO_COMMAND = -1,
    PAUSE = -2,
    PLAY = -3,
    MOVE_BACK = -4,  // then MOVE_BACK - m for PlayerMove m (a frame back -9, on -10)
    LOOP_OFF = -11,  // the show's end ends it (as without --loop), or begins it again
    LOOP_ON = -12,
    STEREO = -100,  // STEREO - p: the music's stereo width, p percent (0 to 100)
};
constexpr PlayerMove PAGE_MOVES[] = {PlayerMove::Back,      PlayerMove::Forward,   PlayerMove::PartBefore,
                                     PlayerMove::PartAfter, PlayerMove::Beginning, PlayerMove::FrameBack,
                                     PlayerMove::FrameOn};

// What the page hears back (web/library_web.js names them).
enum PlayerEvent : int {
    HELD,     // paused: the clock and the music stand still
    PLAYING,  // playing on from where it held
    LANDED,   // a seek's moment is reached; its picture comes next
    STAYED,   // a move had nowhere to go, or the show has no timeline to seek in
};

// A pause waits this long between looks at the page (which wakes it at once for a command).
constexpr double HOLD_MS = 250;

uint64_t retraces_in(double elapsed_ms) { return elapsed_ms > 0 ? static_cast<uint64_t>(elapsed_ms / RETRACE_MS) : 0; }

}  // namespace

WebBackend::WebBackend() : audio_(web_audio_open() != 0), start_ms_(emscripten_get_now()) {}

std::string WebBackend::sound_description() {
    if (!audio_) return "Sound: the page has no sound output, the music will play silently.";
    return "Sound: the page's AudioWorklet, " + std::to_string(MUSIC_SAMPLE_RATE) + " Hz stereo.";
}

// --- the retrace clock ---

void WebBackend::open_screen() {
    // Retrace 0 is when the picture begins: the start-up before it (the
    // module's instantiation, the files read, the music loaded) is no pass
    // the show could have kept in time.
    if (retraces_ == 0) start_ms_ = emscripten_get_now();
}

void WebBackend::count_retraces() {
    const uint64_t now = retraces_in(emscripten_get_now() - start_ms_);
    while (retraces_ < now) {
        ++retraces_;
        host_->retrace();
    }
}

void WebBackend::wait_retrace() {
    taking_ = true;
    // A pass that overran (or a tab the browser held back) counts every
    // retrace it missed; the effects that catch up step that many.
    const uint64_t target = std::max(retraces_in(emscripten_get_now() - start_ms_), retraces_) + 1;
    const double due = start_ms_ + static_cast<double>(target) * RETRACE_MS;
    while (retraces_in(emscripten_get_now() - start_ms_) < target) web_wait(std::max(due - emscripten_get_now(), 0.01));
    count_retraces();
}

void WebBackend::idle() {
    taking_ = true;
    const uint64_t before = retraces_;
    web_wait(1.0);
    count_retraces();
    // A retrace in it: Host presents, which tops the sound up after the picture.
    if (retraces_ == before) render_music();
}

void WebBackend::poll_events() {
    for (int code; (code = web_next_key()) >= 0;) host_->key(static_cast<uint8_t>(code));
    for (int command; (command = web_next_command()) != NO_COMMAND;) {
        if (command >= 0) {
            host_->request(PlayerRequest::seek_to(static_cast<uint64_t>(command)));
        } else if (command == PAUSE || command == PLAY) {
            host_->request({command == PAUSE ? PlayerRequest::Pause : PlayerRequest::Play});
        } else if (const int move = MOVE_BACK - command; move >= 0 && move < static_cast<int>(std::size(PAGE_MOVES))) {
            host_->request(PlayerRequest::to(PAGE_MOVES[move]));
        } else if (command == LOOP_OFF || command == LOOP_ON) {
            host_->loop_at_end(command == LOOP_ON);
        } else if (const int width = STEREO - command; width >= 0 && width <= 100) {
            host_->set_stereo(width);
        }
    }
}

void WebBackend::hold() {
    // The page wakes the wait at once for a command.
    web_wait(HOLD_MS);
    poll_events();
}

void WebBackend::tell(int event, uint64_t count) {
    const ShowMoment m = host_->moment();
    web_player(event, static_cast<double>(count), static_cast<double>(m.retrace), part_index(m));
}

void WebBackend::stayed() { tell(STAYED, host_->retrace_count()); }

void WebBackend::pause(bool paused) {
    const double now = emscripten_get_now();
    if (paused) {
        held_since_ms_ = now;
    } else {
        // No catch-up: the time held is not the show's.
        start_ms_ += now - held_since_ms_;
        music_start_ms_ += now - held_since_ms_;
    }
    tell(paused ? HELD : PLAYING, host_->retrace_count());
}

int WebBackend::part_index(const ShowMoment& m) const {
    return m.part ? static_cast<int>(m.part - host_->timeline().parts.data()) : -1;
}

void WebBackend::present() {
    const uint8_t* screen = host_->screen();
    const uint8_t* dac = host_->dac();
    const bool changed = !shown_once_ || std::memcmp(shown_screen_, screen, SCREEN_BYTES) != 0 ||
                         std::memcmp(shown_dac_, dac, DAC_BYTES) != 0;
    if (changed) {
        std::memcpy(shown_screen_, screen, SCREEN_BYTES);
        std::memcpy(shown_dac_, dac, DAC_BYTES);
        shown_once_ = true;
        uint32_t colour[256];
        // RGBA bytes in memory order, opaque.
        dac_pixels(dac, colour, 0, 8, 16, 0xFF000000u);
        for (int i = 0; i < SCREEN_BYTES; ++i) rgba_[i] = colour[screen[i]];
    }
    const ShowMoment m = host_->moment();
    web_retrace(static_cast<double>(host_->retrace_count()), static_cast<double>(m.retrace), part_index(m),
                start_ms_ + static_cast<double>(retraces_) * RETRACE_MS, changed ? rgba_ : nullptr,
                static_cast<int>(sizeof rgba_));
    // The sound's queue is topped up once the picture is out.
    render_music();
}

// --- sound ---

uint64_t WebBackend::heard_sample() const {
    const int32_t heard = web_audio_heard();
    return heard_base_ + (heard > 0 ? std::min(static_cast<uint64_t>(heard), queued_ - heard_base_) : 0);
}

void WebBackend::render_music() {
    if (!host_->music_playing() || !taking_) return;
    if (audio_) {
        // The mixer runs a cushion ahead of the listener, a tick at a time.
        const uint64_t wanted = heard_sample() + static_cast<uint64_t>(web_audio_cushion());
        const uint64_t before = queued_;
        while (queued_ < wanted) {
            const int frames = host_->render_music_tick(tick_);
            if (frames <= 0) break;
            web_audio_push(tick_, frames);
            queued_ += static_cast<uint64_t>(frames);
        }
        // One message: a worklet that began on the first tick (after a landing, the
        // short rest of a tick) would run dry before the next one came.
        if (queued_ != before) web_audio_flush();
        return;
    }
    // No sound output: the tick holding the current sample is rendered, as
    // the virtual clock does, so every cue still comes.
    const double ms = emscripten_get_now() - music_start_ms_;
    const uint64_t now = ms > 0 ? static_cast<uint64_t>(ms * MUSIC_SAMPLE_RATE / 1000.0) : 0;
    while (queued_ <= now) {
        const int frames = host_->render_music_tick(tick_);
        if (frames <= 0) break;
        queued_ += static_cast<uint64_t>(frames);
    }
}

MusicPosition WebBackend::heard_position() {
    if (!audio_ || !host_->music_playing()) return host_->music_position();
    render_music();
    return host_->music_heard_at(heard_sample());
}

void WebBackend::music_started() {
    queued_ = heard_base_ = 0;
    music_start_ms_ = emscripten_get_now();
    render_music();
}

void WebBackend::finish_music(uint64_t) {
    // The stop ramp goes out after what is queued; the page lets it play out.
    for (int n; (n = host_->render_music_tick(tick_)) > 0;)
        if (audio_) web_audio_push(tick_, n);
    if (audio_) web_audio_flush();
}

void WebBackend::suspend() {
    // What was queued belongs to the moment left; the landing's sound follows it.
    if (audio_) web_audio_drop();
}

void WebBackend::resume(const Landing& landing) {
    const double now = emscripten_get_now();
    retraces_ = landing.retrace;
    start_ms_ = now - static_cast<double>(landing.retrace) * RETRACE_MS;
    // The page's queue starts again at the landing's sample, from the next
    // wait on: until then another seek can go on from here exactly.
    queued_ = heard_base_ = landing.music;
    taking_ = false;
    music_start_ms_ = now - static_cast<double>(landing.music) * 1000.0 / MUSIC_SAMPLE_RATE;
    // Paused, it stays paused here: the hold counts from the landing.
    if (host_->paused()) held_since_ms_ = now;
    tell(LANDED, landing.retrace);
}
