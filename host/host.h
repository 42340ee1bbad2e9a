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
#include "host/frame_files.h"
#include "host/host_options.h"
#include "host/music_stream.h"
#include "host/player.h"
#include "host/timeline.h"
#include "host/trace_log.h"

// Thrown to end the program; caught in main (or a test) after the host has
// cleaned up, so every end unwinds.
struct ProgramExit {
    int code;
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
    void credit_retraces(uint32_t ticks) { run_.retrace_credit += ticks; }
    // Plays the music again from its start, unheard and at once, moved as
    // `steps` move it on the virtual clock; it is then where the show has it
    // when the steps end, its next tick as near as there.
    void replay_music(std::span<const MusicStep> steps);

    // --- VGA ---
    uint8_t* screen() { return run_.screen.data(); }
    // The DAC port sequence: index to 0x3C8, then count × (r, g, b) to 0x3C9.
    void write_dac(uint8_t first, const uint8_t* rgb, int count);
    const uint8_t* dac() const { return run_.dac; }
    static uint8_t dac_to_8bit(uint8_t c) { return ::dac_to_8bit(c); }

    // --- keyboard: what the handler keeps ---
    // The make code of the most recent press.
    uint8_t last_key() const { return run_.last_key; }
    // 1 while the key of make code `code` (0..127) is held.
    uint8_t key_down(uint8_t code) const { return run_.key_down[code & 0x7F]; }
    // The last code the keyboard sent (its data port, 0x60).
    uint8_t keyboard_port() const { return run_.keyboard_port; }
    // The one write the system makes: an effect forgets the key that ended it.
    void clear_last_key() { run_.last_key = 0; }
    // One key event as the handler takes it (a raw set-1 code: make, or
    // make | 0x80 for a release); ignored until the handler is installed.
    void keyboard_event(uint8_t code);

    // --- the player (host/player.h) ---
    // The show's parts, for the player's keys and the window's title; none
    // (the default) when one segment plays alone, which has no seeking.
    void set_timeline(ShowTimeline timeline) { player_.set_timeline(std::move(timeline)); }
    const ShowTimeline& timeline() const { return player_.timeline(); }
    ShowMoment moment() const { return player_.moment(run_.retrace_count); }
    // A viewer's request, as a back end hands it over (taken at the next poll).
    void request(const PlayerRequest& request) { player_.request(request); }
    bool paused() const { return player_.paused(); }
    // Makes everything one run of the show holds afresh (allocation stack,
    // screen, colours, keyboard, music) for running it again from its start,
    // unseen up to retrace `retrace`, where the back end takes it on (at once for 0).
    void restart(uint64_t retrace);
    // --loop: whether the show's end (and nothing else: not a closed window,
    // a message or a signal) begins it again, by throwing ShowRestart{0, true}.
    void loop_at_end(bool loop) { loop_at_end_ = loop; }
    // Whether the show runs unseen towards a seek's moment.
    bool seeking() const { return player_.seeking(); }
    // Whether nobody will see the frame a pass draws now: the show runs
    // unseen towards a moment further on than a drawn frame stays shown
    // (FRAME_SHOWN_RETRACES). The effects then skip the drawing, never the
    // work a later frame, colour, cue or sound depends on.
    virtual bool frame_unseen() const { return player_.frame_unseen(run_.retrace_count); }

    // --- tracing ---
    void trace_effect(const char* entry_name);
    uint64_t retrace_count() const { return run_.retrace_count; }
    const AllocationStack& allocation_stack() const { return run_.stack; }
    std::ostream& console() { return *console_; }

    // The back end Host runs on, and the music as it plays it (for tools
    // and tests that watch them; the system uses the services above).
    Backend& backend() { return *backend_; }
    MusicStream& music() { return music_; }

private:
    class Link;

    // Everything one run of the show holds: a restart makes it afresh, by
    // assignment. (The music keeps its own: its lock is an audio thread's too.)
    struct ShowRun {
        ShowRun(const HostOptions& options, BackendHost& link)
            : stack(options.memory, options.fail_alloc), screen(SCREEN_BYTES, 0), player(link) {}
        AllocationStack stack;
        std::vector<uint8_t> screen;
        uint8_t dac[DAC_BYTES] = {};
        bool timer_installed = false;
        bool keyboard_installed = false;
        uint64_t retrace_count = 0;
        uint64_t returned_count = 0;  // at wait_for_retrace's last return
        uint64_t retrace_credit = 0;
        size_t next_key_event = 0;
        uint8_t last_key = 0;
        uint8_t key_down[128] = {};
        uint8_t keyboard_port = 0;
        std::optional<uint32_t> failed_request;  // the last block request, when it failed
        PlayerRun player;
    };

    // A retrace happened: counts it, delivers the scripted keys due and
    // writes the requested frame.
    void on_retrace();
    // After the back end's poll: its requests taken, a signal's end.
    void after_poll();
    // Stops the music as the program ends: what is still heard ramps to
    // silence before the output ends.
    void end_music();
    // A trace line, unless the show runs unseen towards a seek's moment
    // (the moments it passes over are not the run's).
    void trace(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The first regular file of that name along the data lookup, "" if none;
    // `cause` then names what was found instead, if anything.
    std::string find_file(const std::string& name, std::string& cause) const;
    // Why a block of `size` bytes was refused, for a Cause: line.
    std::string shortage_cause(uint32_t size) const;

    HostOptions options_;
    std::ostream* console_;
    TraceLog trace_;
    FrameFiles frames_;
    MusicStream music_;
    std::string module_name_;
    bool exiting_ = false;
    bool restarted_ = false;      // a run after the first: its start-up lines were said already
    bool loop_at_end_ = false;    // --loop: the show\'s end begins it again
    bool screen_opened_ = false;
    // The back end goes last, while what it calls back into still exists.
    std::unique_ptr<Link> link_;
    ShowRun run_;
    std::unique_ptr<Backend> backend_;
    ShowPlayer player_;
};

// No window can be opened; what() says why.
struct NoDisplay : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Makes the back end the options ask for: the virtual one with --fast, the
// real-time one otherwise (NoDisplay when there is no display to show it).
std::unique_ptr<Host> make_host(const HostOptions& options);
