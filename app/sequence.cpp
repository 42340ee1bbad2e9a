#include "app/sequence.h"

#include "effects/bobs/bobs.h"
#include "effects/clouds/cloud_field.h"
#include "effects/clouds/clouds.h"
#include "effects/dissolve/dissolve.h"
#include "effects/greetings/greetings.h"
#include "effects/insect/insect.h"
#include "effects/title/title.h"
#include "effects/water/water.h"

namespace {

constexpr EffectEntry SEQUENCE[] = {
    {"run_title_sequence", [](Demo& d) { run_title_sequence(d, generate_cloud_field); }},
    {"run_insect_effect", run_insect_effect},
    {"run_cloud_flight", run_cloud_flight},
    {"run_water_effect", run_water_effect},
    {"run_bobs_effect", run_bobs_effect},
    {"run_texture_dissolve", run_texture_dissolve},
    {"run_greetings_effect", run_greetings_effect},
};

}  // namespace

std::span<const EffectEntry> show_sequence() { return SEQUENCE; }
