// The libretro core's back end: the show runs on a thread of its own, on the
// lockstep clock, and hands control to the front end at every retrace; the
// front end's retro_run hands it back. Only one of the two runs at a time
// (the baton), so the frame, the sound and the requests need no other lock.
// The frames are the screen at each retrace as --frames writes it; the sound,
// joined over the hand-overs, is the whole show's as --record writes it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/screen.h"
#include "host/backend.h"
#include "host/lockstep_clock.h"

// Two threads taking turns: the front end's and the show's.
class Baton {
public:
    // Front end: lets the show run until it hands back (or ends).
    void run_show();
    // Front end: waits for the show's first hand-back.
    void wait_show();
    // Show: hands back and waits for its next turn.
    void hand_back();
    // Show: hands back for the last time (the show has ended).
    void finish();

private:
    std::mutex mutex_;
    std::condition_variable turn_changed_;
    bool show_turn_ = true;
};

// What the front end asks of the show at the next hand-over.
struct CoreRequests {
    static constexpr int MAX_KEYS = 64;
    uint8_t keys[MAX_KEYS] = {};  // raw set-1 codes, in order
    int key_count = 0;
    std::optional<uint64_t> seek;  // a state loaded (retrace of the whole show), or the reset (0)
    bool quit = false;             // the front end unloads the show
};

class LibretroBackend final : public Backend {
public:
    LibretroBackend(Baton& baton, CoreRequests& requests);

    // --- for the front end, on its turn ---
    // The frame of the last retrace handed over: XRGB8888, SCREEN_WIDTH per row.
    const uint32_t* frame() const { return frame_.data(); }
    // The retrace of that frame (of this run of the show).
    uint64_t frame_retrace() const { return frame_retrace_; }
    // Whether a new frame was handed over since take_frame().
    bool frame_ready() const { return frame_ready_; }
    void take_frame() { frame_ready_ = false; }
    // The sound up to the frame's retrace (or all of it, once ended),
    // interleaved stereo, and its consumption.
    const int16_t* sound() const { return sound_.data(); }
    int sound_frames() const { return sound_due_; }
    void take_sound();
    // The show has ended: all the rest of its sound, to the end of its stop
    // ramp (as --record writes a .wav).
    void end_sound();

    // --- the Backend ---
    void start(BackendHost& host) override;
    void present() override {}
    void wait_retrace() override { clock_.wait_retrace(); }
    void idle() override { clock_.idle(); }
    void poll_events() override;
    bool music_heard() const override { return true; }
    std::string sound_description() override;
    void music_started() override { clock_.music_started(); }
    MusicPosition heard_position() override { return clock_.heard_position(); }
    void finish_music(uint64_t) override { clock_.finish_music(); }
    void music_replayed(int64_t samples) override { clock_.music_replayed(samples); }
    void resume(const Landing& landing) override;

private:
    class Sink final : public ShowSink {
    public:
        explicit Sink(LibretroBackend& backend) : backend_(backend) {}
        void frame(uint64_t retrace, const uint8_t* screen, const uint8_t* dac) override;
        void audio(const int16_t* stereo, int frames) override;
        void finish() override {}

    private:
        LibretroBackend& backend_;
    };

    // The player: a state loaded, or the reset. The one place that asks
    // Host for a seek.
    void take_seek(uint64_t retrace);

    Baton& baton_;
    CoreRequests& requests_;
    BackendHost* host_ = nullptr;
    Sink sink_{*this};
    LockstepClock clock_;
    std::vector<uint32_t> frame_;
    uint64_t frame_retrace_ = 0;
    bool frame_ready_ = false;
    bool retrace_passed_ = false;  // since the last hand-over: hand over at the next poll
    bool keys_since_landing_ = false;
    // The sound rendered and not yet handed out: sound_[0] is sample
    // sound_base_ of the run's track (counted as a recording counts it).
    std::vector<int16_t> sound_;
    uint64_t sound_base_ = 0;
    int sound_held_ = 0;  // frames in sound_
    int sound_due_ = 0;   // of those, the frames up to the handed-over retrace
};
