// jungle.mod as a file: the ProTracker rules every player relies on, read
// from the bytes the build wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "artwork/music/jungle.h"
#include "tests/support.h"

namespace {

constexpr size_t SAMPLE_HEADERS = 20, HEADER_BYTES = 30, SONG_LENGTH = 950, ORDER_TABLE = 952, SIGNATURE = 1080,
                 PATTERNS = 1084, PATTERN_BYTES = 1024;

// SetUp fills it with lengths and loop points in bytes; the file stores them in 16-bit words.
struct SampleHeader {
    std::string name;
    size_t length, loop_start, loop_length;
    int finetune, volume;
};

// The file's numbers are big-endian: bytes 0x01 0x02 give 258.
size_t be16(const std::vector<uint8_t>& b, size_t at) { return size_t(b[at]) << 8 | b[at + 1]; }

// Each test reads the built file afresh and parses its headers; the assertion in SetUp keeps a
// test's body from running on a file that ends before the patterns.
class JungleFile : public ::testing::Test {
protected:
    void SetUp() override {
        mod = read_bytes(std::string(SELVA_LUMEN_BUILD_DIR) + "/jungle.mod");
        ASSERT_GT(mod.size(), PATTERNS);
        for (size_t i = 0; i < 31; ++i) {
            const size_t h = SAMPLE_HEADERS + i * HEADER_BYTES;
            SampleHeader s;
            s.name.assign(mod.begin() + long(h), mod.begin() + long(h + 22));
            s.length = 2 * be16(mod, h + 22);
            s.finetune = mod[h + 24];
            s.volume = mod[h + 25];
            s.loop_start = 2 * be16(mod, h + 26);
            s.loop_length = 2 * be16(mod, h + 28);
            samples.push_back(s);
        }
        // The pattern count is not stored; it is the highest number in the played part of the
        // order table plus one, so orders 0, 2, 1 mean three patterns.
        for (size_t i = 0; i < mod[SONG_LENGTH]; ++i) pattern_count = std::max<size_t>(pattern_count, mod[ORDER_TABLE + i] + 1u);
        // With 40 patterns the samples would begin at 1084 + 40 * 1024 = 42044.
        sample_data = PATTERNS + pattern_count * PATTERN_BYTES;
    }
    std::vector<uint8_t> mod;
    std::vector<SampleHeader> samples;
    size_t pattern_count = 0;
    size_t sample_data = 0;
};

// The first check ties the built file to the composer; the second shows that composing again in
// one process carries nothing over from the call before.
TEST_F(JungleFile, IsTheComposedModuleAndTheSameOnEveryBuild) {
    const std::vector<uint8_t> again = compose_jungle_mod();
    EXPECT_TRUE(again == mod);
    EXPECT_TRUE(compose_jungle_mod() == again);
}

TEST_F(JungleFile, HeaderSongAndSamples) {
    EXPECT_EQ(std::string(mod.begin() + SIGNATURE, mod.begin() + SIGNATURE + 4), "M.K.");
    EXPECT_GE(mod[SONG_LENGTH], 43);
    // The order table has 128 places: 952 + 128 is where the signature begins.
    EXPECT_LE(mod[SONG_LENGTH], 128);
    size_t data_bytes = 0;
    int used = 0;
    std::set<std::string> names;
    for (size_t i = 0; i < samples.size(); ++i) {
        const SampleHeader& s = samples[i];
        SCOPED_TRACE("sample " + std::to_string(i + 1));
        EXPECT_LE(s.finetune, 15);
        EXPECT_LE(s.volume, 64);
        if (s.length == 0) {
            EXPECT_LE(s.loop_length, 2u) << "an empty slot has no loop";
            continue;
        }
        ++used;
        EXPECT_LE(s.length, 65534u) << "longer than ProTracker's samples";
        names.insert(s.name.substr(0, s.name.find('\0')));
        if (s.loop_length > 2) {
            EXPECT_LE(s.loop_start + s.loop_length, s.length);
            const size_t at = sample_data + data_bytes;
            ASSERT_LE(at + 2, mod.size());
            EXPECT_EQ(mod[at], 0);
            EXPECT_EQ(mod[at + 1], 0);
        } else {
            EXPECT_EQ(s.loop_start, 0u);
        }
        // Sample data lies back to back in slot order, so the sum so far is where the next sample
        // starts, and after the last one it must reach the file's exact end.
        data_bytes += s.length;
    }
    EXPECT_EQ(mod.size(), sample_data + data_bytes);
    for (const char* kind : {"kick", "snare", "hat", "open hat", "break", "sub bass", "reese bass", "pad minor ninth", "lead"})
        EXPECT_TRUE(names.count(kind)) << kind;
    EXPECT_LT(used, 31);
}

TEST_F(JungleFile, NotesUseTablePeriodsAndStandardEffects) {
    const std::set<size_t> periods(MOD_PERIODS, MOD_PERIODS + 36);
    for (size_t p = 0; p < pattern_count; ++p) {
        for (size_t row = 0; row < 64; ++row) {
            for (size_t ch = 0; ch < 4; ++ch) {
                // A row is four cells of 4 bytes: pattern 2, row 3, channel 1 is at 1084 + 2048 +
                // 48 + 4 = 3184.
                const size_t at = PATTERNS + p * PATTERN_BYTES + row * 16 + ch * 4;
                // The sample number is split around the period: bytes 0x11 0xAC 0x2C 0x40 hold
                // period 0x1AC = 428, sample 0x12 = 18, effect 0xC and parameter 64.
                const size_t period = size_t(mod[at] & 0x0F) << 8 | mod[at + 1];
                const size_t sample = (mod[at] & 0xF0) | mod[at + 2] >> 4;
                const int fx = mod[at + 2] & 0x0F, param = mod[at + 3];
                SCOPED_TRACE("pattern " + std::to_string(p) + " row " + std::to_string(row) + " channel " + std::to_string(ch));
                if (period) {
                    EXPECT_TRUE(periods.count(period)) << period;
                }
                if (sample) {
                    EXPECT_GT(samples[sample - 1].length, 0u);
                }
                EXPECT_NE(fx, 0x8) << "panning is not ProTracker";
                switch (fx) {
                    // The offset counts in 256s: 0x20 starts at byte 8192, which must lie inside
                    // the sample. A cell without a sample number gives no length to compare with.
                    case 0x9:
                        if (sample) {
                            EXPECT_LT(size_t(param) * 256, samples[sample - 1].length);
                        }
                        break;
                    case 0xC: EXPECT_LE(param, 64); break;
                    // The row to continue at is written as two decimal digits, 0x32 for row 32, so
                    // 0x3A is refused and 0x63 is the last row.
                    case 0xD: EXPECT_TRUE((param >> 4) <= 6 && (param & 0x0F) <= 9 && param < 0x64); break;
                    case 0xE: EXPECT_NE(param >> 4, 0x8); break;
                    // Speed 0 stops the song in ProTracker.
                    case 0xF: EXPECT_NE(param, 0); break;
                    default: break;
                }
            }
        }
    }
}

// The cells of one channel of a pattern as the file stores them.
struct Cell {
    size_t period, sample;
};

class JungleParts : public JungleFile {
protected:
    Cell cell(size_t pattern, size_t row, size_t channel) const {
        const size_t at = PATTERNS + pattern * PATTERN_BYTES + row * 16 + channel * 4;
        return {size_t(mod[at] & 0x0F) << 8 | mod[at + 1], size_t(mod[at] & 0xF0) | mod[at + 2] >> 4};
    }
    // Returns the number cells use, counted from 1. No match gives 0, which a cell without a
    // sample also holds, so the tests assert a non-zero result before comparing.
    size_t sample_named(const std::string& name) const {
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i].name.substr(0, samples[i].name.find('\0')) == name) return i + 1;
        return 0;
    }
    std::vector<size_t> song_patterns() const {
        std::vector<size_t> out;
        for (size_t i = 0; i < mod[SONG_LENGTH]; ++i) out.push_back(mod[ORDER_TABLE + i]);
        return out;
    }
};

// The Amiga's panning: channels 0 and 3 left, 1 and 2 right.
bool left(size_t channel) { return channel == 0 || channel == 3; }

// Collects the side of every cell that names one of these samples; a set of one element means the
// part never changes sides.
TEST_F(JungleParts, BassAndLeadPlayOnOppositeSides) {
    const size_t lead = sample_named("lead"), sub = sample_named("sub bass"), reese = sample_named("reese bass");
    ASSERT_TRUE(lead && sub && reese);
    std::set<bool> lead_sides, bass_sides;
    for (size_t p : song_patterns())
        for (size_t row = 0; row < 64; ++row)
            for (size_t ch = 0; ch < 4; ++ch) {
                const size_t s = cell(p, row, ch).sample;
                if (s == lead) lead_sides.insert(left(ch));
                if (s == sub || s == reese) bass_sides.insert(left(ch));
            }
    ASSERT_EQ(lead_sides.size(), 1u);
    ASSERT_EQ(bass_sides.size(), 1u);
    EXPECT_NE(*lead_sides.begin(), *bass_sides.begin());
}

// A lead phrase: every note (echoes included) on the channels that play the
// lead in that pattern, by row and period.
TEST_F(JungleParts, NoLeadPhraseComesBackMoreThanThreeTimes) {
    const size_t lead = sample_named("lead");
    ASSERT_NE(lead, 0u);
    // The key lists channel, row and period for each note, such as 1, 4, 428. It leaves the sample
    // number out, so the same notes with another sample are the same phrase.
    std::map<std::vector<size_t>, std::vector<size_t>> orders_of;
    const std::vector<size_t> patterns = song_patterns();
    for (size_t order = 0; order < patterns.size(); ++order) {
        std::vector<size_t> phrase;
        for (size_t ch = 0; ch < 4; ++ch) {
            bool plays_lead = false;
            // One lead cell is enough to take in the channel's notes from all 64 rows, whichever
            // sample plays them.
            for (size_t row = 0; row < 64; ++row) plays_lead |= cell(patterns[order], row, ch).sample == lead;
            if (!plays_lead) continue;
            for (size_t row = 0; row < 64; ++row)
                if (const Cell c = cell(patterns[order], row, ch); c.period) phrase.insert(phrase.end(), {ch, row, c.period});
        }
        // Orders without a lead would otherwise all count as one repeated phrase.
        if (!phrase.empty()) orders_of[phrase].push_back(order);
    }
    EXPECT_GE(orders_of.size(), 10u);
    for (const auto& [phrase, orders] : orders_of) {
        std::ostringstream list;
        for (size_t o : orders) list << " " << o;
        EXPECT_LE(orders.size(), 3u) << "one lead phrase in orders" << list.str();
    }
}

}  // namespace
