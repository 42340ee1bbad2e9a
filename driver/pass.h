// The pass protocol: wait for the retrace, present the frame drawn in the
// previous pass, advance the animation, draw the next frame, test the end.
// The insect, the clouds and the water run it through run_passes; the others
// keep the same steps in loops of their own, because they order them
// otherwise: the bobs present and draw before the wait, the dissolve steps
// its texture before it, the greetings' scroll and recession share one
// pass (step_object_view) with different ends, and the title only waits for
// its music cues (wait_for_music).
#pragma once

#include <cstdint>
#include <utility>

#include "driver/state.h"

constexpr uint8_t ESCAPE_SCAN_CODE = 1;

enum class Steps {
    CatchUp,  // FrameTicks steps per pass: speed independent of the frame rate
    One,      // one step per pass whatever FrameTicks says
};

// Runs passes until `ended()` is true. `present()` runs right after the
// wait, `step()` once per animation step, `draw()` once per pass.
template <typename Present, typename Step, typename Draw, typename Ended>
void run_passes(Demo& demo, Steps steps, Present&& present, Step&& step, Draw&& draw, Ended&& ended) {
    for (;;) {
        const uint32_t ticks = demo.host.wait_for_retrace();
        present();
        const uint32_t n = steps == Steps::CatchUp ? ticks : 1;
        for (uint32_t i = 0; i < n; ++i) step();
        draw();
        if (ended()) return;
    }
}

// Passes whose steps write the screen themselves: nothing is presented after
// the wait and nothing is drawn apart from the steps.
template <typename Step, typename Ended>
void run_step_passes(Demo& demo, Steps steps, Step&& step, Ended&& ended) {
    run_passes(demo, steps, [] {}, std::forward<Step>(step), [] {}, std::forward<Ended>(ended));
}

// The Escape tests of the effects.
inline bool escape_pressed(const Demo& demo) { return demo.host.last_key() == ESCAPE_SCAN_CODE; }
inline bool escape_held(const Demo& demo) { return demo.host.key_down(ESCAPE_SCAN_CODE) == 1; }
inline bool escape_on_port(const Demo& demo) { return demo.host.keyboard_port() == ESCAPE_SCAN_CODE; }

// The effects' common ending: the music sent on to row 0 of the order at
// which the next effect begins, and the key that may have ended this one
// forgotten, so that the next effect starts in step and unskipped.
inline void hand_on_to(Demo& demo, int next_order) {
    demo.host.seek_music(next_order, 0);
    demo.host.clear_last_key();
}

// The music cues.
inline int music_order(Demo& demo) { return demo.host.get_music_position().order; }
inline int music_row(Demo& demo) { return demo.host.get_music_position().row; }

// Polls the music position, idling between polls, until `reached` is true.
template <typename Reached>
void wait_for_music(Demo& demo, Reached&& reached) {
    while (!reached(demo.host.get_music_position())) demo.host.idle();
}
