// The real-time sound: SDL's audio device pulls the music (libxmp renders it
// tick by tick in the callback); the position the effects see is the tick
// being heard (samples taken by the device minus its buffer), not the
// mixer's, which runs ahead. Without a device, or once it is gone, the music
// is rendered into nothing at real-time pace, so that every cue still comes.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/audio.h"

class BackendHost;

class SdlAudio {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int BUFFER_FRAMES = 1024;

    // Opens the default device at the music's rate (none if SDL has none).
    SdlAudio();
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void attach(BackendHost& host) { host_ = &host; }
    bool device() const { return device_ != 0; }
    std::string description() const;

    // The music has started: the device begins to pull, or the silent pace starts.
    void music_started();
    // Without a device: renders the ticks that real time has reached.
    void render_silently();
    // When the position the effects see can next change, if that is known:
    // without a device, when render_silently() renders the next tick
    // (never while the music does not play); nullopt with a device (the
    // sample heard moves on continuously), and after a seek not yet taken
    // or while paused.
    std::optional<Clock::time_point> next_position_change();
    MusicPosition heard_position();
    // Waits (bounded) until the stop ramp ending at `ramp_end` has been heard.
    void finish_music(uint64_t ramp_end);
    // SDL reports a device removed: if it is ours, the music goes on silently.
    void device_removed(SDL_AudioDeviceID which);

    // A seek: the music is no longer taken until resume_at() and take_music().
    void suspend();
    // The seek's moment: the music goes on from its sample `sample` (if it
    // plays), from the next take_music() on.
    void resume_at(uint64_t sample, bool playing);
    // Before a wait of the clock: the music is taken again after a seek.
    void take_music();
    // Paused: the sound stops where it is and goes on from there on release().
    void hold();
    void release();

private:
    static void callback(void* self, Uint8* stream, int len);
    void fill(int16_t* out, int frames);
    uint64_t heard_sample();

    BackendHost* host_ = nullptr;
    SDL_AudioDeviceID device_ = 0;
    int device_rate_ = MUSIC_SAMPLE_RATE;
    int device_buffer_ = BUFFER_FRAMES;
    std::string driver_;
    // When the last callback ran and the first sample it took; written by it.
    std::mutex callback_mutex_;
    uint64_t callback_start_ = 0;
    Clock::time_point callback_time_ = Clock::now();

    // A seek's moment waiting for take_music(), and the player's pause.
    bool suspended_ = false;
    bool pending_ = false;
    bool held_ = false;
    Clock::time_point held_since_;

    // Without a device the music still renders at real-time pace.
    Clock::time_point music_start_;
    uint64_t silent_rendered_ = 0;
    std::vector<int16_t> tick_ = std::vector<int16_t>(2 * MUSIC_MAX_TICK_FRAMES);
};
