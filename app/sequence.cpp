#include "app/sequence.h"

#include <array>

#include "app/segment.h"
#include "driver/screen.h"
#include "effects/bobs/bobs.h"
#include "effects/clouds/cloud_field.h"
#include "effects/clouds/clouds.h"
#include "effects/dissolve/dissolve.h"
#include "effects/greetings/greetings.h"
#include "effects/insect/insect.h"
#include "effects/title/title.h"
#include "effects/water/water.h"

namespace {

// The insect's first pass catches up every retrace since the title's fade.
void prepare_insect(Demo& demo, const HostOptions& options) {
    const ShowClock clock = rehearse_show_clock(options);
    if (clock.insect_first_ticks > 1) demo.host.credit_retraces(clock.insect_first_ticks - 1);
}

// The view and spin as the insect leaves them: every tick it ran in the show.
void prepare_greetings(Demo& demo, const HostOptions& options) {
    const ShowClock clock = rehearse_show_clock(options);
    PolygonState& p = demo.polygon;
    p.view_offset = INSECT_START_OFFSET;
    p.view_angles = {0, 0, 0};
    for (uint64_t i = 0; i < clock.insect_ticks; ++i) advance_insect_tick(p);
}

using M = MusicStep;
// The fade in, then the pictures until the last order.
constexpr MusicStep TITLE_LEAVES[] = {{M::Wait, FADE_STEPS}, {M::PollTo, TITLE_END_ORDER}};
constexpr MusicStep INSECT_LEAVES[] = {{M::PlayTo, INSECT_END_ORDER}, {M::Seek, INSECT_END_ORDER}, {M::Wait, FADE_STEPS}};
// Its set-up's wait, a pass for each step of the camera path and the pass
// that finds the path's end: the path ends before the music's cue.
constexpr MusicStep CLOUDS_LEAVES[] = {{M::Wait, 2 + CAMERA_PATH_END / CAMERA_RECORD_BYTES},
                                       {M::Seek, CLOUD_FLIGHT_END_ORDER}};
constexpr MusicStep WATER_LEAVES[] = {{M::PlayTo, WATER_END_ORDER}, {M::Wait, FADE_STEPS}, {M::Seek, WATER_END_ORDER}};
constexpr MusicStep BOBS_LEAVES[] = {{M::PlayTo, BOB_END_ORDER}, {M::Seek, BOB_END_ORDER}, {M::Wait, FADE_STEPS}};
// No cue: a pass a frame, one retrace each on the virtual clock.
constexpr int dissolve_passes() {
    int passes = 0;
    for (const DissolvePhase& phase : DISSOLVE_PHASES) passes += phase.frames;
    return passes;
}
constexpr MusicStep DISSOLVE_LEAVES[] = {{M::Wait, dissolve_passes()}};

constexpr Segment SEGMENTS[] = {
    {"title", {"run_title_sequence", [](Demo& d) { run_title_sequence(d, generate_cloud_field); }}, TITLE_LEAVES,
     false, nullptr},
    {"insect", {"run_insect_effect", run_insect_effect}, INSECT_LEAVES, false, prepare_insect},
    {"clouds", {"run_cloud_flight", run_cloud_flight}, CLOUDS_LEAVES, true,
     [](Demo& d, const HostOptions&) { generate_cloud_field(d); }},
    {"water", {"run_water_effect", run_water_effect}, WATER_LEAVES, false, nullptr},
    {"bobs", {"run_bobs_effect", run_bobs_effect}, BOBS_LEAVES, false, nullptr},
    {"dissolve", {"run_texture_dissolve", run_texture_dissolve}, DISSOLVE_LEAVES, false, nullptr},
    {"greetings", {"run_greetings_effect", run_greetings_effect}, {}, false, prepare_greetings},
};

constexpr std::array<EffectEntry, std::size(SEGMENTS)> effects_of(const Segment (&segments)[std::size(SEGMENTS)]) {
    std::array<EffectEntry, std::size(SEGMENTS)> effects{};
    for (size_t i = 0; i < effects.size(); ++i) effects[i] = segments[i].effect;
    return effects;
}

constexpr auto SEQUENCE = effects_of(SEGMENTS);

}  // namespace

std::span<const Segment> show_segments() { return SEGMENTS; }
std::span<const EffectEntry> show_sequence() { return SEQUENCE; }
