#include "host/sdl/audio.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <thread>

#include "host/backend.h"
#include "host/platform.h"

SdlAudio::SdlAudio() {
    // ALSA would print a line for every device it fails to open while SDL
    // probes (eight on a machine without a sound card); description() says
    // in one line what was found.
    quiet_sound_library();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = MUSIC_SAMPLE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = BUFFER_FRAMES;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ != 0) {
        device_buffer_ = have.samples ? have.samples : BUFFER_FRAMES;
        const char* audio = SDL_GetCurrentAudioDriver();
        driver_ = audio ? audio : "unknown";
    } else {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

SdlAudio::~SdlAudio() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudio::description() const {
    if (device_ == 0) return "Sound: no sound device found, the music will play silently.";
    return "Sound: SDL audio driver " + driver_ + ", " + std::to_string(device_rate_) + " Hz stereo.";
}

void SdlAudio::callback(void* self, Uint8* stream, int len) {
    static_cast<SdlAudio*>(self)->fill(reinterpret_cast<int16_t*>(stream), len / 4);
}

void SdlAudio::fill(int16_t* out, int frames) {
    if (!host_) {
        std::memset(out, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
        return;
    }
    const Clock::time_point now = Clock::now();
    const uint64_t first = host_->pull_music(out, frames);
    std::lock_guard<std::mutex> lock(callback_mutex_);
    callback_start_ = first;
    callback_time_ = now;
}

uint64_t SdlAudio::heard_sample() {
    std::lock_guard<std::mutex> lock(callback_mutex_);
    // The chunk handed over before the last callback is the one playing now.
    const uint64_t buffer = static_cast<uint64_t>(device_buffer_);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - callback_time_).count();
    const uint64_t elapsed = ns > 0 ? static_cast<uint64_t>(ns) * static_cast<uint64_t>(device_rate_) / 1000000000ull : 0;
    const uint64_t start = callback_start_ > buffer ? callback_start_ - buffer : 0;
    return start + std::min(elapsed, buffer);
}

MusicPosition SdlAudio::heard_position() {
    if (device_ == 0) return host_->music_position();
    return host_->music_heard_at(heard_sample());
}

void SdlAudio::music_started() {
    suspended_ = pending_ = false;
    if (device_ != 0) {
        if (!held_) SDL_PauseAudioDevice(device_, 0);
    } else {
        music_start_ = Clock::now();
        silent_rendered_ = 0;
        if (held_) held_since_ = music_start_;
    }
}

void SdlAudio::device_removed(SDL_AudioDeviceID which) {
    if (which != device_ || device_ == 0) return;
    // The callback no longer runs: the music goes on from where the mixer
    // is, rendered into nothing at real-time pace, so the cues still come.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
    music_start_ = Clock::now();
    silent_rendered_ = 0;
    host_->console() << "Sound: the sound device is gone, the music goes on silently.\n" << std::flush;
}

void SdlAudio::finish_music(uint64_t ramp_end) {
    if (device_ == 0) return;
    // The ramp, then the device's buffer.
    const uint64_t silent_from = ramp_end + static_cast<uint64_t>(2 * device_buffer_);
    // Until the ramp has been heard; bounded, in case the device has stalled.
    const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(250);
    while (Clock::now() < give_up && host_->music_pulled() < silent_from)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SdlAudio::suspend() {
    if (suspended_) return;
    suspended_ = true;
    pending_ = false;
    // Returns once the callback has finished: nothing pulls the music after this.
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

void SdlAudio::resume_at(uint64_t sample, bool playing) {
    const Clock::time_point now = Clock::now();
    pending_ = playing;
    if (held_) held_since_ = now;
    if (device_ != 0) {
        std::lock_guard<std::mutex> lock(callback_mutex_);
        // As if the device had just taken the chunk before `sample`.
        callback_start_ = sample + static_cast<uint64_t>(device_buffer_);
        callback_time_ = now;
    } else {
        music_start_ = now - std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::nanoseconds(sample * 1000000000ull / MUSIC_SAMPLE_RATE));
        silent_rendered_ = sample;
    }
}

void SdlAudio::take_music() {
    if (!pending_ || held_) return;
    pending_ = false;
    suspended_ = false;
    if (device_ != 0) {
        {
            std::lock_guard<std::mutex> lock(callback_mutex_);
            callback_time_ = Clock::now();
        }
        SDL_PauseAudioDevice(device_, 0);
    }
}

void SdlAudio::hold() {
    if (held_) return;
    held_ = true;
    held_since_ = Clock::now();
    if (device_ != 0 && !suspended_ && !pending_) SDL_PauseAudioDevice(device_, 1);
}

void SdlAudio::release() {
    if (!held_) return;
    held_ = false;
    const Clock::duration held = Clock::now() - held_since_;
    if (device_ != 0) {
        {
            std::lock_guard<std::mutex> lock(callback_mutex_);
            callback_time_ += held;
        }
        if (!suspended_ && !pending_) SDL_PauseAudioDevice(device_, 0);
    } else {
        music_start_ += held;
    }
}

void SdlAudio::render_silently() {
    if (device_ != 0 || !host_->music_playing() || suspended_ || held_) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - music_start_).count();
    const uint64_t now = ns > 0 ? static_cast<uint64_t>(ns) * MUSIC_SAMPLE_RATE / 1000000000ull : 0;
    // The tick holding the current sample is rendered, as the virtual clock does.
    while (silent_rendered_ <= now) {
        const int frames = host_->render_music_tick(tick_.data());
        if (frames <= 0) break;
        silent_rendered_ += static_cast<uint64_t>(frames);
    }
}

std::optional<SdlAudio::Clock::time_point> SdlAudio::next_position_change() {
    // A seek not yet taken or a pause: render_silently() renders nothing.
    if (device_ != 0 || suspended_ || held_) return std::nullopt;
    if (!host_->music_playing()) return Clock::time_point::max();
    // The first nanosecond at which render_silently() counts sample
    // silent_rendered_ as reached.
    const uint64_t ns = (silent_rendered_ * 1000000000ull + MUSIC_SAMPLE_RATE - 1) / MUSIC_SAMPLE_RATE;
    return music_start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
}
