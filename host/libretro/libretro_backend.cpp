/*
 * Passes the show to a front end one retrace at a time, with two threads alternating through the
 * baton. On the show's turn the clock feeds the sink, which converts the screen to 32-bit pixels,
 * appends the sound and marks that a retrace has passed. The next poll_events works out how much
 * sound belongs to that frame, gives up the turn, and on waking carries out what the front end
 * asked for meanwhile. start must come first, as it sets the host and attaches the clock.
 */
#include "host/libretro/libretro_backend.h"

#include <algorithm>
#include <cstring>

#include "core/timing.h"

// --- the baton ---

void Baton::run_show() {
    std::unique_lock lock(mutex_);
    show_turn_ = true;
    turn_changed_.notify_all();
    // Waiting releases the mutex, which lets the other thread take it and flip the turn. The
    // predicate is tested again at each wake-up, so a spurious one does not end the turn early.
    turn_changed_.wait(lock, [this] { return !show_turn_; });
}

void Baton::wait_show() {
    std::unique_lock lock(mutex_);
    // The turn starts out as the show's, so this blocks until the first hand_back or finish
    // without granting a turn itself.
    turn_changed_.wait(lock, [this] { return !show_turn_; });
}

void Baton::hand_back() {
    std::unique_lock lock(mutex_);
    show_turn_ = false;
    turn_changed_.notify_all();
    turn_changed_.wait(lock, [this] { return show_turn_; });
}

// Unlike hand_back it does not wait for another turn, so the show's thread can run to its end.
void Baton::finish() {
    std::lock_guard lock(mutex_);
    show_turn_ = false;
    turn_changed_.notify_all();
}

// --- the back end ---

namespace {
// What is held at most between two hand-overs: a retrace's samples, the tick
// running past it and an idle's; the stop ramp at the end may add more.
constexpr size_t SOUND_ROOM_FRAMES = 4 * MUSIC_MAX_TICK_FRAMES;
}  // namespace

LibretroBackend::LibretroBackend(Baton& baton, CoreRequests& requests)
    : baton_(baton), requests_(requests), frame_(SCREEN_BYTES, 0) {
    sound_.reserve(2 * SOUND_ROOM_FRAMES);
}

void LibretroBackend::start(BackendHost& host) {
    host_ = &host;
    clock_.attach(host, &sink_);
}

std::string LibretroBackend::sound_description() {
    return "Sound: the libretro front end, " + std::to_string(MUSIC_SAMPLE_RATE) + " Hz stereo.";
}

void LibretroBackend::Sink::frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) {
    uint32_t colour[256];
    dac_pixels(dac, colour, 16, 8, 0, 0);
    uint32_t* out = backend_.frame_.data();
    for (int i = 0; i < SCREEN_BYTES; ++i) out[i] = colour[screen[i]];
    backend_.frame_retrace_ = retrace;
    backend_.retrace_passed_ = true;
}

void LibretroBackend::Sink::audio(const int16_t* stereo, int frames) {
    if (frames <= 0) return;
    backend_.sound_.insert(backend_.sound_.end(), stereo, stereo + 2 * frames);
    backend_.sound_held_ += frames;
}

// Drops the frames handed out and moves the base past them. With base 1000, 900 held and 700 due,
// it leaves base 1700 and 200 held. Due becomes 0, so a second call removes nothing.
void LibretroBackend::take_sound() {
    sound_.erase(sound_.begin(), sound_.begin() + 2 * sound_due_);
    sound_held_ -= sound_due_;
    sound_base_ += static_cast<uint64_t>(sound_due_);
    sound_due_ = 0;
}

void LibretroBackend::end_sound() { sound_due_ = sound_held_; }

void LibretroBackend::poll_events() {
    // Polls between two retraces return at once; only the first one after a retrace hands over.
    if (!retrace_passed_) return;
    retrace_passed_ = false;
    frame_ready_ = true;
    const uint64_t due = retrace_sample(frame_retrace_);
    // The test before subtracting keeps the unsigned difference from wrapping when the base is
    // already past the retrace, and the minimum keeps due within what is held. Sound rendered
    // beyond the retrace stays for the next hand-over.
    sound_due_ = static_cast<int>(std::min<uint64_t>(due > sound_base_ ? due - sound_base_ : 0,
                                                     static_cast<uint64_t>(sound_held_)));
    baton_.hand_back();
    if (requests_.quit) host_->close();
    if (requests_.seek) {
        const uint64_t retrace = *requests_.seek;
        requests_.seek.reset();
        requests_.key_count = 0;  // pressed on the moment left
        take_seek(retrace);
        return;
    }
    for (int i = 0; i < requests_.key_count; ++i) host_->key(requests_.keys[i]);
    requests_.key_count = 0;
}

void LibretroBackend::take_seek(uint64_t retrace) { host_->request(PlayerRequest::seek_to(retrace)); }

void LibretroBackend::resume(const Landing& landing) {
    clock_.set_state(landing.retrace, landing.now, landing.music);
    // The landing's frame stands until the next retrace's; the track goes on
    // from the landing, as a recording that starts there.
    sink_.frame(landing.retrace, host_->screen(), host_->dac());
    // The sink's frame call has just set this flag; clearing it keeps the next poll from handing
    // over before a new retrace has passed.
    retrace_passed_ = false;
    sound_.clear();
    sound_held_ = sound_due_ = 0;
    sound_base_ = retrace_sample(landing.retrace);
}
