// The show's parts on its own clock: where each begins in the whole show on
// the virtual clock, in retraces, and how long the show runs. The program
// gives them to Host (app/); the player's keys, the window's title and the
// page's timeline read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ShowPart {
    std::string name;   // as --segment takes it: "insect"
    std::string entry;  // the effect's entry operation: "run_insect_effect"
    uint64_t start;     // the retrace at which it begins in the whole show
};

struct ShowTimeline {
    std::vector<ShowPart> parts;  // in show order; empty: no player (one segment alone)
    uint64_t length = 0;          // the retrace at which the show ends
};

// Where the viewer is: the part playing and the moment of the whole show
// that the picture shows.
struct ShowMoment {
    const ShowPart* part = nullptr;  // nullptr before the first part begins
    uint64_t retrace = 0;            // on the whole show's clock
};

// "1:40.5": minutes, seconds and tenths, from a count of retraces.
std::string moment_text(uint64_t retrace);

// The player's moves, as its keys and buttons ask for them.
enum class PlayerMove { Back, Forward, PartBefore, PartAfter, Beginning };

// Back and Forward move by ten seconds of the show.
constexpr uint64_t PLAYER_STEP_RETRACES = 701;  // 10 s × 70.086, rounded up
// PartBefore goes to the start of the part playing, or to the part before
// once within this much of its start (a chapter's previous, as players have it).
constexpr uint64_t PLAYER_PART_GRACE_RETRACES = 140;

// The retrace a move goes to from `m`; nothing where there is nowhere to go.
std::optional<uint64_t> player_target(PlayerMove move, const ShowTimeline& timeline, const ShowMoment& m);

// The part playing at retrace `retrace` of the whole show (nullptr before the first).
const ShowPart* part_at(const ShowTimeline& timeline, uint64_t retrace);
