#include "app/sequence.h"

#include <array>
#include <cstdint>
#include <iterator>

#include "app/segment.h"
#include "driver/cues.h"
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

// How the music moves on while `effect` runs on the virtual clock, read from
// the cue sheet: its fades, the cue that ends it (polled or tested every
// pass; the cues before it pass on the way) and its seek. An effect that
// ends on a count of passes, `passes` retraces on the virtual clock, ends
// before its cue.
constexpr size_t music_steps(ShowEffect effect, int passes, MusicStep* out) {
    bool counted = false;
    size_t last_cue = SIZE_MAX;
    for (size_t i = 0; i < std::size(SHOW_CUES); ++i) {
        const ShowCue& c = SHOW_CUES[i];
        if (c.effect != effect) continue;
        counted = counted || c.kind == CueKind::Passes;
        if (c.kind == CueKind::PollOrder || c.kind == CueKind::PassOrder) last_cue = i;
    }
    size_t n = 0;
    const auto put = [&](MusicStep::Kind kind, int value) {
        if (out) out[n] = {kind, value};
        ++n;
    };
    for (size_t i = 0; i < std::size(SHOW_CUES); ++i) {
        const ShowCue& c = SHOW_CUES[i];
        if (c.effect != effect) continue;
        switch (c.kind) {
            case CueKind::FadeIn:
            case CueKind::FadeOut: put(MusicStep::Wait, FADE_STEPS); break;
            case CueKind::PollOrder:
                if (i == last_cue && !counted) put(MusicStep::PollTo, c.order);
                break;
            case CueKind::PassOrder:
                if (i == last_cue && !counted) put(MusicStep::PlayTo, c.order);
                break;
            case CueKind::PollRow: break;
            case CueKind::Passes: put(MusicStep::Wait, passes); break;
            case CueKind::Seek: put(MusicStep::Seek, c.order); break;
        }
    }
    return n;
}
template <ShowEffect EFFECT, int PASSES = 0>
constexpr auto music_steps() {
    std::array<MusicStep, music_steps(EFFECT, PASSES, nullptr)> steps{};
    music_steps(EFFECT, PASSES, steps.data());
    return steps;
}

// Its set-up's wait, a pass for each step of the camera path and the pass
// that finds the path's end.
constexpr int CLOUD_FLIGHT_PASSES = 2 + CAMERA_PATH_END / CAMERA_RECORD_BYTES;
// A pass a frame, one retrace each on the virtual clock.
constexpr int dissolve_passes() {
    int passes = 0;
    for (const DissolvePhase& phase : DISSOLVE_PHASES) passes += phase.frames;
    return passes;
}

constexpr auto TITLE_LEAVES = music_steps<ShowEffect::Title>();
constexpr auto INSECT_LEAVES = music_steps<ShowEffect::Insect>();
constexpr auto CLOUDS_LEAVES = music_steps<ShowEffect::Clouds, CLOUD_FLIGHT_PASSES>();
constexpr auto WATER_LEAVES = music_steps<ShowEffect::Water>();
constexpr auto BOBS_LEAVES = music_steps<ShowEffect::Bobs>();
constexpr auto DISSOLVE_LEAVES = music_steps<ShowEffect::Dissolve, dissolve_passes()>();
constexpr auto GREETINGS_LEAVES = music_steps<ShowEffect::Greetings>();

constexpr Segment SEGMENTS[] = {
    {"title", {"run_title_sequence", [](Demo& d) { run_title_sequence(d, generate_cloud_field); }}, TITLE_LEAVES,
     false, nullptr},
    {"insect", {"run_insect_effect", run_insect_effect}, INSECT_LEAVES, false, prepare_insect},
    {"clouds", {"run_cloud_flight", run_cloud_flight}, CLOUDS_LEAVES, true,
     [](Demo& d, const HostOptions&) { generate_cloud_field(d); }},
    {"water", {"run_water_effect", run_water_effect}, WATER_LEAVES, false, nullptr},
    {"bobs", {"run_bobs_effect", run_bobs_effect}, BOBS_LEAVES, false, nullptr},
    {"dissolve", {"run_texture_dissolve", run_texture_dissolve}, DISSOLVE_LEAVES, false, nullptr},
    {"greetings", {"run_greetings_effect", run_greetings_effect}, GREETINGS_LEAVES, false, prepare_greetings},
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
