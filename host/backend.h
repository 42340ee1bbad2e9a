// The seam between Host and a platform. A back end (a window and a sound
// device, a virtual clock, a browser page) implements Backend; Host keeps
// everything else: the services the system calls, the allocation stack, the
// screen and colour table, the keyboard state, the player, the trace and the
// music. Host(options, std::make_unique<MyBackend>()) runs the show on one
// (host/virtual/ is the smallest); make_host() picks it from the options.
//
// Each call's guarantee stands beside it, true of every back end. Everything
// is called on the show's thread; a back end returns to its own event loop
// only inside wait_retrace(), idle() and hold() (a browser back end suspends
// there). No call of BackendHost throws but close(), which never returns: a
// back end calls it last in poll_events() or hold(), holding no lock.
//
// The sound reaches a back end in one of two ways: in lockstep with its
// clock (virtual, browser), render_music_tick() for every tick begun by the
// sample its clock stands at; or pulled by an audio device's callback (SDL),
// pull_music(). Samples count from the first either handed out.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/audio.h"
#include "core/screen.h"
#include "host/colour_table.h"
#include "host/timeline.h"

// Where a seek hands the show on to the back end.
struct Landing {
    uint64_t retrace;  // of the whole show, just happened
    uint64_t now;      // the lockstep clock's sample: retrace_sample(retrace), or a little after in an idle
    uint64_t music;    // the music's next sample to play (the stream's count)
};

// What Host offers its back end.
class BackendHost {
public:
    // --- the clock: only inside wait_retrace() and idle() ---
    // A retrace happened: Host counts it, delivers the scripted keys due and
    // writes the frame asked for (--frames).
    virtual void retrace() = 0;
    virtual uint64_t retrace_count() const = 0;

    // --- the picture: SCREEN_BYTES palette indices, rows from the top, and
    // the colour table of 256 × (r, g, b) at 6 bits (host/colour_table.h) ---
    virtual const uint8_t* screen() const = 0;
    virtual const uint8_t* dac() const = 0;

    // --- input: only inside poll_events() and hold() ---
    // A key of the show as a raw set-1 code: the make code on a press, make |
    // 0x80 on its release (Escape: 1 and 129). No repeats, and none of the
    // player's keys: a back end keeps both halves of those.
    virtual void key(uint8_t code) = 0;
    // A viewer's request: taken after poll_events() or hold() returns.
    virtual void request(const PlayerRequest& request) = 0;
    // A viewer's settings, at once: whether the show's end begins it again
    // (--loop), and the music's stereo width, 0 (mono) to 100 (--stereo).
    virtual void loop_at_end(bool loop) = 0;
    virtual void set_stereo(int percent) = 0;
    // The window was closed: ends the program with code 0 (runs the end,
    // which calls finish_music, stop and close_screen, then throws ProgramExit).
    [[noreturn]] virtual void close() = 0;

    // --- the music (these lock: callable from an audio thread) ---
    // The next tick (interleaved stereo 16-bit, room for MUSIC_MAX_TICK_FRAMES
    // frames); returns its frames, 0 while the music does not play.
    virtual int render_music_tick(int16_t* out) = 0;
    // Exactly `frames` frames, silence while the music does not play; returns
    // the number of the first sample written.
    virtual uint64_t pull_music(int16_t* out, int frames) = 0;
    virtual uint64_t music_pulled() = 0;
    // The position after the last tick rendered (the mixer's).
    virtual MusicPosition music_position() = 0;
    // The position while sample `sample` is heard.
    virtual MusicPosition music_heard_at(uint64_t sample) = 0;
    // From start_music until the program's end.
    virtual bool music_playing() = 0;

    // Where lines for the user go, e.g. "Screenshot: FILE".
    virtual std::ostream& console() = 0;

    // --- what the player shows ---
    // The parts (none when one segment plays alone).
    virtual const ShowTimeline& timeline() const = 0;
    // The part whose picture is on the screen and its moment of the whole show.
    virtual ShowMoment moment() const = 0;
    virtual bool paused() const = 0;

protected:
    ~BackendHost() = default;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Once, first: keep `host`, the only way back in.
    virtual void start(BackendHost& host) = 0;
    // Once, last but close_screen(): end the output (close files, flush a recording).
    virtual void stop() {}

    // --- the picture ---
    // Mode 13h is set: open the window or canvas (once; a run again keeps it).
    virtual void open_screen() {}
    // Back to the text mode; before a message and after stop(): a second call is done.
    virtual void close_screen() {}
    // After every wait_retrace(), and after an idle() in which a retrace
    // passed: show screen() through dac() if either changed since last shown.
    virtual void present() = 0;

    // --- the clock: 25.175 MHz / (800 × 449) ≈ 70.086 Hz (core/timing.h) ---
    // Block until the next retrace; call host.retrace() for every retrace
    // that passed, the last being this one; keep the music rendered up to it.
    virtual void wait_retrace() = 0;
    // A waiting loop polls the music: let about 1 ms pass (or less, up to the
    // next retrace or music tick), calling host.retrace() for the retraces in
    // it and keeping the music rendered.
    virtual void idle() = 0;

    // --- input ---
    // After every present() and idle(): hand over what came (keys, requests,
    // a close) without waiting.
    virtual void poll_events() {}
    // Paused (after pause(true)), with nothing asked: wait for the viewer, up
    // to about 250 ms, handing over what comes as poll_events() does; the
    // picture holds (an exposed window is redrawn).
    virtual void hold() {}

    // --- the sound ---
    // Whether anything hears the music (if not, Host renders silence, which
    // is cheaper, tick by tick still: the position moves only so).
    virtual bool music_heard() const = 0;
    // One line for the console about the sound output.
    virtual std::string sound_description() = 0;
    // Once, when the music plays from its first tick: take it from now on.
    virtual void music_started() = 0;
    // At any time: the position as heard now (what the effects see).
    virtual MusicPosition heard_position() = 0;
    // The stop ramp ends at sample `ramp_end` of the music's count: a lockstep
    // back end renders the rest now, a device waits (bounded) until heard.
    virtual void finish_music(uint64_t ramp_end) = 0;
    // One segment alone: the music was moved on unheard; on a lockstep clock
    // its next tick is due `samples` after the next retrace.
    virtual void music_replayed(int64_t samples) { (void)samples; }

    // --- the player ---
    // The clock and the sound stop where they are (true), or go on from
    // there with no catch-up (false); the title or page says so.
    virtual void pause(bool paused) { (void)paused; }
    // A seek begins: the show runs unseen on Host's own clock, without this
    // back end's clock, picture or input, until resume(). Stop taking the
    // music; hold the picture as it is.
    virtual void suspend() {}
    // The show has just reached retrace landing.retrace of the whole show:
    // count on from there (the next retrace one period from now; a lockstep
    // clock stands at landing.now) and take the music on from its sample
    // landing.music from the next wait_retrace() or idle() on. present() and
    // poll_events() follow.
    virtual void resume(const Landing& landing) = 0;
    // The requests taken asked for nowhere to go (no part after the last).
    virtual void stayed() {}
};
