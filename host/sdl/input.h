// The real-time input: SDL's keys as set-1 scan codes to the keyboard state,
// the host's own keys (Alt+Enter full screen, F12 screenshot) kept from the
// system, and the window's events (close ends the program at once).
#pragma once

#include <SDL.h>

#include <array>
#include <functional>

class BackendHost;
class SdlAudio;
class SdlVideo;

class SdlInput {
public:
    SdlInput(SdlVideo& video, SdlAudio& audio) : video_(video), audio_(audio) {}
    void attach(BackendHost& host) { host_ = &host; }
    // The player's keys: given each key pressed first, true when it took it
    // (the show then sees neither its press nor its release).
    void set_player(std::function<bool(SDL_Scancode)> player) { player_ = std::move(player); }

    // Handles every pending event; a close ends the program after the
    // queue is drained, so that no half-read poll is left behind.
    void poll();
    // Waits (up to `ms`) for an event, then handles it and any others pending.
    void wait(int ms);

private:
    void handle_key(const SDL_KeyboardEvent& e);
    // One event; true when it asks to close the window.
    bool handle(const SDL_Event& e, bool closing);

    BackendHost* host_ = nullptr;
    SdlVideo& video_;
    SdlAudio& audio_;
    std::function<bool(SDL_Scancode)> player_;
    std::array<bool, SDL_NUM_SCANCODES> swallowed_{};  // host keys whose release is ours too
};
