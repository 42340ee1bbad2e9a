/*
 * Serialises a Module into ProTracker file bytes: title, 31 sample headers, order table, tag,
 * patterns, then sample data. The output holds no offsets, so each block's place depends on the
 * exact width of those before it. Bad order counts, unusable sample lengths and orders naming
 * absent patterns throw instead of returning bytes.
 */
#include "artwork/music/mod_writer.h"

#include <algorithm>
#include <stdexcept>

const uint16_t MOD_PERIODS[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // C-1 .. B-1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // C-2 .. B-2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // C-3 .. B-3
};

uint16_t mod_period(int note) {
    if (note < 0 || note >= 36) throw std::out_of_range("note outside C-1..B-3");
    return MOD_PERIODS[note];
}

namespace {

// Pads with zeros or cuts to exactly width bytes; text that fills the field gets no terminator.
void put_text(std::vector<uint8_t>& out, const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

void put_be16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}

}  // namespace

std::vector<uint8_t> write_module(const Module& m) {
    if (m.orders.empty() || m.orders.size() > 128) throw std::invalid_argument("module needs 1..128 orders");
    std::vector<uint8_t> out;
    put_text(out, m.title, 20);
    for (const ModSample& s : m.samples) {
        // Lengths are stored in 16-bit words, so 131,070 bytes becomes 65,535, the largest value
        // that fits.
        if (s.data.size() % 2 || s.data.size() > 131070) throw std::invalid_argument("sample length must be even");
        put_text(out, s.name, 22);
        put_be16(out, static_cast<uint32_t>(s.data.size() / 2));
        out.push_back(s.finetune & 0x0F);
        out.push_back(std::min<uint8_t>(s.volume, 64));
        // A sample without a loop is written as start 0, length 1 word.
        const bool loops = s.loop_length > 2;
        put_be16(out, loops ? s.loop_start / 2 : 0);
        put_be16(out, loops ? s.loop_length / 2 : 1);
    }
    out.push_back(static_cast<uint8_t>(m.orders.size()));
    out.push_back(127);
    uint8_t highest = 0;
    for (size_t i = 0; i < 128; ++i) {
        const uint8_t p = i < m.orders.size() ? m.orders[i] : 0;
        if (i < m.orders.size()) highest = std::max(highest, p);
        out.push_back(p);
    }
    if (highest >= m.patterns.size()) throw std::invalid_argument("order names a missing pattern");
    put_text(out, "M.K.", 4);
    for (const ModPattern& pattern : m.patterns) {
        for (const ModRow& row : pattern) {
            for (const ModNote& n : row) {
                // The sample number is split around the 12-bit period: sample 0x12, period 428
                // (0x1AC), effect 0xC and param 0x20 give 11 AC 2C 20.
                out.push_back(static_cast<uint8_t>((n.sample & 0xF0) | ((n.period >> 8) & 0x0F)));
                out.push_back(static_cast<uint8_t>(n.period & 0xFF));
                out.push_back(static_cast<uint8_t>(((n.sample & 0x0F) << 4) | (n.effect & 0x0F)));
                out.push_back(n.param);
            }
        }
    }
    // Sample bodies follow in header order; an empty slot adds no bytes.
    for (const ModSample& s : m.samples)
        for (int8_t b : s.data) out.push_back(static_cast<uint8_t>(b));
    return out;
}
