// The seam between Host and a platform. A back end (a window and a sound
// device, a virtual clock, a browser page) implements Backend; Host keeps
// everything else: the services the system calls, the allocation stack, the
// screen and colour table, the keyboard state, the trace and the music.
//
// Plugging one in: Host(options, std::make_unique<MyBackend>()) runs the show
// on it (the virtual back end, host/virtual/, is the smallest). The program
// picks its back end from the host options in make_host() (host/make_host.cpp):
// --fast the virtual one, otherwise the window; a new one gets its option there.
//
// What Host asks of a back end, in this order:
//   start(host)       once, first: keep `host`, the only way back in
//   music_heard()     whether anything will hear the music. If not, Host has
//                     it rendered as silence, which is cheaper; it must still
//                     be rendered tick by tick, since the position the show
//                     waits for moves only as ticks are rendered
//   sound_description()  one line for the console about the sound output
//   open_screen()     mode 13h is set: open the window or canvas
// Then, while the show runs:
//   wait_retrace()    block until the next retrace; call host.retrace() once for
//                     every retrace that passed, the last being the one waited
//                     for; keep the music rendered up to then
//   idle()            a waiting loop polls the music: let about 1 ms pass (or
//                     less, up to the next retrace or music tick, which is all
//                     that can change what the poll sees), calling
//                     host.retrace() for the retraces in it and keeping the
//                     music rendered; nothing else (Host presents and polls)
//   present()         after every wait_retrace(), and after an idle() in which
//                     a retrace passed: show host.screen() through host.dac()
//                     if either changed since last shown. This is the frame's
//                     one route: a back end reads both from `host`, there and
//                     whenever it redraws (an exposed window)
//   poll_events()     after every present(), and after every idle(): host.key()
//                     per key, host.close() when the window was closed, and
//                     the player's keys, which the show never sees:
//                     host.seek() (which may restart the show and not
//                     return, as close() does) and pausing, which the back
//                     end keeps itself: its clock and its sound stop until
//                     it returns from poll_events() again
//   music_started()   once, when the music plays from its first tick: begin
//                     taking it; a lockstep clock renders the tick due at once,
//                     so the position already reads order 0, row 1
//   heard_position()  at any time: the music's position as heard now (what the
//                     effects see)
//   music_replayed(s) one segment played alone: the music was moved on unheard
// The player (a seek, or the start at a moment): Host runs the show unseen on
// a lockstep clock of its own, without calling the clock, the picture or the
// input of the back end, then hands it on:
//   suspend()         before a seek: stop taking the music (an audio device
//                     stops pulling it) and hold the picture as it is
//   resume(landing)   the show has just reached retrace landing.retrace of the
//                     whole show: count on from there (the next retrace one
//                     period from now; a lockstep clock stands at sample
//                     landing.now) and take the music on from its sample
//                     landing.music, which the stream hands out next (if it
//                     has started by then); present() and poll_events() follow.
//                     A real-time back end takes nothing of the music before
//                     its next wait_retrace() or idle(): until then another
//                     seek can go on from here exactly
// At the program's end, whatever ends it (the show, a message, a closed window,
// a signal):
//   finish_music(n)   if the music played: its stop ramp ends at sample n
//   stop()            once: end the output (close files, flush a recording)
//   close_screen()    back to the text mode. It also comes alone before a
//                     message is printed, and then again after stop(): a back
//                     end closes once and takes the second call as done.
// Everything is called on the show's thread. A back end may return to its
// event loop only inside wait_retrace() and idle() (a browser back end
// suspends there with Asyncify), and in poll_events() while paused: nothing
// else of the show runs meanwhile.
// host.close() never returns: it runs the end above and throws ProgramExit
// through the back end's poll_events(), so the back end holds no lock there
// and leaves nothing half done when it calls it (nor host.seek(), which
// throws ShowRestart when the show must start again to get there).
//
// The music: Host owns the player and its lock. A back end takes the sound
// through BackendHost in one of two ways:
//   - in lockstep with its clock (virtual, browser): render_music_tick() for
//     every tick that has begun by the sample its clock stands at, so that
//     cues come on the same retrace every run; the position the music
//     reports is then music_position(), or, when the samples reach the
//     listener later (a queue to an audio thread), music_heard_at(s) with s
//     the sample being heard;
//   - pulled by an audio device's callback (SDL): pull_music() fills the
//     device's buffer, and music_heard_at(s) turns the sample being heard
//     into the position; without a device the back end pulls the same
//     samples at the same pace into nothing.
// Samples are counted from the first that render_music_tick() or
// pull_music() handed out, silence included; music_pulled() is that count.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/audio.h"
#include "core/screen.h"
#include "host/timeline.h"

constexpr int DAC_BYTES = 256 * 3;

// 6-bit DAC intensity (0..63) to 8 bits, as the VGA's converter shows it.
constexpr uint8_t dac_to_8bit(uint8_t c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); }

// Where a seek hands the show on to the back end.
struct Landing {
    uint64_t retrace;  // of the whole show, just happened
    uint64_t now;      // the lockstep clock's sample: retrace_sample(retrace), or a little after in an idle
    uint64_t music;    // the music's next sample to play (the stream's count)
};

// What Host offers its back end.
class BackendHost {
public:
    // --- the clock ---
    // A retrace happened: Host counts it, delivers the scripted keys due and
    // writes the frame asked for (--frames). Called by the back end only.
    virtual void retrace() = 0;
    // The retraces counted so far.
    virtual uint64_t retrace_count() const = 0;

    // --- the picture ---
    // The screen: SCREEN_BYTES palette indices, rows of SCREEN_WIDTH from the top.
    virtual const uint8_t* screen() const = 0;
    // The colour table: 256 × (r, g, b), 6 bits each (dac_to_8bit for 8).
    virtual const uint8_t* dac() const = 0;

    // --- input ---
    // A key from the keyboard as a raw set-1 code: the make code on a press,
    // make | 0x80 on its release (Escape: 1 and 129). No repeats.
    virtual void key(uint8_t code) = 0;
    // The window was closed: ends the program with code 0 (does not return;
    // the end calls back into finish_music, close_screen and stop).
    [[noreturn]] virtual void close() = 0;

    // --- the music (these lock: callable from an audio thread) ---
    // Renders the next tick (interleaved stereo 16-bit, room for
    // MUSIC_MAX_TICK_FRAMES frames) and returns its frames; 0 while the
    // music does not play (before start, after its stop ramp).
    virtual int render_music_tick(int16_t* out) = 0;
    // Fills exactly `frames` frames, rendering ticks as needed (the rest of
    // a tick is kept for the next call); silence while the music does not
    // play. Returns the number of the first sample written.
    virtual uint64_t pull_music(int16_t* out, int frames) = 0;
    // Samples handed out so far by render_music_tick and pull_music.
    virtual uint64_t music_pulled() = 0;
    // The position after the last tick rendered (the mixer's).
    virtual MusicPosition music_position() = 0;
    // The position while sample `sample` is heard; after a seek, the position
    // a seek reports until the new order is heard.
    virtual MusicPosition music_heard_at(uint64_t sample) = 0;
    // True from start_music until the program's end.
    virtual bool music_playing() = 0;

    // Where lines for the user go (the console), e.g. "Screenshot: FILE".
    virtual std::ostream& console() = 0;

    // --- the player ---
    // The show's parts (none when one segment plays alone: no seeking then).
    virtual const ShowTimeline& timeline() const = 0;
    // The part playing and the moment of the whole show on the screen.
    virtual ShowMoment moment() const = 0;
    // Goes to retrace `retrace` of the whole show (clamped to it): the show
    // as it is there on the virtual clock. Returns once it is there, or
    // throws ShowRestart (host/host.h) when it must start again for it.
    virtual void seek(uint64_t retrace) = 0;

protected:
    ~BackendHost() = default;
};

class Backend {
public:
    virtual ~Backend() = default;

    // --- start and stop ---
    virtual void start(BackendHost& host) = 0;
    // Ends the output: the last call before the program's end.
    virtual void stop() {}

    // --- the picture ---
    virtual void open_screen() {}
    virtual void close_screen() {}
    // Shows host.screen() through host.dac() at 4:3 (see the order above); a
    // back end skips unchanged frames itself.
    virtual void present() = 0;

    // --- the clock ---
    // The retrace clock runs at 25.175 MHz / (800 × 449) ≈ 70.086 Hz
    // (core/timing.h); retrace k falls on sample retrace_sample(k).
    virtual void wait_retrace() = 0;
    virtual void idle() = 0;

    // --- input ---
    virtual void poll_events() {}

    // --- the sound ---
    virtual bool music_heard() const = 0;
    virtual std::string sound_description() = 0;
    virtual void music_started() = 0;
    virtual MusicPosition heard_position() = 0;
    // The music's stop ramp has been asked for; it ends at sample `ramp_end`
    // of the music's count. Lockstep back ends render the rest now; a device
    // waits (bounded) until it has been heard.
    virtual void finish_music(uint64_t ramp_end) = 0;
    // Playing one segment alone, the music was replayed unheard to where the
    // show has it: on a lockstep clock its next tick is due `samples` after
    // the next retrace (before it when negative). Real-time back ends ignore it.
    virtual void music_replayed(int64_t samples) { (void)samples; }

    // --- the player (see the order above) ---
    virtual void suspend() {}
    virtual void resume(const Landing& landing) = 0;
};
