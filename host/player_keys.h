// The player's keys: one table for every back end and for the page (the
// build writes it into show-facts.js). The show never sees these keys.
#pragma once

#include <string_view>

#include "host/timeline.h"

struct PlayerKey {
    std::string_view code;     // the key by its place on the keyboard, as KeyboardEvent.code names it
    PlayerRequest request;
    std::string_view command;  // the request as the page's player commands name it (web/library_web.js)
    std::string_view label;    // the key as the help texts name it
    std::string_view description;
};

inline constexpr PlayerKey PLAYER_KEYS[] = {
    {"Space", {PlayerRequest::Toggle}, "toggle", "Space", "pause, and play on"},
    {"ArrowLeft", PlayerRequest::to(PlayerMove::Back), "back", "Left", "10 seconds back"},
    {"ArrowRight", PlayerRequest::to(PlayerMove::Forward), "forward", "Right", "10 seconds on"},
    {"PageUp", PlayerRequest::to(PlayerMove::PartBefore), "partBefore", "Page Up", "the part before (this one's start first)"},
    {"PageDown", PlayerRequest::to(PlayerMove::PartAfter), "partAfter", "Page Down", "the next part"},
    {"Home", PlayerRequest::to(PlayerMove::Beginning), "beginning", "Home", "back to the beginning"},
    {"Comma", PlayerRequest::to(PlayerMove::FrameBack), "frameBack", ",", "a frame back (pausing first)"},
    {"Period", PlayerRequest::to(PlayerMove::FrameOn), "frameOn", ".", "a frame on (pausing first)"},
};

// The key of that code, nullptr when it is none of the player's.
constexpr const PlayerKey* player_key(std::string_view code) {
    for (const PlayerKey& k : PLAYER_KEYS)
        if (k.code == code) return &k;
    return nullptr;
}
