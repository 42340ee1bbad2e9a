// A virtual host that listens to the show at every seek: where the music is
// cut, how many rows are heard again or never, whether the cut falls on a
// bar line, and how loud the voices of the old section still are over the
// new one. For composing the module to the cuts the show really makes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/virtual/virtual_host.h"

struct SeekRecord {
    uint64_t retrace = 0;   // when seek_music was called
    int from_order = 0;     // the row playing then, whose end is the cut
    int from_row = 0;       // pattern row (0..63)
    int from_played = 0;    // rows of from_order heard so far, that one included
    int to_order = 0;
    bool applied = false;   // the new order began before the show ended
    int replayed = 0;       // rows of to_order heard before and heard again (a seek to the order playing)
    int skipped = 0;        // rows between the cut and to_order never heard (a jump ahead)
    int bar_offset = 0;     // rows from the nearest bar line to the cut, -8..7: bars of 16 rows from the song's start
    double before_db = 0.0; // level of the row before the cut, dBFS
    double cut_db = 0.0;    // level of the first row after the cut (as long as that one)
    double struck_db = 0.0; // level of to_order started afresh over its first row (over the
                            // rows replayed, for a replay): what those rows strike, digital
                            // silence where they only let the voices ring on
    double after_db = 0.0;  // level of to_order started afresh, first RING_SECONDS
    double ring_db = 0.0;   // level of what differs from that fresh start: the old voices
};

class SeekProbeHost : public VirtualHost {
public:
    static constexpr double RING_SECONDS = 0.4;
    static constexpr double SILENCE_DB = -120.0;  // the level of digital silence

    // `module` holds the bytes of the module the show plays, for the fresh
    // starts the cuts are compared with.
    SeekProbeHost(const HostOptions& options, std::vector<uint8_t> module);

    // The seeks so far, measured (the levels need the sound after each cut).
    std::vector<SeekRecord> seeks() const;
    // Rows each order plays from row 0 to the next order (loops included),
    // as a whole run of the module shows them; 0 for orders never reached.
    const std::vector<int>& order_rows() const { return order_rows_; }
    // The show's whole sound so far, interleaved stereo.
    const std::vector<int16_t>& audio() const { return audio_; }

    // Observed by the sink: one rendered tick (or silence before the music).
    void observe(const int16_t* stereo, int frames);

private:
    struct Sink;
    // Told by the music of every seek asked for.
    void on_seek_music();
    SeekProbeHost(const HostOptions& options, std::vector<uint8_t> module, Sink* sink);

    struct Pending {
        SeekRecord record;
        uint64_t row_start = 0;   // first sample of the row left
        uint64_t cut_sample = 0;  // first sample of to_order's row 0
        int volume = 64;
    };

    std::vector<uint8_t> module_;
    std::vector<int> order_rows_;
    std::vector<int16_t> audio_;  // the whole show's sound, stereo
    std::vector<Pending> seeks_;
    int order_ = -1;      // the row playing, as the ticks show it
    int row_ = 0;
    int played_ = 0;      // rows of order_ heard so far
    uint64_t row_start_ = 0;  // first sample of the row playing
};

// The seeks as a table, one line each.
void write_seek_table(std::ostream& out, const std::vector<SeekRecord>& seeks);
