// The show's cue sheet: every music position an effect waits for, where each
// effect's end sends the music, and the fades and counted passes that let
// the music run on meanwhile, in show order. The effects take their cues
// from it, the song is composed to it (artwork/music/song.cpp), start-up
// hands its orders to the host's check of the module, and playing one
// segment alone replays the music through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/audio.h"

enum class ShowEffect : uint8_t { Title, Insect, Clouds, Water, Bobs, Dissolve, Greetings };

enum class CueKind : uint8_t {
    FadeIn,      // the palette fades in: FADE_STEPS retraces
    PollOrder,   // waits, polling between passes, for order >= `order`
    PollRow,     // waits, polling, for the row counter >= `row` (in order `order`)
    PassOrder,   // ends when a pass finds order >= `order` (= for the insect and the clouds: orders come in sequence)
    Passes,      // ends after a count of passes the effect keeps (the camera path, the dissolve's frames)
    Seek,        // seek_music(`order`, 0)
    FadeOut,     // the palette fades out: FADE_STEPS retraces
};

struct ShowCue {
    ShowEffect effect;
    CueKind kind;
    int8_t order;
    int16_t row;
};

inline constexpr ShowCue SHOW_CUES[] = {
    {ShowEffect::Title, CueKind::FadeIn, 0, 0},
    {ShowEffect::Title, CueKind::PollOrder, 2, 0},   // the second picture
    {ShowEffect::Title, CueKind::PollRow, 2, 32},    // the third: row 31 of order 2 playing
    {ShowEffect::Title, CueKind::PollOrder, 3, 0},   // the title's end
    {ShowEffect::Insect, CueKind::PassOrder, 7, 0},
    {ShowEffect::Insect, CueKind::Seek, 7, 0},
    {ShowEffect::Insect, CueKind::FadeOut, 0, 0},
    {ShowEffect::Clouds, CueKind::Passes, 0, 0},     // the camera path ends before the cue
    {ShowEffect::Clouds, CueKind::PassOrder, 11, 0},
    {ShowEffect::Clouds, CueKind::Seek, 11, 0},
    {ShowEffect::Water, CueKind::PassOrder, 15, 0},
    {ShowEffect::Water, CueKind::FadeOut, 0, 0},
    {ShowEffect::Water, CueKind::Seek, 15, 0},
    {ShowEffect::Bobs, CueKind::PassOrder, 18, 0},   // the figure builds up
    {ShowEffect::Bobs, CueKind::PassOrder, 19, 0},   // flies away
    {ShowEffect::Bobs, CueKind::PassOrder, 20, 0},   // turns far off
    {ShowEffect::Bobs, CueKind::PassOrder, 21, 0},   // comes back; the outline replaces it
    {ShowEffect::Bobs, CueKind::PassOrder, 22, 0},   // the outline drifts away
    {ShowEffect::Bobs, CueKind::PassOrder, 24, 0},   // and turns
    {ShowEffect::Bobs, CueKind::Seek, 24, 0},
    {ShowEffect::Bobs, CueKind::FadeOut, 0, 0},
    {ShowEffect::Dissolve, CueKind::Passes, 0, 0},   // no cue: 500 passes
    {ShowEffect::Greetings, CueKind::PassOrder, 42, 0},  // after its scroll
    {ShowEffect::Greetings, CueKind::FadeOut, 0, 0},     // picture and music together
};

// The `index`-th order cue (PollOrder or PassOrder) of `effect`; -1 for none.
constexpr int cue_order(ShowEffect effect, size_t index = 0) {
    for (const ShowCue& c : SHOW_CUES)
        if (c.effect == effect && (c.kind == CueKind::PollOrder || c.kind == CueKind::PassOrder) && index-- == 0)
            return c.order;
    return -1;
}
// The order cue that ends `effect`: its last.
constexpr int end_order(ShowEffect effect) {
    int order = -1;
    for (const ShowCue& c : SHOW_CUES)
        if (c.effect == effect && (c.kind == CueKind::PollOrder || c.kind == CueKind::PassOrder)) order = c.order;
    return order;
}
// Where the end of `effect` sends the music; -1 for nowhere.
constexpr int seek_order(ShowEffect effect) {
    for (const ShowCue& c : SHOW_CUES)
        if (c.effect == effect && c.kind == CueKind::Seek) return c.order;
    return -1;
}
// The row cue of `effect` as the position it waits for.
constexpr MusicPosition row_cue(ShowEffect effect) {
    for (const ShowCue& c : SHOW_CUES)
        if (c.effect == effect && c.kind == CueKind::PollRow) return {c.order, c.row};
    return {-1, -1};
}
// The order cues of `effect`, in order.
template <size_t N>
constexpr std::array<int, N> cue_orders(ShowEffect effect) {
    std::array<int, N> orders{};
    for (size_t i = 0; i < N; ++i) orders[i] = cue_order(effect, i);
    return orders;
}

// The show waits for every order from 0 to the last cue's, in sequence.
constexpr int last_cue_order() {
    int last = 0;
    for (const ShowCue& c : SHOW_CUES) last = c.order > last ? c.order : last;
    return last;
}
constexpr int MUSIC_LAST_CUE_ORDER = last_cue_order();
// The title's third picture waits for this row of an order from this one on:
// the module must play such a row.
constexpr MusicPosition MUSIC_ROW_CUE = row_cue(ShowEffect::Title);
