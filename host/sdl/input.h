// The real-time input: SDL's keys as set-1 scan codes to the keyboard state,
// the host's own keys (Alt+Enter full screen, F12 screenshot) kept from the
// system, and the window's events (close ends the program at once).
#pragma once

#include <SDL.h>

#include <array>

class BackendHost;
class SdlAudio;
class SdlVideo;

class SdlInput {
public:
    SdlInput(SdlVideo& video, SdlAudio& audio) : video_(video), audio_(audio) {}
    void attach(BackendHost& host) { host_ = &host; }

    // Handles every pending event; a close ends the program after the
    // queue is drained, so that no half-read poll is left behind.
    void poll();

private:
    void handle_key(const SDL_KeyboardEvent& e);

    BackendHost* host_ = nullptr;
    SdlVideo& video_;
    SdlAudio& audio_;
    std::array<bool, SDL_NUM_SCANCODES> swallowed_{};  // host keys whose release is ours too
};
