#include "app/sequence.h"

#include <array>

namespace {

constexpr std::array<EffectEntry, 0> SEQUENCE{};

}  // namespace

std::span<const EffectEntry> show_sequence() { return SEQUENCE; }
