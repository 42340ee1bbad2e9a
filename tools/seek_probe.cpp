#include "tools/seek_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

constexpr int ROWS_PER_BAR = 16;

double db(double sum_of_squares, size_t samples) {
    if (samples == 0 || sum_of_squares <= 0.0) return SeekProbeHost::SILENCE_DB;
    return 20.0 * std::log10(std::sqrt(sum_of_squares / static_cast<double>(samples)) / 32768.0);
}

double level_db(const int16_t* stereo, size_t samples) {
    double sum = 0.0;
    for (size_t i = 0; i < samples; ++i) sum += double(stereo[i]) * stereo[i];
    return db(sum, samples);
}

std::vector<int> rows_per_order(const std::vector<uint8_t>& module) {
    std::vector<int> rows;
    MusicPlayer player;
    if (!player.load(module.data(), module.size())) return rows;
    player.start();
    std::vector<int16_t> tick(2 * MusicPlayer::MAX_TICK_FRAMES);
    int last = -1;
    for (int guard = 0; guard < 1000000; ++guard) {
        if (player.render_tick(tick.data()) <= 0) break;
        const int order = player.position().order;
        if (order < last) break;  // the song's end
        last = order;
        if (rows.size() <= static_cast<size_t>(order)) rows.resize(static_cast<size_t>(order) + 1, 0);
        if (player.tick_in_row() == 0) ++rows[static_cast<size_t>(order)];
    }
    return rows;
}

}  // namespace

struct SeekProbeHost::Sink : ShowSink {
    SeekProbeHost* host = nullptr;
    void frame(uint64_t, const uint8_t*, const uint8_t*) override {}
    void audio(const int16_t* stereo, int frames) override {
        if (host) host->observe(stereo, frames);
    }
    void finish() override {}
};

SeekProbeHost::SeekProbeHost(const HostOptions& options, std::vector<uint8_t> module)
    : SeekProbeHost(options, std::move(module), new Sink) {}

SeekProbeHost::SeekProbeHost(const HostOptions& options, std::vector<uint8_t> module, Sink* sink)
    : VirtualHost(options, std::unique_ptr<ShowSink>(sink)), module_(std::move(module)) {
    sink->host = this;
    music().set_seek_listener([this] { on_seek_music(); });
    order_rows_ = rows_per_order(module_);
}

void SeekProbeHost::observe(const int16_t* stereo, int frames) {
    const uint64_t at = audio_.size() / 2;
    audio_.insert(audio_.end(), stereo, stereo + 2 * frames);
    if (!music().started() || music().tick_in_row() != 0) return;
    // A row step: the seek waiting for it (if any) lands here.
    const MusicPosition p = music().position();
    bool landed = false;
    for (Pending& s : seeks_) {
        if (s.record.applied || s.cut_sample != 0) continue;
        s.record.applied = true;
        s.cut_sample = at;
        landed = true;
    }
    if (landed || p.order != order_) played_ = 1;
    else ++played_;
    order_ = p.order;
    row_ = p.row - 1;
    row_start_ = at;
}

void SeekProbeHost::on_seek_music() {
    Pending s;
    SeekRecord& r = s.record;
    r.retrace = retrace_count();
    r.from_order = order_;
    r.from_row = row_;
    r.from_played = played_;
    r.to_order = music().position().order + 1;  // the position reads (order - 1, 64) until the cut
    const auto rows = [&](int order) {
        return order >= 0 && static_cast<size_t>(order) < order_rows_.size() ? order_rows_[static_cast<size_t>(order)] : 0;
    };
    if (r.to_order == r.from_order) {
        r.replayed = r.from_played;
    } else if (r.to_order > r.from_order) {
        r.skipped = std::max(0, rows(r.from_order) - r.from_played);
        for (int o = r.from_order + 1; o < r.to_order; ++o) r.skipped += rows(o);
    }  // a jump back (the show makes none) counts neither
    // Bars count from the song's start as the module plays on its own, so an
    // order may begin off a bar line (a pickup row before its first bar).
    int start = 0;
    for (int o = 0; o < r.from_order; ++o) start += rows(o);
    r.bar_offset = (start + r.from_played + ROWS_PER_BAR / 2) % ROWS_PER_BAR - ROWS_PER_BAR / 2;
    s.row_start = row_start_;
    s.volume = music().volume();
    // A second seek before the first lands replaces it.
    for (Pending& old : seeks_)
        if (!old.record.applied) old.cut_sample = 1;
    seeks_.push_back(s);
}

std::vector<SeekRecord> SeekProbeHost::seeks() const {
    std::vector<SeekRecord> out;
    const size_t ring = static_cast<size_t>(RING_SECONDS * MusicPlayer::RATE);
    for (const Pending& s : seeks_) {
        SeekRecord r = s.record;
        if (r.applied) {
            const size_t cut = static_cast<size_t>(s.cut_sample);
            const size_t row = cut - static_cast<size_t>(s.row_start);
            r.before_db = level_db(audio_.data() + 2 * s.row_start, 2 * row);
            r.cut_db = level_db(audio_.data() + 2 * cut, std::min(2 * row, audio_.size() - 2 * cut));
            // The new order started afresh, with no voices before it; what
            // its first row strikes, or every row a replay plays again.
            const size_t struck = row * static_cast<size_t>(std::max(1, r.replayed));
            MusicPlayer fresh;
            std::vector<int16_t> clean;
            if (fresh.load(module_.data(), module_.size())) {
                fresh.start();
                fresh.set_volume(s.volume);
                fresh.seek(r.to_order);
                std::vector<int16_t> tick(2 * MusicPlayer::MAX_TICK_FRAMES);
                while (clean.size() < 2 * std::max(ring, struck)) {
                    const int n = fresh.render_tick(tick.data());
                    if (n <= 0) break;
                    clean.insert(clean.end(), tick.begin(), tick.begin() + 2 * n);
                }
            }
            const size_t n = std::min({2 * ring, clean.size(), audio_.size() - 2 * cut});
            double diff = 0.0;
            for (size_t i = 0; i < n; ++i) {
                const double d = double(audio_[2 * cut + i]) - clean[i];
                diff += d * d;
            }
            r.after_db = level_db(clean.data(), n);
            r.struck_db = level_db(clean.data(), std::min(2 * struck, clean.size()));
            r.ring_db = db(diff, n);
        }
        out.push_back(r);
    }
    return out;
}

void write_seek_table(std::ostream& out, const std::vector<SeekRecord>& seeks) {
    // Levels in dBFS: the row before the cut, the row after it, the new
    // order's row 0 started afresh, its first RING_SECONDS afresh, and the
    // difference between the show and that fresh start.
    out << "retrace  leaves  heard  to  replayed  skipped  bar  before  after  struck  fresh  ringing\n";
    char line[160];
    for (const SeekRecord& r : seeks) {
        std::snprintf(line, sizeof line, "%7llu  %3d:%-2d  %5d  %2d  %8d  %7d  %+3d  %6.1f  %5.1f  %6.1f  %5.1f  %7.1f%s\n",
                      static_cast<unsigned long long>(r.retrace), r.from_order, r.from_row, r.from_played,
                      r.to_order, r.replayed, r.skipped, r.bar_offset, r.before_db, r.cut_db, r.struck_db, r.after_db, r.ring_db,
                      r.applied ? "" : "  (never lands)");
        out << line;
    }
}
