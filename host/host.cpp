/*
 * Carries the show's service calls to the run state, the music, the player and the back end, and
 * takes the back end's callbacks in again through Link. Time moves inside wait_for_retrace() and
 * idle(): the player waits, on_retrace() counts and delivers scripted keys, then the picture is
 * shown, events are polled and requests served, unless a seek runs unseen. ShowRun holds what a
 * restart replaces, while the window, the back end and the options outlast it. exit_program() ends
 * or repeats the show by throwing, so it does not return to its caller.
 */
#include "host/host.h"

#include <algorithm>
#include <cstdarg>
#include <iostream>

#include "core/timing.h"
#include "host/cp437.h"
#include "host/stop_signal.h"

// What the back end may call: the clock's retraces, keys, the window's close,
// the picture and the music's sound.
class Host::Link final : public BackendHost {
public:
    explicit Link(Host& host) : host_(host) {}
    void retrace() override { host_.on_retrace(); }
    uint64_t retrace_count() const override { return host_.run_.retrace_count; }
    const uint8_t* screen() const override { return host_.run_.screen.data(); }
    const uint8_t* dac() const override { return host_.run_.dac; }
    void key(uint8_t code) override { host_.keyboard_event(code); }
    void request(const PlayerRequest& request) override { host_.player_.request(request); }
    void loop_at_end(bool loop) override { host_.loop_at_end(loop); }
    void set_stereo(int percent) override { host_.music_.set_stereo(percent); }
    [[noreturn]] void close() override {
        // Looping is cleared first, or exit_program(0) would take the closed window for the show's
        // end and begin again.
        host_.loop_at_end_ = false;
        host_.exit_program(0);
    }
    int render_music_tick(int16_t* out) override { return host_.music_.render_tick(out); }
    uint64_t pull_music(int16_t* out, int frames) override { return host_.music_.pull(out, frames); }
    uint64_t music_pulled() override { return host_.music_.pulled(); }
    MusicPosition music_position() override { return host_.music_.position(); }
    MusicPosition music_heard_at(uint64_t sample) override { return host_.music_.heard_at(sample); }
    bool music_playing() override { return host_.music_.started(); }
    std::ostream& console() override { return host_.console(); }
    const ShowTimeline& timeline() const override { return host_.timeline(); }
    ShowMoment moment() const override { return host_.moment(); }
    bool paused() const override { return host_.paused(); }

private:
    Host& host_;
};

// Members are built in the order the header declares them: link_ before run_, which takes it, and
// backend_ before player_. Link only stores the reference, so it may be given a Host still under
// construction.
Host::Host(const HostOptions& options, std::unique_ptr<Backend> backend)
    : options_(options),
      console_(options.console ? options.console : &std::cout),
      trace_(options.trace_file),
      frames_(options),
      link_(std::make_unique<Link>(*this)),
      run_(options, *link_),
      backend_(std::move(backend)),
      player_(run_.player, *backend_, music_) {
    // on_retrace() walks this list with a single index, so it must be in retrace order; the stable
    // sort keeps keys of the same retrace in the order given, a press before its release.
    std::stable_sort(options_.key_events.begin(), options_.key_events.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.retrace < b.retrace; });
    backend_->start(*link_);
    music_.set_audible(backend_->music_heard());
    music_.set_stereo(options_.stereo);
    if (options_.start_retrace > 0) player_.begin_run(options_.start_retrace);
}

// Defined here because destroying link_ needs the complete Link, which the header only declares.
Host::~Host() = default;

void Host::trace(const char* fmt, ...) {
    if (player_.seeking()) return;
    va_list args;
    va_start(args, fmt);
    trace_.line(run_.retrace_count, fmt, args);
    va_end(args);
}

void Host::quit_with_message(const char* message) {
    // The text screen comes back before the message is printed; exit_program() closes it again,
    // which the back end must allow.
    backend_->close_screen();
    *console_ << cp437_to_utf8(message);
    // The message as the system has it; the line after says why, when the
    // host knows: a block request it could not meet.
    if (run_.failed_request) *console_ << "Cause: " << shortage_cause(*run_.failed_request) << "\n";
    *console_ << std::flush;
    exit_program(1);
}

std::string Host::shortage_cause(uint32_t size) const {
    const AllocationStack& stack = run_.stack;
    if (options_.fail_alloc && stack.requests() == options_.fail_alloc)
        return "--fail-alloc " + std::to_string(options_.fail_alloc) + " made that block request (" +
               std::to_string(size) + " bytes) fail, as asked";
    std::string cause = "a block of " + std::to_string(size) + " bytes does not fit in the memory given (--memory " +
                        std::to_string(options_.memory) + ": " +
                        std::to_string(stack.capacity() - stack.bytes_held()) + " bytes free)";
    if (options_.memory_needed)
        cause += "; the show needs " + std::to_string(options_.memory_needed) +
                 " bytes (leave --memory out for the default, " + std::to_string(HostOptions{}.memory) + ")";
    return cause;
}

// Only code 0 can loop; a message (1) or a signal (128 and up) ends the program even with --loop.
// The clean-up runs once: exiting_ is set before it starts, so an exit asked for during it goes
// straight to the throw.
void Host::exit_program(int code) {
    if (code == 0 && loop_at_end_ && !exiting_) {
        // The show's end as it sounds, then the show again in the same
        // window and sound output.
        end_music();
        trace("loop");
        backend_->suspend();
        throw ShowRestart{0, true};
    }
    if (!exiting_) {
        exiting_ = true;
        end_music();
        backend_->stop();
        backend_->close_screen();
        trace("exit %d", code);
        trace_.flush();
    }
    throw ProgramExit{code};
}

// stop() tells at which sample the ramp to silence ends, and the output is brought up to that
// sample before end(). Music that never started has nothing to wait for.
void Host::end_music() {
    const uint64_t ramp_end = music_.stop();
    if (music_.started()) player_.finish_music(ramp_end);
    music_.end();
}

void Host::install_retrace_timer(int) { run_.timer_installed = true; }
void Host::install_keyboard_handler(int) { run_.keyboard_installed = true; }
int Host::detect_windows() { return 0; }

// Returns the retraces since the last return plus any credit, at least 1: last return at 100,
// count now 103 and a credit of 2 give 5, and the credit is then spent.
uint32_t Host::wait_for_retrace() {
    player_.wait_retrace();
    if (!player_.seeking()) {
        backend_->present();
        backend_->poll_events();
        after_poll();
    }
    if (const int signal = stop_signal()) exit_program(128 + signal);
    // Without the timer each wait counts as 1, but the returned count still follows, so installing
    // the timer later brings no backlog.
    if (!run_.timer_installed) {
        run_.returned_count = run_.retrace_count;
        return 1;
    }
    const uint64_t ticks = run_.retrace_count - run_.returned_count + run_.retrace_credit;
    run_.returned_count = run_.retrace_count;
    run_.retrace_credit = 0;
    return static_cast<uint32_t>(std::max<uint64_t>(ticks, 1));
}

void Host::idle() {
    const uint64_t before = run_.retrace_count;
    player_.idle();
    if (!player_.seeking()) {
        // The picture can be due again only if a retrace passed, but events are polled on each
        // call, so keys need not wait for one.
        if (run_.retrace_count != before) backend_->present();
        backend_->poll_events();
        after_poll();
    }
    if (const int signal = stop_signal()) exit_program(128 + signal);
}

void Host::after_poll() {
    // Held here while paused; a seek may start the show again from here.
    player_.serve(run_.retrace_count);
}

void Host::replay_music(std::span<const MusicStep> steps) {
    if (!music_.started()) return;
    backend_->music_replayed(music_.replay(steps));
}

void Host::init_sound(int, int) {
    if (!restarted_) *console_ << backend_->sound_description() << "\n" << std::flush;
}

bool Host::load_module(int, int, const char* name) {
    uint32_t size = 0;
    const uint8_t* data = load_file(name, &size);
    std::string error;
    // The show goes on either way; one line says why it is silent.
    if (!music_.load(data, size, error)) {
        if (!restarted_)
            *console_ << "Music: " << name << " cannot be played (" << error
                  << "): the show goes on without music.\n" << std::flush;
        return false;
    }
    module_name_ = name;
    return true;
}

bool Host::require_music_cues(int last_order, MusicPosition row_cue) {
    const std::string problem = music_.require_cues(last_order, row_cue);
    // No problem with the cues does not yet mean music: loaded() gives the answer, false when
    // there is no module.
    if (problem.empty()) return music_.loaded();
    if (!restarted_)
        *console_ << "Music: " << module_name_ << " " << problem
              << ", so it would never reach the show's cues: the show keeps time without music.\n" << std::flush;
    return false;
}

void Host::start_music() {
    trace("start_music");
    music_.start();
    player_.music_started();
}

void Host::set_music_volume(int volume) {
    trace("volume %d", volume);
    music_.set_volume(volume);
}

MusicPosition Host::get_music_position() {
    return player_.heard_position();
}

void Host::seek_music(int order, int) {
    trace("seek %d", order);
    music_.seek(order);
}

AllocResult Host::allocate_block(uint32_t size) {
    const AllocResult r = run_.stack.allocate(size);
    trace("alloc %u %s", size, r.ok ? "ok" : "fail");
    // Remembers only the latest request's failure, for quit_with_message() to explain; a later
    // success clears it.
    if (r.ok) run_.failed_request.reset();
    else run_.failed_request = size;
    return r;
}

void Host::free_last_block() {
    trace("free");
    run_.stack.free_last();
}

void Host::set_mode_13h() {
    trace("mode13h");
    std::fill(run_.screen.begin(), run_.screen.end(), 0);
    // A show run again keeps the window it opened.
    if (!screen_opened_) backend_->open_screen();
    screen_opened_ = true;
}

void Host::write_dac(uint8_t first, const uint8_t* rgb, int count) {
    trace("palette %d %d", first, count);
    unsigned index = first;
    for (int i = 0; i < count * 3; ++i) {
        // Writing runs on past colour 255 to colour 0: with first 255 and count 2, the second
        // colour starts at (765 + 3) % 768 = 0. The mask keeps the DAC's 6 bits.
        run_.dac[(index * 3 + static_cast<unsigned>(i)) % DAC_BYTES] = rgb[i] & 0x3F;
    }
}

void Host::trace_effect(const char* entry_name) {
    player_.effect_began(entry_name, run_.retrace_count);
    const MusicPosition p = get_music_position();
    trace("effect %s %d %d", entry_name, p.order, p.row);
}

// The state must be fresh before begin_run() sets the goal. screen_opened_ is left alone so the
// window stays, and restarted_ keeps the start-up lines from being printed twice.
void Host::restart(uint64_t retrace) {
    run_ = ShowRun(options_, *link_);
    music_.reset();
    restarted_ = true;
    player_.begin_run(retrace);
}

void Host::keyboard_event(uint8_t code) {
    if (!run_.keyboard_installed) return;
    trace("key %d", code);
    run_.keyboard_port = code;
    // The top bit marks a release: 129 clears key_down[1] but leaves last_key, so a short tap is
    // still seen by code that looks later.
    if (code & 0x80) {
        run_.key_down[code & 0x7F] = 0;
    } else {
        run_.key_down[code] = 1;
        run_.last_key = code;
    }
}

// The count goes up first, so a key set for retrace 5 arrives as the count becomes 5. Keys are
// delivered during a seek too, but no frame is written then. A key due before the keyboard handler
// is installed is passed over and does not come again.
void Host::on_retrace() {
    const uint64_t count = ++run_.retrace_count;
    player_.retraced(count);
    const std::vector<KeyEvent>& keys = options_.key_events;
    while (run_.next_key_event < keys.size() && keys[run_.next_key_event].retrace <= count)
        keyboard_event(keys[run_.next_key_event++].code);
    if (!player_.seeking()) frames_.retrace(count, run_.screen.data(), run_.dac);
}
