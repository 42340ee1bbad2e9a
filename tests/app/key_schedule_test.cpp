// Whole shows on the virtual clock under random keyboard schedules: Escape
// pressed and released and other keys at random retraces. Every run must end
// with code 0, the block stack balanced (only the module's block and the
// PictureBuffer held at exit), and every effect making the seeks of its end.
//
// The suite runs SELVA_LUMEN_KEY_SCHEDULES schedules (default 20, CI's sample);
// scripts/key-schedules runs 1,000 of them in parallel shards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/sequence.h"
#include "tests/support.h"

namespace {

// The seeks each effect makes on leaving, whatever ended it.
const std::map<std::string, std::vector<std::string>> EXPECTED_SEEKS = {
    {"run_title_sequence", {}},
    {"run_insect_effect", {"seek 7"}},
    {"run_cloud_flight", {"seek 11"}},
    {"run_water_effect", {"seek 15"}},
    {"run_bobs_effect", {"seek 24"}},
    {"run_texture_dissolve", {}},
    {"run_greetings_effect", {}},
};

constexpr uint64_t SHOW_RETRACES = 24000;  // a little longer than the show with no key pressed
constexpr int BLOCKS_HELD_AT_EXIT = 2;     // the module's and the PictureBuffer

int schedule_count() {
    const char* n = std::getenv("SELVA_LUMEN_KEY_SCHEDULES");
    return n && *n ? std::atoi(n) : 20;
}

// A schedule: 0 to 15 events; Escape presses and releases more often than
// other keys, which are pressed and released too.
std::vector<KeyEvent> random_schedule(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<KeyEvent> events;
    const int n = static_cast<int>(random() % 16);
    for (int i = 0; i < n; ++i) {
        const uint64_t at = random() % SHOW_RETRACES;
        const uint32_t kind = random() % 8;
        uint8_t code = 1;
        if (kind >= 5) code = static_cast<uint8_t>(2 + random() % 87);
        if (kind % 2) code |= 0x80;
        events.push_back({code, at});
    }
    return events;
}

std::string describe(const std::vector<KeyEvent>& events) {
    std::string s;
    for (const KeyEvent& e : events) s += std::to_string(e.code) + "@" + std::to_string(e.retrace) + ",";
    return s.empty() ? "(no keys)" : s;
}

class KeySchedule : public ::testing::TestWithParam<int> {};

TEST_P(KeySchedule, EndsWithCode0BalancedBlocksAndEveryEffectsSeeks) {
    const uint32_t seed = static_cast<uint32_t>(GetParam());
    HostOptions o = test_options();
    o.key_events = random_schedule(seed);
    const TracedShow r = run_traced_show("keys-" + std::to_string(seed), show_sequence(), o);
    const std::string schedule = "--key-events " + describe(o.key_events);
    EXPECT_EQ(r.code, 0) << schedule;
    int held = 0;
    std::string effect;
    std::map<std::string, std::vector<std::string>> seeks;
    for (const TraceLine& line : r.trace) {
        const std::string& e = line.event;
        if (e.size() > 3 && e.compare(e.size() - 3, 3, " ok") == 0 && e.rfind("alloc ", 0) == 0) ++held;
        if (e == "free") --held;
        if (e.rfind("effect ", 0) == 0) {
            effect = e.substr(7, e.find(' ', 7) - 7);
            seeks[effect];
        }
        if (e.rfind("seek ", 0) == 0) seeks[effect].push_back(e);
    }
    EXPECT_EQ(held, BLOCKS_HELD_AT_EXIT) << schedule;
    EXPECT_EQ(seeks.size(), show_sequence().size()) << schedule;
    for (const auto& [name, made] : seeks) {
        const auto expected = EXPECTED_SEEKS.find(name);
        if (expected == EXPECTED_SEEKS.end()) {
            ADD_FAILURE() << name << " has no entry in EXPECTED_SEEKS: add the seeks it makes on leaving";
            continue;
        }
        EXPECT_EQ(made, expected->second) << name << " " << schedule;
    }
}

INSTANTIATE_TEST_SUITE_P(Random, KeySchedule, ::testing::Range(0, schedule_count()));

}  // namespace
