#include "app/sequence.h"

#include <array>

#include "app/segment.h"
#include "driver/screen.h"
#include "driver/title.h"
#include "effects/clouds/cloud_field.h"
#include "effects/clouds/clouds.h"
#include "effects/water/water.h"
#include "polygon/polygon.h"

namespace {

// The title hands over on reaching its last order by playing, not by a seek:
// the music plays on unheard to where the insect begins, and the insect's
// first pass catches up every retrace since the title's fade.
void prepare_insect(Demo& demo, const HostOptions& options) {
    const ShowClock clock = rehearse_show_clock(options);
    demo.host.skip_music_to_order(TITLE_END_ORDER);
    if (clock.insect_first_ticks > 1) demo.host.credit_retraces(clock.insect_first_ticks - 1);
}

constexpr Segment SEGMENTS[] = {
    {"title", {"run_title_sequence", [](Demo& d) { run_title_sequence(d, generate_cloud_field); }}, -1, 0, false,
     nullptr},
    {"insect", {"run_insect_effect", run_insect_effect}, -1, 0, false, prepare_insect},
    {"clouds", {"run_cloud_flight", run_cloud_flight}, INSECT_END_ORDER, FADE_STEPS, true,
     [](Demo& d, const HostOptions&) { generate_cloud_field(d); }},
    {"water", {"run_water_effect", run_water_effect}, CLOUD_FLIGHT_END_ORDER, 0, false, nullptr},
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
