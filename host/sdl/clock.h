// The real-time retrace clock: 25.175 MHz / 359,200 per second from a steady
// clock, never the monitor's refresh; waits sleep (no busy wait).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class BackendHost;

class SdlClock {
public:
    using Clock = std::chrono::steady_clock;

    // Starts counting now. With SELVA_LUMEN_PACING_LOG=FILE it also notes when each
    // retrace was due and when the show saw it (for scripts/measure-realtime).
    SdlClock();

    // The retraces that have happened `elapsed` after the clock started, and
    // the time of retrace k.
    static uint64_t retraces_in(Clock::duration elapsed);
    static Clock::duration retrace_time(uint64_t k);

    // Sleeps to the next retrace not yet counted, or to `limit` if that comes first.
    void sleep_to_next() const { sleep_to_next(Clock::time_point::max()); }
    void sleep_to_next(Clock::time_point limit) const;
    // Calls host.retrace() for every retrace that has happened since the last count.
    void count(BackendHost& host);
    // Retrace `retrace` is now: the clock counts on from it (a seek's moment).
    void restart_at(uint64_t retrace);
    // Paused: no retrace passes from hold() to release().
    void hold();
    void release();
    uint64_t retraces() const { return retraces_; }

    // Writes the pacing log, if one was asked for, headed by the presenter's name.
    void write_pacing_log(const std::string& presenter) const;

private:
    struct PacingEntry {
        int64_t due_ns, seen_ns;
    };
    Clock::time_point start_;
    uint64_t retraces_ = 0;  // retraces counted so far
    bool held_ = false;
    Clock::time_point held_since_;
    std::string pacing_file_;
    std::vector<PacingEntry> pacing_;
};
