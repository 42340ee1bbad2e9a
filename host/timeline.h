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
    // For the player a part begins at the first retrace whose screen shows
    // its own picture; its effect is entered a little earlier, while the
    // picture of the part before is still shown.
    uint64_t start;     // the first retrace that shows its picture
    uint64_t entered;   // the retrace at which its effect begins
};

struct ShowTimeline {
    std::vector<ShowPart> parts;  // in show order; empty: no player (one segment alone)
    uint64_t length = 0;          // the retrace at which the show ends
};

// Where the viewer is: the part whose picture is on the screen and the
// moment of the whole show that the picture shows.
struct ShowMoment {
    const ShowPart* part = nullptr;  // nullptr before the first part begins
    uint64_t retrace = 0;            // on the whole show's clock
};

// "1:40.5": minutes, seconds and tenths of retrace `retrace`, truncated: the
// moment shown has begun.
std::string moment_text(uint64_t retrace);
// "1:40": minutes and seconds, as a clock shows them.
std::string clock_text(uint64_t seconds);
// The time a list gives for a part beginning at `retrace`: its tenth
// rounded up, so that --start at that time lands in the part.
std::string listed_time_text(uint64_t retrace);

// The player's moves, as its keys and buttons ask for them.
enum class PlayerMove { Back, Forward, PartBefore, PartAfter, Beginning, FrameBack, FrameOn };

// What a viewer asks of the player, handed over by a back end as data.
struct PlayerRequest {
    enum Kind : uint8_t { Pause, Play, Toggle, SeekTo, Move } kind = Toggle;
    PlayerMove move = PlayerMove::Back;  // Move's
    uint64_t retrace = 0;                // SeekTo's: a retrace of the whole show (clamped to it)

    static constexpr PlayerRequest seek_to(uint64_t retrace) { return {SeekTo, PlayerMove::Back, retrace}; }
    static constexpr PlayerRequest to(PlayerMove move) { return {Move, move, 0}; }
};

// Back and Forward move by ten seconds of the show.
constexpr uint64_t PLAYER_STEP_RETRACES = 701;  // 10 s × 70.086, rounded up
// PartBefore goes to the start of the part playing, or to the part before
// once within this much of its start (a chapter's previous, as players have it).
constexpr uint64_t PLAYER_PART_GRACE_RETRACES = 140;

// The retrace a move goes to from `m`; nothing where there is nowhere to go.
std::optional<uint64_t> player_target(PlayerMove move, const ShowTimeline& timeline, const ShowMoment& m);

// The part whose picture is shown at retrace `retrace` of the whole show
// (nullptr before the first).
const ShowPart* part_at(const ShowTimeline& timeline, uint64_t retrace);
