/*
 * Turns SDL events into calls on the host, the video and the audio. A key press is offered in turn
 * to Alt+Enter, the player, the F12 screenshot and last the show, which gets it as a set 1 scan
 * code. Close requests are gathered while the queue is drained and passed to the host once, at the
 * end.
 */
#include "host/sdl/input.h"

#include <ostream>
#include <string>

#include "host/backend.h"
#include "host/sdl/audio.h"
#include "host/sdl/keymap.h"
#include "host/sdl/video.h"

void SdlInput::handle_key(const SDL_KeyboardEvent& e) {
    const SDL_Scancode key = e.keysym.scancode;
    if (key < 0 || key >= SDL_NUM_SCANCODES) return;
    if (e.type == SDL_KEYUP) {
        // The show never got this key's press, so it must not get the release either. The mark
        // goes by key, so it holds even if Alt was let go first.
        if (swallowed_[key]) {
            swallowed_[key] = false;
            return;
        }
        // A release is the press code with the top bit set, 0x1E becoming 0x9E; code 0 sends
        // nothing.
        if (const uint8_t code = set1_scan_code(key)) host_->key(static_cast<uint8_t>(code | 0x80));
        return;
    }
    // Without this, holding Alt+Enter would keep switching fullscreen.
    if (e.repeat) return;
    const bool enter = key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
    if (enter && (e.keysym.mod & KMOD_ALT)) {
        swallowed_[key] = true;
        video_.toggle_fullscreen();
        return;
    }
    // A key the player declines goes on to the checks below.
    if (player_ && !(e.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) && player_(key)) {
        swallowed_[key] = true;
        return;
    }
    if (key == SDL_SCANCODE_F12) {
        swallowed_[key] = true;
        const std::string path = video_.write_screenshot(".");
        host_->console() << (path.empty() ? std::string("Screenshot failed") : "Screenshot: " + path) << "\n" << std::flush;
        return;
    }
    if (const uint8_t code = set1_scan_code(key)) host_->key(code);
}

bool SdlInput::handle(const SDL_Event& e, bool closing) {
    switch (e.type) {
    case SDL_QUIT:
        return true;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) video_.exposed();
        return e.window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Once a close has been seen, later keys in the same batch are dropped.
        if (!closing) handle_key(e.key);
        return false;
    case SDL_AUDIODEVICEREMOVED:
        if (!e.adevice.iscapture) audio_.device_removed(e.adevice.which);
        return false;
    default:
        return false;
    }
}

void SdlInput::poll() {
    bool close = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) close = handle(e, close) || close;
    if (close) host_->close();
}

void SdlInput::wait(int ms) {
    SDL_Event e;
    bool close = false;
    if (SDL_WaitEventTimeout(&e, ms)) close = handle(e, close);
    while (SDL_PollEvent(&e)) close = handle(e, close) || close;
    if (close) host_->close();
}
