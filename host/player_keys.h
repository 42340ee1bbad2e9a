// The player's keys: one table for every back end and for the page (the
// build writes it into show-facts.js). The show never sees these keys.
#pragma once

#include <string_view>

// What a player key asks for. The page's commands are these names.
enum class PlayerKeyRequest { Toggle, Back, Forward, PartBefore, PartAfter, Beginning, FrameBack, FrameOn };

struct PlayerKey {
    std::string_view code;  // the key by its place on the keyboard, as KeyboardEvent.code names it
    PlayerKeyRequest request;
    std::string_view label;        // the key as the help texts name it
    std::string_view description;  // what it does, for the help texts
};

inline constexpr PlayerKey PLAYER_KEYS[] = {
    {"Space", PlayerKeyRequest::Toggle, "Space", "pause, and play on"},
    {"ArrowLeft", PlayerKeyRequest::Back, "Left", "10 seconds back"},
    {"ArrowRight", PlayerKeyRequest::Forward, "Right", "10 seconds on"},
    {"PageUp", PlayerKeyRequest::PartBefore, "Page Up", "the part before (this one's start first)"},
    {"PageDown", PlayerKeyRequest::PartAfter, "Page Down", "the next part"},
    {"Home", PlayerKeyRequest::Beginning, "Home", "back to the beginning"},
    {"Comma", PlayerKeyRequest::FrameBack, ",", "a frame back, while paused"},
    {"Period", PlayerKeyRequest::FrameOn, ".", "a frame on, while paused"},
};

// The request's name as the page's player commands have it (web/library_web.js).
constexpr std::string_view player_request_name(PlayerKeyRequest r) {
    switch (r) {
        case PlayerKeyRequest::Toggle: return "toggle";
        case PlayerKeyRequest::Back: return "back";
        case PlayerKeyRequest::Forward: return "forward";
        case PlayerKeyRequest::PartBefore: return "partBefore";
        case PlayerKeyRequest::PartAfter: return "partAfter";
        case PlayerKeyRequest::Beginning: return "beginning";
        case PlayerKeyRequest::FrameBack: return "frameBack";
        case PlayerKeyRequest::FrameOn: return "frameOn";
    }
    return "";
}
