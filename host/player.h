// The player around the show: pause, the moves (±10 s, the parts, the
// beginning, a frame on and back), seeks with their landings, and the part
// playing. Back ends hand it requests as data (BackendHost::request) from
// their poll; Host has it take them all after poll_events() returns, in
// Host's own wait or idle, the only place a restart is thrown from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/timing.h"
#include "host/backend.h"
#include "host/lockstep_clock.h"
#include "host/music_stream.h"
#include "host/timeline.h"

// Thrown by a seek that must run the show again from its start, and by the
// show's end when it loops: the program catches it, calls
// Host::restart(retrace) and runs the show again.
struct ShowRestart {
    uint64_t retrace;
    bool loop = false;  // the show ended and begins again (--loop)
};

// What one run of the show holds of the player (made afresh with the run).
struct PlayerRun {
    explicit PlayerRun(BackendHost& host) : clock(host) {}
    // A seek runs the show unseen on this clock of its own up to its target.
    LockstepClock clock;
    bool seeking = false;
    bool landing = false;  // the target came in the clock's last step
    uint64_t target = 0;
    // The seek's clock holds the show as it stands: it has run on it alone
    // since it started or last landed, so a seek forward can go on from here.
    bool exact = true;
    size_t part = SIZE_MAX;    // the part whose effect runs (SIZE_MAX before the first)
    uint64_t part_entered = 0;  // the retrace at which it began here
};

class ShowPlayer {
public:
    // Works on `run`, which Host makes afresh for every run of the show.
    ShowPlayer(PlayerRun& run, Backend& backend, MusicStream& music)
        : run_(run), backend_(backend), music_(music) {}

    // The parts (none: one segment alone, which has no seeking).
    void set_timeline(ShowTimeline timeline) { timeline_ = std::move(timeline); }
    const ShowTimeline& timeline() const { return timeline_; }

    // --- from the back end ---
    // Queued until Host takes them; past QUEUE requests between two takes
    // (no viewer presses that many keys in a retrace) the rest are dropped.
    static constexpr size_t QUEUE = 64;
    void request(const PlayerRequest& request);
    bool paused() const { return paused_; }

    // --- the clock the show runs on: the back end's, or a seek's ---
    bool seeking() const { return run_.seeking; }
    // Whether nobody will see the frame a pass draws at retrace `count`: the
    // show runs unseen towards a moment further on than a drawn frame stays
    // shown (FRAME_SHOWN_RETRACES, core/timing.h).
    bool frame_unseen(uint64_t count) const {
        return run_.seeking && run_.target > count + FRAME_SHOWN_RETRACES;
    }
    void wait_retrace();
    void idle();
    // Host has counted retrace `count`.
    void retraced(uint64_t count);
    MusicPosition heard_position() { return run_.seeking ? run_.clock.heard_position() : backend_.heard_position(); }
    void music_started();
    void finish_music(uint64_t ramp_end);

    // --- the part playing ---
    void effect_began(const char* entry, uint64_t count);
    ShowMoment moment(uint64_t count) const;

    // After poll_events(): takes every request in order, each move from the
    // target of the one before, then goes there with one landing; held here
    // while paused. Throws ShowRestart when the show must start again.
    void serve(uint64_t count);
    // A run begins: unseen up to retrace `retrace`, or on the back end at once (0).
    void begin_run(uint64_t retrace);

private:
    void begin_seek(uint64_t target);
    void go_to(uint64_t target, uint64_t count);
    void land();
    void set_paused(bool paused);

    PlayerRun& run_;
    Backend& backend_;
    MusicStream& music_;
    ShowTimeline timeline_;
    bool paused_ = false;
    std::array<PlayerRequest, QUEUE> queue_{};
    size_t queued_ = 0;
};
