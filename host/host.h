// The platform layer: the extender's services by their own names, the
// allocation stack, the VGA screen and colour table, the keyboard state and
// the music. The system's code sees only this interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/allocation_stack.h"
#include "host/host_options.h"
#include "host/music.h"

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;

// Thrown to end the program; caught in main (or a test) after the host has
// cleaned up, so every end unwinds.
struct ProgramExit {
    int code;
};

// One way the show moves the music on, as replay_music follows it.
struct MusicStep {
    enum Kind : uint8_t {
        Wait,    // `value` retraces pass
        PlayTo,  // until order `value`, tested after every retrace (an effect's cue)
        PollTo,  // until order `value` or later, polled every millisecond (the title's waits)
        Seek,    // seek_music(`value`, 0)
    } kind;
    int value;
};

class Host {
public:
    explicit Host(const HostOptions& options);
    virtual ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // --- services ---
    [[noreturn]] void quit_with_message(const char* message);  // up to its '$', code page 437
    void install_retrace_timer(int mode);
    void install_keyboard_handler(int mode);
    // 0 here; a Windows build would report 4 (and the system refuses it).
    virtual int detect_windows();
    // The whole file in a new block; a missing or unloadable file ends the
    // program with "File Not Found : NAME". `size` receives the file's length.
    uint8_t* load_file(const char* name, uint32_t* size = nullptr);
    uint32_t wait_for_retrace();
    void init_sound(int a, int b);
    bool load_module(int options, int rate, const char* name);
    // The show waits for orders 0..last_order in sequence: a loaded module
    // whose play order does not get there is dropped with one line saying
    // why, and the silent clock keeps time. False when no module plays.
    bool require_music_cues(int last_order);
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
    static uint8_t dac_to_8bit(uint8_t c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); }

    // --- keyboard, written by the handler ---
    uint8_t last_key = 0;
    uint8_t key_down[128] = {};
    uint8_t keyboard_port = 0;

    // --- tracing ---
    void trace_effect(const char* entry_name);
    uint64_t retrace_count() const { return retrace_count_; }
    const AllocationStack& allocation_stack() const { return stack_; }
    std::ostream& console() { return *console_; }

protected:
    // Back-end hooks.
    // Advance to the next retrace (calling on_retrace for every retrace that
    // passes, the last being the one waited for) and show the screen.
    virtual void next_retrace() = 0;
    virtual void idle_step() = 0;
    // The position the effects see now.
    virtual MusicPosition heard_position() = 0;
    // One line about the sound device found.
    virtual std::string detect_sound() = 0;
    virtual void on_start_music() {}
    // After a seek was requested, with music_mutex_ held.
    virtual void on_seek_music() {}
    // After replay_music, with music_mutex_ held: the next tick is due
    // `samples` after the next retrace (before it when negative).
    virtual void on_music_replayed(int64_t samples) { (void)samples; }
    virtual void open_screen() {}
    virtual void close_screen() {}

    // Called by the back end when a retrace happens: counts it, delivers the
    // scripted keys due and writes the requested frame.
    void on_retrace();
    // A key event from the keyboard (scripted or real).
    void key_event(uint8_t code);
    // Stops the music as the program ends: what is still heard ramps to
    // silence (MusicPlayer::stop) before the output ends.
    virtual void end_music();
    // Ends the back end's output (recording) before the program ends.
    virtual void finish() {}

    void trace(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    HostOptions options_;
    std::ostream* console_;
    MusicPlayer music_;
    std::mutex music_mutex_;  // the real back end renders on the audio thread
    bool timer_installed_ = false;
    bool keyboard_installed_ = false;
    bool music_started_ = false;
    std::string module_name_;

private:
    // The first regular file of that name along the data lookup, "" if none;
    // `cause` then names what was found instead, if anything.
    std::string find_file(const std::string& name, std::string& cause) const;
    void write_frame_png(uint64_t retrace);
    // Why a block of `size` bytes was refused, for a Cause: line.
    std::string shortage_cause(uint32_t size) const;

    AllocationStack stack_;
    std::vector<uint8_t> screen_;
    uint8_t dac_[768] = {};
    uint64_t retrace_count_ = 0;
    uint64_t returned_count_ = 0;
    uint64_t retrace_credit_ = 0;
    size_t next_key_event_ = 0;
    std::FILE* trace_ = nullptr;
    bool exiting_ = false;
    std::optional<uint32_t> failed_request_;  // the last block request, when it failed
};

// No window can be opened; what() says why.
struct NoDisplay : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Makes the back end the options ask for: the virtual one with --fast, the
// real-time one otherwise (NoDisplay when there is no display to show it).
std::unique_ptr<Host> make_host(const HostOptions& options);
