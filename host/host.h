// The platform layer: the extender's services by their own names, the
// allocation stack, the VGA screen and colour table, the keyboard state and
// the music, on one back end (host/backend.h). The system's code sees only
// this interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/allocation_stack.h"
#include "host/backend.h"
#include "host/host_options.h"
#include "host/lockstep_clock.h"
#include "host/music_stream.h"
#include "host/timeline.h"

// Thrown to end the program; caught in main (or a test) after the host has
// cleaned up, so every end unwinds.
struct ProgramExit {
    int code;
};

// Thrown by a seek that must run the show again from its start: the program
// catches it, calls Host::restart(retrace) and runs the show again.
struct ShowRestart {
    uint64_t retrace;
};


class Host {
public:
    // Host on `backend`, which it starts at once and owns.
    Host(const HostOptions& options, std::unique_ptr<Backend> backend);
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // --- services ---
    [[noreturn]] void quit_with_message(const char* message);  // up to its '$', code page 437
    void install_retrace_timer(int mode);
    void install_keyboard_handler(int mode);
    // 0 on every system, Windows too: the program runs natively, never in a
    // DOS box under Windows (which would report 4, and the system refuses).
    virtual int detect_windows();
    // The whole file in a new block; a missing or unloadable file ends the
    // program with "File Not Found : NAME". `size` receives the file's length.
    uint8_t* load_file(const char* name, uint32_t* size = nullptr);
    uint32_t wait_for_retrace();
    void init_sound(int a, int b);
    bool load_module(int options, int rate, const char* name);
    // The show waits for orders 0..last_order in sequence, and for the row
    // counter `row_cue.row` at an order from `row_cue.order` on: a loaded
    // module whose play does not get there is dropped with one line saying
    // why, and the silent clock keeps time. False when no module plays.
    bool require_music_cues(int last_order, MusicPosition row_cue);
    void start_music();
    void set_music_volume(int volume);
    MusicPosition get_music_position();
    void seek_music(int order, int row);
    AllocResult allocate_block(uint32_t size);
    void free_last_block();
    void set_mode_13h();
    [[noreturn]] void exit_program(int code);

    // Between polls of a waiting loop: the real back end sleeps about 1 ms,
    // the virtual one advances its clock 1 ms.
    void idle();

    // For playing one segment alone. The next wait_for_retrace reports
    // `ticks` retraces more than have passed, as if the segments before had
    // run.
    void credit_retraces(uint32_t ticks) { retrace_credit_ += ticks; }
    // Plays the music again from its start, unheard and at once, moved as
    // `steps` move it on the virtual clock; it is then where the show has it
    // when the steps end, its next tick as near as there.
    void replay_music(std::span<const MusicStep> steps);

    // --- VGA ---
    uint8_t* screen() { return screen_.data(); }
    // The DAC port sequence: index to 0x3C8, then count × (r, g, b) to 0x3C9.
    void write_dac(uint8_t first, const uint8_t* rgb, int count);
    const uint8_t* dac() const { return dac_; }
    static uint8_t dac_to_8bit(uint8_t c) { return ::dac_to_8bit(c); }

    // --- keyboard: what the handler keeps ---
    // The make code of the most recent press.
    uint8_t last_key() const { return last_key_; }
    // 1 while the key of make code `code` (0..127) is held.
    uint8_t key_down(uint8_t code) const { return key_down_[code & 0x7F]; }
    // The last code the keyboard sent (its data port, 0x60).
    uint8_t keyboard_port() const { return keyboard_port_; }
    // The one write the system makes: an effect forgets the key that ended it.
    void clear_last_key() { last_key_ = 0; }
    // One key event as the handler takes it (a raw set-1 code: make, or
    // make | 0x80 for a release); ignored until the handler is installed.
    void keyboard_event(uint8_t code);

    // --- the player (host/timeline.h) ---
    // The show's parts, for the player's keys and the window's title; none
    // (the default) when one segment plays alone, which has no seeking.
    void set_timeline(ShowTimeline timeline) { timeline_ = std::move(timeline); }
    const ShowTimeline& timeline() const { return timeline_; }
    ShowMoment moment() const;
    // Goes to retrace `retrace` of the whole show: on from here when the show
    // has run on the seek's lockstep clock alone since it last started or
    // landed (a seek asked for as another lands), else by throwing ShowRestart.
    void seek(uint64_t retrace);
    // Makes everything the show holds afresh (allocation stack, screen,
    // colours, keyboard, music) for running it again from its start, unseen
    // on a lockstep clock up to retrace `retrace`, where the back end takes
    // it on (at once for 0).
    void restart(uint64_t retrace);
    // Whether the show runs unseen towards a seek's moment.
    bool seeking() const { return seeking_; }
    // Whether nobody will see the frame a pass draws now: the show runs
    // unseen towards a moment further on than a drawn frame stays shown
    // (FRAME_SHOWN_RETRACES). The effects then skip the drawing, never the
    // work a later frame, colour, cue or sound depends on.
    virtual bool frame_unseen() const;

    // --- tracing ---
    void trace_effect(const char* entry_name);
    uint64_t retrace_count() const { return retrace_count_; }
    const AllocationStack& allocation_stack() const { return stack_; }
    std::ostream& console() { return *console_; }

    // The back end Host runs on, and the music as it plays it (for tools
    // and tests that watch them; the system uses the services above).
    Backend& backend() { return *backend_; }
    MusicStream& music() { return music_; }

private:
    class Link;

    // A retrace happened: counts it, delivers the scripted keys due and
    // writes the requested frame.
    void on_retrace();
    // Stops the music as the program ends: what is still heard ramps to
    // silence before the output ends.
    void end_music();
    void trace(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The first regular file of that name along the data lookup, "" if none;
    // `cause` then names what was found instead, if anything.
    std::string find_file(const std::string& name, std::string& cause) const;
    void write_frame_png(uint64_t retrace);
    // Runs the show unseen from here up to retrace `target` (the trace, the
    // frames and the console's start-up lines are left out meanwhile).
    void begin_seek(uint64_t target);
    // The seek's moment has come: the back end takes the show on.
    void land();
    // The clock the show runs on now: the back end's, or the seek's.
    void clock_wait();
    void clock_idle();
    // Why a block of `size` bytes was refused, for a Cause: line.
    std::string shortage_cause(uint32_t size) const;

    HostOptions options_;
    std::ostream* console_;
    MusicStream music_;
    bool timer_installed_ = false;
    bool keyboard_installed_ = false;
    std::string module_name_;
    AllocationStack stack_;
    std::vector<uint8_t> screen_;
    uint8_t dac_[DAC_BYTES] = {};
    uint64_t retrace_count_ = 0;
    uint64_t returned_count_ = 0;
    uint64_t retrace_credit_ = 0;
    size_t next_key_event_ = 0;
    uint8_t last_key_ = 0;
    uint8_t key_down_[128] = {};
    uint8_t keyboard_port_ = 0;
    std::FILE* trace_ = nullptr;
    bool exiting_ = false;
    // Last: the back end goes first, while what it calls back into still exists.
    std::unique_ptr<Link> link_;
    std::unique_ptr<Backend> backend_;
    std::optional<uint32_t> failed_request_;  // the last block request, when it failed

    // The player.
    ShowTimeline timeline_;
    LockstepClock seek_clock_;
    bool seeking_ = false;
    bool landing_ = false;      // the seek's moment came in the clock's last step
    uint64_t seek_target_ = 0;
    // The seek's clock holds the show as it stands: it has run on it alone
    // since it started or last landed, so a seek forward can go on from here.
    bool exact_ = true;
    bool restarted_ = false;    // a run after the first: its start-up lines were said already
    bool screen_opened_ = false;
    size_t part_ = SIZE_MAX;    // the part playing (SIZE_MAX before the first)
    uint64_t part_began_ = 0;   // the retrace at which it began here
};

// No window can be opened; what() says why.
struct NoDisplay : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Makes the back end the options ask for: the virtual one with --fast, the
// real-time one otherwise (NoDisplay when there is no display to show it).
std::unique_ptr<Host> make_host(const HostOptions& options);
