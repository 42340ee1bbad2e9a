/*
 * Reads the pattern data of a loaded libxmp module without playing it, to find a row's delay and
 * to check that the song reaches the rows a show waits for. Both functions go from a pattern
 * through its track index for each channel to the event on a row, and look at both effect slots of
 * that event.
 */
#include "host/module_reading.h"

namespace {

constexpr uint8_t FX_POSITION_JUMP = 0x0B;
constexpr uint8_t FX_PATTERN_BREAK = 0x0D;
constexpr uint8_t FX_EXTENDED = 0x0E;
constexpr uint8_t FX_SPEED = 0x0F;
constexpr uint8_t EX_PATTERN_DELAY = 0xE;

}  // namespace

// Gives 0 for a null module or for a pattern or row out of range. If several effects on the row
// set a delay, the last channel wins, and within a channel the second slot.
int module_row_delay(const xmp_module* module, int pattern, int r) {
    if (!module || pattern < 0 || pattern >= module->pat) return 0;
    const xmp_pattern* p = module->xxp[pattern];
    if (r < 0 || r >= p->rows) return 0;
    int d = 0;
    for (int ch = 0; ch < module->chn; ++ch) {
        const xmp_event& e = module->xxt[p->index[ch]]->event[r];
        // The high nibble selects the command and the low one is its value: a parameter of 0xE3
        // gives a delay of 3.
        if (e.fxt == FX_EXTENDED && (e.fxp >> 4) == EX_PATTERN_DELAY) d = e.fxp & 0x0F;
        if (e.f2t == FX_EXTENDED && (e.f2p >> 4) == EX_PATTERN_DELAY) d = e.f2p & 0x0F;
    }
    return d;
}

// Returns the first problem found as the end of a sentence, or an empty string if there is none.
// The module must not be null here.
std::string module_cue_problem(const xmp_module* module, int last, MusicPosition row_cue) {
    // Row n playing: the row counter reads n + 1.
    const int cue_row = row_cue.row - 1;
    if (module->len <= last)
        return "has " + std::to_string(module->len) + " orders, the show waits for orders 0 to " +
               std::to_string(last);
    bool cued_row = false;
    for (int o = 0; o <= last; ++o) {
        const int pattern = module->xxo[o];
        if (pattern >= module->pat) return "order " + std::to_string(o) + " plays no pattern";
        const xmp_pattern* p = module->xxp[pattern];
        for (int r = 0; r < p->rows; ++r) {
            // For a cue at order 3 with counter 17, cue_row is 16, so row 16 or later in order 3
            // or any later checked order will do.
            if (o >= row_cue.order && r >= cue_row) cued_row = true;
            bool leaves = false;
            // Where play goes after the last cue order does not matter.
            const bool guarded = o < last;
            for (int ch = 0; ch < module->chn; ++ch) {
                const xmp_event& e = module->xxt[p->index[ch]]->event[r];
                const uint8_t fx[2][2] = {{e.fxt, e.fxp}, {e.f2t, e.f2p}};
                for (const auto& f : fx) {
                    if (f[0] == FX_POSITION_JUMP) {
                        // From order 4 a jump to 5 is the normal way on and passes; one to 4 or
                        // lower is reported as going back, one to 6 or higher as skipping.
                        if (guarded && f[1] <= o)
                            return "order " + std::to_string(o) + " jumps back to order " + std::to_string(f[1]);
                        if (guarded && f[1] > o + 1)
                            return "order " + std::to_string(o) + " skips ahead to order " + std::to_string(f[1]);
                        leaves = true;
                    }
                    if (f[0] == FX_PATTERN_BREAK) leaves = true;
                    if (guarded && f[0] == FX_SPEED && f[1] == 0)
                        return "order " + std::to_string(o) + " stops the song";
                }
            }
            if (leaves) break;  // the rest of the pattern is not played
        }
    }
    if (!cued_row)
        return "never plays a row from " + std::to_string(cue_row) + " on after order " +
               std::to_string(row_cue.order - 1);
    return {};
}
