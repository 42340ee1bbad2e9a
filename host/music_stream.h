// The music as the show moves it and the back end takes it: the player and
// the one lock around it, the tick markers that say which position is heard
// at which sample, and the replay that puts the music where the show has it.
// Host owns it; the system moves it through Host's services, the back end
// takes its sound through BackendHost.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "host/music.h"

// One way the show moves the music on, as replay follows it.
struct MusicStep {
    enum Kind : uint8_t {
        Wait,    // `value` retraces pass
        PlayTo,  // until order `value`, tested after every retrace (an effect's cue)
        PollTo,  // until order `value` or later, polled every millisecond (the title's waits)
        Seek,    // seek_music(`value`, 0)
    } kind;
    int value;
};

class MusicStream {
    // `f` with the lock held.
    template <typename F>
    auto locked(F&& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        return f();
    }

public:
    // --- moved by the show ---
    // False with the reason in `error` when the module cannot be played
    // (the silent clock keeps time then).
    bool load(const uint8_t* data, size_t size, std::string& error);
    // See MusicPlayer::require_cues; "" when the cues come (or nothing is loaded).
    std::string require_cues(int last_order, MusicPosition row_cue);
    bool loaded() { return locked([&] { return player_.loaded(); }); }
    // Not mixed when nothing hears it (the position is the same).
    void set_audible(bool audible) { locked([&] { player_.set_audible(audible); }); }
    void set_stereo(int percent) { locked([&] { player_.set_stereo(percent); }); }
    void start();
    void set_volume(int volume) { locked([&] { player_.set_volume(volume); }); }
    void seek(int order);
    // Asks for the stop ramp; returns the sample count at which it has all
    // been handed out.
    uint64_t stop();
    // The program's end: the music no longer plays.
    void end() { locked([&] { started_ = false; }); }
    // Plays the music again from its start, unheard and at once, moved as
    // `steps` move it on the virtual clock; returns when its next tick is
    // due, in samples after the next retrace.
    int64_t replay(std::span<const MusicStep> steps);
    // A seek has reached its moment on a lockstep clock: the last `frames`
    // samples handed out (from sample `from`, in `stereo`) are handed out
    // again first, by pull() and render_tick() alike, so that whatever plays
    // the music next goes on from sample `from`.
    void hand_back(uint64_t from, const int16_t* stereo, int frames);
    // The show starts again: the music as before it was first loaded.
    void reset();

    // --- taken by the back end (see BackendHost) ---
    int render_tick(int16_t* out);
    uint64_t pull(int16_t* out, int frames);
    uint64_t pulled() { return locked([&] { return pulled_; }); }
    MusicPosition position() { return locked([&] { return player_.position(); }); }
    MusicPosition heard_at(uint64_t sample);
    bool started() { return locked([&] { return started_; }); }

    // --- watched by tools ---
    // Called after every seek is asked for (outside the lock).
    void set_seek_listener(std::function<void()> listener) { seek_listener_ = std::move(listener); }
    int tick_in_row() { return locked([&] { return player_.tick_in_row(); }); }
    int volume() { return locked([&] { return player_.volume(); }); }

private:
    struct TickMarker {
        uint64_t sample;  // first sample of the tick
        MusicPosition position;
    };
    static constexpr size_t MARKERS = 512;


    // With mutex_ held: the next tick, its marker recorded at sample `at`.
    int next_tick(int16_t* out, uint64_t at);

    std::mutex mutex_;
    MusicPlayer player_;
    bool started_ = false;
    uint64_t pulled_ = 0;
    std::array<TickMarker, MARKERS> markers_{};
    uint64_t marker_count_ = 0;
    // The tick in hand for pull() (or samples handed back): its frames and how many are out.
    std::vector<int16_t> tick_ = std::vector<int16_t>(2 * MusicPlayer::MAX_TICK_FRAMES);
    int tick_frames_ = 0;
    int tick_used_ = 0;
    // A seek reports its own position until the tick after it is heard.
    bool seek_pending_ = false;
    bool seek_applied_ = false;
    uint64_t seek_sample_ = 0;
    MusicPosition seek_position_{0, 0};
    std::function<void()> seek_listener_;
};
